#include "math/principalFrame.h"

#include "mathTestUtil.h"

#include <gtest/gtest.h>

TEST(principalFrame, SortsSignsAndHandedness)
{
    struct Case { matrixC3x3 rows; vectorC3d lambda; matrixC3x3 expectedRows; vectorC3d expectedLambda; };
    const Case cases[] = {
        {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}, {3, 2, 1}, {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}}, {1, 2, 3}},
        // Near-equal eigenvalues: x before y.
        {{{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}, {1, 1, 5}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {1, 1, 5}},
        // A zero eigenvalue as denominator never triggers an exchange.
        {{{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 0, 5}, {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}, {0, 0, 5}},
    };
    for (const Case &c : cases) {
        matrixC3x3 rows = c.rows;
        vectorC3d lambda = c.lambda;
        orientPrincipalFrame(rows, lambda);
        EXPECT_EQ(lambda, c.expectedLambda);
        for (int r = 0; r < 3; ++r)
            expectNear(rows.row(r), c.expectedRows.row(r));
        EXPECT_NEAR(rows.determinant(1e-12), 1, 1e-12);
    }

    // A general rotated frame comes out right-handed with positive dominants.
    const vectorC3d a = vectorC3d(1, 2, 2) / 3, b = vectorC3d(2, 1, -2) / 3, c = vectorC3d(2, -2, 1) / 3;
    matrixC3x3 rows(-a, b, c);
    vectorC3d lambda(5, 1, 3);
    orientPrincipalFrame(rows, lambda);
    EXPECT_EQ(lambda, vectorC3d(1, 3, 5));
    expectNear(rows.row(0), b);
    expectNear(rows.row(2), a);
    EXPECT_NEAR(rows.determinant(1e-12), 1, 1e-12);
}

TEST(principalFrame, PerpendicularFrameAndFoot)
{
    vectorC3d u, w;
    perpendicularFrame({0, 0, 2}, u, w);
    expectNear(u, {0, 1, 0});
    expectNear(w, {-1, 0, 0});
    perpendicularFrame({1, 0, 0}, u, w);
    expectNear(u, {0, 0, 1});
    expectNear(w, {0, -1, 0});

    expectNear(footOfPerpendicular({1, 1, 0}, {0, 0, 0}, {2, 0, 0}), {1, 0, 0});
    expectNear(footOfPerpendicular({3, 5, 7}, {1, 1, 1}, {0, 0, -4}), {1, 1, 7});
}
