#include "math/constructions2d.h"
#include "math/tessellation.h"

#include "mathTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace {

const double kPi = 3.14159265358979323846;

} // namespace

TEST(constructions2d, CirclesThroughPointsAndProjections)
{
    vectorC2d out(7, 7);
    EXPECT_EQ(circleThrough3Points({0, 0}, {1, 1}, {2, 2}, out), 1);
    EXPECT_EQ(out, vectorC2d(7, 7));
    EXPECT_EQ(circleThrough3Points({1, 0}, {0, 1}, {-1, 0}, out), 0);
    expectNear(out, {0, 0});
    EXPECT_EQ(circleThrough3Points({4, 2}, {2, 4}, {0, 2}, out), 0);
    expectNear(out, {2, 2});

    pointOnCircle2d({1, 1}, 2, 90, out);
    expectNear(out, {1, 3});

    intersectLinesPointDir(out, {0, 0}, {1, 0}, {3, -1}, {0, 1});
    expectNear(out, {3, 0});
    intersectLinesPointDir(out, {0, 0}, {1, 0}, {2, 2}, {2, 0});
    expectNear(out, {1, 1}); // parallel: midpoint

    EXPECT_EQ(projectPointOnLine2d({1, 5}, {0, 0}, {2, 0}, out), 1);
    expectNear(out, {1, 0});
    EXPECT_EQ(projectPointOnLine2d({1, 5}, {1, 1}, {1, 1}, out), 0);
    EXPECT_EQ(pointAtDistance2d({3, 4}, {0, 0}, 10, out), 1);
    expectNear(out, {6, 8});
    EXPECT_EQ(pointAtDistance2d({0, 0}, {0, 0}, 10, out), 0);
}

TEST(constructions2d, IntersectionsSnapToTheStep)
{
    const double s = 0.01;
    vectorC2d out;
    // A line passing r + 0.4·s from the centre touches; at r + 0.6·s it misses.
    EXPECT_EQ(intersectLineCircle2d({-5, 1.004}, {5, 1.004}, {0, 0}, 1, false, out, s), 1);
    expectNear(out, {0, 1.004});
    EXPECT_EQ(intersectLineCircle2d({-5, 1.006}, {5, 1.006}, {0, 0}, 1, false, out, s), 0);
    EXPECT_EQ(intersectLineCircle2d({-5, 0}, {5, 0}, {0, 0}, 1, true, out, s), 1);
    expectNear(out, {-1, 0}); // towards A
    EXPECT_EQ(intersectLineCircle2d({-5, 0}, {5, 0}, {0, 0}, 1, false, out, s), 1);
    expectNear(out, {1, 0});
    EXPECT_EQ(intersectLineCircle2d({0, 0}, {0.001, 0}, {0, 0}, 1, false, out, s), 0); // too short

    EXPECT_EQ(intersectCircles2d({0, 0}, 1, {0, 0}, 1, true, out, s), 0);
    EXPECT_EQ(intersectCircles2d({0, 0}, 1, {1, 0}, 1, true, out, s), 1);
    expectNear(out, {0.5, -std::sqrt(0.75)}); // right-hand seen from C1 to C2
    EXPECT_EQ(intersectCircles2d({0, 0}, 1, {1, 0}, 1, false, out, s), 1);
    expectNear(out, {0.5, std::sqrt(0.75)});
    // Touching, and apart by less than half a step: one point for both flags.
    for (double gap : {0.0, 0.004}) {
        vectorC2d p, q;
        ASSERT_EQ(intersectCircles2d({0, 0}, 1, {2 + gap, 0}, 1, true, p, s), 1);
        ASSERT_EQ(intersectCircles2d({0, 0}, 1, {2 + gap, 0}, 1, false, q, s), 1);
        expectNear(p, q);
        EXPECT_NEAR(p.x, 1 + gap / 2, 1e-12);
    }
    EXPECT_EQ(intersectCircles2d({0, 0}, 1, {2.01, 0}, 1, true, out, s), 0);
    EXPECT_EQ(intersectCircles2d({0, 0}, 3, {0.5, 0}, 1, true, out, s), 0); // one inside the other
}

