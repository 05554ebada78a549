#include "TavoGeomCore/schema/MetaExportRules.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(MetaExportRules, GroupSignature)
{
    // The classic 32-bit string hash: known values.
    EXPECT_EQ(MetaExportRulesC::stringHash(QString()), 0u);
    EXPECT_EQ(MetaExportRulesC::stringHash(QStringLiteral("A")), 65u);
    EXPECT_EQ(MetaExportRulesC::stringHash(QStringLiteral("AB")), 65u * 16 + 66);
    // Long texts fold the high bits back and stay within 28 bits.
    const quint32 folded = MetaExportRulesC::stringHash(QString(40, QLatin1Char('z')));
    EXPECT_LT(folded, 0x10000000u);
    EXPECT_NE(folded, MetaExportRulesC::stringHash(QString(41, QLatin1Char('z'))));

    const QString ab = QString::number(MetaExportRulesC::stringHash(QStringLiteral("A_B_")));
    EXPECT_EQ(MetaExportRulesC::groupSignature({{QStringLiteral("A"), false}, {QStringLiteral("B"), false}}),
              ab + QLatin1Char(' '));
    // The last child with the naming flag names the group; order matters.
    EXPECT_EQ(MetaExportRulesC::groupSignature({{QStringLiteral("A"), true}, {QStringLiteral("B"), false}}),
              ab + QStringLiteral(" A"));
    EXPECT_EQ(MetaExportRulesC::groupSignature({{QStringLiteral("A"), true}, {QStringLiteral("B"), true}}),
              ab + QStringLiteral(" B"));
    EXPECT_NE(MetaExportRulesC::groupSignature({{QStringLiteral("B"), false}, {QStringLiteral("A"), false}}),
              ab + QLatin1Char(' '));
    EXPECT_EQ(MetaExportRulesC::groupSignature({}), QStringLiteral("0 "));
}

TEST(MetaExportRules, UnusedDummyParts)
{
    matrixC4x4 here, there, almost;
    there.translate(5, 0, 0);
    almost.translate(5e-8, 0, 0);
    const double still[4] = {0, 0, 0, 0};
    const double swivels[4] = {0, 0, 30, 0};
    const double broken[4] = {0, std::nan(""), 0, 0};

    // Without a target a single linked entry is enough.
    EXPECT_TRUE(MetaExportRulesC::isUnusedDummyPlacement({there}, nullptr, swivels));
    // All linked entries at the first one's place (within 1e-7), rule still.
    EXPECT_TRUE(MetaExportRulesC::isUnusedDummyPlacement({here, almost}, nullptr, still));
    EXPECT_FALSE(MetaExportRulesC::isUnusedDummyPlacement({here, there}, nullptr, still));
    // With a target the entries are compared with it.
    EXPECT_FALSE(MetaExportRulesC::isUnusedDummyPlacement({here}, &there, still));
    EXPECT_TRUE(MetaExportRulesC::isUnusedDummyPlacement({there, there}, &there, still));
    // The rule decides when the places agree or nothing is linked.
    EXPECT_FALSE(MetaExportRulesC::isUnusedDummyPlacement({}, nullptr, swivels));
    EXPECT_FALSE(MetaExportRulesC::isUnusedDummyPlacement({}, nullptr, broken));
    EXPECT_TRUE(MetaExportRulesC::isUnusedDummyPlacement({}, nullptr, nullptr));
    EXPECT_TRUE(MetaExportRulesC::isUnusedDummyPlacement({}, &there, still));
}
