#include "metaTestUtil.h"

#include "TavoGeomCore/asskernel/AssItemNativeC.h"
#include "TavoGeomCore/asskernel/AssMainC.h"
#include "TavoGeomCore/asskernel/AssRefItemNativeC.h"
#include "TavoGeomCore/asskernel/AssRuleC.h"
#include "TavoGeomCore/schema/m3dConnPoint.h"
#include "TavoGeomCore/schema/m3dFeature.h"
#include "TavoGeomCore/schema/m3dMate.h"
#include "TavoGeomCore/schema/m3dPlane.h"
#include "TavoGeomCore/schema/m3dSketch.h"

#include <gtest/gtest.h>

TEST(m3dGeomOpAccessors, ParamAxisTestsZFirst)
{
    struct Case {
        const char *text;
        int axis;
    } cases[] = {
        {"CUT{PARAM{0 0 1}}", 2},   {"CUT{PARAM{0 1 0}}", 1},      {"CUT{PARAM{1 0 0}}", 0},
        {"CUT{PARAM{0 1 1}}", 2},   {"CUT{PARAM{0 0 1 0}}", 0},   {"CUT{PARAM{0 1}}", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        metaTestTree tree(QLatin1String(c.text));
        m3dGeomOpBaseC op(tree.node, false);
        EXPECT_EQ(op.paramAxis(), c.axis);
        // A body's side reads the same PARAM without adding anything.
        EXPECT_EQ(m3dFeatBodyC(tree.node, false).side(), c.axis);
    }
    m3dFeatCutC bare = m3dFeatCutC::newNode(true);
    EXPECT_EQ(bare.paramAxis(), 0);
    EXPECT_EQ(metaTestWrite(bare.node()), QStringLiteral("CUT{PARAM}"));
}

TEST(m3dGeomOpAccessors, KindAndUsedOnEveryGeometricObject)
{
    metaTestTree tree(QStringLiteral("CUT{TYP{ROTATE} USED{\"S1\"}}"));
    m3dGeomOpBaseC op(tree.node, false);
    int ok = 0;
    EXPECT_EQ(op.TYP(&ok).toQString(), QStringLiteral("ROTATE"));
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(op.USED(&ok).toQString(), QStringLiteral("S1"));
    EXPECT_EQ(ok, 1);
    EXPECT_TRUE(m3dFeatBodyC(tree.node, false).isRotate());

    // The const reader adds nothing; the keyed one adds an empty child.
    m3dPlaneC plane = m3dPlaneC::newNode(true);
    EXPECT_TRUE(plane.getTYP().isEmpty());
    EXPECT_EQ(metaTestWrite(plane.node()), QStringLiteral("PLANE"));
    plane.USED(&ok);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(metaTestWrite(plane.node()), QStringLiteral("PLANE{USED}"));
}

TEST(m3dGeomOpAccessors, LoopsAndMatesByIndex)
{
    metaTestTree sketch(QStringLiteral("SKETCH{LOOP{LINE} LOOP{CIRCLE} PLANE}"));
    m3dSketchC s(sketch.node, false);
    EXPECT_EQ(s.loopCount(), 2);
    EXPECT_EQ(s.loop(1).node(), metaTestChild(sketch.node, 1));
    EXPECT_FALSE(s.loop(2).hasNode());

    metaTestTree mates(QStringLiteral("MATES{TRANSZ SWIVEL}"));
    m3dMatesC list(mates.node, false);
    int ok = 0;
    EXPECT_EQ(list.at(1, &ok).node(), metaTestChild(mates.node, 1));
    EXPECT_EQ(ok, 1);
    EXPECT_FALSE(list.at(2, &ok).hasNode());
    EXPECT_EQ(ok, 0);
}

TEST(m3dGeomOpAccessors, ConnectionPointScalesAndMovesThroughGenericView)
{
    metaTestTree tree(QStringLiteral("CONNECT{CONNPOINT{NAME{\"C1\"} MAT{1 0 0 0 0 1 0 0 0 0 1 0 1 2 3 1}}}"));
    m3dConnectionsC points(tree.node, false);
    ASSERT_EQ(points.count(), 1);
    m3dConnPointC point = points.at(0);
    EXPECT_EQ(point.NAME().toQString(), QStringLiteral("C1"));

    // A view of the base class reaches the registered connection point.
    m3dGeomOpBaseC generic(point.node(), false);
    EXPECT_EQ(generic.scale(2.0), 1);
    const double shift[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1};
    EXPECT_EQ(generic.transform(shift), 1);
    double m[16];
    ASSERT_TRUE(point.getMatrix(m));
    EXPECT_DOUBLE_EQ(m[12], 12.0);
    EXPECT_DOUBLE_EQ(m[13], 4.0);
    EXPECT_DOUBLE_EQ(m[14], 6.0);
    EXPECT_FALSE(m3dConnPointC().hasNode());
}

TEST(AssAccessors, RuleFormulasStartAtZeroAndUnloadedTableHasNoTexts)
{
    AssRuleC rule(nullptr, QStringLiteral("R"));
    EXPECT_EQ(rule.getSwivel(), QStringLiteral("0"));
    EXPECT_EQ(rule.getTranslation(), QStringLiteral("0"));
    EXPECT_EQ(rule.getRotation(), QStringLiteral("0"));
    EXPECT_EQ(rule.getTilt(), QStringLiteral("0"));

    AssMainC main;
    AssItemNativeC item(&main, nullptr, QStringLiteral("Gear"), QStringLiteral("gear"));
    EXPECT_TRUE(item.getGroupKey().isEmpty());
    AssRefItemNativeC *reference = new AssRefItemNativeC(&item, nullptr, &main, &rule);
    EXPECT_EQ(reference->rule()->getSwivel(), QStringLiteral("0"));
    EXPECT_TRUE(reference->getNT(true).isEmpty());
    EXPECT_TRUE(reference->getNT(false).isEmpty());
    AssRefItemC::deleteTree(reference);
}
