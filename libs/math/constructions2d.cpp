#include "math/constructions2d.h"

#include "math/compare.h"
#include "math/relations2d.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

const double kRadiansPerDegree = 0.017453292519943295;
const double kDegreesPerRadian = 57.29577951308232;

// x rounded half upwards to a multiple of the step. A step that is not
// positive leaves x as it is rather than dividing by zero.
double snap(double x, double step)
{
    if (!(step > 0.0))
        return x;
    return std::floor(x / step + 0.5) * step;
}

// Direction in degrees by the arc cosine, in [0, 360); 0 for the zero vector.
double acosDirection(const vectorC2d &v)
{
    const double len = v.length();
    if (len == 0.0)
        return 0.0;
    const double a = std::acos(std::clamp(v.x / len, -1.0, 1.0)) * kDegreesPerRadian;
    return v.y < 0.0 ? 360.0 - a : a;
}

// Brings an arc angle into (0, 360]; positive angles as repeated
// subtraction of 360 would, without looping on huge or infinite values.
double normalizeArcAngle(double a)
{
    if (a > 0.0 && a <= 360.0)
        return a;
    const double r = std::fmod(a, 360.0);
    return r <= 0.0 ? r + 360.0 : r;
}

} // namespace

void pointOnCircle2d(const vectorC2d &centre, double r, double angle, vectorC2d &out)
{
    const double a = angle * kRadiansPerDegree;
    out = centre + vectorC2d(r * std::cos(a), r * std::sin(a));
}

int circleThrough3Points(const vectorC2d &a, const vectorC2d &b, const vectorC2d &c, vectorC2d &out)
{
    // The perpendicular bisectors of AB and CB: u·X = k1, v·X = k2.
    const vectorC2d u = b - a;
    const vectorC2d v = b - c;
    const double det = u.x * v.y - u.y * v.x;
    if (det == 0.0)
        return 1;
    const double k1 = u.dot((a + b) * 0.5);
    const double k2 = v.dot((c + b) * 0.5);
    out = vectorC2d((k1 * v.y - k2 * u.y) / det, (u.x * k2 - v.x * k1) / det);
    return 0;
}

void intersectLinesPointDir(vectorC2d &out, const vectorC2d &p, const vectorC2d &d, const vectorC2d &q,
                            const vectorC2d &e)
{
    const double det = d.x * e.y - e.x * d.y;
    if (det != 0.0) {
        const double t = (e.y * (q.x - p.x) - e.x * (q.y - p.y)) / det;
        out = p + d * t;
    } else {
        out = (p + q) * 0.5;
    }
}

int projectPointOnLine2d(const vectorC2d &p, const vectorC2d &a, const vectorC2d &b, vectorC2d &out)
{
    const vectorC2d ab = b - a;
    const double l2 = ab.lengthSquared();
    if (!(l2 > 1e-100))
        return 0;
    out = a + ab * ((p - a).dot(ab) / l2);
    return 1;
}

int pointAtDistance2d(const vectorC2d &p, const vectorC2d &c, double d, vectorC2d &out)
{
    const vectorC2d cp = p - c;
    const double len = cp.length();
    if (!(len > 1e-100))
        return 0;
    out = c + cp * (d / len);
    return 1;
}

int intersectLineCircle2d(const vectorC2d &a, const vectorC2d &b, const vectorC2d &centre, double r, bool flag,
                          vectorC2d &out, double step)
{
    const vectorC2d ab = b - a;
    if (compareWithTolerance(ab.lengthSquared(), 0.0, step * step) == 0)
        return 0; // too short to have a direction
    vectorC2d foot;
    if (!projectPointOnLine2d(centre, a, b, foot))
        return 0;
    double o = centre.distance(foot);
    if (snap(o - r, step) > 0.0)
        return 0;
    if (o - r > 0.0)
        o = r; // misses by less than half a step: touches
    if (compareWithTolerance(o, r, step) != 0) {
        const vectorC2d u = ab / ab.length();
        const double x = std::sqrt(r * r - o * o);
        out = flag ? foot - u * x : foot + u * x;
    } else {
        out = foot;
    }
    return 1;
}

int intersectCircles2d(const vectorC2d &c1, double r1, const vectorC2d &c2, double r2, bool flag, vectorC2d &out,
                       double step)
{
    const double d = c1.distance(c2);
    if (d == 0.0 || snap(r1 + r2 - d, step) < 0.0 || snap(d + r1 - r2, step) < 0.0)
        return 0;
    const double b = (d * d + r1 * r1 - r2 * r2) / (2.0 * d);
    double a2 = r1 * r1 - b * b;
    if (a2 < 0.0)
        a2 = 0.0;
    if (snap(d + r2 - r1, step) < 0.0)
        return 0;
    const vectorC2d u = (c2 - c1) / d;
    const vectorC2d n = u.perpendicular();
    const vectorC2d m = c1 + u * b;
    out = flag ? m - n * std::sqrt(a2) : m + n * std::sqrt(a2);
    return 1;
}

