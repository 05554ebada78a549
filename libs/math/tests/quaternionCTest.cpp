#include "math/axisPlaneC.h"
#include "math/constructions3d.h"
#include "math/quaternionC.h"

#include "mathTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const double kPi = 3.14159265358979323846;

} // namespace

TEST(quaternionC, MatrixConventionAndRoundTrips)
{
    // The matrix turns clockwise about the axis: z by 90 maps x to -y.
    matrixC4x4 m;
    quaternionC::fromAxisAngle({0, 0, 1}, kPi / 2).toMatrix(m);
    expectNear(m.transformPoint({1, 0, 0}), {0, -1, 0});
    expectNear(m.translation(), {0, 0, 0});
    EXPECT_EQ(m(3, 3), 1.0);

    EXPECT_EQ(quaternionC::fromMatrix(matrixC4x4()), quaternionC(0, 0, 0, 1));
    // Half a turn about x has trace -1: the largest-diagonal branch.
    const quaternionC half = quaternionC::fromMatrix(matrixC4x4(1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1));
    EXPECT_EQ(half, quaternionC(1, 0, 0, 0));

    // Axis and angle -> quaternion -> matrix -> quaternion -> axis and angle,
    // through both branches of fromMatrix.
    struct Case { vectorC3d axis; double angle; };
    const Case cases[] = {
        {{0, 0, 1}, 0.3}, {{1, 2, 3}, 1.0}, {{-1, 0.5, 0.25}, 2.5}, {{0, 1, 0}, 3.1}, {{1, 1, 0}, kPi - 1e-3},
    };
    for (const Case &c : cases) {
        const quaternionC q = quaternionC::fromAxisAngle(c.axis, c.angle);
        q.toMatrix(m);
        const quaternionC back = quaternionC::fromMatrix(m);
        const double sign = back.dot(q) < 0 ? -1 : 1;
        EXPECT_NEAR(back.x * sign, q.x, 1e-12);
        EXPECT_NEAR(back.y * sign, q.y, 1e-12);
        EXPECT_NEAR(back.z * sign, q.z, 1e-12);
        EXPECT_NEAR(back.w * sign, q.w, 1e-12);
        vectorC3d axis;
        double angle;
        q.toAxisAngle(axis, angle);
        EXPECT_NEAR(angle, c.angle, 1e-9);
        expectNear(axis, c.axis.normalized(), 1e-9);
    }

    vectorC3d axis(5, 5, 5);
    double angle = 7;
    quaternionC().toAxisAngle(axis, angle);
    EXPECT_EQ(angle, 0);
    EXPECT_EQ(axis, vectorC3d(1, 0, 0));
    quaternionC(0, 0, 0, 1.0000001).toAxisAngle(axis, angle);
    EXPECT_EQ(angle, 0);
}

TEST(quaternionC, SlerpAndEuler)
{
    const quaternionC a = quaternionC::fromAxisAngle({0, 0, 1}, 0);
    const quaternionC b = quaternionC::fromAxisAngle({0, 0, 1}, 1.0);
    quaternionC mid;
    quaternionC::slerp(a, mid, b, 0.5);
    vectorC3d axis;
    double angle;
    mid.toAxisAngle(axis, angle);
    EXPECT_NEAR(angle, 0.5, 1e-12);

    // q and -q are the same rotation: the result is q itself.
    const quaternionC q = quaternionC::fromAxisAngle({1, 2, 3}, 0.7);
    quaternionC::slerp(q, mid, quaternionC(-q.x, -q.y, -q.z, -q.w), 0.5);
    EXPECT_NEAR(mid.x, q.x, 1e-15);
    EXPECT_NEAR(mid.w, q.w, 1e-15);

    double heading, attitude, bank;
    quaternionC::fromAxisAngle({0, 1, 0}, 0.4).toEuler(heading, attitude, bank);
    EXPECT_NEAR(heading, 0.4, 1e-12);
    EXPECT_NEAR(attitude, 0, 1e-12);
    EXPECT_NEAR(bank, 0, 1e-12);
    quaternionC::fromAxisAngle({0, 0, 1}, kPi / 2).toEuler(heading, attitude, bank); // a pole
    EXPECT_NEAR(attitude, kPi / 2, 1e-12);
    EXPECT_EQ(bank, 0);
}

TEST(constructions3d, ProjectionsAndBases)
{
    double t;
    expectNear(projectPointOnLine3d({1, 5, 2}, {0, 1, 0}, {1, 0, 0}, t), {1, 1, 0});
    EXPECT_EQ(t, 1);

    vectorC3d u, v;
    perpendicularBasis({0, 0, 1}, u, v);
    expectNear(u, vectorC3d(1, 1, 0).normalized());
    expectNear(v, vectorC3d(-1, 1, 0).normalized());
    perpendicularBasis({2, -1, 3}, u, v);
    EXPECT_NEAR(u.dot({2, -1, 3}), 0, 1e-12);
    EXPECT_NEAR(v.dot({2, -1, 3}), 0, 1e-12);
    EXPECT_NEAR(u.dot(v), 0, 1e-12);

    vectorC3d p1, p2;
    ASSERT_TRUE(closestPointsOfLines({0, 0, 0}, {1, 0, 0}, {5, 1, 2}, {5, 2, 2}, p1, p2));
    expectNear(p1, {5, 0, 0});
    expectNear(p2, {5, 0, 2});
    EXPECT_FALSE(closestPointsOfLines({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 1, 0}, p1, p2)); // parallel
    EXPECT_FALSE(closestPointsOfLines({0, 0, 0}, {1e-5, 0, 0}, {0, 1, 0}, {0, 2, 0}, p1, p2));
}

