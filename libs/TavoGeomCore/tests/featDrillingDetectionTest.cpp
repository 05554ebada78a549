// Classification of revolved hole outlines into drilling shapes.

#include "TavoGeomCore/meshlib/featDrillingDetectionC.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <utility>

namespace {

// An outline given as (axial, radial) pairs along the x axis.
featDrillingProfileC outline(std::initializer_list<std::pair<double, double>> points)
{
    featDrillingProfileC profile;
    for (const auto &p : points)
        profile.append(profilePoint(p.first, p.second, 0.0, 0.0, 1.0, 0.0));
    return profile;
}

struct Segments
{
    int n = 0;
    int kinds[featDrillingSegmentCapacity];
    double lengths[featDrillingSegmentCapacity];
    double radii[featDrillingSegmentCapacity];
    double angles[featDrillingSegmentCapacity];
};

Segments segmentsOf(featDrillingProfileC profile)
{
    Segments s;
    s.n = profileSegments(featDrillingSegmentCapacity, profile, s.kinds, s.lengths, s.radii, s.angles);
    return s;
}

QString kindsOf(const Segments &s)
{
    QString text;
    for (int i = 0; i < s.n; ++i)
        text += QString::number(s.kinds[i]);
    return text;
}

// The cone that closes a bore of radius r with the full opening angle.
double pointLength(double r, double angle)
{
    return r / std::tan(angle / 2.0 * M_PI / 180.0);
}

} // namespace

TEST(featDrillingDetection, ProfilePointMeasuresAgainstAnySlantedAxis)
{
    // Axis through (1, 1) along (3, 4) (length 5); the point lies 2 along
    // and 1 off to the right.
    const double ux = 0.6, uy = 0.8;
    const double px = 1.0 + 2 * ux + uy, py = 1.0 + 2 * uy - ux;
    const featDrillingProfilePointC p = profilePoint(px, py, 1.0, 1.0, 3.0, 4.0);
    EXPECT_NEAR(p.axial, 0.4, 1e-12); // 2 along, in units of the direction's length 5
    EXPECT_NEAR(p.radial, 1.0, 1e-12);
    EXPECT_GT(p.side, 0.0);
    EXPECT_NEAR(p.footX, 1.0 + 2 * ux, 1e-12);
    EXPECT_NEAR(p.footY, 1.0 + 2 * uy, 1e-12);
    // A zero direction gives a defined point, not a division by zero.
    const featDrillingProfilePointC q = profilePoint(3.0, 4.0, 0.0, 0.0, 0.0, 0.0);
    EXPECT_EQ(q.axial, 0.0);
    EXPECT_EQ(q.radial, 5.0);
}

TEST(featDrillingDetection, SegmentKindsLengthsRadiiAndAngles)
{
    // Step out, cylinder, narrowing cone, widening cone, step in.
    const Segments s = segmentsOf(outline({{0, 0}, {0, 5}, {10, 5}, {12, 3}, {14, 5}, {14, 0}}));
    ASSERT_EQ(s.n, 5);
    EXPECT_EQ(kindsOf(s), QStringLiteral("02341"));
    EXPECT_DOUBLE_EQ(s.lengths[1], 10.0);
    EXPECT_DOUBLE_EQ(s.radii[2], 5.0);
    EXPECT_NEAR(s.angles[2], 90.0, 1e-9); // 45 degrees each side
    EXPECT_NEAR(s.angles[0], 180.0, 1e-9);
    EXPECT_EQ(s.angles[1], 0.0);
    // Entries beyond the segments hold -1.
    EXPECT_EQ(s.kinds[5], -1);
    EXPECT_EQ(s.lengths[9], -1.0);
}

TEST(featDrillingDetection, SegmentsRejectBadOutlines)
{
    // An outline that runs back along the axis.
    EXPECT_EQ(segmentsOf(outline({{0, 0}, {0, 5}, {10, 5}, {9, 4}, {9, 0}})).n, -1);
    // More points than the arrays hold.
    featDrillingProfileC many;
    for (int i = 0; i < 11; ++i)
        many.append(profilePoint(i, 1.0, 0, 0, 1, 0));
    EXPECT_EQ(segmentsOf(many).n, -1);
    EXPECT_EQ(segmentsOf(outline({{0, 0}})).n, 0);
    EXPECT_EQ(segmentsOf(featDrillingProfileC()).n, 0);
    // The list is consumed down to its last point.
    featDrillingProfileC three = outline({{0, 0}, {0, 5}, {10, 5}});
    Segments s;
    profileSegments(featDrillingSegmentCapacity, three, s.kinds, s.lengths, s.radii, s.angles);
    EXPECT_EQ(three.size(), 1);
}

