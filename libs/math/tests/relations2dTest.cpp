#include "math/relations2d.h"

#include "mathTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(relations2d, AngleInArcAndDirections)
{
    struct Case { double a, b, c; int expected; };
    const Case cases[] = {
        {350, 5, 10, 1},   // the arc passes 0
        {10, 5, 350, -1},
        {30, 30, 60, 2},   // at an end
        {30, 45, 30, 0},   // degenerate
        {30, 45, 60, 1},
        {30, 75, 60, -1},
        {0.0005, 360, 90, 2}, // ends coincide across the seam
        {300, 10, 380, 1},    // end stored beyond 360
    };
    for (const Case &c : cases)
        EXPECT_EQ(angleInArc(c.a, c.b, c.c, 0.001), c.expected) << c.a << " " << c.b << " " << c.c;

    EXPECT_EQ(directionOnArc(10, 10, {1, 1}, 0.001), 3);    // full circle
    EXPECT_EQ(directionOnArc(45, 90, {1, 1}, 0.001), 1);
    EXPECT_EQ(directionOnArc(0, 90, {0, 1}, 0.001), 2);
    EXPECT_EQ(directionOnArc(0, 90, {1, 2}, 0.001), 3);
    EXPECT_EQ(directionOnArc(0, 90, {-1, 2}, 0.001), 0);

    // The arc from (1, 0) through (0, 1) to (-1, 0), either way round.
    double out;
    threePointArcAngle({1, 0}, {0, 1}, {-1, 0}, {0, 0}, out, true, 1e-6);
    EXPECT_EQ(out, 360);
    threePointArcAngle({1, 0}, {0, 1}, {-1, 0}, {0, 0}, out, false, 1e-6);
    EXPECT_EQ(out, 180);
    threePointArcAngle({-1, 0}, {0, 1}, {1, 0}, {0, 0}, out, true, 1e-6);
    EXPECT_EQ(out, 360);

    EXPECT_EQ(pointOnThreePointArc({1, 0}, {0, 1}, {-1, 0}, {1, 0}, 1e-6, 1e-6), 1);
    EXPECT_EQ(pointOnThreePointArc({1, 0}, {0, 1}, {-1, 0}, {-1, 0}, 1e-6, 1e-6), 2);
    EXPECT_EQ(pointOnThreePointArc({1, 0}, {0, 1}, {-1, 0}, {0.6, 0.8}, 1e-6, 1e-6), 3);
    EXPECT_EQ(pointOnThreePointArc({1, 0}, {0, 1}, {-1, 0}, {0.6, -0.8}, 1e-6, 1e-6), 0);
    // Clockwise through the lower half: the same test follows M.
    EXPECT_EQ(pointOnThreePointArc({1, 0}, {0, -1}, {-1, 0}, {0.6, -0.8}, 1e-6, 1e-6), 3);
}

TEST(relations2d, EllipseParameters)
{
    // Semi-axes 2 and 1, turned by 30 degrees: point and parameter round trip.
    for (double u : {10.0, 100.0, 200.0, 350.0}) {
        vectorC2d p;
        pointOnEllipse2d({0, 0}, 2, 1, p, 30, u);
        EXPECT_NEAR(ellipseParamAngle(p, 2, 1, 30), u, 1e-9);
        vectorC2d q;
        pointOnEllipse2d({5, 5}, vectorC2d(0, 2), vectorC2d(-1, 0), q, 30, u);
        expectNear(q - vectorC2d(5, 5), p);
    }
    vectorC2d p;
    pointOnEllipse2d({0, 0}, 2, 1, p, 0, 90);
    expectNear(p, {0, 1});
    EXPECT_EQ(pointOnEllipticArc(0, 180, 0, {0, 1}, 2, 1, 1e-6), 3);
    EXPECT_EQ(pointOnEllipticArc(90, 180, 0, {0, 1}, 2, 1, 1e-6), 1);
    EXPECT_EQ(pointOnEllipticArc(0, 90, 0, {0, 1}, 2, 1, 1e-6), 2);
    EXPECT_EQ(pointOnEllipticArc(0, 90, 0, {0, -1}, 2, 1, 1e-6), 0);
}

