#include "math/quaternionC.h"

#include "math/compare.h"

#include <cmath>

quaternionC quaternionC::fromAxisAngle(const vectorC3d &axis, double angle)
{
    const vectorC3d u = axis.normalized() * std::sin(angle / 2.0);
    return quaternionC(u.x, u.y, u.z, std::cos(angle / 2.0));
}

quaternionC quaternionC::fromMatrix(const matrixC4x4 &m)
{
    quaternionC q;
    const double trace = m(0, 0) + m(1, 1) + m(2, 2);
    if (trace > 0.0) {
        const double s = std::sqrt(trace + 1.0);
        const double f = 0.5 / s;
        q.w = s / 2.0;
        q.x = (m(1, 2) - m(2, 1)) * f;
        q.y = (m(2, 0) - m(0, 2)) * f;
        q.z = (m(0, 1) - m(1, 0)) * f;
        return q;
    }
    // From the largest diagonal entry, for precision near 180 degrees.
    int i = m(1, 1) > m(0, 0) ? 1 : 0;
    if (m(2, 2) > m(i, i))
        i = 2;
    const int j = (i + 1) % 3;
    const int k = (j + 1) % 3;
    const double s = std::sqrt(m(i, i) - (m(j, j) + m(k, k)) + 1.0);
    const double f = s != 0.0 ? 0.5 / s : 0.0;
    double c[3];
    c[i] = s / 2.0;
    c[j] = (m(i, j) + m(j, i)) * f;
    c[k] = (m(i, k) + m(k, i)) * f;
    q.x = c[0];
    q.y = c[1];
    q.z = c[2];
    q.w = (m(j, k) - m(k, j)) * f;
    return q;
}

void quaternionC::toAxisAngle(vectorC3d &axis, double &angle) const
{
    axis = vectorC3d(1, 0, 0);
    angle = 0.0;
    if (std::fabs(w) > 1.0)
        return;
    const double s = std::sqrt(1.0 - w * w);
    if (compareWithTolerance(s, 0.0, 1e-4) == 0)
        return;
    angle = 2.0 * std::acos(w);
    axis = vectorC3d(x / s, y / s, z / s);
}

void quaternionC::toMatrix(matrixC4x4 &m) const
{
    m = matrixC4x4(1 - 2 * y * y - 2 * z * z, 2 * x * y + 2 * w * z, 2 * x * z - 2 * w * y, 0,
                   2 * x * y - 2 * w * z, 1 - 2 * x * x - 2 * z * z, 2 * y * z + 2 * w * x, 0,
                   2 * x * z + 2 * w * y, 2 * y * z - 2 * w * x, 1 - 2 * x * x - 2 * y * y, 0,
                   0, 0, 0, 1);
}

void quaternionC::toEuler(double &heading, double &attitude, double &bank) const
{
    const double halfPi = 1.57079632679489661923;
    const double test = x * y + z * w;
    if (test > 0.499) {
        heading = 2.0 * std::atan2(x, w);
        attitude = halfPi;
        bank = 0.0;
        return;
    }
    if (test < -0.499) {
        heading = -2.0 * std::atan2(x, w);
        attitude = -halfPi;
        bank = 0.0;
        return;
    }
    heading = std::atan2(2 * y * w - 2 * x * z, 1 - 2 * y * y - 2 * z * z);
    attitude = std::asin(2 * test);
    bank = std::atan2(2 * x * w - 2 * y * z, 1 - 2 * x * x - 2 * z * z);
}

void quaternionC::slerp(const quaternionC &q1, quaternionC &out, const quaternionC &q2, double t)
{
    const double c = q1.dot(q2);
    const double m = std::fabs(c);
    double k1 = 1.0 - t;
    double k2 = t;
    // Nearly equal rotations interpolate linearly.
    if (m < 0.99999) {
        const double theta = std::acos(m);
        const double s = std::sin(theta);
        k1 = std::sin((1.0 - t) * theta) / s;
        k2 = std::sin(t * theta) / s;
    }
    if (c < 0.0)
        k2 = -k2;
    out = quaternionC(k1 * q1.x + k2 * q2.x, k1 * q1.y + k2 * q2.y, k1 * q1.z + k2 * q2.z, k1 * q1.w + k2 * q2.w);
}
