#include "math/compare.h"

#include <algorithm>
#include <cmath>

int signOf(double x)
{
    if (x == 0.0)
        return 0;
    return x > 0.0 ? 1 : -1;
}

int compareWithTolerance(double a, double b, double tolerance)
{
    if (tolerance > std::fabs(a - b))
        return 0;
    return a > b ? 1 : -1;
}

int compareInclusive(double a, double b, double tolerance)
{
    if (tolerance >= std::fabs(b - a))
        return 0;
    return b > a ? -1 : 1;
}

int compareRelative(double a, double b)
{
    const double tolerance = a == 0.0 ? 1e-8 : std::min(std::fabs(a) * 1e-5, 0.001);
    return compareInclusive(a, b, tolerance);
}
