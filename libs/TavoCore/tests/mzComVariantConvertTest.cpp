#include "TavoCore/mzcom/mzComVariantConvert.h"
#include "TavoCore/mzcom/mzComVariant.h"

#include <QDate>

#include <gtest/gtest.h>

#include <limits>

TEST(mzComVariantConvertTest, LenientReadsFailOnlyForNothing)
{
    double d = 7.0;
    EXPECT_FALSE(variantToDouble(QVariant(), d));
    EXPECT_EQ(7.0, d);
    EXPECT_EQ(0.0, mzComVariantToDouble(QVariant()));

    const struct {
        QVariant value;
        double number;
        int integer;
        const char *text;
    } cases[] = {
        {QVariant(2.75), 2.75, 2, "2.75"},
        {QVariant(-2.75), -2.75, -2, "-2.75"},
        {QVariant(5), 5.0, 5, "5"},
        {QVariant(true), 1.0, 1, "true"},
        {QVariant(QStringLiteral("1.5")), 1.5, 0, "1.5"},
        {QVariant(QStringLiteral("12")), 12.0, 12, "12"},
        {QVariant(QStringLiteral("abc")), 0.0, 0, "abc"},
        {QVariant(QString()), 0.0, 0, ""},
        {QVariant(1e300), 1e300, std::numeric_limits<int>::max(), "1e+300"},
        {QVariant(QDate(2020, 1, 2)), 0.0, 0, "2020-01-02"},
    };
    for (const auto &c : cases) {
        const std::string what = c.value.toString().toStdString();
        ASSERT_TRUE(variantToDouble(c.value, d)) << what;
        EXPECT_EQ(c.number, d) << what;
        EXPECT_EQ(c.integer, mzComVariantToInt(c.value)) << what;
        EXPECT_EQ(QString::fromLatin1(c.text), mzComVariantToString(c.value)) << what;
    }
    EXPECT_EQ(QString(), mzComVariantToString(QVariant()));
}
