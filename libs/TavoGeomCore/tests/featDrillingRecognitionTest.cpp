// Drilling recognition on exported part models: the plate fixture with
// patterned, counterbored and threaded holes, and single features.

#include "metaTestUtil.h"

#include "TavoGeomCore/meshlib/featDrillingRecognition.h"
#include "TavoGeomCore/schema/m3dFeatPattern.h"
#include "TavoGeomCore/schema/m3dPartDetailLevel.h"

#include <gtest/gtest.h>

namespace S = metaTreeStore;

namespace {

QString fixturePath()
{
    return QStringLiteral(NPO_TEST_DATA "/drillplate.m3d.txt");
}

// The part read from meta-tree text, owned by the view.
m3dPartC readPart(const QString &text)
{
    return m3dPartC(metaTreeTextReader().parse(text), true);
}

QStringList featureKeysAndNames(const m3dPartC &part)
{
    QStringList out;
    const metaTreePtrT items = part.findChild(m3dPartItemsC::classKey());
    for (metaTreePtrT c = items ? items->firstChild : nullptr; c; c = c->next)
        out << S::text(c) + QLatin1Char(':') + metaGetName(metaObjectC(c, false)).toQString();
    return out;
}

m3dFeatDrillingC drillingNamed(const m3dPartC &part, const char *name)
{
    const m3dFeatureBaseCollectionC items(part.findChild(m3dPartItemsC::classKey()), false);
    return m3dFeatDrillingC(items.findByKeyAndName(m3dFeatDrillingC::classKey(), mzComStringC(name)).node(), false);
}

std::string attribute(const metaObjectC &feature, const char *key)
{
    const metaTreePtrT child = feature.findChild(mzComStringC(key));
    return child ? metaTestWrite(child->firstChild).toStdString() : std::string("<none>");
}

std::string textOf(metaTreePtrT node)
{
    return metaTestWrite(node, true).toStdString();
}

// A one-cut part: a sketch and a cut made from it.
QString oneCut(const QString &sketchContent, const QString &cutContent, const QString &partExtra = QString())
{
    return QStringLiteral("PART{%3ITEMS{SKETCH{NAME{\"S1\"},%1},CUT{NAME{\"C1\"},USED{\"S1\"},%2}}}")
            .arg(sketchContent, cutContent, partExtra);
}

const QString kIdentity = QStringLiteral("MAT{1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1}");
const QString kCircle = kIdentity + QStringLiteral(",LOOP{CIRCLE{POINT{3,4},RAD{4}}}");

// Counterbore outline on an axis along sketch x.
const QString kCounterboreLoop = QStringLiteral(
        "LOOP{LINE{POINT{0,0}POINT{0,8}}LINE{POINT{0,8}POINT{6,8}}LINE{POINT{6,8}POINT{6,5}}"
        "LINE{POINT{6,5}POINT{26,5}}LINE{POINT{26,5}POINT{26,0}}LINE{POINT{26,0}POINT{0,0}}}");

} // namespace

