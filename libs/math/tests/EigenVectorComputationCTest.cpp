#include "math/EigenVectorComputationC.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

void expectParallel(const vectorC3d &a, const vectorC3d &b, double tol)
{
    EXPECT_NEAR(std::fabs(a.dot(b)), 1.0, tol) << a.x << " " << a.y << " " << a.z;
}

double det(const matrixC3x3 &m)
{
    return m.row(0).dot(vectorC3d::cross(m.row(1), m.row(2)));
}

} // namespace

TEST(matrixC3x3, DeterminantAndNullSpaceByRowReduction)
{
    // An odd column permutation flips the sign.
    EXPECT_EQ(matrixC3x3(0, 1, 0, 1, 0, 0, 0, 0, 1).determinant(1e-12), -1.0);
    EXPECT_NEAR(matrixC3x3(2, 1, 0, 1, 3, 1, 0, 1, 4).determinant(1e-12), 18.0, 1e-12);
    EXPECT_EQ(matrixC3x3(1, 2, 3, 2, 4, 6, 1, 1, 1).determinant(1e-12), 0.0);

    vectorC3d basis[3];
    // Rank 1: a plane of solutions.
    ASSERT_EQ(matrixC3x3(1, 2, 3, 2, 4, 6, 3, 6, 9).nullSpace(1e-12, basis), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_NEAR(basis[i].dot({1, 2, 3}), 0, 1e-12);
    // Rank 2: a line.
    ASSERT_EQ(matrixC3x3(1, 0, -1, 0, 1, -1, 1, 1, -2).nullSpace(1e-12, basis), 1);
    EXPECT_NEAR(basis[0].x, basis[0].z, 1e-12);
    EXPECT_NEAR(basis[0].y, basis[0].z, 1e-12);
    EXPECT_EQ(matrixC3x3::identity().nullSpace(1e-12, basis), 0);
    EXPECT_EQ(matrixC3x3().nullSpace(1e-12, basis), 3);
}

TEST(EigenVectorComputationC, DiagonalIdentityAndZero)
{
    {
        const EigenVectorComputationC e(matrixC3x3(1, 0, 0, 0, 2, 0, 0, 0, 3));
        ASSERT_TRUE(e.isValid());
        const matrixC3x3 v = e.eigenVectors();
        expectParallel(v.row(0), {1, 0, 0}, 1e-12);
        expectParallel(v.row(1), {0, 1, 0}, 1e-12);
        expectParallel(v.row(2), {0, 0, 1}, 1e-12);
        EXPECT_EQ(e.eigenValues(), vectorC3d(1, 2, 3));
    }
    {
        // The power iteration cannot separate the axes here; the QR result wins.
        const EigenVectorComputationC e(matrixC3x3::identity());
        ASSERT_TRUE(e.isValid());
        EXPECT_EQ(e.eigenVectors(), matrixC3x3::identity());
        EXPECT_EQ(e.eigenValues(), vectorC3d(1, 1, 1));
    }
    {
        const EigenVectorComputationC e{matrixC3x3()};
        ASSERT_TRUE(e.isValid());
        EXPECT_EQ(e.eigenVectors(), matrixC3x3::identity());
        EXPECT_EQ(e.eigenValues(), vectorC3d(0, 0, 0));
    }
}

TEST(EigenVectorComputationC, KnownDecompositionsGiveRightHandedFrames)
{
    // H·diag(λ)·H with the Householder reflection H = I - 2vvᵀ/(vᵀv): the
    // eigenvectors are the columns of H (exact rationals, worked out with
    // Python's fractions module).
    struct Case { vectorC3d v; vectorC3d values; };
    const Case cases[] = {
        {{1, 2, 2}, {1, 4, 9}},
        {{1, 0, 0}, {0.25, 2, 7}},   // reflection of x only: diagonal after all
        {{3, -1, 2}, {0, 1, 1000}},  // semi-definite, wide spread
        {{1, 1, 0}, {2, 5, 6}},
    };
    for (const Case &c : cases) {
        const double s = c.v.lengthSquared();
        matrixC3x3 h;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                h(i, j) = (i == j ? 1.0 : 0.0) - 2 * c.v[i] * c.v[j] / s;
        matrixC3x3 m;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                m(i, j) = h(i, 0) * c.values.x * h(0, j) + h(i, 1) * c.values.y * h(1, j)
                          + h(i, 2) * c.values.z * h(2, j);

        const EigenVectorComputationC e(m);
        ASSERT_TRUE(e.isValid());
        const matrixC3x3 rows = e.eigenVectors();
        for (int k = 0; k < 3; ++k) {
            expectParallel(rows.row(k), h.column(k), 1e-9);
            EXPECT_NEAR(e.eigenValues()[k], c.values[k], 1e-9 * (1 + std::fabs(c.values[k])));
        }
        EXPECT_NEAR(det(rows), 1.0, 1e-12);
    }
}

TEST(EigenVectorComputationC, FlatCovarianceAndFailure)
{
    // The covariance of points with z = 0: singular, so the power iteration
    // fails at the inverse; the others still find the normal. The eigenvalues
    // of [[2, 1], [1, 3]] are (5 ± √5) / 2.
    const EigenVectorComputationC flat(matrixC3x3(2, 1, 0, 1, 3, 0, 0, 0, 0));
    ASSERT_TRUE(flat.isValid());
    expectParallel(flat.eigenVectors().row(0), {0, 0, 1}, 1e-12);
    EXPECT_NEAR(flat.eigenValues().x, 0, 1e-12);
    EXPECT_NEAR(flat.eigenValues().y, (5 - std::sqrt(5.0)) / 2, 1e-9);
    EXPECT_NEAR(flat.eigenValues().z, (5 + std::sqrt(5.0)) / 2, 1e-9);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const EigenVectorComputationC bad(matrixC3x3(nan, 0, 0, 0, 1, 0, 0, 0, 1));
    EXPECT_FALSE(bad.isValid());
    EXPECT_EQ(bad.eigenVectors(), matrixC3x3());
    EXPECT_EQ(bad.eigenValues(), vectorC3d());
}
