#pragma once
// The result records of the surface feature recognition: a surface region of
// a mesh (SurfaceFeature) with the chains of half-edges that bound it
// (SurfaceBoundary) and what kind of surface it is (the SurfaceClassification
// family). Features and boundaries only point into the mesh, which must stay
// unchanged while they are used.

#include "math/vectorC3d.h"

#include <QList>
#include <QSet>

class FEMeshFaceC;
class FEMeshHalfEdgeC;
class SurfaceBoundary;
class SurfaceClassification;
class SurfaceFeature;

class SurfaceVisitor
{
public:
    virtual ~SurfaceVisitor() = default;
    virtual void visitClassification(SurfaceClassification *classification) = 0;
    virtual void visitBoundary(SurfaceBoundary *boundary) = 0;
    virtual void visitFeature(SurfaceFeature *feature) = 0;
};

// ---------------------------------------------------------------------------
// Classifications. Callers tell them apart by run-time type; cylinders and
// cones are extrusions too.

// A generic surface: only its centroid and size are known.
class SurfaceClassification
{
public:
    SurfaceClassification() = default;
    SurfaceClassification(const vectorC3d &point, double area) : m_point(point), area(area) {}
    virtual ~SurfaceClassification() = default;

    virtual void setPoint(const vectorC3d &point) { m_point = point; }
    // The area-weighted centroid, or for extrusions the point on the axis.
    virtual vectorC3d point() const { return m_point; }
    virtual void accept(SurfaceVisitor *visitor) { visitor->visitClassification(this); }

private:
    vectorC3d m_point;

public:
    // Twice the surface area of the region (the sum of its fan triangles'
    // cross-product lengths).
    double area = 0.0;
};

class PlanarSurfaceFeature : public SurfaceClassification
{
public:
    PlanarSurfaceFeature(const vectorC3d &point, double area, const vectorC3d &normal)
        : SurfaceClassification(point, area), normal(normal)
    {
    }

    // The normal of the region's first face.
    vectorC3d normal;
};

// Boundary edge kinds, also used for the ends of extrusions and holes.
enum SurfaceEdgeType { EdgeConvex = 0, EdgeConcave = 1, EdgeMixed = 2, EdgeNone = 3 };

// A surface whose normals all stand nearly across one axis.
class ExtrusionSurfaceFeature : public SurfaceClassification
{
public:
    using SurfaceClassification::SurfaceClassification;

    // Unit axis; start and end are the points on the axis line at the smallest
    // and largest axial coordinate of the region's boundary, so end - start
    // points along the axis.
    vectorC3d axis;
    vectorC3d start;
    vectorC3d end;
    // True when the region's centroid lies on the side the surface faces: an
    // inner surface such as a bore wall.
    bool facesCentroid = false;
    // Boundary types (SurfaceEdgeType) at the start, at the end and between.
    int startType = EdgeNone;
    int endType = EdgeNone;
    int middleType = EdgeNone;
};

class CylinderSurfaceFeature : public ExtrusionSurfaceFeature
{
public:
    using ExtrusionSurfaceFeature::ExtrusionSurfaceFeature;

    double radius = 0.0;
};

class ConeSurfaceFeature : public ExtrusionSurfaceFeature
{
public:
    using ExtrusionSurfaceFeature::ExtrusionSurfaceFeature;

    // Half opening angle in degrees, between the axis and the surface lines.
    double angle = 0.0;
};

// ---------------------------------------------------------------------------

// One chain of half-edges along which a region ends; each half-edge ends
// where the one before it starts.
class SurfaceBoundary
{
public:
    explicit SurfaceBoundary(SurfaceFeature *owner) : feature(owner) {}
    virtual ~SurfaceBoundary() = default;

    virtual void accept(SurfaceVisitor *visitor) { visitor->visitBoundary(this); }

    // SurfaceEdgeType of the edges along the chain; EdgeMixed also when no
    // edge could be tested, EdgeNone until computed.
    int type = EdgeNone;
    // The chain came back to its first half-edge.
    bool closed = false;
    QList<FEMeshHalfEdgeC *> halfEdges;
    SurfaceFeature *feature;
    double length = 0.0;
};

// One surface region: connected faces joined by smooth edges. Owns its
// boundaries and classification.
class SurfaceFeature
{
public:
    SurfaceFeature() = default;
    virtual ~SurfaceFeature();
    SurfaceFeature(const SurfaceFeature &) = delete;
    SurfaceFeature &operator=(const SurfaceFeature &) = delete;

    virtual void accept(SurfaceVisitor *visitor) { visitor->visitFeature(this); }

    // Stores the faces and traces the boundary chains through the pool of
    // boundary half-edges (which is used up).
    void build(const QList<FEMeshFaceC *> &faces, const QList<FEMeshHalfEdgeC *> &boundaryPool);

    const QList<SurfaceBoundary *> &boundaries() const { return m_boundaries; }
    SurfaceClassification *classification() const { return m_classification; }
    // Replaces (and deletes) the classification held before.
    void setClassification(SurfaceClassification *classification);

    // One step of the tracing: turning about the start vertex of current, the
    // pooled half-edge that ends there; start when the turn reaches it (the
    // chain is closed), null when there is none.
    static FEMeshHalfEdgeC *nextBoundaryHalfEdge(FEMeshHalfEdgeC *current, FEMeshHalfEdgeC *start,
                                                 const QSet<FEMeshHalfEdgeC *> &pool);

    // The faces in the order the region growing reached them.
    QList<FEMeshFaceC *> faces;
    // Regions that share a boundary edge with this one.
    QList<SurfaceFeature *> neighbours;
    // Scratch flag of the hole finder.
    bool visited = false;

private:
    QList<SurfaceBoundary *> m_boundaries;
    SurfaceClassification *m_classification = nullptr;
};
