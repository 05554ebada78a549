#include "math/JacobiMethod.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// A symmetric matrix with a known eigen decomposition: H·diag(values)·H with
// the Householder reflection H = I - 2vvᵀ/(vᵀv), which is orthogonal and
// symmetric, so the eigenvectors are the columns of H.
std::vector<double> householder(const std::vector<double> &v)
{
    const size_t n = v.size();
    double s = 0;
    for (double x : v)
        s += x * x;
    std::vector<double> h(n * n);
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j)
            h[i * n + j] = (i == j ? 1.0 : 0.0) - 2 * v[i] * v[j] / s;
    return h;
}

void fillKnown(MatrixIF &a, const std::vector<double> &h, const std::vector<double> &values)
{
    const unsigned n = unsigned(values.size());
    for (unsigned i = 0; i < n; ++i)
        for (unsigned j = 0; j < n; ++j) {
            double s = 0;
            for (unsigned k = 0; k < n; ++k)
                s += h[i * n + k] * values[k] * h[k * n + j];
            a.set(i, j, s);
        }
}

int solve(JacobiMethod &jacobi)
{
    int calls = 1;
    while (!jacobi.iterate())
        ++calls;
    return calls;
}

} // namespace

TEST(MatrixNXN, StorageAndOutOfRangeAccess)
{
    SymmetricMatrixNXN s(3);
    s.set(2, 0, 5);
    EXPECT_EQ(s.get(0, 2), 5);
    s.set(1, 1, 7);
    s.set(1, 2, 8);
    EXPECT_EQ(s.get(2, 1), 8);
    EXPECT_EQ(s.get(0, 2), 5);
    EXPECT_EQ(s.get(3, 0), 0.0);
    s.set(0, 3, 9); // ignored
    s.setIdentity();
    EXPECT_EQ(s.get(1, 1), 1.0);
    EXPECT_EQ(s.get(1, 2), 0.0);

    MatrixNXN d(2);
    d.set(0, 1, 3);
    EXPECT_EQ(d.get(0, 1), 3);
    EXPECT_EQ(d.get(1, 0), 0.0);
    EXPECT_EQ(d.get(5, 5), 0.0);
    EXPECT_EQ(d.size(), 2u);
}

TEST(JacobiMethod, DiagonalMatrixConvergesAtOnce)
{
    SymmetricMatrixNXN a(3);
    a.set(0, 0, 3);
    a.set(1, 1, 1);
    a.set(2, 2, 2);
    a.set(0, 1, 1e-8); // an off-diagonal sum of exactly 1e-8 counts as converged
    JacobiMethod jacobi(&a);
    EXPECT_TRUE(jacobi.iterate());
    EXPECT_EQ(jacobi.sweepCount(), 1);
    EXPECT_TRUE(jacobi.converged());
    for (unsigned k = 0; k < 3; ++k) {
        QList<double> v;
        jacobi.eigenvector(k, v);
        ASSERT_EQ(v.size(), 3);
        for (unsigned r = 0; r < 3; ++r)
            EXPECT_EQ(v[r], r == k ? 1.0 : 0.0);
    }
}

TEST(JacobiMethod, TwoByTwoTakesOneRotation)
{
    SymmetricMatrixNXN a(2);
    a.set(0, 0, 2);
    a.set(0, 1, 1);
    a.set(1, 1, 2);
    JacobiMethod jacobi(&a);
    EXPECT_FALSE(jacobi.iterate());
    EXPECT_NEAR(jacobi.eigenvalue(0), 1, 1e-15);
    EXPECT_NEAR(jacobi.eigenvalue(1), 3, 1e-15);
    const double r = std::sqrt(0.5);
    QList<double> v0, v1;
    jacobi.eigenvector(0, v0);
    jacobi.eigenvector(1, v1);
    EXPECT_NEAR(std::fabs(v0[0]), r, 1e-15);
    EXPECT_NEAR(v0[0], -v0[1], 1e-15);
    EXPECT_NEAR(v1[0], v1[1], 1e-15);
    EXPECT_NEAR(std::fabs(v1[0]), r, 1e-15);
    EXPECT_TRUE(jacobi.iterate());
}