TEST(constructions2d, Tangents)
{
    vectorC2d start, point;
    EXPECT_EQ(tangentFromPoint({2, 0}, {0, 0}, 1, false, start, point), 1);
    EXPECT_EQ(start, vectorC2d(2, 0));
    expectNear(point, {0.5, std::sqrt(0.75)});
    EXPECT_EQ(tangentFromPoint({2, 0}, {0, 0}, 1, true, start, point), 1);
    expectNear(point, {0.5, -std::sqrt(0.75)});
    EXPECT_EQ(tangentFromPoint({0, 0}, {0, 0}, 1, true, start, point), 0);
    tangentFromPoint({0.5, 0}, {0, 0}, 1, true, start, point);
    expectNear(point, {2, 0}); // inside: the foot r²/d along the direction

    const double s = 0.001;
    vectorC2d t1, t2;
    // Equal radii: the points at ±r along the normal of C1C2.
    ASSERT_EQ(tangentsOfCircles({0, 0}, 1, {5, 0}, 1, true, false, t1, t2, false, s), 1);
    expectNear(t1, {0, -1});
    expectNear(t2, {5, -1});
    ASSERT_EQ(tangentsOfCircles({0, 0}, 1, {5, 0}, 1, false, false, t1, t2, false, s), 1);
    expectNear(t1, {0, 1});

    // Every tangent found touches both circles: the radius is perpendicular
    // to the tangent line at each touching point.
    struct Case { vectorC2d c1; double r1; vectorC2d c2; double r2; bool inner; };
    const Case cases[] = {
        {{0, 0}, 2, {6, 1}, 1, false}, {{0, 0}, 1, {6, 1}, 2, false}, {{0, 0}, 2, {6, 1}, 1, true},
    };
    for (const Case &c : cases) {
        for (bool flag : {true, false}) {
            ASSERT_EQ(tangentsOfCircles(c.c1, c.r1, c.c2, c.r2, flag, c.inner, t1, t2, true, s), 1);
            EXPECT_NEAR(t1.distance(c.c1), c.r1, 1e-12);
            EXPECT_NEAR(t2.distance(c.c2), c.r2, 1e-12);
            EXPECT_NEAR((t1 - c.c1).dot(t2 - t1), 0, 1e-9);
            EXPECT_NEAR((t2 - c.c2).dot(t2 - t1), 0, 1e-9);
        }
    }
    EXPECT_EQ(tangentsOfCircles({0, 0}, 2, {3, 0}, 1, true, true, t1, t2, false, s), 0); // touching
    EXPECT_EQ(tangentsOfCircles({0, 0}, 3, {0.5, 0}, 1, true, false, t1, t2, false, s), 0);
    EXPECT_EQ(tangentsOfCircles({0, 0}, 3, {0, 0}, 1, true, false, t1, t2, false, s), 0);
}

TEST(constructions2d, Fillets)
{
    vectorC2d m, t1, t2;
    // The corner of the positive axes: x axis to the left of A->B, y axis to
    // the right of C->D.
    ASSERT_EQ(filletLines({0, 0}, {5, 0}, {0, 0}, {0, 5}, 1, false, true, m, t1, t2), 1);
    expectNear(m, {1, 1});
    // Ordered so that the counter-clockwise arc from T1 to T2 is the minor one.
    expectNear(t1, {0, 1});
    expectNear(t2, {1, 0});
    EXPECT_EQ(filletLines({0, 0}, {0, 0}, {0, 0}, {0, 5}, 1, false, true, m, t1, t2), 0);
    EXPECT_EQ(filletLines({0, 0}, {1, 0}, {0, 1}, {1, 1}, 0.25, false, false, m, t1, t2), 0); // parallel

    // Outside both circles, and around both.
    for (bool enclosing : {false, true}) {
        const double r = enclosing ? 6 : 1;
        ASSERT_EQ(filletCircles({0, 0}, 2, {5, 0}, 1, r, true, enclosing, m, t1, t2), 1);
        EXPECT_NEAR(m.distance({0, 0}), enclosing ? r - 2 : r + 2, 1e-12);
        EXPECT_NEAR(m.distance({5, 0}), enclosing ? r - 1 : r + 1, 1e-12);
        EXPECT_NEAR(t1.distance(m), r, 1e-12);
        EXPECT_NEAR(t2.distance(m), r, 1e-12);
    }
    EXPECT_EQ(filletCircles({0, 0}, 2, {50, 0}, 1, 1, true, false, m, t1, t2), 0); // too far apart
    EXPECT_EQ(filletCircles({0, 0}, 2, {5, 0}, 1, 1, true, true, m, t1, t2), 0);   // too small to enclose

    // A line y = 0 and a circle of radius 1 at (0, 3): a fillet of radius 1.
    ASSERT_EQ(filletLineCircle({-5, 0}, {5, 0}, {0, 3}, 1, 1, false, false, m, t1, t2, false), 1);
    EXPECT_NEAR(m.y, 1, 1e-12);
    EXPECT_NEAR(m.distance({0, 3}), 2, 1e-12);
    EXPECT_NEAR(t1.y, 0, 1e-12);
    EXPECT_NEAR(t2.distance({0, 3}), 1, 1e-12);
    EXPECT_EQ(filletLineCircle({-5, 0}, {5, 0}, {0, 9}, 1, 1, false, false, m, t1, t2, false), 0);
    EXPECT_EQ(filletLineCircle({0, 0}, {0, 0}, {0, 3}, 1, 1, false, false, m, t1, t2, false), 0);
}

