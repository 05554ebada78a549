#include "math/matrixC4x4.h"

#include "math/gaussJordan.h"

#include <cmath>

namespace {
const double kRadiansPerDegree = 0.017453292519943295;
const double kZero = 1e-9;
} // namespace

template <typename T>
void matrixC4x4T<T>::setIdentity()
{
    for (int i = 0; i < 16; ++i)
        m_v[i] = (i % 5 == 0) ? T(1) : T(0);
}

template <typename T>
void matrixC4x4T<T>::multiply(matrixC4x4T &dst, const matrixC4x4T &a, const matrixC4x4T &b)
{
    T r[16];
    for (int row = 0; row < 4; ++row)
        for (int c = 0; c < 4; ++c)
            r[4 * row + c] = T(0) + a(row, 0) * b(0, c) + a(row, 1) * b(1, c) + a(row, 2) * b(2, c)
                             + a(row, 3) * b(3, c);
    for (int i = 0; i < 16; ++i)
        dst.m_v[i] = r[i];
}

template <typename T>
void matrixC4x4T<T>::rotate(T ax, T ay, T az)
{
    const T cx = std::cos(ax * kRadiansPerDegree), sx = std::sin(ax * kRadiansPerDegree);
    const T cy = std::cos(ay * kRadiansPerDegree), sy = std::sin(ay * kRadiansPerDegree);
    const T cz = std::cos(az * kRadiansPerDegree), sz = std::sin(az * kRadiansPerDegree);
    const matrixC4x4T r(cy * cz, cx * sz - sx * cz * sy, cx * cz * sy + sx * sz, 0,
                        -cy * sz, sx * sz * sy + cx * cz, sx * cz - cx * sz * sy, 0,
                        -sy, -sx * cy, cx * cy, 0,
                        0, 0, 0, 1);
    multiply(*this, r, *this);
}

template <typename T>
void matrixC4x4T<T>::translate(T tx, T ty, T tz)
{
    matrixC4x4T t;
    t.setTranslation(vectorC3dT<T>(tx, ty, tz));
    multiply(*this, t, *this);
}

template <typename T>
void matrixC4x4T<T>::scale(T sx, T sy, T sz)
{
    matrixC4x4T s;
    s(0, 0) = sx;
    s(1, 1) = sy;
    s(2, 2) = sz;
    multiply(*this, s, *this);
}

template <typename T>
void matrixC4x4T<T>::rotateAroundAxis(const vectorC3dT<T> &p, const vectorC3dT<T> &a, matrixC4x4T &dst,
                                      T angle)
{
    // A turns the z axis onto the unit axis; the rotation is done about z.
    const T d = std::sqrt(a.y * a.y + a.z * a.z);
    const T l = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    matrixC4x4T m;
    if (d == T(0)) {
        const T s = a.x / std::fabs(a.x);
        m = matrixC4x4T(0, 0, s, 0, 0, 1, 0, 0, -s, 0, 0, 0, 0, 0, 0, 1);
    } else {
        m = matrixC4x4T(d / l, 0, a.x / l, 0,
                        -a.x * a.y / (l * d), a.z / d, a.y / l, 0,
                        -a.x * a.z / (l * d), -a.y / d, a.z / l, 0,
                        0, 0, 0, 1);
    }
    const T c = std::cos(angle * kRadiansPerDegree), s = std::sin(angle * kRadiansPerDegree);
    const matrixC4x4T rz(c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);

    matrixC4x4T toOrigin;
    toOrigin.setTranslation(-p);
    matrixC4x4T back;
    back.setTranslation(p);

    matrixC4x4T r;
    multiply(r, rz, m.transposed());
    multiply(r, m, r);
    multiply(r, back, r);
    multiply(dst, r, toOrigin);
}

