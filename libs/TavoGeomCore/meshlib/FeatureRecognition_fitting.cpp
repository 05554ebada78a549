// The measurements and fits with which the recognition decides what kind of
// surface a region is. They read, per face, the vertices of its first loop
// (its outer boundary) and widen positions and normals to double.

#include "TavoGeomCore/meshlib/FeatureRecognition.h"

#include "TavoGeomCore/meshlib/FEMeshEntities.h"
#include "math/JacobiMethod.h"
#include "math/MatrixIF.h"
#include "math/constructions3d.h"
#include "math/matrixC4x4.h"
#include "math/principalFrame.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Calls f(vertex, face) for every vertex of the first loop of every face.
template <class F>
void forEachRegionVertex(const SurfaceFeature *feature, F f)
{
    for (const FEMeshFaceC *face : feature->faces) {
        if (!face->firstLoop)
            continue;
        forEachHalfEdge(face->firstLoop, [&](FEMeshHalfEdgeC *he) {
            if (he->vertex)
                f(he->vertex, face);
        });
    }
}

const FEMeshVertexC *firstVertex(const FEMeshFaceC *face)
{
    const FEMeshHalfEdgeC *entry = face->firstLoop ? face->firstLoop->halfEdge : nullptr;
    return entry ? entry->vertex : nullptr;
}

double clampedAcos(double c)
{
    return std::acos(qBound(-1.0, c, 1.0));
}

// An angle to an axis folded into [0, pi/2]: the fits do not know which way
// the axis points.
double foldedAngle(double a)
{
    return a > M_PI_2 ? M_PI - a : a;
}

// Whether an edge ends a smooth run of faces for the cylinder fit: open, or
// its two faces differ by more than about 8 degrees.
bool isRimEdge(const FEMeshEdgeC *e)
{
    if (!e || !e->he1 || !e->he2)
        return true;
    const FEMeshFaceC *a = e->he1->face();
    const FEMeshFaceC *b = e->he2->face();
    if (!a || !b)
        return true;
    return !(std::fabs(a->normal.dot(b->normal)) > 0.99f);
}

} // namespace

bool FeatureRecognition::isPlanar(const SurfaceFeature *feature, vectorC3d &normal)
{
    if (!feature)
        return false;
    if (feature->faces.isEmpty())
        return true;
    const vectorC3d first = toDouble3(feature->faces.first()->normal);
    normal = first;
    for (qsizetype i = 1; i < feature->faces.size(); ++i) {
        const vectorC3d n = toDouble3(feature->faces[i]->normal);
        for (int k = 0; k < 3; ++k) {
            if (n[k] > first[k] + 0.001 || n[k] < first[k] - 0.001)
                return false;
        }
    }
    return true;
}

bool FeatureRecognition::centroidAndArea(const SurfaceFeature *feature, vectorC3d &centroid, double &area)
{
    centroid = vectorC3d();
    area = 0.0;
    if (!feature || feature->faces.isEmpty())
        return false;

    vectorC3d vertexSum;
    int vertexCount = 0;
    std::vector<vectorC3d> corners;
    for (const FEMeshFaceC *face : feature->faces) {
        if (!face->firstLoop)
            continue;
        corners.clear();
        forEachHalfEdge(face->firstLoop, [&](FEMeshHalfEdgeC *he) {
            if (he->vertex)
                corners.push_back(he->vertex->point());
        });
        const vectorC3d n = toDouble3(face->normal);
        for (size_t j = 1; j + 1 < corners.size(); ++j) {
            const vectorC3d &p0 = corners[0];
            const vectorC3d &pj = corners[j];
            const vectorC3d &pk = corners[j + 1];
            // Signed by the winding: negative for counter-clockwise faces.
            const double w = n.dot((pk - p0).cross(pj - p0));
            area += w;
            centroid += (p0 + pj + pk) * (w / 3.0);
        }
        for (const vectorC3d &p : corners)
            vertexSum += p;
        vertexCount += int(corners.size());
    }
    if (area == 0.0) {
        // Only degenerate faces: their corners' mean is the best centre there
        // is, rather than 0 / 0.
        centroid = vertexCount > 0 ? vertexSum / double(vertexCount) : vectorC3d();
        return true;
    }
    centroid /= area;
    area = std::fabs(area);
    return true;
}