TEST(constructions2d, ArcEndsGridAndBoxes)
{
    vectorC2d p1(0, 1), p2(1, 0); // counter-clockwise from 90 to 360: major
    orientArcEnds({0, 0}, p1, p2, true);
    EXPECT_EQ(p1, vectorC2d(1, 0));
    orientArcEnds({0, 0}, p1, p2, true); // already minor
    EXPECT_EQ(p1, vectorC2d(1, 0));
    orientArcEnds({0, 0}, p1, p2, false);
    EXPECT_EQ(p1, vectorC2d(0, 1));

    double pos = 0.5;
    EXPECT_FALSE(advanceOnGrid(1, 10, pos));
    EXPECT_EQ(pos, 1);
    EXPECT_FALSE(advanceOnGrid(1, 10, pos));
    EXPECT_EQ(pos, 2);
    pos = 2.995; // just below a multiple
    EXPECT_FALSE(advanceOnGrid(1, 10, pos));
    EXPECT_NEAR(pos, 4, 1e-12);
    pos = 9.5;
    EXPECT_TRUE(advanceOnGrid(1, 10, pos));
    EXPECT_EQ(pos, 10);
    pos = 1;
    EXPECT_TRUE(advanceOnGrid(0, 10, pos));

    double xmin, xmax, ymin, ymax;
    arcBox({0, 0}, 1, 350, 10, xmin, xmax, ymin, ymax);
    EXPECT_EQ(xmax, 1);
    EXPECT_NEAR(ymax, std::sin(10 * kPi / 180), 1e-12);
    EXPECT_NEAR(ymin, -std::sin(10 * kPi / 180), 1e-12);
    EXPECT_NEAR(xmin, std::cos(10 * kPi / 180), 1e-12);
    arcBox({2, 3}, 1, 0, 90, xmin, xmax, ymin, ymax);
    EXPECT_NEAR(xmin, 2, 1e-12);
    EXPECT_NEAR(xmax, 3, 1e-12);
    EXPECT_NEAR(ymin, 3, 1e-12);
    EXPECT_NEAR(ymax, 4, 1e-12);
    arcBox({0, 0}, 1, -90, 90, xmin, xmax, ymin, ymax); // a negative start passes 0 too
    EXPECT_EQ(xmax, 1);
    EXPECT_NEAR(xmin, 0, 1e-12);

    EXPECT_EQ(threePointArcBox({1, 0}, {0, 1}, {-1, 0}, xmin, xmax, ymin, ymax), 0);
    EXPECT_NEAR(ymax, 1, 1e-12);
    EXPECT_NEAR(ymin, 0, 1e-12);
    EXPECT_EQ(threePointArcBox({0, 0}, {1, 0}, {2, 0}, xmin, xmax, ymin, ymax), 1);

    vectorC2d lo, hi;
    arcBoxByPoints({0, 0}, {0, -1}, {0, 1}, 1, lo, hi); // the right half, through 360
    expectNear(lo, {0, -1});
    expectNear(hi, {1, 1});
    arcBoxByPoints({0, 0}, {0, 1}, {0, -1}, 1, lo, hi); // the left half
    expectNear(lo, {-1, -1});
    expectNear(hi, {0, 1});
    arcBoxByPoints({0, 0}, {1, 0}, {1, 0}, 1, lo, hi); // equal ends: the full circle
    expectNear(lo, {-1, -1});
    expectNear(hi, {1, 1});
}