TEST(featDrillingDetection, TableOfDrillingShapes)
{
    struct Case
    {
        const char *name;
        std::initializer_list<std::pair<double, double>> points;
        const char *kinds;
        bool matches;
        // Expected record; marks as "ICbstSB" letters.
        const char *marks;
        double depth, radius;
    };
    const double p118 = pointLength(5, 118);
    const Case cases[] = {
            {"plain", {{0, 0}, {0, 5}, {20, 5}, {20, 0}}, "021", true, "", 20, 5},
            {"pointed", {{0, 0}, {0, 5}, {20, 5}, {20 + p118, 0}}, "023", true, "t", 20 + p118, 5},
            {"conic", {{0, 0}, {0, 5}, {20, 3}, {20, 0}}, "031", true, "C", 20, 5},
            {"counterbore", {{0, 0}, {0, 8}, {6, 8}, {6, 5}, {26, 5}, {26, 0}}, "02121", true, "b", 26, 5},
            {"countersink", {{0, 0}, {0, 8}, {3, 5}, {20, 5}, {20, 0}}, "0321", true, "s", 20, 5},
            {"both countersinks", {{0, 0}, {0, 8}, {3, 5}, {17, 5}, {20, 8}, {20, 0}}, "03241", true, "sS", 20, 5},
            {"end countersink, read from the far end", {{0, 0}, {0, 5}, {17, 5}, {20, 8}, {20, 0}}, "0241", true,
             "IS", 20, 5},
            {"two segments", {{0, 0}, {0, 5}, {0, 0}}, "01", false, "", 0, 0},
            {"no such shape", {{0, 0}, {0, 5}, {10, 5}, {10, 7}, {20, 7}, {25, 3}, {25, 0}}, "020231", false, "",
             0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Segments s = segmentsOf(outline(c.points));
        EXPECT_EQ(kindsOf(s), QLatin1String(c.kinds));
        featDrillingDetectionC record;
        ASSERT_EQ(matchProfile(record, s.n, s.kinds, s.lengths, s.radii, s.angles), c.matches);
        if (!c.matches)
            continue;
        const QString marks = QLatin1String(c.marks);
        EXPECT_EQ(record.inverted, marks.contains('I'));
        EXPECT_EQ(record.conic, marks.contains('C'));
        EXPECT_EQ(record.counterbore, marks.contains('b'));
        EXPECT_EQ(record.countersink, marks.contains('s'));
        EXPECT_EQ(record.sink, marks.contains('t'));
        EXPECT_EQ(record.endCountersink, marks.contains('S'));
        EXPECT_EQ(record.endCounterbore, marks.contains('B'));
        EXPECT_NEAR(record.depth, c.depth, 1e-9);
        EXPECT_NEAR(record.radius, c.radius, 1e-9);
    }
}

TEST(featDrillingDetection, MeasuresOfTheDetails)
{
    featDrillingDetectionC record;
    Segments s = segmentsOf(outline({{0, 0}, {0, 5}, {20, 5}, {20 + pointLength(5, 118), 0}}));
    ASSERT_TRUE(matchProfile(record, s.n, s.kinds, s.lengths, s.radii, s.angles));
    EXPECT_NEAR(record.sinkAngle, 118.0, 1e-9);

    s = segmentsOf(outline({{0, 0}, {0, 8}, {6, 8}, {6, 5}, {26, 5}, {26, 0}}));
    ASSERT_TRUE(matchProfile(record, s.n, s.kinds, s.lengths, s.radii, s.angles));
    EXPECT_DOUBLE_EQ(record.counterboreDepth, 6.0);
    EXPECT_DOUBLE_EQ(record.counterboreRadius, 8.0);
    EXPECT_EQ(record.sink, 0); // the earlier match's mark is cleared

    s = segmentsOf(outline({{0, 0}, {0, 8}, {3, 5}, {20, 5}, {20, 0}}));
    ASSERT_TRUE(matchProfile(record, s.n, s.kinds, s.lengths, s.radii, s.angles));
    EXPECT_NEAR(record.countersinkAngle, 90.0, 1e-9);
    EXPECT_DOUBLE_EQ(record.countersinkDepth, 3.0);
    EXPECT_EQ(record.counterbore, 0);
}

TEST(featDrillingDetection, TurnAroundMovesTheStartAndSwapsTheEnds)
{
    // A bore widening into an end countersink, read from the bore's start.
    featDrillingDetectionC record;
    const Segments s = segmentsOf(outline({{0, 0}, {0, 5}, {17, 5}, {20, 8}, {20, 0}}));
    ASSERT_TRUE(matchProfile(record, s.n, s.kinds, s.lengths, s.radii, s.angles));
    ASSERT_EQ(record.inverted, 1);
    record.startPoint[0] = 1.0;
    record.direction[2] = 1.0;
    record.orientation[1] = 1.0;
    record.turnAround();
    EXPECT_EQ(record.countersink, 1);
    EXPECT_DOUBLE_EQ(record.countersinkDepth, 3.0);
    EXPECT_NEAR(record.countersinkAngle, 90.0, 1e-9);
    EXPECT_EQ(record.endCountersink, 0);
    EXPECT_EQ(record.endCountersinkDepth, 0.0);
    EXPECT_DOUBLE_EQ(record.startPoint[2], 20.0);
    EXPECT_DOUBLE_EQ(record.startPoint[0], 1.0);
    EXPECT_DOUBLE_EQ(record.direction[2], -1.0);
    EXPECT_DOUBLE_EQ(record.orientation[1], -1.0);
    EXPECT_EQ(record.inverted, 1);
    EXPECT_DOUBLE_EQ(record.depth, 20.0);
}

TEST(featDrillingDetection, OutOfRangeCountsNeverMatch)
{
    featDrillingDetectionC record;
    int kinds[featDrillingSegmentCapacity] = {0, 2, 1, 2, 1, 2, 1, 2, 1, 2};
    double values[featDrillingSegmentCapacity] = {};
    for (int n : {-1, 0, 2, 10})
        EXPECT_FALSE(matchProfile(record, n, kinds, values, values, values)) << n;
}
