#pragma once
// Component-wise comparisons of the math types for the tests.

#include "math/vectorC2d.h"
#include "math/vectorC3d.h"

#include <gtest/gtest.h>

inline void expectNear(const vectorC3d &a, const vectorC3d &b, double tol = 1e-12)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

inline void expectNear(const vectorC2d &a, const vectorC2d &b, double tol = 1e-12)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
}
