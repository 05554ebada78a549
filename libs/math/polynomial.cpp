#include "math/polynomial.h"

#include <cmath>

namespace {

bool isZero(double x)
{
    return -1e-9 < x && x < 1e-9;
}

// Real cube root with the sign kept.
double cubeRoot(double x)
{
    const double r = std::pow(std::fabs(x), 1.0 / 3.0);
    return x < 0.0 ? -r : r;
}

} // namespace

int solveQuadratic(double a, double b, double c, double &r1, double &r2)
{
    if (a != 0.0) {
        const double disc = b * b - 4.0 * a * c;
        if (disc < 0.0)
            return 0;
        if (disc != 0.0) {
            const double s = std::sqrt(disc);
            r1 = (s - b) / (2.0 * a);
            r2 = (-b - s) / (2.0 * a);
            return 2;
        }
        r1 = -b / (2.0 * a);
        return 1;
    }
    if (b != 0.0) {
        r1 = -c / b;
        return 1;
    }
    if (c != 0.0)
        return 0;
    r1 = 0.0;
    return 1;
}

int solveQuadraticTol(const quadraticCoeffsC &k, double roots[2])
{
    if (isZero(k.c2)) {
        if (isZero(k.c1))
            return 0;
        roots[0] = -k.c0 / k.c1;
        return 1;
    }
    const double p = k.c1 / (2.0 * k.c2);
    const double d = p * p - k.c0 / k.c2;
    if (isZero(d)) {
        roots[0] = roots[1] = -p;
        return 1;
    }
    if (d < 0.0)
        return 0;
    const double s = std::sqrt(d);
    roots[0] = s - p;
    roots[1] = -s - p;
    return 2;
}

int solveCubic(const cubicCoeffsC &k, double roots[3])
{
    const double a = k.c2 / k.c3;
    const double b = k.c1 / k.c3;
    const double c = k.c0 / k.c3;
    // x = y - a/3 gives the depressed cubic y³ + 3p·y + 2q = 0.
    const double p = (b - a * a / 3.0) / 3.0;
    const double q = (2.0 * a * a * a / 27.0 - a * b / 3.0 + c) / 2.0;
    const double d = q * q + p * p * p;

    int count;
    if (isZero(d)) {
        if (isZero(q)) {
            roots[0] = 0.0;
            count = 1;
        } else {
            const double u = cubeRoot(-q);
            roots[0] = 2.0 * u;
            roots[1] = -u;
            count = 2;
        }
    } else if (d < 0.0) {
        const double phi = std::acos(-q / std::sqrt(-p * p * p)) / 3.0;
        const double t = 2.0 * std::sqrt(-p);
        const double third = 3.14159265358979323846 / 3.0;
        roots[0] = t * std::cos(phi);
        roots[1] = -t * std::cos(phi + third);
        roots[2] = -t * std::cos(phi - third);
        count = 3;
    } else {
        const double u = cubeRoot(std::fabs(q) + std::sqrt(d));
        roots[0] = q > 0.0 ? p / u - u : u - p / u;
        count = 1;
    }
    for (int i = 0; i < count; ++i)
        roots[i] -= a / 3.0;
    return count;
}
