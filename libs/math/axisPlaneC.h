#pragma once
// A plane perpendicular to a coordinate axis: axis 1 (x), 2 (y), 3 (z) or none
// (any other value), a direction (normally +1 or -1) and a distance from the
// origin along the directed axis.

#include "math/vectorC3d.h"

class axisPlaneC
{
public:
    int axis = 0;
    int direction = 0;
    double distance = 0.0;

    void clear() { set(0, 0, 0.0); }
    void set(int a, int dir, double dist)
    {
        axis = a;
        direction = dir;
        distance = dist;
    }
    // The axis' unit vector times the direction; zero without an axis.
    vectorC3d normal() const
    {
        const double d = double(direction);
        switch (axis) {
        case 1:
            return vectorC3d(d, 0, 0);
        case 2:
            return vectorC3d(0, d, 0);
        case 3:
            return vectorC3d(0, 0, d);
        default:
            return vectorC3d();
        }
    }
    vectorC3d point() const { return normal() * distance; }
};