TEST(featDrillingRecognition, PlateFixtureHolesBecomeDrillings)
{
    QString text;
    ASSERT_TRUE(metaTreeTextReader::readFileText(fixturePath(), text));
    m3dPartC part = readPart(text);
    ASSERT_TRUE(part.node());

    const m3dFeatureBaseCollectionC items(part.findChild(m3dPartItemsC::classKey()), false);
    const m3dFeatBodyC hole(items.findByKeyAndName(m3dFeatCutC::classKey(), mzComStringC("Hole")).node(), false);
    EXPECT_EQ(metaGetName(hole.sketch()).toQString(), QStringLiteral("S_hole"));

    featDrillingDetectionC record;
    EXPECT_EQ(recognizeDrillings(record, part), 5);

    // Each cut and its sketch are replaced by one drilling in their place;
    // the plate and the pocket stay.
    EXPECT_EQ(featureKeysAndNames(part),
              QStringList({"SKETCH:S_plate", "BASE:Plate", "DRILLING:Drilling 1", "FEATPATTERN:GridPattern",
                           "DRILLING:Drilling 2", "FEATPATTERN:CirclePattern", "DRILLING:Drilling 3",
                           "FEATPATTERN:FreePattern", "DRILLING:Drilling 4", "DRILLING:Drilling 5",
                           "SKETCH:S_pocket", "CUT:Pocket"}));

    // The patterns now repeat the drillings.
    EXPECT_EQ(m3dFeatPatternC::findByBaseFeature(items, mzComStringC("Drilling 1")).node(), items.nodeAt(3));
    EXPECT_EQ(m3dFeatPatternC::findByBaseFeature(items, mzComStringC("Drilling 3")).node(), items.nodeAt(7));
    EXPECT_EQ(m3dFeatPatternC::findByBaseFeature(items, mzComStringC("Hole")).node(), nullptr);

    // A reversed extrusion of a circle on the top face.
    const m3dFeatDrillingC drilling = drillingNamed(part, "Drilling 1");
    EXPECT_EQ(textOf(drilling.node()),
              ("DRILLING{NAME{\"Drilling 1\"}DEPTH{26}DIAMETER{4}STARTPOINT{10,10,26}"
                             "DIRECTION{0,0,-1}ORIENTATION{1,0,0}HISTORY{"
                             "SKETCH{NAME{\"S_hole\"}MAT{1,0,0,0,0,1,0,0,0,0,1,0,0,0,26,1}"
                             "LOOP{CIRCLE{POINT{10,10}RAD{2}}}}"
                             "CUT{NAME{\"Hole\"}TYP{EXTRUDE}USED{\"S_hole\"}PARAM{26,1,0}}}}"));

    // The counterbore, drawn on a plane across the plate: it starts at the
    // sketch origin and runs down along the sketch's x axis.
    const m3dFeatDrillingC counterbore = drillingNamed(part, "Drilling 4");
    EXPECT_EQ(attribute(counterbore, "DEPTH"), "26");
    EXPECT_EQ(attribute(counterbore, "DIAMETER"), "10");
    EXPECT_EQ(attribute(counterbore, "COUNTERBOREDEPTH"), "6");
    EXPECT_EQ(attribute(counterbore, "COUNTERBOREDIAMETER"), "16");
    EXPECT_EQ(attribute(counterbore, "STARTPOINT"), "60,20,26");
    EXPECT_EQ(attribute(counterbore, "DIRECTION"), "0,0,-1");
    EXPECT_EQ(attribute(counterbore, "ORIENTATION"), "0,-1,0");
    EXPECT_EQ(attribute(counterbore, "INVERTED"), "<none>");

    // The threaded hole carries its thread annotation.
    const m3dFeatDrillingC tapped = drillingNamed(part, "Drilling 5");
    EXPECT_EQ(attribute(tapped, "DIAMETER"), "8");
    EXPECT_EQ(textOf(tapped.findChild(mzComStringC("ANNOTATIONSETS"))),
              ("ANNOTATIONSETS{ANNOTATIONSETTHREAD{ANNOTATIONTHREAD{ANNOTATIONTHREADSPEC{"
                             "ANNOTATIONCYLTHREADSPEC{THLEN{20}THDIA{10}THPITCH{1.5}THFEATDIA{8}}}}}}"));

    // The detail level that left out the threaded cut and its sketch now
    // leaves out the drilling, at their place.
    const metaTreePtrT excluded = S::nthSibling(
            metaTreeFindByKey(part.findChild(m3dPartDetailLevelC::classKey()), mzComStringC("PARTLODEXCFEATLST"), 4),
            0);
    ASSERT_TRUE(excluded);
    EXPECT_EQ(textOf(excluded), ("PARTLODEXCFEATLST{\"Pocket\",\"Drilling 5\"}"));
}

TEST(featDrillingRecognition, ExtrusionSides)
{
    struct Case
    {
        const char *param;
        const char *start, *direction, *depth;
    } cases[] = {
            {"10,0,0", "3,4,0", "0,0,1", "10"},
            {"10,1,0", "3,4,0", "0,0,-1", "10"},
            {"10,0,1", "3,4,-10", "0,0,1", "20"},
            {"10,1,1", "3,4,-10", "0,0,1", "20"}, // symmetric wins
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.param);
        m3dPartC part = readPart(oneCut(kCircle, QStringLiteral("TYP{EXTRUDE},PARAM{%1}").arg(c.param)));
        featDrillingDetectionC record;
        ASSERT_EQ(recognizeDrillings(record, part), 1);
        const m3dFeatDrillingC drilling = drillingNamed(part, "Drilling 1");
        EXPECT_EQ(attribute(drilling, "STARTPOINT"), c.start);
        EXPECT_EQ(attribute(drilling, "DIRECTION"), c.direction);
        EXPECT_EQ(attribute(drilling, "DEPTH"), c.depth);
        EXPECT_EQ(attribute(drilling, "DIAMETER"), "8");
    }
}

