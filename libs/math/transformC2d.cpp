#include "math/transformC2d.h"

#include <cmath>

namespace {
const double kRadiansPerDegree = 0.017453292519943295;
}

void transformC2d::setIdentity()
{
    set(1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0);
}

void transformC2d::setTranslation(const vectorC2d &v)
{
    set(1, 0, v.x, 0, 1, v.y, 0, 0, 1, 1, 0);
}

void transformC2d::setRotation(double degrees)
{
    const double c = std::cos(degrees * kRadiansPerDegree);
    const double s = std::sin(degrees * kRadiansPerDegree);
    set(c, -s, 0, s, c, 0, 0, 0, 1, 1, degrees);
}

void transformC2d::set(double m00, double m01, double m02, double m10, double m11, double m12, double m20,
                       double m21, double m22, double orientation, double angle)
{
    m_orientation = orientation;
    m_angle = angle;
    m_m[0] = m00;
    m_m[1] = m01;
    m_m[2] = m02;
    m_m[3] = m10;
    m_m[4] = m11;
    m_m[5] = m12;
    m_m[6] = m20;
    m_m[7] = m21;
    m_m[8] = m22;
}

void transformC2d::setMirror(int kind)
{
    // The angle a of a mirror has the linear part [[cos a, sin a], [sin a, -cos a]].
    switch (kind) {
    case 0:
        set(1, 0, 0, 0, -1, 0, 0, 0, 1, -1, 360);
        break;
    case 1:
        set(-1, 0, 0, 0, 1, 0, 0, 0, 1, -1, 180);
        break;
    case 2:
        set(0, 1, 0, 1, 0, 0, 0, 0, 1, -1, 90);
        break;
    default:
        break;
    }
}

void transformC2d::setScale(double sx, double sy)
{
    set(std::fabs(sx), 0, 0, 0, std::fabs(sy), 0, 0, 0, 1, 1, 0);
    transformC2d mirror;
    if (sx < 0.0) {
        mirror.setMirror(1);
        *this = compose(mirror, *this);
    }
    if (sy < 0.0) {
        mirror.setMirror(0);
        *this = compose(mirror, *this);
    }
}

transformC2d transformC2d::compose(const transformC2d &a, const transformC2d &b)
{
    transformC2d r;
    r.m_orientation = a.m_orientation * b.m_orientation;
    r.m_angle = a.m_orientation * b.m_angle + a.m_angle;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m_m[3 * i + j] = a.m_m[3 * i] * b.m_m[j] + a.m_m[3 * i + 1] * b.m_m[3 + j]
                               + a.m_m[3 * i + 2] * b.m_m[6 + j];
    return r;
}

vectorC2d transformC2d::map(const vectorC2d &p) const
{
    return vectorC2d(m_m[0] * p.x + m_m[1] * p.y + m_m[2], m_m[3] * p.x + m_m[4] * p.y + m_m[5]);
}

double transformC2d::scaleLength(double length) const
{
    const double s = std::sqrt(0.5);
    return map(vectorC2d(s, s)).distance(map(vectorC2d(0, 0))) * length;
}

void transformC2d::roundZeros()
{
    static const int linear[4] = {0, 1, 3, 4};
    for (int i : linear) {
        if (-1e-9 < m_m[i] && m_m[i] < 1e-9)
            m_m[i] = 0.0;
    }
}
