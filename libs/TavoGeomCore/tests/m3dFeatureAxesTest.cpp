#include "metaTestUtil.h"

#include "TavoGeomCore/schema/m3dAxisList.h"
#include "TavoGeomCore/schema/m3dFeature.h"
#include "TavoGeomCore/schema/m3dSketch.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// "x,y,z-x,y,z d" per record.
QStringList axisTexts(const m3dAxisListC &axes)
{
    QStringList out;
    for (int i = 0; i < axes.count(); ++i) {
        const m3dAxisRecord &r = axes.at(i);
        out << QStringLiteral("%1,%2,%3-%4,%5,%6 %7")
                        .arg(r.start[0]).arg(r.start[1]).arg(r.start[2])
                        .arg(r.end[0]).arg(r.end[1]).arg(r.end[2])
                        .arg(r.diameter);
    }
    return out;
}

// The axes of the last feature of the list, reached through the feature
// registry.
QStringList axesOfLast(const QString &items)
{
    metaTestTree tree(items);
    metaTreePtrT last = tree.node->firstChild;
    while (last && last->next)
        last = last->next;
    m3dAxisListC axes;
    const int count = m3dFeatGenC(last, false).collectAxes(axes);
    EXPECT_EQ(count, axes.count());
    return axisTexts(axes);
}

const char *const TwoCircles = "ITEMS{SKETCH{NAME{\"S\"} LOOP{CIRCLE{POINT{0,0} RAD{5}}} "
                               "LOOP{CIRCLE{POINT{10,0} RAD{2}}}} ";

} // namespace

