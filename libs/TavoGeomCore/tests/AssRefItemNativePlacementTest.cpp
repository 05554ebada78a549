#include "TavoGeomCore/asskernel/AssItemNativeC.h"
#include "TavoGeomCore/asskernel/AssMainC.h"
#include "TavoGeomCore/asskernel/AssRefItemNativeC.h"
#include "TavoGeomCore/asskernel/AssRuleC.h"

#include <gtest/gtest.h>

namespace {

// The placement as "r00 r01 r02 tx | r10 r11 r12 ty | r20 r21 r22 tz".
QString placementText(const AssRefItemC &reference)
{
    matrixC4x4 m;
    reference.getPlacement(m, 0, true);
    QStringList rows;
    for (int r = 0; r < 3; ++r) {
        QStringList row;
        for (int c = 0; c < 4; ++c)
            row << QString::number(m.data()[r * 4 + c] + 0.0, 'g', 12);
        rows << row.join(QLatin1Char(' '));
    }
    return rows.join(QStringLiteral(" | "));
}

matrixC4x4 shifted(double x)
{
    matrixC4x4 m;
    m.translate(x, 0, 0);
    return m;
}

} // namespace

TEST(AssRefItemNativePlacement, OriginFormulasGiveAnOrthonormalFrame)
{
    const struct {
        QStringList formulas;
        const char *placement;
    } cases[] = {
        // The Y axis is made square to the X axis.
        {{"1", "2", "3", "1", "0", "0", "1", "1", "0"}, "1 0 0 1 | 0 1 0 2 | 0 0 1 3"},
        {{"0", "0", "0", "0", "2", "0", "-1", "0", "0"}, "0 -1 0 0 | 1 0 0 0 | 0 0 1 0"},
        // Parallel or zero axes give the identity, also for the origin.
        {{"4", "5", "6", "1", "0", "0", "2", "0", "0"}, "1 0 0 0 | 0 1 0 0 | 0 0 1 0"},
        {{"4", "5", "6", "0", "0", "0", "0", "1", "0"}, "1 0 0 0 | 0 1 0 0 | 0 0 1 0"},
        // A text that is no number counts as 0; missing texts too.
        {{"x+", "7"}, "1 0 0 0 | 0 1 0 0 | 0 0 1 0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.formulas.join(QLatin1Char(',')).toStdString());
        AssMainC main;
        AssItemNativeC item(&main, nullptr, QString(), QStringLiteral("P"));
        item.setOriginFormulas(true, c.formulas);
        AssRefItemNativeC reference(&item, nullptr, &main);
        bool placed = false;
        // The parent matrix is not used.
        EXPECT_TRUE(reference.computePlacements(shifted(100), placed));
        EXPECT_TRUE(placed);
        ASSERT_EQ(reference.placementCount(), 1);
        EXPECT_EQ(placementText(reference), QLatin1String(c.placement));
    }
}

TEST(AssRefItemNativePlacement, EnclosingFormulaFramesMultiplyOnTheRight)
{
    AssMainC main;
    AssItemNativeC outer(&main, nullptr, QString(), QStringLiteral("A"));
    AssItemNativeC middle(&main, nullptr, QString(), QStringLiteral("B"));
    AssItemNativeC inner(&main, nullptr, QString(), QStringLiteral("C"));
    outer.setOriginFormulas(true, {"0", "0", "50", "1", "0", "0", "0", "1", "0"});
    middle.setOriginFormulas(true, {"10", "0", "0", "1", "0", "0", "0", "1", "0"});
    // A quarter turn about z, then up by 5.
    inner.setOriginFormulas(true, {"0", "5", "0", "0", "1", "0", "-1", "0", "0"});
    AssRefItemNativeC a(&outer, nullptr, &main);
    AssRefItemNativeC b(&middle, &a, &main);
    AssRefItemNativeC c(&inner, &b, &main);

    bool placed = false;
    ASSERT_TRUE(c.computePlacements(matrixC4x4(), placed));
    // Own frame times the parent's times the grandparent's: the parent's
    // offset is turned by the own frame.
    EXPECT_EQ(placementText(c), QStringLiteral("0 -1 0 0 | 1 0 0 15 | 0 0 1 50"));

    // A parent without formulas ends the chain.
    middle.setOriginFormulas(false, {});
    ASSERT_TRUE(c.computePlacements(matrixC4x4(), placed));
    EXPECT_EQ(placementText(c), QStringLiteral("0 -1 0 0 | 1 0 0 5 | 0 0 1 0"));
}

TEST(AssRefItemNativePlacement, RuleWithoutConnectionPointsLeavesTheReferenceUnplaced)
{
    AssMainC main;
    AssItemNativeC item(&main, nullptr, QString(), QStringLiteral("P"));
    AssRuleC rule(&item, QStringLiteral("R"));
    AssRefItemNativeC reference(&item, nullptr, &main, &rule);
    reference.setPlacementCount(2);
    bool placed = true;
    EXPECT_FALSE(reference.computePlacements(shifted(5), placed));
    EXPECT_FALSE(placed);
    EXPECT_EQ(reference.placementCount(), 2);
}
