#include "math/compare.h"
#include "math/polynomial.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

TEST(compare, NumberComparisons)
{
    EXPECT_EQ(signOf(0.0), 0);
    EXPECT_EQ(signOf(-0.0), 0);
    EXPECT_EQ(signOf(-3), -1);
    EXPECT_EQ(compareWithTolerance(1, 1.5, 0.5), -1); // strict at the tolerance
    EXPECT_EQ(compareInclusive(1, 1.5, 0.5), 0);
    EXPECT_EQ(compareWithTolerance(2, 1, 0.5), 1);
    EXPECT_EQ(compareInclusive(2, 1, 0.5), 1);
    EXPECT_EQ(compareRelative(0, 5e-9), 0);
    EXPECT_EQ(compareRelative(1000, 1000.0009), 0); // tolerance capped at 0.001
    EXPECT_EQ(compareRelative(1e6, 1e6 + 0.002), -1);
    EXPECT_EQ(compareRelative(1, 1.00002), -1);
    EXPECT_EQ(compareRelative(1, 0.99999), 0);
}

TEST(polynomial, Quadratics)
{
    struct Case { double a, b, c; int n; double r1, r2; };
    const Case cases[] = {
        {1, -3, 2, 2, 2, 1},    // (x - 1)(x - 2)
        {1, 2, 1, 1, -1, 0},    // double root
        {1, 0, 1, 0, 0, 0},     // none
        {0, 2, -4, 1, 2, 0},    // linear
        {0, 0, 3, 0, 0, 0},     // 3 = 0
        {0, 0, 0, 1, 0, 0},     // 0 = 0
        {-2, 0, 8, 2, -2, 2},   // (√disc - b)/(2a) first
    };
    for (const Case &c : cases) {
        double r1 = 99, r2 = 99;
        ASSERT_EQ(solveQuadratic(c.a, c.b, c.c, r1, r2), c.n) << c.a << " " << c.b << " " << c.c;
        if (c.n > 0) {
            EXPECT_DOUBLE_EQ(r1, c.r1);
        }
        if (c.n > 1) {
            EXPECT_DOUBLE_EQ(r2, c.r2);
        }
    }

    double roots[2] = {99, 99};
    EXPECT_EQ(solveQuadraticTol({-2, 1, 1e-10}, roots), 1); // c2 below 1e-9: linear
    EXPECT_DOUBLE_EQ(roots[0], 2);
    // p = 1, D = p² - c0/c2 = 5e-10: one root in both slots.
    EXPECT_EQ(solveQuadraticTol({1 - 5e-10, 2, 1}, roots), 1);
    EXPECT_DOUBLE_EQ(roots[0], -1);
    EXPECT_DOUBLE_EQ(roots[1], -1);
    EXPECT_EQ(solveQuadraticTol({1, 0, 1}, roots), 0);
    EXPECT_EQ(solveQuadraticTol({5, 1e-10, 1e-10}, roots), 0);
    EXPECT_EQ(solveQuadraticTol({-4, 0, 1}, roots), 2);
    EXPECT_DOUBLE_EQ(roots[0], 2);
    EXPECT_DOUBLE_EQ(roots[1], -2);
}

TEST(polynomial, Cubics)
{
    // Roots chosen by hand; coefficients expanded from the factored form.
    struct Case { cubicCoeffsC k; std::vector<double> roots; };
    const Case cases[] = {
        {{-6, 11, -6, 1}, {1, 2, 3}},         // three real: trigonometric form
        {{-2, 0, 0, 2}, {1}},                 // 2x³ - 2: one real root
        {{0, 0, 0, 1}, {0}},                  // triple root
        {{-2, -3, 0, 1}, {-1, 2}},            // (x + 1)²(x - 2): double root
        {{6, 1, -4, 1}, {-1, 2, 3}},
        {{1, 1, 1, 1}, {-1}},                 // (x + 1)(x² + 1)
    };
    for (const Case &c : cases) {
        double roots[3];
        const int n = solveCubic(c.k, roots);
        ASSERT_EQ(n, int(c.roots.size()));
        std::vector<double> found(roots, roots + n);
        std::sort(found.begin(), found.end());
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR(found[i], c.roots[i], 1e-9);
    }
}
