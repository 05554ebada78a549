#pragma once
// Plain 2D vector of the geometry code. Angles are degrees.

#include <cmath>

// The direction of (x, y) in degrees, in the range (0, 360]: the positive x
// direction is 360, not 0, and the zero vector counts as pointing up (90).
double angleOfVector2d(double x, double y);

template <typename T>
class vectorC2dT
{
public:
    T x;
    T y;

    constexpr vectorC2dT() : x(0), y(0) {}
    constexpr vectorC2dT(T xv, T yv) : x(xv), y(yv) {}

    // The unit vector of a direction given in degrees.
    static vectorC2dT fromAngle(T degrees)
    {
        const T r = degrees * T(0.017453292519943295);
        return vectorC2dT(std::cos(r), std::sin(r));
    }

    // Direction in degrees, see angleOfVector2d.
    T angle() const { return T(angleOfVector2d(double(x), double(y))); }

    T dot(const vectorC2dT &v) const { return x * v.x + y * v.y; }
    // z component of the 3D cross product; positive when v lies counter-clockwise.
    T cross(const vectorC2dT &v) const { return x * v.y - y * v.x; }
    T lengthSquared() const { return x * x + y * y; }
    T length() const { return std::sqrt(x * x + y * y); }
    T distance(const vectorC2dT &v) const { return (*this - v).length(); }
    // The vector turned counter-clockwise by 90 degrees.
    vectorC2dT perpendicular() const { return vectorC2dT(-y, x); }

    // Divided by its length; a vector of length 0 stays as it is.
    vectorC2dT normalized() const
    {
        const T l = length();
        return l != T(0) ? vectorC2dT(x / l, y / l) : *this;
    }

    vectorC2dT operator+(const vectorC2dT &v) const { return vectorC2dT(x + v.x, y + v.y); }
    vectorC2dT operator-(const vectorC2dT &v) const { return vectorC2dT(x - v.x, y - v.y); }
    vectorC2dT operator-() const { return vectorC2dT(-x, -y); }
    vectorC2dT operator*(T s) const { return vectorC2dT(x * s, y * s); }
    vectorC2dT operator/(T s) const { return vectorC2dT(x / s, y / s); }
    friend vectorC2dT operator*(T s, const vectorC2dT &v) { return v * s; }
    vectorC2dT &operator+=(const vectorC2dT &v) { x += v.x; y += v.y; return *this; }
    vectorC2dT &operator-=(const vectorC2dT &v) { x -= v.x; y -= v.y; return *this; }
    vectorC2dT &operator*=(T s) { x *= s; y *= s; return *this; }
    vectorC2dT &operator/=(T s) { x /= s; y /= s; return *this; }
    // Exact comparison; tolerant comparisons live in relations2d.h.
    bool operator==(const vectorC2dT &v) const { return x == v.x && y == v.y; }
    bool operator!=(const vectorC2dT &v) const { return !(*this == v); }
};

using vectorC2d = vectorC2dT<double>;