bool FeatureRecognition::fitNormalAxis(const SurfaceFeature *feature, double &eigenvalue, vectorC3d &axis,
                                       vectorC3d &meanNormal, double &spread, double &alignment)
{
    alignment = std::numeric_limits<double>::infinity();
    if (!feature || feature->faces.size() < 2)
        return false;

    const double count = double(feature->faces.size());
    vectorC3d mean;
    for (const FEMeshFaceC *face : feature->faces)
        mean += toDouble3(face->normal);
    mean /= count;
    meanNormal = mean;

    double c[3][3] = {};
    for (const FEMeshFaceC *face : feature->faces) {
        const vectorC3d d = toDouble3(face->normal) - mean;
        for (int i = 0; i < 3; ++i)
            for (int j = i; j < 3; ++j)
                c[i][j] += d[i] * d[j];
    }
    SymmetricMatrixNXN covariance(3);
    for (unsigned i = 0; i < 3; ++i)
        for (unsigned j = i; j < 3; ++j)
            covariance.set(i, j, c[i][j] / (count - 1.0));

    JacobiMethod jacobi(&covariance);
    while (!jacobi.iterate()) {
    }

    const double l0 = jacobi.eigenvalue(0);
    const double l1 = jacobi.eigenvalue(1);
    const double l2 = jacobi.eigenvalue(2);
    int smallest = -1;
    if (l0 <= l1 && l0 <= l2)
        smallest = 0;
    else if (l1 <= l2 && l1 <= l0)
        smallest = 1;
    else if (l2 <= l0 && l2 <= l1)
        smallest = 2;
    if (smallest >= 0) {
        QList<double> v;
        jacobi.eigenvector(unsigned(smallest), v);
        eigenvalue = jacobi.eigenvalue(unsigned(smallest));
        axis = vectorC3d(v[0], v[1], v[2]).normalized();
    }

    double alignmentSum = 0.0;
    double spreadSum = 0.0;
    for (const FEMeshFaceC *face : feature->faces) {
        const vectorC3d n = toDouble3(face->normal);
        alignmentSum += std::fabs(n.dot(axis));
        spreadSum += (n - mean).length();
    }
    alignment = alignmentSum / count;
    spread = spreadSum / count;
    return true;
}

bool FeatureRecognition::facesCentroid(const SurfaceFeature *feature, const vectorC3d &point)
{
    if (!feature || feature->faces.isEmpty())
        return false;
    const FEMeshLoopC *loop = feature->faces.first()->firstLoop;
    const FEMeshHalfEdgeC *he = loop ? loop->halfEdge : nullptr;
    if (!he || !he->vertex)
        return false;
    return toDouble3(he->normal).dot(he->vertex->point() - point) <= 0.0;
}

bool FeatureRecognition::fitCylinder(const SurfaceFeature *feature, const vectorC3d &axis, const vectorC3d &centroid,
                                     vectorC3d &axisPoint, double &radius, double tolerance)
{
    if (!feature || feature->faces.isEmpty())
        return false;

    // The region seen along the axis: coordinates in the frame (u, v, axis).
    vectorC3d u;
    vectorC3d v;
    perpendicularFrame(axis, u, v);
    matrixC4x4 frame;
    frame.setXAxis(u);
    frame.setYAxis(v);
    frame.setZAxis(axis);
    frame.roundZeros();
    frame.roundOnes();
    matrixC4x4 toFrame = frame;
    if (!toFrame.invert()) {
        axisPoint = centroid;
        radius = 0.0;
        return false;
    }

    double minX = std::numeric_limits<double>::infinity();
    double maxX = -minX;
    double minY = minX;
    double maxY = -minX;
    double firstZ = 0.0;
    bool first = true;
    forEachRegionVertex(feature, [&](const FEMeshVertexC *vertex, const FEMeshFaceC *) {
        const vectorC3d p = vertex->point();
        const vectorC3d l = toFrame.transformPoint(p - axis * axis.dot(p));
        minX = std::min(minX, l.x);
        maxX = std::max(maxX, l.x);
        minY = std::min(minY, l.y);
        maxY = std::max(maxY, l.y);
        if (first)
            firstZ = l.z;
        first = false;
    });
    const vectorC3d centre((minX + maxX) / 2.0, (minY + maxY) / 2.0, firstZ);
    axisPoint = frame.transformPoint(centre) + axis * axis.dot(centroid);

    // The rim vertices are those on an edge of the region where the surface
    // does not continue smoothly. They are found from the region's own sides,
    // which every part has, not from the vertices' construction-time edge
    // lists, which optimize() drops.
    QSet<const FEMeshVertexC *> rim;
    for (const FEMeshFaceC *face : feature->faces) {
        if (!face->firstLoop)
            continue;
        forEachHalfEdge(face->firstLoop, [&](FEMeshHalfEdgeC *he) {
            if (!isRimEdge(he->edge))
                return;
            if (he->vertex)
                rim.insert(he->vertex);
            if (const FEMeshVertexC *end = he->endVertex())
                rim.insert(end);
        });
    }

    std::vector<double> distances;
    double total = 0.0;
    double parallelSum = 0.0;
    size_t parallelCount = 0;
    const double axisLength = axis.length();
    forEachRegionVertex(feature, [&](const FEMeshVertexC *vertex, const FEMeshFaceC *face) {
        if (!rim.contains(vertex))
            return;
        const double d = (vertex->point() - axisPoint).cross(axis).length() / axisLength;
        distances.push_back(d);
        total += d;
        if (std::fabs(toDouble3(face->normal).dot(axis)) < 0.01) {
            ++parallelCount;
            parallelSum += d;
        }
    });
    radius = parallelCount > 0 ? parallelSum / double(parallelCount) : 0.0;

    // Without a rim (a closed smooth surface) or with every rim vertex on the
    // axis there is nothing that shows a cylinder.
    if (distances.empty() || parallelCount != distances.size())
        return false;
    const double mean = total / double(distances.size());
    if (!(mean > 0.0))
        return false;
    for (double d : distances) {
        if (!(std::fabs(d / mean - 1.0) <= tolerance))
            return false;
    }
    return true;
}