template <typename T>
bool matrixC4x4T<T>::invert()
{
    T work[16];
    T inv[16];
    for (int i = 0; i < 16; ++i)
        work[i] = m_v[i];
    // A singular matrix keeps its value instead of a half-reduced one.
    if (!mathDetail::gaussJordanInvert<4>(work, inv, T(kZero)))
        return false;
    for (int i = 0; i < 16; ++i)
        m_v[i] = inv[i];
    return true;
}

template <typename T>
void matrixC4x4T<T>::roundZeros()
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            T &v = (*this)(r, c);
            if (-kZero < v && v < kZero)
                v = T(0);
        }
}

template <typename T>
void matrixC4x4T<T>::roundOnes()
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            T &v = (*this)(r, c);
            if (v > T(0.999999999) && v < T(1.000000001))
                v = T(1);
            else if (v > T(-1.000000001) && v < T(-0.999999999))
                v = T(-1);
        }
}

template <typename T>
void matrixC4x4T<T>::orthonormalize()
{
    const vectorC3dT<T> x = column(0).normalized();
    const vectorC3dT<T> y0 = column(1).normalized();
    const vectorC3dT<T> z = vectorC3dT<T>::cross(x, y0).normalized();
    const vectorC3dT<T> y = vectorC3dT<T>::cross(z, x).normalized();
    setColumn(0, x);
    setColumn(1, y);
    setColumn(2, z);
}

template <typename T>
bool matrixC4x4T<T>::isEqual(const matrixC4x4T &other, T tolerance) const
{
    for (int i = 0; i < 16; ++i)
        if (!(std::fabs(m_v[i] - other.m_v[i]) < tolerance))
            return false;
    return true;
}

template <typename T>
bool matrixC4x4T<T>::isNormalized() const
{
    for (int c = 0; c < 3; ++c)
        if (!(std::fabs(column(c).length() - T(1)) <= T(kZero)))
            return false;
    return true;
}

template <typename T>
bool matrixC4x4T<T>::isFinite() const
{
    for (int r = 0; r < 3; ++r)
        if (!std::isfinite(m_v[4 * r] + m_v[4 * r + 1] + m_v[4 * r + 2] + m_v[4 * r + 3]))
            return false;
    return true;
}

template <typename T>
vectorC3dT<T> matrixC4x4T<T>::transformPoint(const vectorC3dT<T> &p) const
{
    return vectorC3dT<T>(m_v[0] * p.x + m_v[1] * p.y + m_v[2] * p.z + m_v[3],
                         m_v[4] * p.x + m_v[5] * p.y + m_v[6] * p.z + m_v[7],
                         m_v[8] * p.x + m_v[9] * p.y + m_v[10] * p.z + m_v[11]);
}

template <typename T>
vectorC3dT<T> matrixC4x4T<T>::transformPointProjective(const vectorC3dT<T> &p) const
{
    const T w = m_v[12] * p.x + m_v[13] * p.y + m_v[14] * p.z + m_v[15];
    const T f = T(1) / w;
    const vectorC3dT<T> q = transformPoint(p);
    return vectorC3dT<T>(q.x * f, q.y * f, q.z * f);
}

template <typename T>
void matrixC4x4T<T>::setFromColumnMajor(const float *values)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            (*this)(r, c) = T(values[r + 4 * c]);
}

template <typename T>
matrixC4x4T<T> matrixC4x4T<T>::transposed() const
{
    matrixC4x4T t;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            t(c, r) = (*this)(r, c);
    return t;
}

template <typename T>
void matrixC4x4T<T>::setFromAffine(const T *values)
{
    for (int c = 0; c < 4; ++c)
        setColumn(c, vectorC3dT<T>(values[3 * c], values[3 * c + 1], values[3 * c + 2]));
    m_v[12] = m_v[13] = m_v[14] = T(0);
    m_v[15] = T(1);
}

template <typename T>
bool matrixC4x4T<T>::operator==(const matrixC4x4T &o) const
{
    for (int i = 0; i < 16; ++i)
        if (m_v[i] != o.m_v[i])
            return false;
    return true;
}

template class matrixC4x4T<double>;
