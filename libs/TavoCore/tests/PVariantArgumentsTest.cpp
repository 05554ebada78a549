#include "TavoCore/qt/PVariantArguments.h"

#include <gtest/gtest.h>

namespace {

TEST(PVariantArguments, PlaceholdersAreFilledByNumber)
{
    const QString text = QStringLiteral("Node %2 of %1");
    EXPECT_EQ(formatVariantArguments(text, {}), text);
    EXPECT_EQ(formatVariantArguments(text, {7, 8}), QStringLiteral("Node 8 of 7"));
    EXPECT_EQ(formatVariantArguments(QStringLiteral("%1: %2 (%3)"),
                                     {QStringLiteral("Name"), qlonglong(1) << 40, 2.5}),
              QStringLiteral("Name: 1099511627776 (2.5)"));
    EXPECT_EQ(formatVariantArguments(QStringLiteral("only %1"), {1, 2, 3}), QStringLiteral("only 1"))
        << "surplus values change nothing";
    EXPECT_EQ(formatVariantArguments(QStringLiteral("%1"), {QVariant(true)}), QStringLiteral("true"));
}

} // namespace
