#include "zApp/migrate/zgeometry.h"

#include <gtest/gtest.h>

TEST(zGeometry, PointAndSizeConstructionAndArithmetic)
{
    // Win32 packs x into the low and y into the high word, both signed.
    EXPECT_EQ(zPoint::fromPacked(0xFFFF0001u), zPoint(1, -1));
    EXPECT_EQ(zPoint::fromPacked(0x00078000u), zPoint(-32768, 7));
    EXPECT_EQ(zSize::fromPacked(0x01E00280u), zSize(640, 480));
    EXPECT_EQ(zPoint(4), zPoint(4, 4));

    zPoint p(3, 5);
    EXPECT_EQ(p = 9, zPoint(9, 9));
    EXPECT_EQ(p += zPoint(1, -2), zPoint(10, 7));
    EXPECT_EQ(p - zPoint(10, 10), zPoint(0, -3));
    EXPECT_EQ(zPoint(-7, 7) / 2, zPoint(-3, 3)); // truncating toward zero
    EXPECT_EQ(zSize(30, 40) + zSize(1, 2), zSize(31, 42));
    EXPECT_NE(zSize(1, 2), zSize(2, 1));
    EXPECT_FALSE(zSize(zUnsetCoord, 3).isSet());
    EXPECT_EQ(zPoint(QPoint(-4, 8)).toQPoint(), QPoint(-4, 8));
}

TEST(zGeometry, RectQueries)
{
    const zRect r(zPoint(10, 20), zSize(30, 40));
    EXPECT_EQ(r, zRect(10, 20, 40, 60));
    EXPECT_EQ(r.width(), 30);
    EXPECT_EQ(r.height(), 40);
    EXPECT_EQ(r.size(), zSize(30, 40));
    EXPECT_EQ(r.origin(), zPoint(10, 20));
    EXPECT_EQ(r.center(), zPoint(25, 40));
    EXPECT_EQ(zRect(-5, -5, 0, 0).center(), zPoint(-2, -2));
    EXPECT_EQ(r + zPoint(1, 2), zRect(11, 22, 41, 62));
    EXPECT_EQ(r - zPoint(10, 20), zRect(0, 0, 30, 40));

    // Only a point rectangle is empty.
    EXPECT_TRUE(zRect().isEmpty());
    EXPECT_TRUE(zRect(5, 5, 5, 5).isEmpty());
    EXPECT_FALSE(zRect(5, 5, 5, 9).isEmpty());

    // Containment includes the exclusive edges.
    EXPECT_TRUE(r.contains(zPoint(40, 60)));
    EXPECT_TRUE(r.contains(zPoint(10, 20)));
    EXPECT_FALSE(r.contains(zPoint(41, 30)));
    EXPECT_TRUE(r.contains(zRect(10, 20, 40, 60)));
    EXPECT_FALSE(r.contains(zRect(9, 20, 40, 60)));

    struct Case {
        zRect other;
        bool intersects;
    };
    const Case cases[] = {
        {zRect(40, 20, 50, 60), false}, // shares the right edge only
        {zRect(10, 60, 40, 70), false}, // shares the bottom edge only
        {zRect(39, 59, 50, 70), true},
        {zRect(0, 0, 11, 21), true},
        {zRect(15, 25, 20, 30), true},
        {zRect(100, 100, 200, 200), false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(r.intersects(c.other), c.intersects) << c.other.left << "," << c.other.top;
        EXPECT_EQ(c.other.intersects(r), c.intersects);
    }
}

TEST(zGeometry, QtConversionsTable)
{
    struct Case {
        zRect z;
        QRect q;
    };
    const Case cases[] = {
        {zRect(zPoint(10, 20), zSize(30, 40)), QRect(QPoint(10, 20), QPoint(39, 59))},
        {zRect(0, 0, 1, 1), QRect(0, 0, 1, 1)},
        {zRect(-5, -6, 5, 6), QRect(-5, -6, 10, 12)},
        {zRect(), QRect()},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.z.toQRect(), c.q);
        EXPECT_EQ(zRect(c.q), c.z);
        EXPECT_EQ(zRect(c.z.toQRect()), c.z);
    }
    EXPECT_EQ(zSize(QSize(7, 8)).toQSize(), QSize(7, 8));
}

TEST(zGeometry, RangeIsOrdered)
{
    EXPECT_EQ(zRange(7, 3), zRange(3, 7));
    EXPECT_EQ(zRange(7, 3).low, 3);
    EXPECT_FALSE(zRange(7, 3).isEmpty());
    EXPECT_TRUE(zRange(4, 4).isEmpty());
}