bool FeatureRecognition::fitCone(const SurfaceFeature *feature, vectorC3d &axis, vectorC3d &apex, double &angle)
{
    if (!feature || feature->faces.size() < 3)
        return false;

    const FEMeshFaceC *f1 = feature->faces[1];
    const FEMeshVertexC *v1 = firstVertex(f1);
    if (!v1)
        return false;
    const vectorC3d p1 = v1->point();

    // The vertex farthest from P1: its face stands on the far side of the
    // cone, so the two tangent planes meet in a line through the apex.
    vectorC3d p2;
    const FEMeshFaceC *f2 = nullptr;
    double farthest = -1.0;
    forEachRegionVertex(feature, [&](const FEMeshVertexC *vertex, const FEMeshFaceC *face) {
        const vectorC3d p = vertex->point();
        const double d = (p - p1).length();
        if (d > farthest) {
            farthest = d;
            p2 = p;
            f2 = face;
        }
    });
    if (!f2)
        return false;
    vectorC3d q;
    vectorC3d direction;
    if (!intersectPlanes(p1, toDouble3(f1->normal), p2, toDouble3(f2->normal), q, direction))
        return false;

    // Every tangent plane of a cone holds its apex; the third plane is the one
    // that cuts that line most steeply. (The vertex spanning the largest
    // triangle with P1 and P2 tends to lie in the plane of P1, P2 and the
    // axis, whose tangent plane holds the line, for slender cones.)
    const FEMeshFaceC *f3 = nullptr;
    double steepest = -1.0;
    const vectorC3d lineDirection = direction.normalized();
    for (const FEMeshFaceC *face : feature->faces) {
        const double c = std::fabs(toDouble3(face->normal).dot(lineDirection));
        if (c > steepest && firstVertex(face)) {
            steepest = c;
            f3 = face;
        }
    }
    if (!f3)
        return false;
    const vectorC3d p3 = firstVertex(f3)->point();
    if (!intersectLinePlane(q, q + direction, toDouble3(f3->normal), p3, apex))
        return false;

    const vectorC3d h = (p1 - apex).normalized();
    const vectorC3d t = (p2 - apex).normalized();
    const vectorC3d s = (p3 - apex).normalized();
    axis = (t - h).cross(s - h).normalized();

    double alpha = (std::fabs(clampedAcos(t.dot(axis))) + std::fabs(clampedAcos(h.dot(axis)))
                    + std::fabs(clampedAcos(s.dot(axis))))
                   / 3.0;
    alpha = foldedAngle(alpha);
    angle = alpha;
    if (!(alpha > 0.017 && alpha < 1.55))
        return false;

    bool verdict = true;
    for (const FEMeshFaceC *face : feature->faces) {
        const FEMeshVertexC *vertex = firstVertex(face);
        if (!vertex)
            continue;
        const double beta = foldedAngle(clampedAcos((vertex->point() - apex).normalized().dot(axis)));
        if (!(beta <= alpha + 0.07 && beta >= alpha - 0.07))
            verdict = false;
    }
    return verdict;
}

void FeatureRecognition::axialExtent(const SurfaceFeature *feature, const vectorC3d &point,
                                     const vectorC3d &direction, vectorC3d &start, vectorC3d &end, int &startType,
                                     int &endType, int &middleType)
{
    startType = endType = middleType = EdgeNone;
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    bool first = true;
    bool measured = false;
    if (feature) {
        for (const SurfaceBoundary *boundary : feature->boundaries()) {
            for (const FEMeshHalfEdgeC *he : boundary->halfEdges) {
                if (!he->vertex)
                    continue;
                measured = true;
                const double t = (he->vertex->point() - point).dot(direction);
                if (first) {
                    lo = hi = t;
                    startType = endType = boundary->type;
                }
                if (t < lo) {
                    lo = t;
                    startType = boundary->type;
                } else if (t > hi) {
                    hi = t;
                    endType = boundary->type;
                } else if (first) {
                    middleType = boundary->type;
                    first = false;
                } else if (middleType != boundary->type) {
                    middleType = EdgeMixed;
                }
            }
        }
        // A closed surface has no boundary to measure; its faces give the
        // extent, with no edge types at its ends.
        if (!measured) {
            forEachRegionVertex(feature, [&](const FEMeshVertexC *vertex, const FEMeshFaceC *) {
                const double t = (vertex->point() - point).dot(direction);
                lo = std::min(lo, t);
                hi = std::max(hi, t);
                measured = true;
            });
        }
    }
    if (!measured)
        lo = hi = 0.0;
    start = point + direction * lo;
    end = point + direction * hi;
}
