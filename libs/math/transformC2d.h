#pragma once
// A 2D similarity transform as the 2D geometry stores it: the orientation
// (+1, or -1 when mirroring), an angle in degrees and the 3x3 matrix. The
// orientation and the angle carry arc angles through the transform without
// decomposing the matrix.

#include "math/vectorC2d.h"

class transformC2d
{
public:
    transformC2d() { setIdentity(); }

    void setIdentity();
    void setTranslation(const vectorC2d &v);
    // Counter-clockwise rotation about the origin.
    void setRotation(double degrees);
    // The nine matrix entries row-major, then the orientation and the angle.
    void set(double m00, double m01, double m02, double m10, double m11, double m12, double m20,
             double m21, double m22, double orientation, double angle);
    // 0 mirrors in the x axis, 1 in the y axis, 2 in the line y = x; any other
    // kind leaves the transform unchanged.
    void setMirror(int kind);
    // Scaling; a negative factor becomes a mirror in the matching axis.
    void setScale(double sx, double sy);

    // The transform that applies b first, then a.
    static transformC2d compose(const transformC2d &a, const transformC2d &b);

    vectorC2d map(const vectorC2d &p) const;
    // The image of an arc angle; not normalised to a range.
    double mapAngle(double degrees) const { return m_orientation * degrees + m_angle; }
    // The image length of a length L, measured along the diagonal direction.
    double scaleLength(double length) const;
    bool isMirrored() const { return m_orientation < 0.0; }
    // Linear-part entries within 1e-9 of 0 become 0.
    void roundZeros();

    double element(int row, int column) const { return m_m[3 * row + column]; }
    double orientation() const { return m_orientation; }
    double angle() const { return m_angle; }

private:
    double m_orientation;
    double m_angle;
    double m_m[9];
};