int tangentFromPoint(const vectorC2d &p, const vectorC2d &c, double r, bool flag, vectorC2d &lineStart,
                     vectorC2d &tangentPoint)
{
    const double d = p.distance(c);
    if (d == 0.0)
        return 0;
    const double f = std::sqrt(std::max(d * d - r * r, 0.0));
    const vectorC2d u = (p - c) / d;
    const vectorC2d n = u.perpendicular();
    const vectorC2d base = c + u * (r * r / d);
    tangentPoint = flag ? base - n * (f * r / d) : base + n * (f * r / d);
    lineStart = p;
    return 1;
}

int tangentsOfCircles(const vectorC2d &c1, double r1, const vectorC2d &c2, double r2, bool flag, bool inner,
                      vectorC2d &t1, vectorC2d &t2, bool absolute, double step)
{
    const double d = c1.distance(c2);
    if (snap(d, step) == 0.0)
        return 0;
    const vectorC2d u = (c2 - c1) / d;
    const vectorC2d n = u.perpendicular();
    const double sign = flag ? -1.0 : 1.0;

    // Each touching point is its centre plus a part along u and a part k
    // along n; an inner tangent touches the second circle on the far side.
    double along1 = 0.0, along2 = 0.0, k1 = r1, k2 = r2, side2 = 1.0;
    if (inner) {
        const double o = r1 + r2;
        if (snap(o - d, step) >= 0.0)
            return 0; // the circles overlap or touch
        if (snap(r1, step) == snap(r2, step) && snap(r1, step) == 0.0)
            return 0;
        const double w = std::sqrt(d * d - o * o);
        along1 = r1 * o / d;
        along2 = -r2 * o / d;
        k1 = w * r1 / d;
        k2 = w * r2 / d;
        side2 = -1.0;
    } else if (snap(r1 - r2, step) != 0.0) {
        const double e = r1 - r2;
        if (snap(d * d - e * e, step) <= 0.0)
            return 0; // one circle inside the other
        const double f = e * e / d;
        const double w = std::sqrt(e * e - f * f);
        along1 = e * r1 / d;
        along2 = e * r2 / d;
        k1 = w * r1 / e;
        k2 = w * r2 / e;
    } else {
        absolute = false; // equal radii: the points straight across
    }
    if (absolute) {
        k1 = std::fabs(k1);
        k2 = std::fabs(k2);
    }
    t1 = c1 + u * along1 + n * (sign * k1);
    t2 = c2 + u * along2 + n * (sign * side2 * k2);
    return 1;
}

int filletLines(const vectorC2d &a, const vectorC2d &b, const vectorC2d &c, const vectorC2d &d, double r,
                bool flag1, bool flag2, vectorC2d &centre, vectorC2d &t1, vectorC2d &t2)
{
    const double l1 = a.distance(b);
    const double l2 = c.distance(d);
    if (l1 == 0.0 || l2 == 0.0)
        return 0;
    // Each line moved by r to the chosen side: the right-hand side of its
    // direction when the flag is set.
    auto offset = [r](const vectorC2d &dir, double len, bool right) {
        return right ? vectorC2d(dir.y, -dir.x) * (r / len) : vectorC2d(-dir.y, dir.x) * (r / len);
    };
    const vectorC2d o1 = offset(b - a, l1, flag1);
    const vectorC2d o2 = offset(d - c, l2, flag2);
    vectorC2d m;
    if (!intersectLines2d(a + o1, b + o1, c + o2, d + o2, m))
        return 0;
    projectPointOnLine2d(m, a, b, t1);
    projectPointOnLine2d(m, c, d, t2);
    centre = m;
    orientArcEnds(centre, t1, t2, true);
    return 1;
}

int filletCircles(const vectorC2d &c1, double r1, const vectorC2d &c2, double r2, double radius, bool side,
                  bool enclosing, vectorC2d &centre, vectorC2d &t1, vectorC2d &t2)
{
    const double d = c1.distance(c2);
    const double a = enclosing ? radius - r1 : r1 + radius;
    const double b = enclosing ? radius - r2 : r2 + radius;
    // A zero distance from a circle's centre would divide by zero below.
    if (d < 1e-5 || !(a > 0.0) || !(b > 0.0))
        return 0;
    const double g = (d * d + a * a - b * b) / (2.0 * d);
    const double h2 = a * a - g * g;
    if (h2 < 0.0)
        return 0;
    const double h = std::sqrt(h2);
    const vectorC2d u = (c2 - c1) / d;
    const vectorC2d across = side ? vectorC2d(u.y, -u.x) : vectorC2d(-u.y, u.x);
    const vectorC2d m = c1 + u * g + across * h;
    t1 = m + (c1 - m) * (radius / a);
    t2 = m + (c2 - m) * (radius / b);
    centre = m;
    orientArcEnds(centre, t1, t2, true);
    return 1;
}