TEST(relations2d, PointsAndSegments)
{
    const double t = 0.01;
    // Within t in both coordinates but farther than t apart: ordered by y.
    EXPECT_EQ(comparePoints2d({0, 0}, {0.9 * t, 0.9 * t}, t), 1);
    EXPECT_EQ(comparePoints2d({0, 0}, {0.5 * t, 0.5 * t}, t), 0);
    EXPECT_EQ(comparePoints2d({0, 0}, {1, -5}, t), -1);
    EXPECT_EQ(comparePoints2d({0, 0}, {0, 1}, t), -1);

    EXPECT_EQ(pointOnSegment2d({1, 1}, {1, 1}, {1, 1}, t), 1); // C = A wins even when A = B
    EXPECT_EQ(pointOnSegment2d({0, 0}, {2, 0}, {2, 0}, t), 2);
    EXPECT_EQ(pointOnSegment2d({0, 0}, {2, 0}, {1, 0}, t), 3);
    EXPECT_EQ(pointOnSegment2d({0, 0}, {2, 0}, {1, 1}, t), 0);

    const vectorC2d a(0, 0), b(1, 0), c(2, 0);
    EXPECT_EQ(orderCollinearPoints(a, b, c, t), 1);
    EXPECT_EQ(orderCollinearPoints(a, c, b, t), 2);
    EXPECT_EQ(orderCollinearPoints(b, a, c, t), 3);
    EXPECT_EQ(orderCollinearPoints(c, a, b, t), 4);
    EXPECT_EQ(orderCollinearPoints(b, c, a, t), 5);
    EXPECT_EQ(orderCollinearPoints(c, b, a, t), 6);
    EXPECT_EQ(orderCollinearPoints(a, b, {1, 1}, t), 0);

    vectorC2d out;
    EXPECT_EQ(intersectLines2d({0, 0}, {2, 2}, {0, 2}, {2, 0}, out), 1);
    expectNear(out, {1, 1});
    EXPECT_EQ(intersectLines2d({0, 0}, {1, 0}, {0, 1}, {1, 1}, out), 0);

    EXPECT_EQ(segmentsCross2d({0, 0}, {2, 2}, {0, 2}, {2, 0}, out, t), 4);
    EXPECT_EQ(segmentsCross2d({0, 0}, {2, 0}, {1, 0}, {1, 2}, out, t), 2);
    EXPECT_EQ(segmentsCross2d({0, 0}, {2, 0}, {2, 0}, {2, 2}, out, t), 1);
    EXPECT_EQ(segmentsCross2d({0, 0}, {2, 0}, {3, -1}, {3, 1}, out, t), 0);

    EXPECT_EQ(segmentsIntersect({0, 0}, {2, 2}, {0, 2}, {2, 0}, out, t), 1);
    expectNear(out, {1, 1});
    EXPECT_EQ(segmentsIntersect({0, 0}, {2, 0}, {1, 0}, {1, 2}, out, t), 2);
    EXPECT_EQ(segmentsIntersect({0, 0}, {2, 0}, {0, 1}, {2, 1}, out, t), 0);
    EXPECT_EQ(segmentsIntersectTol({0, 0}, {2, 0}, {1, 0}, {1, 2}, out, t), 2);
    EXPECT_EQ(segmentsIntersectTol({0, 0}, {2, 0}, {1, 1e-9}, {1, 2}, out, t), 0); // no slack on the ends
    // A on Q: snapped end, even for collinear overlapping segments.
    EXPECT_EQ(segmentsIntersectTol({1, 0}, {3, 0}, {0, 0}, {1.005, 0}, out, t), 3);
    EXPECT_EQ(out, vectorC2d(1, 0));
    // Nearly parallel within t² counts as parallel for the snapping variant only.
    EXPECT_EQ(segmentsIntersectTol({0, 0}, {2, 0}, {0.5, -1e-6}, {1.5, 1e-6}, out, t), 0);
    EXPECT_EQ(segmentsIntersect({0, 0}, {2, 0}, {0.5, -1e-6}, {1.5, 1e-6}, out, 1e-9), 1);
    expectNear(out, {1, 0});
}

