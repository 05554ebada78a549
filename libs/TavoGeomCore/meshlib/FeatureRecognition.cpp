// Region growing, boundary tracing and the order of the classification
// decisions of the surface feature recognition. The fits themselves are in
// FeatureRecognition_fitting.cpp.

#include "TavoGeomCore/meshlib/FeatureRecognition.h"

#include "TavoGeomCore/meshlib/FEMeshEntities.h"

#include <QHash>
#include <QSet>

#include <cmath>
#include <utility>
#include <vector>

namespace {

// Limits of classify: regions whose normals lean more than this on the
// normal axis are not extrusion-like.
constexpr double MaxExtrusionAlignment = 0.8;

bool isFinite(const vectorC3d &v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

const FEMeshFaceC *faceOf(const FEMeshHalfEdgeC *he)
{
    return he ? he->face() : nullptr;
}

} // namespace

FeatureRecognition::~FeatureRecognition()
{
    clear();
}

void FeatureRecognition::clear()
{
    qDeleteAll(m_features);
    m_features.clear();
}

int FeatureRecognition::recognize(FEMeshFaceC *firstFace, double smoothLimit)
{
    clear();
    m_firstFace = firstFace;
    if (!firstFace)
        return 0;

    for (FEMeshFaceC *f = firstFace; f; f = f->next)
        f->mark = 0;

    QList<FEMeshFaceC *> faces;
    QList<FEMeshHalfEdgeC *> boundary;
    for (FEMeshFaceC *f = firstFace; f && m_features.size() < MaxFeatures; f = f->next) {
        boundary.clear();
        if (f->mark != 0 || !growRegion(f, faces, boundary, smoothLimit))
            continue;
        auto *feature = new SurfaceFeature;
        feature->build(faces, boundary);
        m_features.append(feature);
        classify(feature);
    }
    linkNeighbours();
    return int(m_features.size());
}

bool FeatureRecognition::growRegion(FEMeshFaceC *seed, QList<FEMeshFaceC *> &faces,
                                    QList<FEMeshHalfEdgeC *> &boundary, double smoothLimit)
{
    faces.clear();
    if (!seed)
        return false;

    // Depth first with an explicit stack; a face may be pushed by several
    // neighbours before it is taken. Its sides are looked at only when it is
    // taken for the first time (and for the seed): by then every neighbour
    // that a later copy could push is marked already, and every boundary
    // half-edge belongs to exactly one face, so the boundary list needs no
    // check for repeats.
    std::vector<FEMeshFaceC *> stack{seed};
    bool grown = false;
    bool seedTaken = false;
    while (!stack.empty()) {
        FEMeshFaceC *f = stack.back();
        stack.pop_back();
        const bool isNew = f->mark == 0;
        if (isNew) {
            faces.append(f);
            f->mark = 1;
            grown = true;
        }
        const bool isSeed = !seedTaken;
        seedTaken = true;
        if (!isNew && !isSeed)
            continue;

        for (FEMeshLoopC *loop = f->firstLoop; loop; loop = loop->next) {
            forEachHalfEdge(loop, [&](FEMeshHalfEdgeC *he) {
                const FEMeshEdgeC *e = he->edge;
                const FEMeshFaceC *f1 = e ? faceOf(e->he1) : nullptr;
                const FEMeshFaceC *f2 = e ? faceOf(e->he2) : nullptr;
                if (f1 && f2 && std::fabs(toDouble3(f1->normal).dot(toDouble3(f2->normal))) > smoothLimit) {
                    const FEMeshHalfEdgeC *twin = he->twin();
                    FEMeshFaceC *across = twin ? twin->face() : nullptr;
                    if (across && across->mark == 0)
                        stack.push_back(across);
                    return;
                }
                boundary.append(he);
            });
        }
    }
    return grown;
}

void FeatureRecognition::linkNeighbours()
{
    // An edge that ends a region is sharp for the region across it too, so
    // the opposite half-edge is a boundary half-edge of that region.
    QHash<const FEMeshHalfEdgeC *, SurfaceFeature *> owner;
    for (SurfaceFeature *feature : std::as_const(m_features))
        for (const SurfaceBoundary *b : feature->boundaries())
            for (const FEMeshHalfEdgeC *he : b->halfEdges)
                owner.insert(he, feature);

    QSet<const SurfaceFeature *> known;
    for (SurfaceFeature *feature : std::as_const(m_features)) {
        known.clear();
        for (const SurfaceBoundary *b : feature->boundaries()) {
            for (const FEMeshHalfEdgeC *he : b->halfEdges) {
                SurfaceFeature *other = owner.value(he->twin());
                if (other && other != feature && !known.contains(other)) {
                    known.insert(other);
                    feature->neighbours.append(other);
                }
            }
        }
    }
}

void FeatureRecognition::classify(SurfaceFeature *feature)
{
    vectorC3d centroid;
    double area = 0.0;
    if (!centroidAndArea(feature, centroid, area))
        return;
    // Broken coordinates (not a number, overflow) leave nothing to fit.
    if (!std::isfinite(area) || !isFinite(centroid)) {
        feature->setClassification(new SurfaceClassification(centroid, area));
        return;
    }

    vectorC3d normal;
    if (isPlanar(feature, normal)) {
        feature->setClassification(new PlanarSurfaceFeature(centroid, area, normal));
        return;
    }

    double eigenvalue = 0.0;
    double spread = 0.0;
    double alignment = 0.0;
    vectorC3d axis;
    vectorC3d meanNormal;
    if (!fitNormalAxis(feature, eigenvalue, axis, meanNormal, spread, alignment)
        || !(alignment <= MaxExtrusionAlignment)) {
        feature->setClassification(new SurfaceClassification(centroid, area));
        return;
    }

    const bool inner = facesCentroid(feature, centroid);
    vectorC3d axisPoint;
    double radius = 0.0;
    ExtrusionSurfaceFeature *extrusion = nullptr;
    if (fitCylinder(feature, axis, centroid, axisPoint, radius, CylinderTolerance)) {
        auto *cylinder = new CylinderSurfaceFeature(axisPoint, area);
        cylinder->radius = radius;
        axialExtent(feature, axisPoint, axis, cylinder->start, cylinder->end, cylinder->startType,
                    cylinder->endType, cylinder->middleType);
        extrusion = cylinder;
    } else {
        vectorC3d start;
        vectorC3d end;
        int startType = EdgeNone;
        int endType = EdgeNone;
        int middleType = EdgeNone;
        axialExtent(feature, centroid, axis, start, end, startType, endType, middleType);
        vectorC3d coneAxis;
        vectorC3d apex;
        double coneAngle = 0.0;
        if (fitCone(feature, coneAxis, apex, coneAngle)) {
            // The cone's angle comes from the normals' spread, which averages
            // over all faces; the three-point fit only gives the verdict.
            auto *cone = new ConeSurfaceFeature(axisPoint, area);
            cone->angle = std::acos(qBound(-1.0, spread, 1.0)) * 180.0 / M_PI;
            extrusion = cone;
        } else {
            extrusion = new ExtrusionSurfaceFeature(axisPoint, area);
        }
        extrusion->start = start;
        extrusion->end = end;
        extrusion->startType = startType;
        extrusion->endType = endType;
        extrusion->middleType = middleType;
    }
    extrusion->axis = axis;
    extrusion->facesCentroid = inner;
    feature->setClassification(extrusion);
}
