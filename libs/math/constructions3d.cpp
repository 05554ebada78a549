#include "math/constructions3d.h"

#include "math/polynomial.h"

#include <cmath>

vectorC3d projectPointOnLine3d(const vectorC3d &p, const vectorC3d &linePoint, const vectorC3d &d)
{
    double t;
    return projectPointOnLine3d(p, linePoint, d, t);
}

vectorC3d projectPointOnLine3d(const vectorC3d &p, const vectorC3d &linePoint, const vectorC3d &d, double &t)
{
    t = d.dot(p - linePoint);
    return linePoint + d * t;
}

void perpendicularBasis(const vectorC3d &n, vectorC3d &u, vectorC3d &v)
{
    vectorC3d h(1, 1, 1);
    if (n.x != 0.0)
        h = vectorC3d((-n.y - n.z) / n.x, 1, 1);
    else if (n.y != 0.0)
        h = vectorC3d(1, (-n.x - n.z) / n.y, 1);
    else if (n.z != 0.0)
        h = vectorC3d(1, 1, (-n.x - n.y) / n.z);
    u = h.normalized();
    v = vectorC3d::cross(n, u).normalized();
}

bool closestPointsOfLines(const vectorC3d &a, const vectorC3d &b, const vectorC3d &c, const vectorC3d &d,
                          vectorC3d &p1, vectorC3d &p2)
{
    auto degenerate = [](const vectorC3d &v) {
        return std::fabs(v.x) <= 1e-4 && std::fabs(v.y) <= 1e-4 && std::fabs(v.z) <= 1e-4;
    };
    const vectorC3d u = b - a;
    const vectorC3d v = d - c;
    if (degenerate(v) || degenerate(u))
        return false;
    const vectorC3d w0 = a - c;
    const double l = v.dot(v);
    const double m = u.dot(v);
    const double den = u.dot(u) * l - m * m;
    if (std::fabs(den) <= 1e-4)
        return false;
    const double r = v.dot(w0);
    const double s = (m * r - u.dot(w0) * l) / den;
    p1 = a + u * s;
    p2 = c + v * ((s * m + r) / l);
    return true;
}

bool intersectLinePlane(const vectorC3d &a, const vectorC3d &b, const vectorC3d &normal,
                        const vectorC3d &planePoint, vectorC3d &out)
{
    if (planePoint == a) {
        out = a;
        return true;
    }
    const double h = normal.dot(b - a);
    if (std::fabs(h) < 1e-200)
        return false;
    out = a + (b - a) * (normal.dot(planePoint - a) / h);
    return true;
}

bool intersectLinePlaneParam(const vectorC3d &a, const vectorC3d &b, const vectorC3d &planePoint,
                             const vectorC3d &normal, vectorC3d &out, double *t)
{
    const double den = normal.dot(b - a);
    if (std::fabs(den) < 1e-9)
        return false;
    const double s = normal.dot(planePoint - a) / den;
    out = a + (b - a) * s;
    if (t)
        *t = s;
    return true;
}

bool intersectPlanes(const vectorC3d &p1, const vectorC3d &n1, const vectorC3d &p2, const vectorC3d &n2,
                     vectorC3d &point, vectorC3d &direction)
{
    if (n1.dot(n2) == 1.0)
        return false;
    direction = vectorC3d::cross(n1, n2);
    // A second point of plane 1, across the intersection line.
    const vectorC3d q = p1 + vectorC3d::cross(direction, n1);
    return intersectLinePlane(p1, q, n2, p2, point);
}

int intersectLineSphere(const vectorC3d &a, const vectorC3d &b, const vectorC3d &centre, double r,
                        vectorC3d &p1, vectorC3d &p2)
{
    const vectorC3d d = b - a;
    const vectorC3d f = a - centre;
    double t1 = 0.0, t2 = 0.0;
    const int n = solveQuadratic(d.lengthSquared(), 2.0 * f.dot(d), f.lengthSquared() - r * r, t1, t2);
    if (n > 0)
        p1 = a + d * t1;
    if (n > 1)
        p2 = a + d * t2;
    return n;
}

int intersectLineCylinder(const vectorC3d &a, const vectorC3d &b, const vectorC3d &c, const vectorC3d &d, double r,
                          double &t1, vectorC3d &p1, double &t2, vectorC3d &p2)
{
    const vectorC3d ab = b - a;
    const vectorC3d cd = d - c;
    const vectorC3d n = vectorC3d::cross(ab, cd);
    if (n.isZero())
        return 0;
    const vectorC3d nHat = n.normalized();
    const double dist = std::fabs(nHat.dot(a - c));
    if (!(r > dist))
        return 0;
    // Across the axis, within the plane of the line's direction.
    const vectorC3d w = vectorC3d::cross(nHat, cd).normalized();
    const double f = -(vectorC3d::cross(a - c, cd).dot(nHat)) / n.length();
    const double g = std::fabs(std::sqrt(r * r - dist * dist)) / w.dot(ab);
    t1 = f - g;
    t2 = f + g;
    p1 = a + ab * t1;
    p2 = a + ab * t2;

    const vectorC3d e = cd.normalized();
    auto within = [&](const vectorC3d &x) { return (x - c).dot(e) >= 0.0 && (x - d).dot(-e) >= 0.0; };
    if (within(p1))
        return within(p2) ? 2 : 1;
    if (within(p2)) {
        p1 = p2;
        t1 = t2;
        return 1;
    }
    return 0;
}