TEST(featDrillingRecognition, FeaturesThatStayCuts)
{
    const QString revolved = kIdentity + QStringLiteral(",CENTER{POINT{0,0}POINT{30,0}},") + kCounterboreLoop;
    struct Case
    {
        const char *name;
        QString text;
    } cases[] = {
            {"draft angle", oneCut(kCircle, QStringLiteral("TYP{EXTRUDE},PARAM{10,0,0},EXTDFTANGLE{2}"))},
            {"two loops",
             oneCut(kCircle + QStringLiteral(",LOOP{CIRCLE{POINT{20,4},RAD{4}}}"), QStringLiteral("TYP{EXTRUDE},PARAM{10,0,0}"))},
            {"two shapes in the loop",
             oneCut(kIdentity + QStringLiteral(",LOOP{CIRCLE{POINT{3,4},RAD{4}}CIRCLE{POINT{3,4},RAD{2}}}"),
                    QStringLiteral("TYP{EXTRUDE},PARAM{10,0,0}"))},
            {"no circle", oneCut(kIdentity + QStringLiteral(",LOOP{LINE{POINT{0,0}POINT{1,0}}}"),
                                 QStringLiteral("TYP{EXTRUDE},PARAM{10,0,0}"))},
            {"revolved by 359", oneCut(revolved, QStringLiteral("TYP{ROTATE},PARAM{359,0,0}"))},
            {"revolved without centre line",
             oneCut(kIdentity + QLatin1Char(',') + kCounterboreLoop, QStringLiteral("TYP{ROTATE},PARAM{360,0,0}"))},
            {"loop across the axis",
             oneCut(kIdentity + QStringLiteral(",CENTER{POINT{0,0}POINT{30,0}},LOOP{LINE{POINT{0,0}POINT{0,5}}"
                                               "LINE{POINT{0,5}POINT{20,5}}LINE{POINT{20,5}POINT{20,0}}"
                                               "LINE{POINT{20,0}POINT{20,-3}}LINE{POINT{20,-3}POINT{0,-3}}"
                                               "LINE{POINT{0,-3}POINT{0,0}}}"),
                    QStringLiteral("TYP{ROTATE},PARAM{360,0,0}"))},
            {"two thread annotations",
             oneCut(kCircle, QStringLiteral("TYP{EXTRUDE},PARAM{10,0,0},ANNOTATIONSETS{ANNOTATIONSETTHREAD{"
                                            "ANNOTATIONTHREAD{ANNOTATIONTHREADSPEC{ANNOTATIONCYLTHREADSPEC{THFEATDIA{8}}}}"
                                            "ANNOTATIONTHREAD{ANNOTATIONTHREADSPEC{ANNOTATIONCYLTHREADSPEC{THFEATDIA{8}}}}}}"))},
            {"thread of another diameter",
             oneCut(kCircle, QStringLiteral("TYP{EXTRUDE},PARAM{10,0,0},ANNOTATIONSETS{ANNOTATIONSETTHREAD{"
                                            "ANNOTATIONTHREAD{ANNOTATIONTHREADSPEC{ANNOTATIONCYLTHREADSPEC{THFEATDIA{6}}}}}}"))},
            {"negative part: cuts are not examined",
             oneCut(kCircle, QStringLiteral("TYP{EXTRUDE},PARAM{10,0,0}"), QStringLiteral("MTYP{\"NEG\"},"))},
            // Bad input: a sketch that is missing, a circle without radius,
            // junk where numbers belong, no PARAM, a zero-length axis.
            {"missing sketch", QStringLiteral("PART{ITEMS{CUT{NAME{\"C1\"},USED{\"S9\"},TYP{EXTRUDE},PARAM{1,0,0}}}}")},
            {"circle without radius", oneCut(kIdentity + QStringLiteral(",LOOP{CIRCLE{POINT{3,4}}}"),
                                             QStringLiteral("TYP{EXTRUDE},PARAM{10,0,0}"))},
            {"junk values", oneCut(QStringLiteral("MAT{\"x\"},LOOP{CIRCLE{POINT{\"a\",\"b\"},RAD{\"r\"}}}"),
                                   QStringLiteral("TYP{EXTRUDE},PARAM{\"ten\"}"))},
            {"no extent", oneCut(kCircle, QStringLiteral("TYP{EXTRUDE}"))},
            {"zero-length axis", oneCut(kIdentity + QStringLiteral(",CENTER{POINT{0,0}POINT{0,0}},") + kCounterboreLoop,
                                        QStringLiteral("TYP{ROTATE},PARAM{360,0,0}"))},
            {"unknown body kind", oneCut(kCircle, QStringLiteral("TYP{SWEEP},PARAM{10,0,0}"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m3dPartC part = readPart(c.text);
        ASSERT_TRUE(part.node());
        const std::string before = textOf(part.node());
        featDrillingDetectionC record;
        EXPECT_EQ(recognizeDrillings(record, part), 0);
        EXPECT_EQ(textOf(part.node()), before);
    }
}

TEST(featDrillingRecognition, NegativePartExaminesBaseFeatures)
{
    m3dPartC part = readPart(QStringLiteral("PART{MTYP{\"NEG\"},ITEMS{SKETCH{NAME{\"S1\"},%1},"
                                            "BASE{NAME{\"B1\"},USED{\"S1\"},TYP{EXTRUDE},PARAM{10,0,0}}}}")
                                     .arg(kCircle));
    featDrillingDetectionC record;
    EXPECT_EQ(recognizeDrillings(record, part), 1);
    EXPECT_EQ(featureKeysAndNames(part), QStringList({"DRILLING:Drilling 1"}));
}

TEST(featDrillingRecognition, RevolvedAxisDrawnFromTheFarSide)
{
    // The same counterbore with its centre line pointing the other way and
    // starting beyond the hole: the drilling still starts at the
    // counterbore and runs into the part.
    const QString loop = QStringLiteral(
            "LOOP{LINE{POINT{26,0}POINT{26,8}}LINE{POINT{26,8}POINT{20,8}}LINE{POINT{20,8}POINT{20,5}}"
            "LINE{POINT{20,5}POINT{0,5}}LINE{POINT{0,5}POINT{0,0}}LINE{POINT{0,0}POINT{26,0}}}");
    m3dPartC part = readPart(oneCut(kIdentity + QStringLiteral(",CENTER{POINT{40,0}POINT{30,0}},") + loop,
                                    QStringLiteral("TYP{ROTATE},PARAM{360,0,0}")));
    featDrillingDetectionC record;
    ASSERT_EQ(recognizeDrillings(record, part), 1);
    const m3dFeatDrillingC drilling = drillingNamed(part, "Drilling 1");
    EXPECT_EQ(attribute(drilling, "STARTPOINT"), "26,0,0");
    EXPECT_EQ(attribute(drilling, "DIRECTION"), "-1,0,0");
    EXPECT_EQ(attribute(drilling, "COUNTERBOREDEPTH"), "6");
    EXPECT_EQ(attribute(drilling, "DEPTH"), "26");
}

TEST(featDrillingRecognition, SketchSharedWithAnotherFeatureIsKept)
{
    m3dPartC part = readPart(QStringLiteral("PART{ITEMS{SKETCH{NAME{\"S1\"},%1},"
                                            "CUT{NAME{\"C1\"},USED{\"S1\"},TYP{EXTRUDE},PARAM{10,0,0}},"
                                            "BASE{NAME{\"Boss\"},USED{\"S1\"},TYP{EXTRUDE},PARAM{3,0,0}}}}")
                                     .arg(kCircle));
    featDrillingDetectionC record;
    EXPECT_EQ(recognizeDrillings(record, part), 1);
    EXPECT_EQ(featureKeysAndNames(part), QStringList({"SKETCH:S1", "DRILLING:Drilling 1", "BASE:Boss"}));
}

TEST(featDrillingRecognition, DetailLevelsNameTheDrillingOnce)
{
    m3dPartC part = readPart(
            oneCut(kCircle, QStringLiteral("TYP{EXTRUDE},PARAM{10,0,0}"))
                    .replace(QStringLiteral("}}}"), QStringLiteral("}}},PARTLOD{PARTLODENTS{"
                                                                   "PARTLODENT{NAME{\"L1\"},PARTLODEXCFEATLST{\"X\",\"C1\",\"Y\",\"S1\"}}"
                                                                   "PARTLODENT{NAME{\"L2\"},PARTLODEXCFEATLST{\"S1\"}}"
                                                                   "PARTLODENT{NAME{\"L3\"},PARTLODEXCFEATLST{\"Z\"}}}}")));
    featDrillingDetectionC record;
    ASSERT_EQ(recognizeDrillings(record, part), 1);
    EXPECT_EQ(textOf(part.findChild(m3dPartDetailLevelC::classKey())),
              std::string("PARTLOD{PARTLODENTS{"
                             "PARTLODENT{NAME{\"L1\"}PARTLODEXCFEATLST{\"X\",\"Drilling 1\",\"Y\"}}"
                             "PARTLODENT{NAME{\"L2\"}PARTLODEXCFEATLST{\"Drilling 1\"}}"
                             "PARTLODENT{NAME{\"L3\"}PARTLODEXCFEATLST{\"Z\"}}}}"));
}
