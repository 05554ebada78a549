#include "math/matrixC4x4.h"
#include "math/transformC2d.h"

#include "mathTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(vectorC2d, DirectionRangeIsZeroExclusiveTo360Inclusive)
{
    struct Case { double x, y, degrees; };
    const Case cases[] = {
        {1, 0, 360}, {0, 0, 90}, {0, -1, 270}, {-1, 0, 180}, {0, 2, 90},
        {1, 1, 45}, {1, -1, 315}, {-1, 1, 135}, {-1, -1, 225},
    };
    for (const Case &c : cases) {
        EXPECT_NEAR(angleOfVector2d(c.x, c.y), c.degrees, 1e-12) << c.x << "," << c.y;
        EXPECT_NEAR(vectorC2d(c.x, c.y).angle(), c.degrees, 1e-12);
    }
    const vectorC2d u = vectorC2d::fromAngle(30);
    EXPECT_NEAR(u.x, std::sqrt(3.0) / 2, 1e-15);
    EXPECT_NEAR(u.y, 0.5, 1e-15);
}

TEST(vectorC3d, CrossDominantAxisAndDroppedAxis)
{
    expectNear(vectorC3d::cross({1, 0, 0}, {0, 1, 0}), {0, 0, 1});
    expectNear(vectorC3d(0, 0, 1).cross({1, 0, 0}), {0, 1, 0});
    EXPECT_EQ(vectorC3d().normalized(), vectorC3d());
    EXPECT_EQ(dominantAxis({1, -1, 1}), 1);  // ties go to x
    EXPECT_EQ(dominantAxis({0, -2, 2}), 2);  // then y
    EXPECT_EQ(dominantAxis({0, 1, -3}), 3);
    EXPECT_EQ(dropAxis({1, 2, 3}, 1), vectorC2d(2, 3));
    EXPECT_EQ(dropAxis({1, 2, 3}, 2), vectorC2d(1, 3));
    EXPECT_EQ(dropAxis({1, 2, 3}, 7), vectorC2d(1, 2));
}

TEST(matrixC4x4, RotateUsesItsOwnAngleSenses)
{
    struct Case { double ax, ay, az; vectorC3d in, out; };
    const Case cases[] = {
        {0, 90, 0, {1, 0, 0}, {0, 0, -1}},
        {0, 0, 90, {1, 0, 0}, {0, -1, 0}},
        {90, 0, 0, {0, 1, 0}, {0, 0, -1}},
    };
    for (const Case &c : cases) {
        matrixC4x4 m;
        m.rotate(c.ax, c.ay, c.az);
        expectNear(m.transformPoint(c.in), c.out);
    }
    // Rotation pre-multiplies: a translation applied before stays inside.
    matrixC4x4 m;
    m.translate(1, 0, 0);
    m.rotate(0, 0, 90);
    expectNear(m.transformPoint({0, 0, 0}), {0, -1, 0});
    m.scale(2, 3, 4);
    expectNear(m.transformPoint({0, 0, 0}), {0, -3, 0});
}

TEST(matrixC4x4, RotateAroundAxisIsRightHandedAboutTheLine)
{
    matrixC4x4 m(2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2);
    matrixC4x4::rotateAroundAxis({1, 0, 0}, {0, 0, 1}, m, 90);
    expectNear(m.transformPoint({2, 0, 0}), {1, 1, 0});
    expectNear(m.transformPoint({1, 0, 5}), {1, 0, 5}); // points on the axis stay

    // Axis exactly along -x takes the special branch.
    matrixC4x4::rotateAroundAxis({0, 0, 0}, {-1, 0, 0}, m, 90);
    expectNear(m.transformPoint({0, 1, 0}), {0, 0, -1});

    // 120 degrees about the diagonal cycles the axes.
    matrixC4x4::rotateAroundAxis({0, 0, 0}, {1, 1, 1}, m, 120);
    expectNear(m.transformPoint({1, 0, 0}), {0, 1, 0});
    expectNear(m.transformPoint({0, 1, 0}), {0, 0, 1});
}

TEST(matrixC4x4, MultiplyIntoEitherFactor)
{
    matrixC4x4 a(1, 2, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1);
    const matrixC4x4 expected(1, 4, 0, 6, 0, 1, 0, 4, 0, 0, 1, 6, 0, 0, 0, 1);
    EXPECT_EQ(a * a, expected);
    matrixC4x4::multiply(a, a, a);
    EXPECT_EQ(a, expected);
}

