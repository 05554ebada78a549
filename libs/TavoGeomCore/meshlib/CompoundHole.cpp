#include "TavoGeomCore/meshlib/CompoundHole.h"

#include "TavoGeomCore/meshlib/FEMeshEntities.h"
#include "math/JacobiMethod.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Coaxial features: axes within about 5.7 degrees (either way round), and
// axis lines closer than this share of the smaller radius.
constexpr double MinAxisCosine = 0.995;
constexpr double AxisOffsetShare = 0.1;

const ExtrusionSurfaceFeature *extrusionOf(const SurfaceFeature *feature)
{
    return dynamic_cast<const ExtrusionSurfaceFeature *>(feature->classification());
}

const CylinderSurfaceFeature *cylinderOf(const SurfaceFeature *feature)
{
    return dynamic_cast<const CylinderSurfaceFeature *>(feature->classification());
}

bool isCone(const SurfaceFeature *feature)
{
    return dynamic_cast<const ConeSurfaceFeature *>(feature->classification()) != nullptr;
}

bool isPlanar(const SurfaceFeature *feature)
{
    return dynamic_cast<const PlanarSurfaceFeature *>(feature->classification()) != nullptr;
}

// An extrusion-like surface that faces its own axis: the wall of a hole.
bool isInnerExtrusion(const SurfaceFeature *feature)
{
    const ExtrusionSurfaceFeature *e = extrusionOf(feature);
    return e && e->facesCentroid;
}

bool isInnerCylinderOrCone(const SurfaceFeature *feature)
{
    return isInnerExtrusion(feature) && (cylinderOf(feature) || isCone(feature));
}

double distanceFromLine(const vectorC3d &p, const vectorC3d &linePoint, const vectorC3d &unitDirection)
{
    return (p - linePoint).cross(unitDirection).length();
}

// The radius of a cylinder; for other extrusions the mean distance of their
// boundary from their axis.
double featureRadius(const SurfaceFeature *feature)
{
    if (const CylinderSurfaceFeature *c = cylinderOf(feature))
        return c->radius;
    const ExtrusionSurfaceFeature *e = extrusionOf(feature);
    const vectorC3d axis = e->axis.normalized();
    double sum = 0.0;
    int count = 0;
    for (const SurfaceBoundary *b : feature->boundaries()) {
        for (const FEMeshHalfEdgeC *he : b->halfEdges) {
            if (he->vertex) {
                sum += distanceFromLine(he->vertex->point(), e->point(), axis);
                ++count;
            }
        }
    }
    return count > 0 ? sum / count : 0.0;
}

// One feature of a hole, measured along the hole axis.
struct Member
{
    SurfaceFeature *feature;
    double low;
    double high;
    int lowType;
    int highType;
    int middleType;
};

Member measure(SurfaceFeature *feature, const vectorC3d &origin, const vectorC3d &axis)
{
    const ExtrusionSurfaceFeature *e = extrusionOf(feature);
    const double ts = (e->start - origin).dot(axis);
    const double te = (e->end - origin).dot(axis);
    if (ts <= te)
        return {feature, ts, te, e->startType, e->endType, e->middleType};
    return {feature, te, ts, e->endType, e->startType, e->middleType};
}

// The inner features coaxial with the seed, reached from it across shared
// edges, directly or through one planar region (the step of a counterbore).
QList<Member> coaxialMembers(SurfaceFeature *seed, const vectorC3d &origin, const vectorC3d &axis)
{
    const double seedRadius = featureRadius(seed);
    QList<Member> members{measure(seed, origin, axis)};
    QSet<const SurfaceFeature *> seen{seed};
    std::vector<SurfaceFeature *> stack;
    auto pushNeighbours = [&](const SurfaceFeature *from, bool planesToo) {
        for (SurfaceFeature *n : from->neighbours) {
            if (seen.contains(n) || !n->classification())
                continue;
            if (isInnerExtrusion(n) ? !n->visited : (planesToo && isPlanar(n))) {
                seen.insert(n);
                stack.push_back(n);
            }
        }
    };
    pushNeighbours(seed, true);
    while (!stack.empty()) {
        SurfaceFeature *g = stack.back();
        stack.pop_back();
        if (isPlanar(g)) {
            pushNeighbours(g, false);
            continue;
        }
        const ExtrusionSurfaceFeature *e = extrusionOf(g);
        const vectorC3d gAxis = e->axis.normalized();
        if (std::fabs(gAxis.dot(axis)) < MinAxisCosine)
            continue;
        const double tolerance = AxisOffsetShare * std::min(seedRadius, featureRadius(g));
        if (!(distanceFromLine(e->start, origin, axis) < tolerance && distanceFromLine(e->end, origin, axis) < tolerance))
            continue;
        g->visited = true;
        members.append(measure(g, origin, axis));
        pushNeighbours(g, true);
    }
    std::sort(members.begin(), members.end(),
              [](const Member &a, const Member &b) { return a.low + a.high < b.low + b.high; });
    return members;
}

// The type shared by the joints between the members and their own middles:
// 2 when they differ, 3 when there is none.
int jointType(const QList<Member> &members)
{
    int type = EdgeNone;
    auto take = [&type](int t) {
        if (t == EdgeNone)
            return;
        type = type == EdgeNone || type == t ? t : int(EdgeMixed);
    };
    for (qsizetype i = 0; i < members.size(); ++i) {
        if (i > 0)
            take(members[i].lowType);
        if (i + 1 < members.size())
            take(members[i].highType);
        take(members[i].middleType);
    }
    return type;
}