TEST(m3dFeatureAxes, ExtrusionsGiveOneAxisPerCircularLoop)
{
    const struct {
        const char *body;
        QStringList axes;
    } cases[] = {
        {"BASE{TYP{EXTRUDE} USED{\"S\"} PARAM{20,0,0}}}", {"0,0,0-0,0,20 10", "10,0,0-10,0,20 4"}},
        // A cut skips the outline it cuts from.
        {"CUT{TYP{EXTRUDE} USED{\"S\"} PARAM{20,0,0}}}", {"10,0,0-10,0,20 4"}},
        {"BASE{TYP{EXTRUDE} USED{\"S\"} PARAM{20,1,0}}}", {"0,0,0-0,0,-20 10", "10,0,0-10,0,-20 4"}},
        {"BASE{TYP{EXTRUDE} USED{\"S\"} PARAM{20,0,1}}}", {"0,0,-20-0,0,20 10", "10,0,-20-10,0,20 4"}},
        // No TYP, or a name no feature carries: nothing.
        {"BASE{USED{\"S\"} PARAM{20,0,0}}}", {}},
        {"BASE{TYP{EXTRUDE} USED{\"X\"} PARAM{20,0,0}}}", {}},
        // A feature outside the registry answers 0.
        {"FOEFEAT{TYP{EXTRUDE} USED{\"S\"}}}", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(axesOfLast(QLatin1String(TwoCircles) + QLatin1String(c.body)), c.axes);
    }

    // A loop made of two arcs is not a circle; a single circle under a cut
    // gives its axis.
    EXPECT_EQ(axesOfLast(QStringLiteral("ITEMS{SKETCH{NAME{\"S\"} LOOP{ARC{POINT{5,0} POINT{0,5} POINT{-5,0}} "
                                        "ARC{POINT{-5,0} POINT{0,-5} POINT{5,0}}}} "
                                        "BASE{TYP{EXTRUDE} USED{\"S\"} PARAM{20,0,0}}}")),
              QStringList());
    EXPECT_EQ(axesOfLast(QStringLiteral("ITEMS{SKETCH{NAME{\"S\"} LOOP{CIRCLE{POINT{1,2} RAD{3}}}} "
                                        "CUT{TYP{EXTRUDE} USED{\"S\"} PARAM{5,0,0}}}")),
              QStringList({"1,2,0-1,2,5 6"}));
}

TEST(m3dFeatureAxes, RevolutionsGiveTheirAxisUnlessTheyMakeASphere)
{
    // The two corner pairs lie equally far apart: the second and fourth win.
    EXPECT_EQ(axesOfLast(QStringLiteral(
                      "ITEMS{SKETCH{NAME{\"S\"} CENTER{POINT{0,0} POINT{0,1}} "
                      "LOOP{LINE{POINT{0,0} POINT{4,0}} LINE{POINT{4,0} POINT{4,10}} LINE{POINT{4,10} POINT{0,10}} "
                      "LINE{POINT{0,10} POINT{0,0}}}} BASE{TYP{ROTATE} USED{\"S\"} PARAM{360,0,0}}}")),
              QStringList({"0,10,0-0,0,0 8"}));
    // A half disc closed by the axis.
    EXPECT_EQ(axesOfLast(QStringLiteral("ITEMS{SKETCH{NAME{\"S\"} CENTER{POINT{0,0} POINT{0,1}} "
                                        "LOOP{ARC{POINT{0,-5} POINT{5,0} POINT{0,5}} LINE{POINT{0,5} POINT{0,-5}}}} "
                                        "BASE{TYP{ROTATE} USED{\"S\"} PARAM{360,0,0}}}")),
              QStringList());
    // An arc whose centre lies off the axis sweeps a cylinder.
    EXPECT_EQ(axesOfLast(QStringLiteral("ITEMS{SKETCH{NAME{\"S\"} CENTER{POINT{0,0} POINT{0,1}} "
                                        "LOOP{ARC{POINT{0,-5} POINT{2,0} POINT{0,5}} LINE{POINT{0,5} POINT{0,-5}}}} "
                                        "BASE{TYP{ROTATE} USED{\"S\"} PARAM{360,0,0}}}")),
              QStringList({"0,5,0-0,-5,0 4"}));
    // No centre line, or a feature of that name that is no sketch.
    EXPECT_EQ(axesOfLast(QStringLiteral("ITEMS{SKETCH{NAME{\"S\"} LOOP{CIRCLE{POINT{9,0} RAD{1}}}} "
                                        "BASE{TYP{ROTATE} USED{\"S\"} PARAM{360,0,0}}}")),
              QStringList());
    EXPECT_EQ(axesOfLast(QStringLiteral("ITEMS{PLANE{NAME{\"S\"} CENTER{POINT{0,0} POINT{0,1}}} "
                                        "BASE{TYP{ROTATE} USED{\"S\"} PARAM{360,0,0}}}")),
              QStringList());
}

TEST(m3dFeatureAxes, PartFeaturesInPartCoordinates)
{
    QFile file(QStringLiteral(NPO_TEST_DATA "/drillplate.m3d.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    metaTestTree part(QString::fromUtf8(file.readAll()));
    const m3dPartItemsC items(metaTestChild(part.node, 1), false);
    ASSERT_TRUE(items.isKey(m3dPartItemsC::classKey()));

    m3dAxisListC all;
    for (metaTreePtrT f = items.node()->firstChild; f; f = f->next) {
        m3dAxisListC own;
        m3dFeatGenC(f, false).collectAxes(own);
        all.appendAll(own);
    }
    // The plate and the pocket are no cylinders; sketches and patterns add
    // nothing themselves. The counterbore turns about the sketch's x axis,
    // which points down from the top face.
    EXPECT_EQ(axisTexts(all), QStringList({"10,10,26-10,10,0 4", "100,60,26-100,60,0 6", "10,85,26-10,85,0 3",
                                           "60,20,26-60,20,0 16", "60,80,26-60,80,0 8"}));
}

TEST(m3dFeatureAxes, SketchExtentFollowsArcsAroundTheirCircle)
{
    const struct {
        const char *sketch;
        double lo[2], hi[2];
    } cases[] = {
        // Counter-clockwise over the top, and clockwise under the bottom.
        {"SKETCH{LOOP{ARC{POINT{5,0} POINT{0,5} POINT{-5,0}} LINE{POINT{-5,0} POINT{5,0}}}}", {-5, 0}, {5, 5}},
        {"SKETCH{LOOP{ARC{POINT{5,0} POINT{0,-5} POINT{-5,0}} LINE{POINT{-5,0} POINT{5,0}}}}", {-5, -5}, {5, 0}},
        {"SKETCH{LOOP{CIRCLE{POINT{1,1} RAD{2}}} LOOP{LINE{POINT{0,9} POINT{2,9}}} CENTER{POINT{-50,0} POINT{50,0}}}",
         {-1, -1},
         {3, 9}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sketch);
        metaTestTree tree(QLatin1String(c.sketch));
        double lo[2], hi[2];
        ASSERT_TRUE(m3dSketchC(tree.node, false).boundingBox2d(lo, hi));
        for (int k = 0; k < 2; ++k) {
            EXPECT_NEAR(lo[k], c.lo[k], 1e-9);
            EXPECT_NEAR(hi[k], c.hi[k], 1e-9);
        }
    }
    metaTestTree empty(QStringLiteral("SKETCH{CENTER{POINT{0,0} POINT{1,0}}}"));
    double lo[2] = {7, 7}, hi[2] = {7, 7};
    EXPECT_FALSE(m3dSketchC(empty.node, false).boundingBox2d(lo, hi));
    EXPECT_EQ(lo[0], 7.0);
}
