#include "math/principalFrame.h"

#include <cmath>

namespace {

// 0, 1 or 2: the first coordinate of largest magnitude.
int dominantIndex(const vectorC3d &v)
{
    int index = std::fabs(v.y) > std::fabs(v.x) ? 1 : 0;
    if (std::fabs(v.z) > std::fabs(v[index]))
        index = 2;
    return index;
}

vectorC3d withPositiveDominant(const vectorC3d &v)
{
    return v[dominantIndex(v)] < 0.0 ? -v : v;
}

// |(high - low) / high| < 1e-4; never for a zero denominator.
bool nearlyEqual(double low, double high)
{
    return high != 0.0 && std::fabs((high - low) / high) < 1e-4;
}

void fixSigns(matrixC3x3 &axes)
{
    axes.setRow(2, withPositiveDominant(axes.row(2)));
    axes.setRow(0, withPositiveDominant(axes.row(0)));
}

} // namespace

void orientPrincipalFrame(matrixC3x3 &axes, vectorC3d &lambda)
{
    // Ascending eigenvalues; strict tests keep the order of equal ones.
    static const int exchanges[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (const auto &e : exchanges) {
        if (lambda[e[0]] > lambda[e[1]]) {
            const double t = lambda[e[0]];
            lambda[e[0]] = lambda[e[1]];
            lambda[e[1]] = t;
            axes.swapRows(e[0], e[1]);
        }
    }
    fixSigns(axes);
    const vectorC3d r1 = vectorC3d::cross(axes.row(2), axes.row(0));
    axes.setRow(1, r1 / r1.length());

    // Axes of near-equal eigenvalues by the coordinate they point along; the
    // eigenvalues stay in place.
    const bool near01 = nearlyEqual(lambda.x, lambda.y);
    const bool near12 = nearlyEqual(lambda.y, lambda.z);
    const bool near02 = nearlyEqual(lambda.x, lambda.z);
    if (near01 && dominantIndex(axes.row(0)) > dominantIndex(axes.row(1)))
        axes.swapRows(0, 1);
    if (near12 && dominantIndex(axes.row(1)) > dominantIndex(axes.row(2)))
        axes.swapRows(1, 2);
    if (near02 && dominantIndex(axes.row(0)) > dominantIndex(axes.row(2)))
        axes.swapRows(0, 2);
    fixSigns(axes);

    if (axes.determinant(1e-12) < 0.0)
        axes.setRow(1, -axes.row(1));
}

void perpendicularFrame(const vectorC3d &v, vectorC3d &u, vectorC3d &w)
{
    const vectorC3d n = v.normalized();
    const vectorC3d h = std::fabs(n.x) > 0.7 ? vectorC3d(0, 1, 0) : vectorC3d(1, 0, 0);
    u = vectorC3d::cross(n, h).normalized();
    w = vectorC3d::cross(n, u).normalized();
}

vectorC3d footOfPerpendicular(const vectorC3d &p, const vectorC3d &l, const vectorC3d &d)
{
    return l + d * ((p - l).dot(d) / d.dot(d));
}