TEST(constructions3d, LinePlaneSphereCylinder)
{
    vectorC3d out;
    ASSERT_TRUE(intersectLinePlane({0, 0, -1}, {0, 0, 1}, {0, 0, 1}, {5, 5, 3}, out));
    expectNear(out, {0, 0, 3});
    // Parallel, but starting at the plane point.
    ASSERT_TRUE(intersectLinePlane({1, 1, 0}, {2, 1, 0}, {0, 0, 1}, {1, 1, 0}, out));
    expectNear(out, {1, 1, 0});
    EXPECT_FALSE(intersectLinePlane({1, 1, 1}, {2, 1, 1}, {0, 0, 1}, {1, 1, 0}, out));
    double t = 0;
    ASSERT_TRUE(intersectLinePlaneParam({0, 0, 0}, {0, 0, 2}, {0, 0, 3}, {0, 0, 1}, out, &t));
    EXPECT_EQ(t, 1.5);

    vectorC3d point, dir;
    ASSERT_TRUE(intersectPlanes({0, 0, 1}, {0, 0, 1}, {2, 0, 0}, {1, 0, 0}, point, dir));
    expectNear(dir, {0, 1, 0});
    EXPECT_NEAR(point.x, 2, 1e-12);
    EXPECT_NEAR(point.z, 1, 1e-12);
    EXPECT_FALSE(intersectPlanes({0, 0, 0}, {0, 0, 1}, {0, 0, 5}, {0, 0, 1}, point, dir));
    EXPECT_FALSE(intersectPlanes({0, 0, 0}, {0, 0, 1}, {0, 0, 5}, {0, 0, -1}, point, dir));
    EXPECT_EQ(dir, vectorC3d(0, 0, 0));

    vectorC3d s1, s2;
    EXPECT_EQ(intersectLineSphere({-5, 0, 0}, {5, 0, 0}, {0, 0, 0}, 2, s1, s2), 2);
    expectNear(s1, {2, 0, 0});
    expectNear(s2, {-2, 0, 0});
    EXPECT_EQ(intersectLineSphere({-5, 2, 0}, {5, 2, 0}, {0, 0, 0}, 2, s1, s2), 1); // tangent
    expectNear(s1, {0, 2, 0});
    EXPECT_EQ(intersectLineSphere({-5, 3, 0}, {5, 3, 0}, {0, 0, 0}, 2, s1, s2), 0);

    // Cylinder of radius 1 around the z axis from z = 0 to z = 10.
    double t1, t2;
    vectorC3d c1, c2;
    EXPECT_EQ(intersectLineCylinder({-3, 0, 5}, {3, 0, 5}, {0, 0, 0}, {0, 0, 10}, 1, t1, c1, t2, c2), 2);
    EXPECT_NEAR(std::fabs(c1.x), 1, 1e-12);
    EXPECT_NEAR(c1.x, -c2.x, 1e-12);
    expectNear(c1, vectorC3d(-3, 0, 5) + vectorC3d(6, 0, 0) * t1);
    expectNear(c2, vectorC3d(-3, 0, 5) + vectorC3d(6, 0, 0) * t2);
    // Slanted so that one crossing lies beyond the end plane: it is dropped.
    EXPECT_EQ(intersectLineCylinder({-2, 0, 12}, {2, 0, 8}, {0, 0, 0}, {0, 0, 10}, 1, t1, c1, t2, c2), 1);
    expectNear(c1, {1, 0, 9});
    EXPECT_EQ(intersectLineCylinder({-3, 2, 5}, {3, 2, 5}, {0, 0, 0}, {0, 0, 10}, 1, t1, c1, t2, c2), 0);
    EXPECT_EQ(intersectLineCylinder({0, 0, 0}, {0, 0, 1}, {0, 0, 0}, {0, 0, 10}, 1, t1, c1, t2, c2), 0);
}

TEST(axisPlaneC, NormalAndPoint)
{
    axisPlaneC p;
    p.set(2, -1, 3);
    EXPECT_EQ(p.normal(), vectorC3d(0, -1, 0));
    EXPECT_EQ(p.point(), vectorC3d(0, -3, 0));
    p.set(9, 1, 3);
    EXPECT_EQ(p.normal(), vectorC3d());
    p.clear();
    EXPECT_EQ(p.direction, 0);
}
