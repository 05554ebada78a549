#include "math/tessellation.h"

#include "math/constructions2d.h"
#include "math/relations2d.h"

#include <cmath>

namespace {

const double kTwoPi = 6.283185307179586;
const double kRadiansPerDegree = 0.017453292519943295;

// Each thread keeps its own level: drawings tessellated on worker threads do
// not disturb each other.
thread_local int t_tessellationLevel = 1;

double usableStep(double step, double extent)
{
    if (!(step > 0.0))
        step = 0.08726646259971647; // 5 degrees
    const double smallest = std::fabs(extent) / maxTessellationPoints;
    return step < smallest ? smallest : step;
}

// Points from a to b (a <= b) by step, then the point at b.
template <class PointAt>
void sweep(double a, double b, double step, QList<vectorC2d> &points, PointAt pointAt)
{
    points.clear();
    if (std::isfinite(a) && std::isfinite(b)) {
        step = usableStep(step, b - a);
        points.reserve(qsizetype((b - a) / step) + 2);
        for (double t = a; t <= b; t += step)
            points.append(pointAt(t));
    }
    points.append(pointAt(b));
}

} // namespace

int tessellateThreePointArc(const vectorC2d &a, const vectorC2d &b, const vectorC2d &c, QList<vectorC2d> &points,
                            double step)
{
    points.clear();
    vectorC2d centre;
    if (circleThrough3Points(a, b, c, centre) != 0)
        return 1;
    const double radius = a.distance(centre);
    double a0, a1;
    threePointArcAngle(a, b, c, centre, a0, true, 1e-6);
    threePointArcAngle(a, b, c, centre, a1, false, 1e-6);
    a0 *= kRadiansPerDegree;
    a1 *= kRadiansPerDegree;
    if (a0 > a1)
        a1 += kTwoPi;
    sweep(a0, a1, step, points,
          [&](double t) { return centre + vectorC2d(std::cos(t), std::sin(t)) * radius; });
    return 0;
}

int tessellateCircle(const vectorC2d &centre, double r, QList<vectorC2d> &points, double step)
{
    sweep(0.0, kTwoPi, step, points, [&](double t) { return centre + vectorC2d(std::cos(t), std::sin(t)) * r; });
    return 0;
}

namespace {

// centre + R(rotation)·(p·cos t, q·sin t), rotation in degrees.
struct EllipsePoint
{
    vectorC2d centre;
    double p, q, c, s;
    EllipsePoint(const vectorC2d &ctr, double semiP, double semiQ, double rotation)
        : centre(ctr), p(semiP), q(semiQ), c(std::cos(rotation * kRadiansPerDegree)),
          s(std::sin(rotation * kRadiansPerDegree))
    {
    }
    vectorC2d operator()(double t) const
    {
        const double x = p * std::cos(t), y = q * std::sin(t);
        return centre + vectorC2d(c * x - s * y, s * x + c * y);
    }
};

} // namespace

int tessellateEllipticArc(const vectorC2d &centre, const vectorC2d &axis1, const vectorC2d &axis2, double start,
                          double end, QList<vectorC2d> &points, double step)
{
    double a = start * kRadiansPerDegree;
    const double b = end * kRadiansPerDegree;
    if (a > b)
        a -= kTwoPi;
    sweep(a, b, step, points, EllipsePoint(centre, axis1.length(), axis2.length(), axis1.angle()));
    return 0;
}

int tessellateEllipse(const vectorC2d &centre, const vectorC2d &axis1, const vectorC2d &axis2, double rotation,
                      QList<vectorC2d> &points, double step)
{
    sweep(0.0, kTwoPi, step, points, EllipsePoint(centre, axis1.length(), axis2.length(), rotation));
    return 0;
}

void setTessellationLevel(int level)
{
    t_tessellationLevel = level;
}

int tessellationLevel()
{
    return t_tessellationLevel;
}

double arcAngleStep(double r, double e)
{
    // Columns: small, medium and large arcs relative to the drawing.
    static const double table[5][3] = {
        {45, 45, 30}, {45, 30, 15}, {30, 30, 15}, {30, 15, 7.5}, {15, 15, 7.5},
    };
    int column = 2;
    if (e != 0.0) {
        const double q = 2.0 * r / e;
        column = q < 0.05 ? 0 : (q < 0.2 ? 1 : 2);
    }
    int level = tessellationLevel();
    if (level < 0 || level > 4)
        level = 1;
    return table[level][column];
}
