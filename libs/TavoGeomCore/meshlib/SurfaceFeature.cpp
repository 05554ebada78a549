#include "TavoGeomCore/meshlib/SurfaceFeature.h"

#include "TavoGeomCore/meshlib/FEMeshEntities.h"

namespace {

vectorC3d sideVector(const FEMeshHalfEdgeC *he)
{
    const FEMeshVertexC *end = he->endVertex();
    if (!he->vertex || !end)
        return vectorC3d();
    return end->point() - he->vertex->point();
}

vectorC3d faceNormal(const FEMeshHalfEdgeC *he)
{
    const FEMeshFaceC *face = he->face();
    return face ? toDouble3(face->normal) : vectorC3d();
}

} // namespace

SurfaceFeature::~SurfaceFeature()
{
    delete m_classification;
    qDeleteAll(m_boundaries);
}

void SurfaceFeature::setClassification(SurfaceClassification *classification)
{
    if (classification == m_classification)
        return;
    delete m_classification;
    m_classification = classification;
}

void SurfaceFeature::build(const QList<FEMeshFaceC *> &regionFaces, const QList<FEMeshHalfEdgeC *> &boundaryPool)
{
    faces = regionFaces;

    // The pool keeps its order (a chain starts at the first half-edge left)
    // and answers membership in constant time.
    QSet<FEMeshHalfEdgeC *> pool(boundaryPool.cbegin(), boundaryPool.cend());
    qsizetype cursor = 0;
    while (!pool.isEmpty()) {
        while (!pool.contains(boundaryPool[cursor]))
            ++cursor;
        FEMeshHalfEdgeC *const start = boundaryPool[cursor];

        auto *boundary = new SurfaceBoundary(this);
        m_boundaries.append(boundary);
        boundary->halfEdges.append(start);
        pool.remove(start);
        boundary->length = sideVector(start).length();

        // The first half-edge only contributes its length; every further one
        // tells from its neighbour across the edge whether the region bends
        // away there (convex) or towards it (concave).
        bool allConvex = true;
        bool allConcave = true;
        FEMeshHalfEdgeC *current = start;
        for (;;) {
            current = nextBoundaryHalfEdge(current, start, pool);
            if (current == start) {
                boundary->closed = true;
                break;
            }
            if (!current)
                break;
            boundary->halfEdges.append(current);
            pool.remove(current);
            if (const FEMeshHalfEdgeC *twin = current->twin()) {
                const vectorC3d d = sideVector(current);
                boundary->length += d.length();
                const double s = faceNormal(twin).dot(faceNormal(current).cross(d));
                if (s >= 0.0)
                    allConvex = false;
                else
                    allConcave = false;
            }
        }
        if (allConvex && !allConcave)
            boundary->type = EdgeConvex;
        else if (allConcave && !allConvex)
            boundary->type = EdgeConcave;
        else
            boundary->type = EdgeMixed;
    }
}

FEMeshHalfEdgeC *SurfaceFeature::nextBoundaryHalfEdge(FEMeshHalfEdgeC *current, FEMeshHalfEdgeC *start,
                                                      const QSet<FEMeshHalfEdgeC *> &pool)
{
    FEMeshHalfEdgeC *const back = current->twin();
    if (!back || !back->next)
        return nullptr;
    const FEMeshVertexC *const pivot = current->vertex;
    // Turns about the pivot over the half-edges that end there. Inconsistently
    // wound neighbours lead away from the pivot; the turn stops there instead
    // of wandering across the mesh.
    FEMeshHalfEdgeC *c = back->next->twin();
    while (c && c->endVertex() == pivot) {
        if (c == start)
            return start;
        if (c == back)
            return nullptr;
        if (pool.contains(c))
            return c;
        c = c->next ? c->next->twin() : nullptr;
    }
    return nullptr;
}