TEST(tessellation, PointListsFollowTheirCurves)
{
    QList<vectorC2d> points = {{9, 9}};
    EXPECT_EQ(tessellateThreePointArc({0, 0}, {1, 1}, {2, 2}, points, 0.1), 1);
    EXPECT_TRUE(points.isEmpty());

    // Step 0: 5 degrees, ending with the point at 360 that equals the first.
    EXPECT_EQ(tessellateCircle({1, 2}, 3, points, 0), 0);
    ASSERT_GE(points.size(), 73);
    ASSERT_LE(points.size(), 74);
    expectNear(points.front(), {4, 2});
    expectNear(points.back(), points.front());
    expectNear(points[18], {1, 5}); // 90 degrees

    // The arc from (1, 0) through (0, 1) to (-1, 0): every point on the
    // circle, none farther apart than the step, ending at C.
    const double step = 0.2;
    EXPECT_EQ(tessellateThreePointArc({1, 0}, {0, 1}, {-1, 0}, points, step), 0);
    for (qsizetype i = 0; i < points.size(); ++i) {
        EXPECT_NEAR(points[i].length(), 1, 1e-12);
        EXPECT_GE(points[i].y, -1e-12);
        if (i > 0) {
            EXPECT_LE(points[i].distance(points[i - 1]), 2 * std::sin(step / 2) + 1e-12);
        }
    }
    expectNear(points.back(), {-1, 0});
    EXPECT_EQ(points.size(), 17); // 0 .. 3.0 in steps of 0.2, then π

    // An ellipse with semi-axes 2 and 1 turned by 90 degrees.
    EXPECT_EQ(tessellateEllipse({0, 0}, {2, 0}, {0, 1}, 90, points, kPi / 2), 0);
    ASSERT_GE(points.size(), 5);
    expectNear(points[0], {0, 2});
    expectNear(points[1], {-1, 0});
    // The elliptic arc takes its turn from the first axis vector.
    EXPECT_EQ(tessellateEllipticArc({0, 0}, {0, 2}, {1, 0}, 0, 90, points, kPi / 4), 0);
    expectNear(points.front(), {0, 2});
    expectNear(points.back(), {-1, 0});
    // A start beyond the end wraps round once.
    EXPECT_EQ(tessellateEllipticArc({0, 0}, {1, 0}, {0, 1}, 270, 90, points, kPi / 2), 0);
    expectNear(points.front(), {0, -1});
    expectNear(points.back(), {0, 1});

    // A step too small for the extent is raised instead of exhausting memory.
    tessellateCircle({0, 0}, 1, points, 1e-300);
    EXPECT_LE(points.size(), maxTessellationPoints + 2);
    tessellateCircle({0, 0}, 1, points, -1); // a negative step means the default
    EXPECT_GE(points.size(), 73);
}

TEST(tessellation, LevelIsPerThreadAndSelectsTheStep)
{
    EXPECT_EQ(tessellationLevel(), 1);
    EXPECT_EQ(arcAngleStep(1, 100), 45); // q = 0.02: small arcs
    EXPECT_EQ(arcAngleStep(5, 100), 30); // q = 0.1: medium
    EXPECT_EQ(arcAngleStep(1, 0), 15);   // no extent: large
    setTessellationLevel(3);
    EXPECT_EQ(arcAngleStep(1, 0), 7.5);
    int other = 0;
    std::thread([&other] { other = tessellationLevel(); }).join();
    EXPECT_EQ(other, 1);
    setTessellationLevel(9); // unknown levels behave as 1
    EXPECT_EQ(arcAngleStep(5, 100), 30);
    setTessellationLevel(0);
    EXPECT_EQ(arcAngleStep(1, 1), 30);
    setTessellationLevel(1);
}
