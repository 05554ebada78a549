#include "TavoCore/qt/PColor.h"

#include <gtest/gtest.h>

TEST(PColor, ReadsAndWritesHexTexts)
{
    PColor c;
    EXPECT_TRUE(c.fromHex(QStringLiteral("#aa346b8a")));
    EXPECT_FLOAT_EQ(c.alphaF(), 170.0f / 255);
    EXPECT_FLOAT_EQ(c.redF(), 52.0f / 255);
    EXPECT_FLOAT_EQ(c.greenF(), 107.0f / 255);
    EXPECT_FLOAT_EQ(c.blueF(), 138.0f / 255);
    EXPECT_EQ(c.rgbaHex(), QStringLiteral("AA346B8A"));
    EXPECT_EQ(c.rgbHex(), QStringLiteral("346B8A"));
    EXPECT_EQ(c.argb(), 0xAA346B8Au);

    EXPECT_TRUE(c.fromHex(QStringLiteral("7BAFDF")));
    EXPECT_FLOAT_EQ(c.alphaF(), 170.0f / 255) << "a six-digit text keeps alpha";
    EXPECT_EQ(c.rgbHex(), QStringLiteral("7BAFDF"));

    const PColor before = c;
    const char *bad[] = {"AA34G68A", "#12345", "12345", "1234567", "#GGHHII", "", "xAA346B8A", "#AA346B8A0"};
    for (const char *text : bad) {
        EXPECT_FALSE(c.fromHex(QString::fromLatin1(text))) << text;
        EXPECT_EQ(c.rgbaHex(), before.rgbaHex()) << "nothing changes on failure: " << text;
    }

    EXPECT_EQ(PColor(QStringLiteral("#7BAFDF")).rgbHex(), QStringLiteral("7BAFDF"));
    EXPECT_EQ(PColor(QStringLiteral("#AA346B8A")).alphaI(), 170);
    EXPECT_EQ(PColor(1, 1, 1, 1).rgbaHex(), QStringLiteral("FFFFFFFF"));
    EXPECT_EQ(PColor(0, 0, 0, 1).rgbHex(), QStringLiteral("000000"));
}

TEST(PColor, ByteValuesWrapWithoutClamping)
{
    PColor c;
    c.setRedI(300);
    EXPECT_FLOAT_EQ(c.redF(), 300.0f / 255);
    EXPECT_EQ(c.redI(), 44);
    c.setRedF(0.5f);
    EXPECT_EQ(c.redI(), 127);
    c.setRedF(1.01f);
    EXPECT_EQ(c.redI(), 1);
    c.setRedF(-0.5f);
    EXPECT_EQ(c.redI(), -127);
    c.setRedF(1e30f);
    EXPECT_EQ(c.redI(), 0) << "out of range has no byte value";

    c.setRgbaI(0x1FF, 0, 0, 0x180);
    EXPECT_EQ(c.redI(), 255) << "low eight bits";
    EXPECT_EQ(c.alphaI(), 128);
}

TEST(PColor, ConvertsBetweenRgbAndHls)
{
    PColor c;
    c.setRgb(0x80FF0000u);
    EXPECT_FLOAT_EQ(c.redF(), 1);
    EXPECT_FLOAT_EQ(c.greenF(), 0);
    EXPECT_FLOAT_EQ(c.blueF(), 0);
    EXPECT_FLOAT_EQ(c.alphaF(), 128.0f / 255);
    EXPECT_FLOAT_EQ(c.hue(), 0);
    EXPECT_FLOAT_EQ(c.lightness(), 0.5f);
    EXPECT_FLOAT_EQ(c.saturation(), 1);

    c.setHls(240, 0.5f, 1, 1);
    EXPECT_FLOAT_EQ(c.blueF(), 1);
    EXPECT_FLOAT_EQ(c.redF(), 0);
    EXPECT_FLOAT_EQ(c.greenF(), 0);
    EXPECT_FLOAT_EQ(c.hue(), 240) << "given values are stored as they are";

    struct
    {
        float r, g, b, hue, lightness, saturation;
    } cases[] = {
        {0, 1, 0, 120, 0.5f, 1},       {1, 0, 1, 300, 0.5f, 1},        {0.5f, 0.5f, 0.5f, 0, 0.5f, 0},
        {1, 0.5f, 0.5f, 0, 0.75f, 1},  {0.2f, 0.4f, 0.6f, 210, 0.4f, 0.5f},
    };
    for (const auto &t : cases) {
        PColor x(t.r, t.g, t.b, 1);
        EXPECT_NEAR(x.hue(), t.hue, 1e-4) << t.r << "," << t.g << "," << t.b;
        EXPECT_NEAR(x.lightness(), t.lightness, 1e-6);
        EXPECT_NEAR(x.saturation(), t.saturation, 1e-6);
        PColor back;
        back.setHls(x.hue(), x.lightness(), x.saturation(), 1);
        EXPECT_NEAR(back.redF(), t.r, 1e-5);
        EXPECT_NEAR(back.greenF(), t.g, 1e-5);
        EXPECT_NEAR(back.blueF(), t.b, 1e-5);
    }

    PColor a(0.2f, 0.4f, 0.6f, 1);
    const float hue = a.hue();
    a.setAlphaI(51);
    EXPECT_FLOAT_EQ(a.hue(), hue) << "alpha alone changes nothing else";
    float r, g, b, al;
    a.getRgbaF(&r, &g, &b, &al);
    EXPECT_FLOAT_EQ(al, 0.2f);
    EXPECT_FLOAT_EQ(r, 0.2f);

    PColor grey;
    grey.setHls(123, 0.25f, 0, 1);
    EXPECT_FLOAT_EQ(grey.redF(), 0.25f);
    EXPECT_FLOAT_EQ(grey.blueF(), 0.25f);
}