TEST(relations2d, PointInPolygon)
{
    // A closed square with its first point repeated, an L shape and a triangle.
    const vectorC2d square[] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}};
    const vectorC2d ell[] = {{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 4}, {0, 4}};
    const vectorC2d triangle[] = {{0, 0}, {4, 0}, {2, 4}};
    struct Case { const vectorC2d *poly; int n; vectorC2d p; int expected; };
    const Case cases[] = {
        {square, 5, {2, 2}, 0},
        {square, 5, {5, 2}, 2},
        {square, 5, {-1, 2}, 2},  // left of the range: no walk
        {square, 5, {2, 4}, 1},   // on the top edge
        {square, 5, {4, 2}, 1},   // on a vertical edge
        {square, 5, {2, 0}, 1},
        {ell, 6, {0.5, 3}, 0},
        {ell, 6, {3, 0.5}, 0},
        {ell, 6, {3, 3}, 2},
        {ell, 6, {2, 1}, 1},      // on the inner horizontal edge
        {ell, 6, {0.5, 1}, 0},    // level with a vertex, inside
        // On a corner, whichever way its edges run.
        {square, 5, {4, 4}, 1},
        {square, 5, {0, 4}, 1},
        {square, 5, {0, 0}, 1},
        {square, 5, {4, 0}, 1},
        {ell, 6, {1, 1}, 1},      // the reflex corner
        {ell, 6, {4, 1}, 1},
        {triangle, 3, {2, 4}, 1}, // an apex between two sloped edges
        {triangle, 3, {2, 4.5}, 2},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pointInPolygon(c.poly, c.n, c.p, 1e-6), c.expected) << c.p.x << "," << c.p.y;

    // Every vertex in the band of P's y.
    const vectorC2d flat[] = {{0, 0}, {4, 0}, {4, 1e-9}};
    EXPECT_EQ(pointInPolygon(flat, 3, {2, 0}, 1e-6), 2);
    EXPECT_EQ(pointInPolygon(square, 2, {2, 2}, 1e-6), 2);
    // A given x range replaces the computed one.
    EXPECT_EQ(pointInPolygon(square, 5, {2, 2}, 3, 4, 1e-6), 2);
}

TEST(relations2d, OrientationAndQuadrilaterals)
{
    EXPECT_EQ(orientation2d({0, 0}, {1, 0}, {0, 1}, 1e-6), 1);
    EXPECT_EQ(orientation2d({0, 0}, {1, 0}, {0, -1}, 1e-6), -1);
    EXPECT_EQ(orientation2d({0, 0}, {1, 0}, {2, 0}, 1e-6), 0);
    EXPECT_EQ(orientation2d({0, 0}, {1, 0}, {1, 0}, 1e-6), 0);

    const vectorC2d c0(0, 0), c1(1, 0), c2(1, 1), c3(0, 1);
    EXPECT_EQ(pointInQuad({0.5, 0.5}, c0, c1, c2, c3), 1);
    EXPECT_EQ(pointInQuad({0.5, 0}, c0, c1, c2, c3), 1);
    EXPECT_EQ(pointInQuad({1.5, 0.5}, c0, c1, c2, c3), 0);

    // Along the bottom edge c0c1: only with its flag (f3) set.
    EXPECT_EQ(segmentInQuad({0.2, 0}, {0.8, 0}, c0, c1, c2, c3, false, false, false, false), 0);
    EXPECT_EQ(segmentInQuad({0.2, 0}, {0.8, 0}, c0, c1, c2, c3, false, false, true, false), 1);
    EXPECT_EQ(segmentInQuad({0.2, 0}, {0.8, 0.5}, c0, c1, c2, c3, false, false, false, false), 1);
    EXPECT_EQ(segmentInQuad({0.2, 0}, {0.8, -0.5}, c0, c1, c2, c3, true, true, true, true), 0);
    EXPECT_EQ(segmentInQuad({0.5, 0.5}, {5, 5}, c0, c1, c2, c3, false, false, false, false), 1);

    EXPECT_EQ(segmentEndsInQuad({5, 5}, {0.5, 0.5}, c0, c1, c2, c3), 1);
    EXPECT_EQ(segmentEndsInQuad({0.5, 0.5}, {5, 5}, c0, c1, c2, c3), 0);
    EXPECT_EQ(segmentEndsInQuad({0.5, 0.5}, {0.5, 0}, c0, c1, c2, c3), 1);
    EXPECT_EQ(segmentEndsInQuad({5, 5}, {0.5, 0}, c0, c1, c2, c3), 0);

    EXPECT_EQ(ellipticArcInQuad({0.5, 0.5}, {0.2, 0}, {0, 0.1}, 0, 0, 180, c0, c1, c2, c3), 1);
    EXPECT_EQ(ellipticArcInQuad({3, 3}, {0.2, 0}, {0, 0.1}, 0, 0, 180, c0, c1, c2, c3), 0);
    // Starting on the right edge, its middle inside.
    EXPECT_EQ(ellipticArcInQuad({0.5, 0.5}, {0.5, 0}, {0, 0.3}, 0, 0, 180, c0, c1, c2, c3), 1);
}
