#include "math/relations2d.h"

#include "math/constructions2d.h"

#include <cmath>

namespace {

const double kRadiansPerDegree = 0.017453292519943295;

bool anglesCoincide(double a, double b, double t)
{
    const double d = std::fabs(a - b);
    return d <= t || std::fabs(d - 360.0) <= t;
}

// Counter-clockwise rotation by degrees.
vectorC2d rotated(const vectorC2d &v, double degrees)
{
    const double c = std::cos(degrees * kRadiansPerDegree);
    const double s = std::sin(degrees * kRadiansPerDegree);
    return vectorC2d(c * v.x - s * v.y, s * v.x + c * v.y);
}

// Both coordinates within t.
bool coincideBox(const vectorC2d &u, const vectorC2d &v, double t)
{
    return !(u.x > v.x + t) && !(u.x < v.x - t) && !(u.y > v.y + t) && !(u.y < v.y - t);
}

// Steps 3 to 5 of the segment intersection, det not 0.
int segmentsIntersectCore(const vectorC2d &a, const vectorC2d &b, const vectorC2d &p, const vectorC2d &q,
                          vectorC2d &out, double t, double det)
{
    const double s = ((p.x - a.x) * (q.y - p.y) - (p.y - a.y) * (q.x - p.x)) / det;
    // Measured from Q: 0 at Q, 1 at P.
    const double u = ((b.y - q.y) * (a.x - b.x) - (b.x - q.x) * (a.y - b.y)) / det;
    if (s < 0.0 || s > 1.0 || u < 0.0 || u > 1.0)
        return 0;
    out = a + (b - a) * s;
    const double lab = a.distance(b);
    const double lpq = p.distance(q);
    const double da = s * lab;
    const double dq = u * lpq;
    const bool endAB = t > da || da > lab - t;
    const bool endPQ = t > dq || dq > lpq - t;
    if (endAB && endPQ)
        return 3;
    return endAB || endPQ ? 2 : 1;
}

double segmentDeterminant(const vectorC2d &a, const vectorC2d &b, const vectorC2d &p, const vectorC2d &q)
{
    return (b.x - a.x) * (q.y - p.y) - (b.y - a.y) * (q.x - p.x);
}

// Side of X against the edge from ci to cj of a quadrilateral.
int quadSide(const vectorC2d &ci, const vectorC2d &cj, const vectorC2d &x)
{
    return orientation2d(ci, cj, x, 1e-6);
}

// The four sides of X: whether any is outside, whether all are inside.
struct QuadSides
{
    int side[4];
    bool anyOutside() const { return side[0] == -1 || side[1] == -1 || side[2] == -1 || side[3] == -1; }
    bool allInside() const { return side[0] == 1 && side[1] == 1 && side[2] == 1 && side[3] == 1; }
};

QuadSides quadSides(const vectorC2d &x, const vectorC2d &c0, const vectorC2d &c1, const vectorC2d &c2,
                    const vectorC2d &c3)
{
    return {{quadSide(c0, c1, x), quadSide(c1, c2, x), quadSide(c2, c3, x), quadSide(c3, c0, x)}};
}

} // namespace

int comparePoints2d(const vectorC2d &a, const vectorC2d &b, double t)
{
    if (a.distance(b) <= t)
        return 0;
    if (b.x - a.x > t)
        return -1;
    if (a.x - b.x > t)
        return 1;
    if (b.y - a.y > t)
        return -1;
    return 1;
}

int pointOnSegment2d(const vectorC2d &a, const vectorC2d &b, const vectorC2d &c, double t)
{
    const double ac = a.distance(c);
    if (ac <= t)
        return 1;
    const double bc = b.distance(c);
    if (bc <= t)
        return 2;
    if (std::fabs(a.distance(b) - ac - bc) > t)
        return 0;
    return 3;
}

int orderCollinearPoints(const vectorC2d &a, const vectorC2d &b, const vectorC2d &c, double t)
{
    const double ab = a.distance(b), ac = a.distance(c), bc = b.distance(c);
    if (std::fabs(ab - ac - bc) <= t)
        return comparePoints2d(a, b, t) == -1 ? 2 : 4;
    if (std::fabs(ac - ab - bc) <= t)
        return comparePoints2d(a, c, t) == -1 ? 1 : 6;
    if (std::fabs(bc - ab - ac) <= t)
        return comparePoints2d(b, c, t) == -1 ? 3 : 5;
    return 0;
}

int intersectLines2d(const vectorC2d &a, const vectorC2d &b, const vectorC2d &c, const vectorC2d &d,
                     vectorC2d &out)
{
    const double det = (b.x - a.x) * (d.y - c.y) - (d.x - c.x) * (b.y - a.y);
    if (std::fabs(det) < 1e-100)
        return 0;
    const double s = ((c.x - a.x) * (d.y - c.y) - (c.y - a.y) * (d.x - c.x)) / det;
    out = a + (b - a) * s;
    return 1;
}