int counterboreKind(const SurfaceFeature *outer, const SurfaceFeature *inner, int rimType)
{
    if (rimType != EdgeConvex)
        return CompoundHole::NoCounterbore;
    if (isCone(outer))
        return CompoundHole::ConicalCounterbore;
    const CylinderSurfaceFeature *o = cylinderOf(outer);
    const CylinderSurfaceFeature *i = cylinderOf(inner);
    if (o && i && o->radius > i->radius * (1.0 + 1e-3))
        return CompoundHole::CylindricalCounterbore;
    return CompoundHole::NoCounterbore;
}

} // namespace

QList<CompoundHole> CompoundHoleFinder::findCompoundHoles(const QList<SurfaceFeature *> &features)
{
    QList<CompoundHole> result;
    for (SurfaceFeature *f : features)
        f->visited = false;

    for (SurfaceFeature *f : features) {
        if (f->visited || !isInnerCylinderOrCone(f)) {
            f->visited = true;
            continue;
        }
        f->visited = true;
        const ExtrusionSurfaceFeature *c = extrusionOf(f);
        vectorC3d axis = (c->end - c->start).normalized();
        if (axis.isZero())
            axis = c->axis.normalized();

        const QList<Member> members = coaxialMembers(f, c->start, axis);
        const Member *first = &members.first();
        const Member *last = &members.first();
        for (const Member &m : members) {
            if (m.low < first->low)
                first = &m;
            if (m.high > last->high)
                last = &m;
        }
        const int middleType = members.size() == 1 ? c->middleType : jointType(members);
        CompoundHole hole(c->start + axis * first->low, c->start + axis * last->high, last->high - first->low,
                          first->lowType, last->highType, middleType);
        for (const Member &m : members)
            hole.features.append(m.feature);

        hole.penetration = penetrationOf(hole);
        counterboreKinds(hole, hole.startCounterbore, hole.endCounterbore);

        QList<SurfaceFeature *> inner = hole.features;
        if (hole.endCounterbore != CompoundHole::NoCounterbore && !inner.isEmpty())
            inner.removeLast();
        if (hole.startCounterbore != CompoundHole::NoCounterbore && !inner.isEmpty())
            inner.removeFirst();

        int cylinders = 0;
        int cones = 0;
        for (const SurfaceFeature *g : inner) {
            if (const CylinderSurfaceFeature *cylinder = cylinderOf(g)) {
                ++cylinders;
                if (hole.minRadius < 0.0 || cylinder->radius < hole.minRadius)
                    hole.minRadius = cylinder->radius;
            } else if (isCone(g)) {
                ++cones;
            }
        }
        if (cylinders == inner.size())
            hole.holeType = CompoundHole::CylindricalHole;
        else if (cones == inner.size())
            hole.holeType = CompoundHole::ConicalHole;
        else if (cylinders == 0 && cones == 0)
            hole.holeType = CompoundHole::OtherHole;
        else
            hole.holeType = CompoundHole::MixedHole;

        for (const SurfaceFeature *g : inner) {
            hole.majorExtent = vectorC3d();
            hole.minorExtent = vectorC3d();
            crossSectionExtents(g, axis, hole.start, hole.majorExtent, hole.minorExtent);
        }
        result.append(hole);
    }
    return result;
}

int CompoundHoleFinder::penetrationOf(const CompoundHole &hole)
{
    if (hole.startType == EdgeConvex && hole.endType == EdgeConvex)
        return CompoundHole::ThroughHole;
    if ((hole.startType == EdgeConcave && hole.endType == EdgeConvex)
        || (hole.startType == EdgeConvex && hole.endType == EdgeConcave))
        return CompoundHole::BlindHole;
    return CompoundHole::PenetrationUnknown;
}

void CompoundHoleFinder::counterboreKinds(const CompoundHole &hole, int &startKind, int &endKind)
{
    startKind = endKind = CompoundHole::NoCounterbore;
    const qsizetype n = hole.features.size();
    if (n < 2)
        return;
    startKind = counterboreKind(hole.features[0], hole.features[1], hole.startType);
    endKind = counterboreKind(hole.features[n - 1], hole.features[n - 2], hole.endType);
}

bool CompoundHoleFinder::crossSectionExtents(const SurfaceFeature *feature, const vectorC3d &axis,
                                             const vectorC3d &start, vectorC3d &majorExtent, vectorC3d &minorExtent)
{
    if (!feature)
        return false;
    QList<vectorC3d> points;
    for (const SurfaceBoundary *b : feature->boundaries()) {
        for (const FEMeshHalfEdgeC *he : b->halfEdges) {
            if (!he->vertex)
                continue;
            const vectorC3d v = he->vertex->point();
            points.append(v + axis * axis.dot(start - v));
        }
    }
    if (points.size() < 3)
        return false;

    double largest = 0, middle = 0, smallest = 0, cx = 0, cy = 0, cz = 0;
    vectorC3d d1, d2, d3;
    principalAxesOfPoints(points, largest, cx, d1, middle, cy, d2, smallest, cz, d3);

    double lo1 = std::numeric_limits<double>::infinity();
    double hi1 = -lo1;
    double lo2 = lo1;
    double hi2 = -lo1;
    for (const vectorC3d &q : points) {
        const double t1 = (q - start).dot(d1);
        const double t2 = (q - start).dot(d2);
        lo1 = std::min(lo1, t1);
        hi1 = std::max(hi1, t1);
        lo2 = std::min(lo2, t2);
        hi2 = std::max(hi2, t2);
    }
    majorExtent = d1 * (hi1 - lo1);
    minorExtent = d2 * (hi2 - lo2);
    return true;
}
