#pragma once
// Plain 3D vector of the geometry code: points and directions.

#include "math/vectorC2d.h"

#include <cmath>

template <typename T>
class vectorC3dT
{
public:
    T x;
    T y;
    T z;

    constexpr vectorC3dT() : x(0), y(0), z(0) {}
    constexpr vectorC3dT(T xv, T yv, T zv) : x(xv), y(yv), z(zv) {}

    static vectorC3dT cross(const vectorC3dT &u, const vectorC3dT &v)
    {
        return vectorC3dT(u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x);
    }
    vectorC3dT cross(const vectorC3dT &v) const { return cross(*this, v); }
    T dot(const vectorC3dT &v) const { return x * v.x + y * v.y + z * v.z; }

    T lengthSquared() const { return x * x + y * y + z * z; }
    T length() const { return std::sqrt(x * x + y * y + z * z); }
    T distance(const vectorC3dT &v) const { return (*this - v).length(); }

    // Divided by its length. Only an exact zero length leaves the vector as it
    // is; a length that is not a number divides like any other.
    vectorC3dT normalized() const
    {
        const T l = length();
        return l != T(0) ? vectorC3dT(x / l, y / l, z / l) : *this;
    }
    void normalize() { *this = normalized(); }
    bool isZero() const { return x == T(0) && y == T(0) && z == T(0); }

    // Coordinate by index 0 (x), 1 (y) or 2 (z).
    T operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    T &operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }

    vectorC3dT operator+(const vectorC3dT &v) const { return vectorC3dT(x + v.x, y + v.y, z + v.z); }
    vectorC3dT operator-(const vectorC3dT &v) const { return vectorC3dT(x - v.x, y - v.y, z - v.z); }
    vectorC3dT operator-() const { return vectorC3dT(-x, -y, -z); }
    vectorC3dT operator*(T s) const { return vectorC3dT(x * s, y * s, z * s); }
    vectorC3dT operator/(T s) const { return vectorC3dT(x / s, y / s, z / s); }
    friend vectorC3dT operator*(T s, const vectorC3dT &v) { return v * s; }
    vectorC3dT &operator+=(const vectorC3dT &v) { x += v.x; y += v.y; z += v.z; return *this; }
    vectorC3dT &operator-=(const vectorC3dT &v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
    vectorC3dT &operator*=(T s) { x *= s; y *= s; z *= s; return *this; }
    vectorC3dT &operator/=(T s) { x /= s; y /= s; z /= s; return *this; }
    bool operator==(const vectorC3dT &v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const vectorC3dT &v) const { return !(*this == v); }
};

using vectorC3d = vectorC3dT<double>;

// 1 when |x| is the largest coordinate magnitude, else 2 when |y| is, else 3;
// ties go to x, then y.
int dominantAxis(const vectorC3d &v);

// The 2D vector left when the given axis (1 x, 2 y, anything else z) is dropped.
vectorC2d dropAxis(const vectorC3d &v, int axis);