int segmentsCross2d(const vectorC2d &a, const vectorC2d &b, const vectorC2d &c, const vectorC2d &d,
                    vectorC2d &out, double t)
{
    if (!intersectLines2d(a, b, c, d, out))
        return 0;
    const double ax = a.distance(out), bx = b.distance(out), cx = c.distance(out), dx = d.distance(out);
    if (std::fabs(a.distance(b) - ax - bx) > t || std::fabs(c.distance(d) - cx - dx) > t)
        return 0;
    const bool endAB = ax <= t || bx <= t;
    const bool endCD = cx <= t || dx <= t;
    if (endAB && endCD)
        return 1;
    return endAB || endCD ? 2 : 4;
}

int segmentsIntersectTol(const vectorC2d &a, const vectorC2d &b, const vectorC2d &p, const vectorC2d &q,
                         vectorC2d &out, double t)
{
    if (coincideBox(a, p, t) || coincideBox(a, q, t)) {
        out = a;
        return 3;
    }
    if (coincideBox(b, q, t) || coincideBox(b, p, t)) {
        out = b;
        return 3;
    }
    const double det = segmentDeterminant(a, b, p, q);
    if (t * t > std::fabs(det))
        return 0;
    return segmentsIntersectCore(a, b, p, q, out, t, det);
}

int segmentsIntersect(const vectorC2d &a, const vectorC2d &b, const vectorC2d &p, const vectorC2d &q,
                      vectorC2d &out, double t)
{
    const double det = segmentDeterminant(a, b, p, q);
    if (det == 0.0)
        return 0;
    return segmentsIntersectCore(a, b, p, q, out, t, det);
}

int pointInPolygon(const vectorC2d *vertices, int count, const vectorC2d &p, double t)
{
    if (count <= 2)
        return 2;
    double minX = 1e300, maxX = -1e300;
    for (int i = 0; i < count; ++i) {
        if (vertices[i].x < minX)
            minX = vertices[i].x;
        if (vertices[i].x > maxX)
            maxX = vertices[i].x;
    }
    return pointInPolygon(vertices, count, p, minX, maxX, t);
}

int pointInPolygon(const vectorC2d *v, int count, const vectorC2d &p, double minX, double maxX, double t)
{
    if (count <= 2)
        return 2;
    if (p.x > maxX || p.x < minX)
        return 2;
    const vectorC2d rayEnd(maxX + 100.0, p.y);
    const double low = p.y - t;
    const double high = p.y + t;
    // -1 below the band, 1 above, 0 in it.
    auto side = [low, high](const vectorC2d &x) { return x.y < low ? -1 : (x.y > high ? 1 : 0); };

    int first = 0;
    while (first < count && !(v[first].y <= low || v[first].y >= high))
        ++first;
    if (first == count)
        return 2; // every vertex in the band
    int h = v[first].y <= low ? -1 : 1;
    int crossings = 0;
    int cur = first;
    for (;;) {
        const int next = (cur + 1) % count;
        const int sc = side(v[cur]);
        const int sn = side(v[next]);
        // On a vertex: the edge tests below miss it when the vertex lies in the band,
        // since no edge then crosses the ray and a horizontal edge excludes its ends.
        if (sc == 0 && std::fabs(v[cur].x - p.x) <= t)
            return 1;
        if (sc == 0 && sn == 0) {
            // A horizontal edge in the band: on it when P lies between its ends.
            const double x0 = std::fmin(v[cur].x, v[next].x), x1 = std::fmax(v[cur].x, v[next].x);
            if (x0 < p.x && p.x < x1)
                return 1;
        } else if (sc == 0) {
            // Leaving the band: a crossing when it left on the other side.
            if (v[cur].x > p.x - t && sn != h)
                ++crossings;
        } else {
            if (sn == -sc) {
                vectorC2d out;
                const int r = segmentsIntersect(v[cur], v[next], p, rayEnd, out, t);
                if (r == 1)
                    ++crossings;
                else if (r == 2 || r == 3)
                    return 1;
            }
            h = sc;
        }
        if (next == first)
            break;
        cur = next;
    }
    return crossings % 2 == 1 ? 0 : 2;
}

int angleInArc(double a, double b, double c, double t)
{
    // An arc stored with its end beyond 360 degrees.
    if (c > 360.0 && a > b)
        b += 360.0;
    if (anglesCoincide(b, a, t) || anglesCoincide(b, c, t))
        return 2;
    if (anglesCoincide(a, c, t))
        return 0;
    if (a - c > t) // the arc passes 0 degrees
        return (c - b > t || b - a > t) ? 1 : -1;
    return (b - a > t && c - b > t) ? 1 : -1;
}

int directionOnArc(double a, double b, const vectorC2d &v, double t)
{
    if (anglesCoincide(a, b, t))
        return 3;
    const double e = v.angle();
    if (anglesCoincide(e, a, t))
        return 1;
    if (anglesCoincide(e, b, t))
        return 2;
    return angleInArc(a, e, b, t) == 1 ? 3 : 0;
}

