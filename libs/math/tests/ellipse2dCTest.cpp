#include "math/ellipse2dC.h"

#include "mathTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// Sorted by x, then y, for comparing point sets.
QList<vectorC2d> sorted(QList<vectorC2d> points)
{
    std::sort(points.begin(), points.end(), [](const vectorC2d &a, const vectorC2d &b) {
        return a.x < b.x - 1e-9 || (std::fabs(a.x - b.x) <= 1e-9 && a.y < b.y);
    });
    return points;
}

void expectPoints(const QList<vectorC2d> &found, QList<vectorC2d> expected, double tol)
{
    ASSERT_EQ(found.size(), expected.size());
    const QList<vectorC2d> f = sorted(found);
    expected = sorted(expected);
    for (qsizetype i = 0; i < f.size(); ++i)
        expectNear(f[i], expected[i], tol);
}

} // namespace

TEST(ellipse2dC, ConicAndUnitCircleMaps)
{
    ellipse2dC e;
    ellipse2dC::make(e, {3, -1}, 390, 2, 1); // brought into [0, 360): 30 degrees
    EXPECT_NEAR(e.rotation, 30 * 3.14159265358979323846 / 180, 1e-15);
    conic2dC q;
    e.toConic(q);
    affine2dC to, from;
    e.toUnitCircle(to);
    e.fromUnitCircle(from);
    for (double t : {0.1, 1.0, 2.5, 4.0}) {
        const vectorC2d p = from.map({std::cos(t), std::sin(t)});
        // On the conic, and back on the unit circle.
        EXPECT_NEAR(q.A * p.x * p.x + 2 * q.B * p.x * p.y + q.C * p.y * p.y + 2 * q.D * p.x + 2 * q.E * p.y + q.F,
                    0, 1e-12);
        EXPECT_NEAR(to.map(p).length(), 1, 1e-12);
    }
    // The transformed conic of the unit circle is the ellipse's conic.
    conic2dC unit = {1, 0, 1, 0, 0, -1};
    ASSERT_TRUE(unit.transform(from));
    EXPECT_NEAR(unit.A / q.A, unit.F / q.F, 1e-12);
    EXPECT_NEAR(unit.B / q.B, unit.F / q.F, 1e-12);
    affine2dC singular;
    singular.scale(0, 1);
    EXPECT_FALSE(unit.transform(singular));

    vectorC2d out[2];
    EXPECT_EQ(lineCircleCrossings(out, 0, 0, 1, {-2, 0}, {2, 0}), 2);
    expectNear(out[0], {1, 0});
    expectNear(out[1], {-1, 0});
    EXPECT_EQ(lineCircleCrossings(out, 0, 0, 1, {-2, 1}, {2, 1}), 0); // tangent
}

TEST(ellipse2dC, CirclesAndEllipsesIntersect)
{
    const double r75 = std::sqrt(0.75);
    QList<vectorC2d> points;
    ASSERT_TRUE(intersectCircleEllipse({0, 0}, 1, {1, 0}, 0, 1, 1, points));
    expectPoints(points, {{0.5, r75}, {0.5, -r75}}, 1e-9);
    // Centres one above the other: the single line of the pencil is horizontal.
    ASSERT_TRUE(intersectCircleEllipse({0, 0}, 1, {0, 1}, 0, 1, 1, points));
    expectPoints(points, {{r75, 0.5}, {-r75, 0.5}}, 1e-9);

    const double r8 = std::sqrt(0.8);
    ASSERT_TRUE(intersectTwoEllipses({0, 0}, 0, 2, 1, {0, 0}, 0, 1, 2, points));
    expectPoints(points, {{r8, r8}, {r8, -r8}, {-r8, r8}, {-r8, -r8}}, 1e-9);
    // The same pair described by a turned first ellipse.
    ASSERT_TRUE(intersectTwoEllipses({0, 0}, 90, 2, 1, {0, 0}, 0, 2, 1, points));
    expectPoints(points, {{r8, r8}, {r8, -r8}, {-r8, r8}, {-r8, -r8}}, 1e-9);

    // Unit circle and the ellipse about (0, 1) with a = 2, b = 1: only a pair of
    // parallel lines is real; y solves 3y² - 8y + 1 = 0, x = ±√(1 - y²).
    const double y = (8 - std::sqrt(52.0)) / 6;
    ASSERT_TRUE(intersectCircleEllipse({0, 0}, 1, {0, 1}, 0, 2, 1, points));
    expectPoints(points, {{std::sqrt(1 - y * y), y}, {-std::sqrt(1 - y * y), y}}, 1e-9);
    EXPECT_NEAR(points[0].y, 0.13148, 1e-5);
    EXPECT_NEAR(std::fabs(points[0].x), 0.99132, 1e-5);

    // Rotated and moved ellipses, checked against their own equations.
    ASSERT_TRUE(intersectTwoEllipses({1, 2}, 35, 3, 1, {2, 1.5}, 120, 2.5, 0.8, points));
    ASSERT_EQ(points.size(), 4);
    ellipse2dC e1, e2;
    ellipse2dC::make(e1, {1, 2}, 35, 3, 1);
    ellipse2dC::make(e2, {2, 1.5}, 120, 2.5, 0.8);
    affine2dC n1, n2;
    e1.toUnitCircle(n1);
    e2.toUnitCircle(n2);
    for (const vectorC2d &p : points) {
        EXPECT_NEAR(n1.map(p).length(), 1, 1e-9);
        EXPECT_NEAR(n2.map(p).length(), 1, 1e-9);
    }

    EXPECT_FALSE(intersectCircleEllipse({0, 0}, 1, {0, 0}, 0, 2, 2, points)); // concentric
    EXPECT_TRUE(points.isEmpty());
    EXPECT_FALSE(intersectCircleEllipse({0, 0}, 1, {5, 0}, 0, 1, 1, points)); // apart
}

TEST(ellipse2dC, LineEllipse)
{
    vectorC2d out;
    // Ellipse x²/4 + y² = 1 turned by 90 degrees: x² + y²/4 = 1.
    ASSERT_EQ(intersectLineEllipse({0, -5}, {0, 5}, {0, 0}, 90, 2, 1, true, out, 0), 1);
    expectNear(out, {0, -2});
    ASSERT_EQ(intersectLineEllipse({0, -5}, {0, 5}, {0, 0}, 90, 2, 1, false, out, 0), 1);
    expectNear(out, {0, 2});
    // Just outside: a miss, unless the tolerance admits it as a touch.
    EXPECT_EQ(intersectLineEllipse({-5, 1.0001}, {5, 1.0001}, {0, 0}, 0, 2, 1, true, out, 0), 0);
    vectorC2d other;
    ASSERT_EQ(intersectLineEllipse({-5, 1.0001}, {5, 1.0001}, {0, 0}, 0, 2, 1, true, out, 1), 1);
    ASSERT_EQ(intersectLineEllipse({-5, 1.0001}, {5, 1.0001}, {0, 0}, 0, 2, 1, false, other, 1), 1);
    expectNear(out, other);
    EXPECT_NEAR(out.x, 0, 1e-12);
    EXPECT_EQ(intersectLineEllipse({1, 1}, {1, 1}, {0, 0}, 0, 2, 1, true, out, 1), 0);
}