TEST(JacobiMethod, KnownSpectraOfThreeAndSixDimensions)
{
    struct Case { std::vector<double> v, values; };
    const Case cases[] = {
        {{1, 2, 2}, {1, 4, 9}},
        {{1, 1, 1, 1, 1, 1}, {1, 2, 3, 5, 8, 13}},
        {{1, -2, 3, 0, 1, -1}, {0.5, 2, 2, 7, -3, 11}}, // repeated and negative values
    };
    for (const Case &c : cases) {
        const unsigned n = unsigned(c.values.size());
        const std::vector<double> h = householder(c.v);
        SymmetricMatrixNXN a(n);
        fillKnown(a, h, c.values);
        SymmetricMatrixNXN original(n);
        fillKnown(original, h, c.values);

        JacobiMethod jacobi(&a);
        EXPECT_LT(solve(jacobi), 12);
        EXPECT_TRUE(jacobi.converged());

        std::vector<double> found;
        for (unsigned i = 0; i < n; ++i) {
            const double lambda = jacobi.eigenvalue(i);
            found.push_back(lambda);
            QList<double> v;
            jacobi.eigenvector(i, v);
            ASSERT_EQ(v.size(), qsizetype(n));
            // A·v = λ·v on the untouched matrix, with a unit v.
            double len = 0;
            for (unsigned r = 0; r < n; ++r) {
                double av = 0;
                for (unsigned k = 0; k < n; ++k)
                    av += original.get(r, k) * v[k];
                EXPECT_NEAR(av, lambda * v[r], 1e-9);
                len += v[r] * v[r];
            }
            EXPECT_NEAR(len, 1, 1e-12);
        }
        std::vector<double> expected = c.values;
        std::sort(expected.begin(), expected.end());
        std::sort(found.begin(), found.end());
        for (unsigned i = 0; i < n; ++i)
            EXPECT_NEAR(found[i], expected[i], 1e-10);
    }
}

TEST(JacobiMethod, NotANumberGivesUpInsteadOfLooping)
{
    SymmetricMatrixNXN a(3);
    a.setIdentity();
    a.set(0, 1, std::numeric_limits<double>::quiet_NaN());
    JacobiMethod jacobi(&a);
    solve(jacobi);
    EXPECT_FALSE(jacobi.converged());
    EXPECT_EQ(jacobi.sweepCount(), JacobiMethod::maxSweeps + 1);
}

TEST(principalAxesOfPoints, CentroidAndSortedAxes)
{
    double l = -1, m = -1, s = -1, cx = -1, cy = -1, cz = -1;
    vectorC3d la(9, 9, 9), ma(9, 9, 9), sa(9, 9, 9);

    principalAxesOfPoints({{0, 0, 0}, {1, 1, 1}}, l, cx, la, m, cy, ma, s, cz, sa);
    EXPECT_EQ(l, -1);
    EXPECT_EQ(cx, -1);
    EXPECT_EQ(la, vectorC3d(9, 9, 9));

    // Points on a line along x, centred at (2, 1, -1): variance 2.5 along x.
    principalAxesOfPoints({{0, 1, -1}, {1, 1, -1}, {2, 1, -1}, {3, 1, -1}, {4, 1, -1}}, l, cx, la, m, cy, ma,
                          s, cz, sa);
    EXPECT_NEAR(cx, 2, 1e-15);
    EXPECT_NEAR(cy, 1, 1e-15);
    EXPECT_NEAR(cz, -1, 1e-15);
    EXPECT_NEAR(l, 2.5, 1e-15);
    EXPECT_EQ(m, 0);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(std::fabs(la.x), 1);

    // Equal points: zero covariance, the unit axes in axis order.
    principalAxesOfPoints({{1, 2, 3}, {1, 2, 3}, {1, 2, 3}}, l, cx, la, m, cy, ma, s, cz, sa);
    EXPECT_EQ(sa, vectorC3d(1, 0, 0));
    EXPECT_EQ(ma, vectorC3d(0, 1, 0));
    EXPECT_EQ(la, vectorC3d(0, 0, 1));

    // A flat cloud: the smallest axis is the plane normal.
    principalAxesOfPoints({{0, 0, 0}, {4, 0, 0}, {0, 1, 0}, {4, 1, 0}}, l, cx, la, m, cy, ma, s, cz, sa);
    EXPECT_NEAR(s, 0, 1e-15);
    EXPECT_NEAR(std::fabs(sa.z), 1, 1e-15);
    EXPECT_NEAR(l, 16.0 / 3, 1e-12);
    EXPECT_NEAR(m, 1.0 / 3, 1e-12);
}