int pointOnThreePointArc(const vectorC2d &s, const vectorC2d &m, const vectorC2d &e, const vectorC2d &t,
                         double pointTolerance, double angleTolerance)
{
    if (comparePoints2d(s, t, pointTolerance) == 0)
        return 1;
    if (comparePoints2d(e, t, pointTolerance) == 0)
        return 2;
    // T is on the arc when it lies on the same side of S..E as M does.
    const double as = s.angle(), ae = e.angle();
    if (angleInArc(as, t.angle(), ae, angleTolerance) == angleInArc(as, m.angle(), ae, angleTolerance))
        return 3;
    return 0;
}

void pointOnEllipse2d(const vectorC2d &centre, double p, double q, vectorC2d &out, double r, double u)
{
    const double ur = u * kRadiansPerDegree;
    out = centre + rotated(vectorC2d(p * std::cos(ur), q * std::sin(ur)), r);
}

void pointOnEllipse2d(const vectorC2d &centre, const vectorC2d &axis1, const vectorC2d &axis2, vectorC2d &out,
                      double r, double u)
{
    pointOnEllipse2d(centre, axis1.length(), axis2.length(), out, r, u);
}

double ellipseParamAngle(const vectorC2d &p, double a, double b, double r)
{
    const vectorC2d local = rotated(p, -r);
    return angleOfVector2d(local.x / a, local.y / b);
}

int pointOnEllipticArc(double a, double b, double r, const vectorC2d &p, double semiA, double semiB, double t)
{
    const double e = ellipseParamAngle(p, semiA, semiB, r);
    if (anglesCoincide(e, a, t))
        return 1;
    if (anglesCoincide(e, b, t))
        return 2;
    return angleInArc(a, e, b, t) == 1 ? 3 : 0;
}

void threePointArcAngle(const vectorC2d &a, const vectorC2d &b, const vectorC2d &c, const vectorC2d &centre,
                        double &out, bool wantStart, double t)
{
    const vectorC2d va = a - centre, vb = b - centre, vc = c - centre;
    const bool distinct = va.distance(vb) > 1e-6 && va.distance(vc) > 1e-6 && vb.distance(vc) > 1e-6;
    // B off the counter-clockwise arc from A to C: the arc runs from C to A.
    if (distinct && angleInArc(va.angle(), vb.angle(), vc.angle(), t) < 0)
        wantStart = !wantStart;
    out = wantStart ? va.angle() : vc.angle();
}

int orientation2d(const vectorC2d &a, const vectorC2d &b, const vectorC2d &x, double t)
{
    vectorC2d centre;
    if (circleThrough3Points(a, b, x, centre) != 0)
        return 0;
    const vectorC2d va = a - centre, vb = b - centre, vx = x - centre;
    if (comparePoints2d(va, vb, 1e-6) == 0 || comparePoints2d(va, vx, 1e-6) == 0
        || comparePoints2d(vb, vx, 1e-6) == 0)
        return 0;
    return angleInArc(va.angle(), vb.angle(), vx.angle(), t);
}

int pointInQuad(const vectorC2d &p, const vectorC2d &c0, const vectorC2d &c1, const vectorC2d &c2,
                const vectorC2d &c3)
{
    return quadSides(p, c0, c1, c2, c3).anyOutside() ? 0 : 1;
}

int segmentInQuad(const vectorC2d &p, const vectorC2d &q, const vectorC2d &c0, const vectorC2d &c1,
                  const vectorC2d &c2, const vectorC2d &c3, bool f1, bool f2, bool f3, bool f4)
{
    const QuadSides ps = quadSides(p, c0, c1, c2, c3);
    if (ps.anyOutside())
        return 0;
    if (ps.allInside())
        return 1;
    const QuadSides qs = quadSides(q, c0, c1, c2, c3);
    const bool flags[4] = {f3, f2, f4, f1};
    for (int i = 0; i < 4; ++i) {
        if (qs.side[i] == -1)
            return 0;
        // Both ends on the edge's line: only an edge that may carry it.
        if (!flags[i] && qs.side[i] != 1 && ps.side[i] != 1)
            return 0;
    }
    return 1;
}

int segmentEndsInQuad(const vectorC2d &p, const vectorC2d &q, const vectorC2d &c0, const vectorC2d &c1,
                      const vectorC2d &c2, const vectorC2d &c3)
{
    const QuadSides qs = quadSides(q, c0, c1, c2, c3);
    if (qs.anyOutside())
        return 0;
    if (qs.allInside())
        return 1;
    return quadSides(p, c0, c1, c2, c3).anyOutside() ? 0 : 1;
}

int ellipticArcInQuad(const vectorC2d &centre, const vectorC2d &axis1, const vectorC2d &axis2, double rotation,
                      double start, double end, const vectorC2d &c0, const vectorC2d &c1, const vectorC2d &c2,
                      const vectorC2d &c3)
{
    vectorC2d x;
    pointOnEllipse2d(centre, axis1, axis2, x, rotation, start);
    const QuadSides s = quadSides(x, c0, c1, c2, c3);
    if (s.anyOutside())
        return 0;
    if (s.allInside())
        return 1;
    pointOnEllipse2d(centre, axis1, axis2, x, rotation, (start + end) / 2.0);
    return quadSides(x, c0, c1, c2, c3).anyOutside() ? 0 : 1;
}