int filletLineCircle(const vectorC2d &a, const vectorC2d &b, const vectorC2d &c, double rc, double radius,
                     bool side, bool farSide, vectorC2d &centre, vectorC2d &t1, vectorC2d &t2, bool internal)
{
    vectorC2d foot;
    if (!projectPointOnLine2d(c, a, b, foot))
        return 0; // no line to be tangent to
    const double g = c.distance(foot);
    if (g < 1e-10)
        return 0;
    const vectorC2d n = (c - foot) / g;
    const double h = farSide ? g + radius : g - radius;
    const double l = internal ? rc - radius : rc + radius;
    if (std::fabs(h) > std::fabs(l))
        return 0;
    double m = std::sqrt(l * l - h * h);
    if (side)
        m = -m;
    const vectorC2d along = n.perpendicular() * m;
    const vectorC2d mc = farSide ? foot - n * radius + along : foot + n * radius + along;
    projectPointOnLine2d(mc, a, b, t1);
    pointAtDistance2d(mc, c, rc, t2);
    centre = mc;
    orientArcEnds(centre, t1, t2, true);
    return 1;
}

void orientArcEnds(const vectorC2d &centre, vectorC2d &p1, vectorC2d &p2, bool minor)
{
    if (p1 == centre || p2 == centre)
        return;
    double sweep = acosDirection(p2 - centre) - acosDirection(p1 - centre);
    if (sweep < 0.0)
        sweep += 360.0;
    if (sweep == 180.0 || (minor && sweep < 180.0) || (!minor && sweep > 180.0))
        return;
    std::swap(p1, p2);
}

bool advanceOnGrid(double step, double limit, double &position)
{
    // Without a positive step there is no next position: finish.
    if (!(step > 0.0) || position + step >= limit - 0.01) {
        position = limit;
        return true;
    }
    const double next = position + step;
    const double k = next - std::floor(next / step) * step;
    if (k <= step - 0.01) {
        position = next - k;
        return false;
    }
    // The position lies just below a multiple of the step, so it counts as on
    // that multiple: move one step beyond it.
    position = next - k + step;
    if (position >= limit - 0.01) {
        position = limit;
        return true;
    }
    return false;
}

void circleBox(const vectorC2d &centre, double r, double &xmin, double &xmax, double &ymin, double &ymax)
{
    xmin = centre.x - r;
    xmax = centre.x + r;
    ymin = centre.y - r;
    ymax = centre.y + r;
}

int arcBox(const vectorC2d &centre, double r, double start, double end, double &xmin, double &xmax, double &ymin,
           double &ymax)
{
    vectorC2d s, e;
    pointOnCircle2d(centre, r, start, s);
    pointOnCircle2d(centre, r, end, e);
    const double b = normalizeArcAngle(start);
    double c = normalizeArcAngle(end);
    if (c < b)
        c += 360.0;
    circleBox(centre, r, xmin, xmax, ymin, ymax);
    // Each side keeps the circle's extreme only where the arc passes it.
    if (!(b < 360.0 && 360.0 < c))
        xmax = std::max(s.x, e.x);
    if (!((b < 180.0 && 180.0 < c) || (b > 180.0 && c > 540.0)))
        xmin = std::min(s.x, e.x);
    if (!((b < 90.0 && 90.0 < c) || (b > 90.0 && c > 450.0)))
        ymax = std::max(s.y, e.y);
    if (!((b < 270.0 && 270.0 < c) || (b > 270.0 && c > 630.0)))
        ymin = std::min(s.y, e.y);
    return 0;
}

int threePointArcBox(const vectorC2d &a, const vectorC2d &b, const vectorC2d &c, double &xmin, double &xmax,
                     double &ymin, double &ymax)
{
    vectorC2d centre;
    if (circleThrough3Points(a, b, c, centre) != 0)
        return 1;
    double start, end;
    threePointArcAngle(a, b, c, centre, start, true, 1e-6);
    threePointArcAngle(a, b, c, centre, end, false, 1e-6);
    arcBox(centre, a.distance(centre), start, end, xmin, xmax, ymin, ymax);
    return 0;
}

void arcBoxByPoints(const vectorC2d &centre, const vectorC2d &p1, const vectorC2d &p2, double r, vectorC2d &min,
                    vectorC2d &max)
{
    min = vectorC2d(std::min(p1.x, p2.x), std::min(p1.y, p2.y));
    max = vectorC2d(std::max(p1.x, p2.x), std::max(p1.y, p2.y));
    double v = acosDirection(p1 - centre);
    double w = acosDirection(p2 - centre);
    if (r < 0.0)
        r = 0.0;
    if (v == w)
        w = 360.0;
    if (v > w) {
        // The arc passes 0 degrees: the part from v to 360 first.
        if (v < 90.0)
            max.y = centre.y + r;
        if (v < 180.0)
            min.x = centre.x - r;
        if (v < 270.0)
            min.y = centre.y - r;
        max.x = centre.x + r;
        v = 0.0;
    }
    if (v <= 90.0 && 90.0 <= w)
        max.y = centre.y + r;
    if (v <= 180.0 && 180.0 <= w)
        min.x = centre.x - r;
    if (v <= 270.0 && 270.0 <= w)
        min.y = centre.y - r;
    if (v <= 360.0 && 360.0 <= w)
        max.x = centre.x + r;
}
