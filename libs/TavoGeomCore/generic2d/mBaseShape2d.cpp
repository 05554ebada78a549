#include "TavoGeomCore/generic2d/mBaseShape2d.h"

#include <algorithm>
#include <cmath>

namespace S = metaTreeStore;

namespace {

void widen(double min[2], double max[2], double x, double y)
{
    min[0] = std::min(min[0], x);
    min[1] = std::min(min[1], y);
    max[0] = std::max(max[0], x);
    max[1] = std::max(max[1], y);
}

// The angle of p about c, counted from 0 to 2 pi.
double angleAbout(const double c[2], const double p[2])
{
    const double a = std::atan2(p[1] - c[1], p[0] - c[0]);
    return a < 0 ? a + 2 * M_PI : a;
}

// The arc through start, mid and end: its end points, and each extreme point
// of its circle in x and y that it passes. Collinear points count as a
// straight piece.
void widenByArc(double min[2], double max[2], const double p[3][2])
{
    for (int i = 0; i < 3; ++i)
        widen(min, max, p[i][0], p[i][1]);
    double centre[2];
    if (!arcCentre2d(p[0], p[1], p[2], centre))
        return;
    const double r = std::hypot(p[0][0] - centre[0], p[0][1] - centre[1]);
    // Counter-clockwise sweep from start to end; the arc runs that way when
    // it passes the middle point on it, else the other way.
    const double start = angleAbout(centre, p[0]);
    const auto sweepTo = [start](double angle) { return std::fmod(angle - start + 4 * M_PI, 2 * M_PI); };
    const double toEnd = sweepTo(angleAbout(centre, p[2]));
    const bool counterClockwise = sweepTo(angleAbout(centre, p[1])) <= toEnd;
    for (int q = 0; q < 4; ++q) {
        const double angle = q * M_PI / 2;
        const double along = sweepTo(angle);
        if (counterClockwise ? along <= toEnd : along >= toEnd)
            widen(min, max, centre[0] + r * std::cos(angle), centre[1] + r * std::sin(angle));
    }
}

} // namespace

bool arcCentre2d(const double start[2], const double mid[2], const double end[2], double centre[2])
{
    const double ax = start[0], ay = start[1];
    const double bx = mid[0], by = mid[1];
    const double cx = end[0], cy = end[1];
    const double d = 2 * (ax * (by - cy) + bx * (cy - ay) + cx * (ay - by));
    if (std::fabs(d) < 1e-12)
        return false;
    const double a2 = ax * ax + ay * ay, b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
    centre[0] = (a2 * (by - cy) + b2 * (cy - ay) + c2 * (ay - by)) / d;
    centre[1] = (a2 * (cx - bx) + b2 * (ax - cx) + c2 * (bx - ax)) / d;
    return true;
}

void mBaseShapes2dC::boundingBox(double min[2], double max[2]) const
{
    min[0] = min[1] = 1e10;
    max[0] = max[1] = -1e10;
    if (!node())
        return;
    const QString circleKey = mBaseCircle2dC::classKey().qString();
    const QString arcKey = QStringLiteral("ARC");
    const mzComStringC pointKey = mObjPoint2dC::classKey();
    for (metaTreePtrT shape = node()->firstChild; shape; shape = shape->next) {
        if (S::nameEquals(shape, circleKey)) {
            const mBaseCircle2dC circle(shape, false);
            double r = 0, x = 0, y = 0;
            circle.getRad(r);
            circle.getCenter(x, y);
            widen(min, max, x - r, y - r);
            widen(min, max, x + r, y + r);
            continue;
        }
        const mBaseLine2dC points(shape, false);
        if (S::nameEquals(shape, arcKey)) {
            double p[3][2];
            for (int i = 0; i < 3; ++i)
                points.getPoint(i, p[i][0], p[i][1]);
            widenByArc(min, max, p);
            continue;
        }
        for (metaTreePtrT c = shape->firstChild; c; c = c->next) {
            double x = 0, y = 0;
            if (S::nameEquals(c, pointKey.qString()) && mObjPoint2dC(c, false).get(x, y))
                widen(min, max, x, y);
        }
    }
}

mObjPoint2dC metaObjListPoint2dContainerC::appendPoint(double x, double y)
{
    mObjPoint2dC point = append();
    point.set(x, y);
    return point;
}

mObjPoint2dC mBaseLine2dC::objPoint(int index)
{
    if (!node() || index < 0)
        return mObjPoint2dC();
    const mzComStringC key = mObjPoint2dC::classKey();
    metaTreePtrT found = nullptr;
    int seen = 0;
    for (metaTreePtrT c = node()->firstChild; c; c = c->next)
        if (S::nameEquals(c, key.qString()) && seen++ == index) {
            found = c;
            break;
        }
    while (!found && seen <= index) {
        const metaTreePtrT added = S::appendNewNameChild(node(), key.qString());
        if (seen++ == index)
            found = added;
    }
    return mObjPoint2dC(found, false);
}

bool mBaseLine2dC::getPoint(int index, double &x, double &y) const
{
    x = y = 0.0;
    const metaTreePtrT point = findChildKeyNr(index, mObjPoint2dC::classKey());
    return point && mObjPoint2dC(point, false).get(x, y);
}

void mBaseLine2dC::setPoints(double x0, double y0, double x1, double y1)
{
    objPoint(0).set(x0, y0);
    objPoint(1).set(x1, y1);
}

bool mBaseCircle2dC::getRad(double &radius) const
{
    radius = 0.0;
    const metaTreePtrT rad = findChild(mzComStringC("RAD"));
    if (!rad)
        return false;
    int ok = 0;
    const double value = metaObjDoubleC(rad, false).get(&ok);
    if (!ok)
        return false;
    radius = value;
    return true;
}

bool mBaseCircle2dC::getCenter(double &x, double &y) const
{
    x = y = 0.0;
    const metaTreePtrT point = findChild(mObjPoint2dC::classKey());
    return point && mObjPoint2dC(point, false).get(x, y);
}

void mBaseCircle2dC::setRad(double radius)
{
    metaObjDoubleC(getOrAddChild(mzComStringC("RAD")), false).set(radius);
}