TEST(matrixC4x4, InvertSnapsAndRepairsZeroPivots)
{
    // A rotation with a translation: the inverse is exact after snapping.
    matrixC4x4 r;
    r.rotate(0, 0, 90);
    r.translate(3, 4, 5);
    matrixC4x4 inv = r;
    ASSERT_TRUE(inv.invert());
    EXPECT_TRUE((inv * r).isEqual(matrixC4x4(), 1e-12));
    EXPECT_EQ(inv(0, 0), 0.0); // cos 90 below 1e-9 comes out as exactly 0

    // A permutation has zeros on the whole diagonal.
    matrixC4x4 p(0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1);
    ASSERT_TRUE(p.invert());
    EXPECT_EQ(p, matrixC4x4(0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1));

    // A general matrix against its exact inverse (Gauss-Jordan over rationals
    // with Python's fractions module): entries k/55.
    matrixC4x4 g(2, 1, 0, 1, 1, 3, 1, 0, 0, 1, 4, 2, 1, 0, 2, 5);
    ASSERT_TRUE(g.invert());
    const matrixC4x4 gInv(43 / 55.0, -18 / 55.0, 11 / 55.0, -13 / 55.0,
                          -18 / 55.0, 28 / 55.0, -11 / 55.0, 8 / 55.0,
                          11 / 55.0, -11 / 55.0, 22 / 55.0, -11 / 55.0,
                          -13 / 55.0, 8 / 55.0, -11 / 55.0, 18 / 55.0);
    EXPECT_TRUE(g.isEqual(gInv, 1e-12));

    // A zero column is singular; the matrix keeps its value.
    const matrixC4x4 s(1, 0, 0, 0, 2, 0, 1, 0, 3, 0, 1, 0, 0, 0, 0, 1);
    matrixC4x4 sc = s;
    EXPECT_FALSE(sc.invert());
    EXPECT_EQ(sc, s);
    matrixC4x4 rankTwo(1, 2, 0, 0, 2, 4, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    EXPECT_FALSE(rankTwo.invert());
}

TEST(matrixC4x4, RoundingNormalisationAndComparison)
{
    matrixC4x4 m(5e-10, 0.9999999995, -1.0000000005, 7, -5e-10, 1.000000002, 0.5, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    m.roundZeros();
    m.roundOnes();
    EXPECT_EQ(m(0, 0), 0.0);
    EXPECT_EQ(m(0, 1), 1.0);
    EXPECT_EQ(m(0, 2), -1.0);
    EXPECT_EQ(m(1, 0), 0.0);
    EXPECT_EQ(m(1, 1), 1.000000002); // outside the band
    EXPECT_EQ(m(0, 3), 7.0);         // translation untouched

    // Differences of exactly the tolerance count as unequal.
    matrixC4x4 a;
    matrixC4x4 b;
    b(2, 3) = 0.5;
    EXPECT_FALSE(a.isEqual(b, 0.5));
    EXPECT_TRUE(a.isEqual(b, 0.75));

    matrixC4x4 skew(2, 1, 0, 9, 0, 1, 0, 9, 0, 0, 3, 9, 0, 0, 0, 1);
    EXPECT_FALSE(skew.isNormalized());
    skew.orthonormalize();
    EXPECT_TRUE(skew.isNormalized());
    expectNear(skew.xAxis(), {1, 0, 0});
    expectNear(skew.yAxis(), {0, 1, 0});
    expectNear(skew.zAxis(), {0, 0, 1});
    expectNear(skew.translation(), {9, 9, 9});

    EXPECT_TRUE(skew.isFinite());
    skew(2, 3) = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(skew.isFinite());
    skew(2, 3) = 0;
    skew(3, 0) = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(skew.isFinite()); // row 3 is not examined
}

TEST(matrixC4x4, ConversionsAndProjectiveTransform)
{
    const float gl[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    matrixC4x4 m;
    m.setFromColumnMajor(gl);
    EXPECT_EQ(m(0, 1), 5.0);
    EXPECT_EQ(m(1, 0), 2.0);
    const matrixC4x4 t = m.transposed();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(t.data()[i], double(gl[i]));

    const double placement[12] = {0, 1, 0, -1, 0, 0, 0, 0, 1, 10, 20, 30};
    matrixC4x4 a(9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9);
    a.setFromAffine(placement);
    expectNear(a.transformPoint({1, 0, 0}), {10, 21, 30});
    EXPECT_EQ(a(3, 3), 1.0);
    EXPECT_EQ(a(3, 0), 0.0);
    vectorC3d out;
    transformPoint(out, a, {0, 1, 0});
    expectNear(out, {9, 20, 30});

    matrixC4x4 p;
    p(3, 2) = 1; // w = z + 1
    expectNear(p.transformPointProjective({2, 4, 1}), {1, 2, 0.5});
}

TEST(transformC2d, ScaleMirrorComposeAndMap)
{
    transformC2d t;
    t.setScale(-2, 3);
    EXPECT_EQ(t.orientation(), -1);
    EXPECT_EQ(t.angle(), 180);
    EXPECT_EQ(t.element(0, 0), -2);
    EXPECT_EQ(t.element(1, 1), 3);
    EXPECT_TRUE(t.isMirrored());

    t.setScale(-1, -1);
    EXPECT_EQ(t.orientation(), 1);
    EXPECT_EQ(t.angle(), 180);
    EXPECT_EQ(t.element(0, 0), -1);
    EXPECT_EQ(t.element(1, 1), -1);

    transformC2d m;
    m.setRotation(30);
    const transformC2d before = m;
    m.setMirror(5);
    EXPECT_EQ(m.angle(), before.angle());
    EXPECT_EQ(m.element(0, 1), before.element(0, 1));
    m.setMirror(2);
    EXPECT_EQ(m.map({1, 2}), vectorC2d(2, 1));
    // The mirror angle maps arc directions: 0 degrees becomes 90 (the y axis).
    EXPECT_EQ(m.mapAngle(0), 90);

    // compose(a, b) applies b first: rotate then translate.
    transformC2d rot;
    rot.setRotation(90);
    transformC2d move;
    move.setTranslation({10, 0});
    const transformC2d c = transformC2d::compose(move, rot);
    const vectorC2d p = c.map({1, 0});
    EXPECT_NEAR(p.x, 10, 1e-15);
    EXPECT_NEAR(p.y, 1, 1e-15);
    EXPECT_EQ(c.mapAngle(10), 100);

    transformC2d s;
    s.setScale(2, 2);
    EXPECT_NEAR(s.scaleLength(3), 6, 1e-12);
    rot.roundZeros();
    EXPECT_EQ(rot.element(0, 0), 0.0);
}
