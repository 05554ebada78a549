#include "math/vectorC3d.h"

#include <cmath>

int dominantAxis(const vectorC3d &v)
{
    const double ax = std::fabs(v.x);
    const double ay = std::fabs(v.y);
    const double az = std::fabs(v.z);
    if (ax >= ay && ax >= az)
        return 1;
    return ay >= az ? 2 : 3;
}

vectorC2d dropAxis(const vectorC3d &v, int axis)
{
    switch (axis) {
    case 1:
        return vectorC2d(v.y, v.z);
    case 2:
        return vectorC2d(v.x, v.z);
    default:
        return vectorC2d(v.x, v.y);
    }
}
