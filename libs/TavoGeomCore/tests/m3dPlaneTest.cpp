#include "metaTestUtil.h"

#include "TavoGeomCore/schema/m3dPlane.h"

#include <gtest/gtest.h>

TEST(m3dPlane, KindOfPlane)
{
    struct Case {
        const char *text;
        int standard, offset, absolute;
    } cases[] = {
        {"PLANE{TYP{YZ}}", 1, 0, 0},
        {"PLANE{TYP{XY}}", 1, 0, 0},
        {"PLANE{TYP{ZX}}", 1, 0, 0},
        {"PLANE{TYP{xy}}", 0, 0, 0}, // case-sensitive
        {"PLANE{TYP{OFF_TO_PLANE}}", 0, 1, 0},
        {"PLANE{TYP{ABS_PLANE}}", 0, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        metaTestTree tree(QLatin1String(c.text));
        m3dPlaneC plane(tree.node, false);
        EXPECT_EQ(plane.isStandardPlane(), c.standard);
        EXPECT_EQ(plane.isOffsetPlane(), c.offset);
        EXPECT_EQ(plane.isAbsolutePlane(), c.absolute);
        EXPECT_EQ(metaTestWrite(tree.node), QLatin1String(c.text));
    }
    EXPECT_EQ(m3dPlaneC::classKey().toQString(), QStringLiteral("PLANE"));

    // Without TYP the answer is 0 and an empty TYP is left behind.
    m3dPlaneC bare = m3dPlaneC::newNode(true);
    EXPECT_EQ(bare.isStandardPlane(), 0);
    EXPECT_EQ(metaTestWrite(bare.node()), QStringLiteral("PLANE{TYP}"));
    m3dPlaneC none;
    EXPECT_EQ(none.isStandardPlane(), 0);
}

TEST(m3dPlane, PlanesAreFeatures)
{
    // A plane in a feature list is found like any feature, by its NAME.
    metaTestTree items(QStringLiteral("ITEMS{SKETCH{NAME{\"S1\"}}PLANE{NAME{\"Offset 1\"}TYP{OFF_TO_PLANE}}}"));
    const m3dFeatureBaseCollectionC list(items.node, false);
    m3dPlaneC plane(list.findByName(mzComStringC("Offset 1")));
    ASSERT_EQ(plane.node(), metaTestChild(items.node, 1));
    EXPECT_EQ(plane.isOffsetPlane(), 1);
    EXPECT_EQ(plane.getTYP().toQString(), QStringLiteral("OFF_TO_PLANE"));
}
