#pragma once
// Rotations as unit quaternions. Angles are radians here.
//
// toMatrix writes the transpose of the textbook matrix: applied to column
// vectors, the matrix of fromAxisAngle(axis, angle) turns clockwise about the
// axis by that angle. fromMatrix is its exact inverse, so round trips hold.

#include "math/matrixC4x4.h"
#include "math/vectorC3d.h"

class quaternionC
{
public:
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double w = 1.0;

    quaternionC() = default;
    quaternionC(double xv, double yv, double zv, double wv) : x(xv), y(yv), z(zv), w(wv) {}

    void setIdentity() { *this = quaternionC(); }
    static quaternionC fromAxisAngle(const vectorC3d &axis, double angle);
    // From the upper 3x3 block.
    static quaternionC fromMatrix(const matrixC4x4 &m);

    // Angle 2·acos(w) and the unit axis; angle 0 about (1, 0, 0) when |w| > 1
    // or the axis is too short to tell.
    void toAxisAngle(vectorC3d &axis, double &angle) const;
    // The rotation block; column 3 and row 3 those of the identity.
    void toMatrix(matrixC4x4 &m) const;
    // Heading, attitude and bank; at the poles (|xy + zw| > 0.499) the bank
    // is 0.
    void toEuler(double &heading, double &attitude, double &bank) const;

    // Spherical interpolation the shorter way; the result is not normalised.
    static void slerp(const quaternionC &q1, quaternionC &out, const quaternionC &q2, double t);

    double dot(const quaternionC &q) const { return x * q.x + y * q.y + z * q.z + w * q.w; }
    bool operator==(const quaternionC &q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    bool operator!=(const quaternionC &q) const { return !(*this == q); }
};
