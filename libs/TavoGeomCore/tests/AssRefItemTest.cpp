#include "TavoGeomCore/asskernel/AssItemNativeC.h"
#include "TavoGeomCore/asskernel/AssMainC.h"
#include "TavoGeomCore/asskernel/AssPoolC.h"
#include "TavoGeomCore/asskernel/AssPoolItemNativeC.h"
#include "TavoGeomCore/asskernel/AssRefItemNativeC.h"
#include "TavoGeomCore/asskernel/AssRuleC.h"

#include <gtest/gtest.h>

namespace {

matrixC4x4 translation(double x)
{
    matrixC4x4 m;
    m.translate(x, 0, 0);
    return m;
}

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

} // namespace

TEST(AssRefItem, PlacementListsStayInStep)
{
    AssMainC main;
    AssItemNativeC item(&main, nullptr, QString(), QStringLiteral("P"));
    AssRefItemNativeC reference(&item, nullptr, &main);

    // A native reference without rule, link or formulas sits at its
    // parent's matrix.
    bool placed = false;
    EXPECT_TRUE(reference.computePlacements(translation(5), placed));
    EXPECT_TRUE(placed);
    ASSERT_EQ(reference.placementCount(), 1);

    reference.setPlacementCount(3);
    ASSERT_EQ(reference.placementCount(), 3);
    matrixC4x4 m;
    reference.getPlacement(m, 0, true);
    EXPECT_TRUE(m.isEqual(translation(5)));
    reference.getPlacement(m, 2, true);
    EXPECT_TRUE(m.isEqual(matrixC4x4()));

    // Out of range: reads leave the matrix, writes do nothing.
    matrixC4x4 untouched = translation(9);
    reference.getPlacement(untouched, 3, true);
    EXPECT_TRUE(untouched.isEqual(translation(9)));
    reference.setPlacement(translation(1), 3);
    EXPECT_EQ(reference.placementCount(), 3);

    // The saved list is read for non-current placements once selected.
    reference.setSavedPlacement(translation(2), 0);
    reference.setUseSavedPlacements(true);
    reference.getPlacement(m, 0, false);
    EXPECT_TRUE(m.isEqual(translation(2)));
    reference.getPlacement(m, 0, true);
    EXPECT_TRUE(m.isEqual(translation(5)));

    reference.setPlacementCount(-1);
    EXPECT_EQ(reference.placementCount(), 0);
    EXPECT_TRUE(reference.getPlacementList(false).isEmpty());
}

TEST(AssRefItem, IdsPoolItemsAndIdentity)
{
    AssMainC main;
    AssItemNativeC item(&main, nullptr, QString(), QStringLiteral("P"));
    item.setCadIdent(QStringLiteral("P-1"));
    item.setCadSystem(QStringLiteral("SWX"));
    auto *first = new AssRefItemNativeC(&item, nullptr, &main);
    auto *second = new AssRefItemNativeC(&item, first, &main);
    first->appendChild(second);
    EXPECT_EQ(second->refId(), first->refId() + 1);
    EXPECT_GE(first->refId(), 10000000);
    // Native definitions get a pool item per reference.
    EXPECT_NE(first->poolItem(), second->poolItem());
    EXPECT_EQ(second->poolItem()->parentPoolItem(), first->poolItem());
    EXPECT_EQ(main.pool()->items().size(), 2);
    EXPECT_GT(second->poolItem()->id(), first->poolItem()->id());

    // Without a preview at the current view the identity starts with VTYP;
    // an empty POOLID gives way to the CAD ident.
    const QString identity = first->nativePoolItem()->getIdentity();
    EXPECT_TRUE(identity.contains(QStringLiteral("  {VTYP=NATIVE},{POOLID=P-1},{CADSYSTEM=SWX}")));
    item.viewNames() << QStringLiteral("Front") << QStringLiteral("Back");
    first->updatePreviews();
    main.setCurrentViewIndex(1);
    EXPECT_TRUE(first->nativePoolItem()->getIdentity().contains(QStringLiteral("  {A=Back},{VTYP=NATIVE}")));
    item.setPoolId(QStringLiteral("ID7"));
    EXPECT_TRUE(first->nativePoolItem()->getIdentity().contains(QStringLiteral("{POOLID=ID7}")));
    // The predefined variables follow the given ones; a model variant adds M.
    first->nativePoolItem()->setModiVariant(QStringLiteral("V{2}"));
    EXPECT_TRUE(first->nativePoolItem()->getIdentity().contains(
            QStringLiteral("{CADSYSTEM=SWX},{M=V\\{2\\}},{NB=},{LINA=},{NN=}")));

    // Values set by table name reach the record of the CAD name once.
    AssVarRecordS length;
    length.tabName = QStringLiteral("L");
    length.name = QStringLiteral("Length");
    length.precision = 1;
    item.varDescs() << length;
    AssPoolItemNativeC *pool = first->nativePoolItem();
    pool->setVariableValue(QStringLiteral("L"), QStringLiteral("10"), QStringLiteral("mm"));
    pool->setVariableValue(QStringLiteral("L"), QStringLiteral("12"), QStringLiteral("mm"));
    pool->setVariableValue(QStringLiteral("unmapped"), QStringLiteral("1"), QString());
    ASSERT_EQ(pool->currentValues().size(), 1);
    EXPECT_EQ(pool->currentValues().at(0).value, QStringLiteral("12"));
    AssVarRecordListT out;
    pool->getVariables(out);
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out.at(0).precision, 1);

    // Wanted files: the variant's when it has any.
    item.wantFiles() << QStringLiteral("own.prt");
    EXPECT_EQ(pool->getWantFiles().toQStringList(), QStringList({"own.prt"}));
    auto *variant = new AssVariantRecordS;
    item.variants() << variant;
    pool->setVariant(variant);
    EXPECT_EQ(pool->getWantFiles().toQStringList(), QStringList({"own.prt"}));
    variant->wantFiles << QStringLiteral("variant.prt");
    EXPECT_EQ(pool->getWantFiles().toQStringList(), QStringList({"variant.prt"}));

    AssRefItemC::deleteTree(first);
    EXPECT_TRUE(main.pool()->items().isEmpty());
}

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
        EXPECT_TRUE(reference.computePlacements(translation(100), placed));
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
    EXPECT_FALSE(reference.computePlacements(translation(5), placed));
    EXPECT_FALSE(placed);
    EXPECT_EQ(reference.placementCount(), 2);
}
