#include "math/vectorC2d.h"

#include <cmath>

namespace {
const double kDegreesPerRadian = 57.29577951308232;
}

double angleOfVector2d(double x, double y)
{
    if (x == 0.0)
        return y < 0.0 ? 270.0 : 90.0;
    const double a = std::atan(y / x) * kDegreesPerRadian;
    if (x > 0.0)
        return y > 0.0 ? a : a + 360.0;
    return a + 180.0;
}
