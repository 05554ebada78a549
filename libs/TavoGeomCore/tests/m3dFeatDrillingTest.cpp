// Scaling and transforming drilling features, directly and through the
// geometric registry from their part and alternate history.

#include "metaTestUtil.h"

#include "TavoGeomCore/schema/m3dFeatDrilling.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

m3dFeatDrillingC readDrilling(const QString &content)
{
    return m3dFeatDrillingC(metaTreeTextReader().parse("DRILLING{" + content + "}"), true);
}

std::string attribute(const metaObjectC &feature, const char *key)
{
    const metaTreePtrT child = feature.findChild(mzComStringC(key));
    return child ? metaTestWrite(child->firstChild).toStdString() : std::string("<none>");
}

std::string point(const char *what, m3dFeatDrillingC &drilling)
{
    double p[3];
    if (QByteArray(what) == "STARTPOINT")
        drilling.STARTPOINT(p);
    else if (QByteArray(what) == "DIRECTION")
        drilling.DIRECTION(p);
    else
        drilling.ORIENTATION(p);
    return QStringLiteral("%1 %2 %3").arg(p[0]).arg(p[1]).arg(p[2]).toStdString();
}

const char *const kOptionalLengths[] = {"COUNTERBOREDEPTH",    "COUNTERBOREDIAMETER", "COUNTERSINKDEPTH",
                                        "ENDCOUNTERSINKDEPTH", "ENDCOUNTERBOREDEPTH", "ENDCOUNTERBOREDIAMETER"};

} // namespace

TEST(m3dFeatDrillingTest, ScaleChangesLengthsOnly)
{
    m3dFeatDrillingC drilling = readDrilling(
        "DEPTH{10.0},DIAMETER{5.0},STARTPOINT{1.0,2.0,3.0},DIRECTION{0.0,0.0,1.0},COUNTERSINKANGLE{90.0},"
        "COUNTERBOREDEPTH{4.0}");
    // Held as the geometric base, the drilling's own class answers.
    EXPECT_EQ(m3dGeomOpBaseC(drilling.node(), false).scale(2.0), 1);
    EXPECT_EQ(drilling.DEPTH(), 20.0);
    EXPECT_EQ(drilling.DIAMETER(), 10.0);
    EXPECT_EQ(point("STARTPOINT", drilling), "2 4 6");
    EXPECT_EQ(point("DIRECTION", drilling), "0 0 1");
    EXPECT_EQ(attribute(drilling, "COUNTERSINKANGLE"), "90");
    EXPECT_EQ(drilling.COUNTERBOREDEPTH(), 8.0);
    for (const char *key : {"COUNTERBOREDIAMETER", "COUNTERSINKDEPTH", "ENDCOUNTERBOREDEPTH"})
        EXPECT_FALSE(drilling.hasChild(mzComStringC(key))) << key;

    // A bare drilling gains depth, diameter and start point at zero.
    m3dFeatDrillingC bare = readDrilling("NAME{\"D\"}");
    EXPECT_EQ(bare.scale(3.0), 1);
    EXPECT_EQ(attribute(bare, "DEPTH"), "0");
    EXPECT_EQ(point("STARTPOINT", bare), "0 0 0");
    EXPECT_FALSE(bare.hasChild(mzComStringC("HISTORY")));
}

TEST(m3dFeatDrillingTest, TransformMapsPositionsAndDirections)
{
    struct Case {
        const char *name;
        double m[16];
        const char *start, *direction, *orientation;
        double depth;
    };
    const Case cases[] = {
        {"translation", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1}, "6 2 3", "0 0 1", "0 1 0", 10.0},
        {"rotation", {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, "-2 1 3", "0 0 1", "-1 0 0", 10.0},
        {"element 15", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2}, "4 4 6", "0 0 1", "0 1 0", 20.0},
    };
    for (const Case &c : cases) {
        m3dFeatDrillingC drilling = readDrilling(
            "DEPTH{10.0},DIAMETER{5.0},STARTPOINT{1.0,2.0,3.0},DIRECTION{0.0,0.0,2.0},ORIENTATION{0.0,1.0,0.0},"
            "COUNTERBOREDEPTH{1.5}");
        EXPECT_EQ(m3dGeomOpBaseC(drilling.node(), false).transform(c.m), 1) << c.name;
        EXPECT_EQ(point("STARTPOINT", drilling), c.start) << c.name;
        EXPECT_EQ(point("DIRECTION", drilling), c.direction) << c.name;
        EXPECT_EQ(point("ORIENTATION", drilling), c.orientation) << c.name;
        EXPECT_EQ(drilling.DEPTH(), c.depth) << c.name;
        EXPECT_EQ(drilling.COUNTERBOREDEPTH(), 1.5 * c.m[15]) << c.name;
        // Every optional length exists afterwards.
        for (const char *key : kOptionalLengths)
            EXPECT_TRUE(drilling.hasChild(mzComStringC(key))) << c.name << " " << key;
    }

    const double rotation[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    m3dFeatDrillingC turned = readDrilling("DIRECTION{1.0,0.0,0.0}");
    turned.transform(rotation);
    EXPECT_EQ(point("DIRECTION", turned), "0 1 0");

    // A direction that maps to nothing stays zero instead of becoming NaN.
    const double flat[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    m3dFeatDrillingC along = readDrilling("DIRECTION{0.0,0.0,1.0}");
    along.transform(flat);
    EXPECT_EQ(point("DIRECTION", along), "0 0 0");
}

TEST(m3dFeatDrillingTest, PartAndAlternateHistoryReachEveryDrilling)
{
    // The part's feature list and a drilling's alternate history both pass
    // the operation to each feature's own class; features without a class
    // of their own and features without optional children stay untouched.
    metaTestTree part(
        "PART{ITEMS{CUT{NAME{\"C\"},PARAM{7.0,0.0,0.0}},"
        "DRILLING{NAME{\"D1\"},DEPTH{10.0},HISTORY{DRILLING{NAME{\"inner\"},DEPTH{3.0}}}}}}");
    m3dGeomOpBaseC(part.node, false).scale(2.0);
    const m3dFeatureBaseCollectionC items(metaTestChild(part.node, 0), false);
    m3dFeatDrillingC outer(items.findByKeyAndName(m3dFeatDrillingC::classKey(), mzComStringC("D1")).node(), false);
    EXPECT_EQ(outer.DEPTH(), 20.0);
    m3dFeatDrillingC inner(outer.objHistory().findByName(mzComStringC("inner")).node(), false);
    EXPECT_EQ(inner.DEPTH(), 6.0);
    const m3dFeatGenC cut = items.findByName(mzComStringC("C"));
    EXPECT_EQ(metaTestWrite(cut.node(), true), QStringLiteral("CUT{NAME{\"C\"}PARAM{7,0,0}}"));

    // The feature base alone adds nothing.
    m3dFeatGenC plain(metaTreeTextReader().parse("CUT{NAME{\"P\"}}"), true);
    const double shift[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1};
    EXPECT_EQ(plain.scale(2.0), 1);
    EXPECT_EQ(plain.transform(shift), 1);
    EXPECT_EQ(metaTestWrite(plain.node(), true), QStringLiteral("CUT{NAME{\"P\"}}"));
}
