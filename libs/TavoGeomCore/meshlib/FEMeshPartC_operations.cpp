// Operations on whole parts: picking along a line, the normal orientation
// probe, moving by a matrix, merging one part into another and copying a
// shared part before it is changed.

#include "TavoGeomCore/meshlib/FEMeshPartC.h"

#include "TavoGeomCore/meshlib/FEMeshThreadLineC.h"
#include "math/constructions3d.h"

#include <QHash>

#include <cmath>
#include <vector>

namespace {

// Of the points where the line meets a shape, the one nearer to its start;
// the first only when it is strictly nearer.
vectorC3d nearerHit(const vectorC3d &start, int count, const vectorC3d &p1, const vectorC3d &p2)
{
    if (count < 2)
        return p1;
    return (start - p1).length() < (start - p2).length() ? p1 : p2;
}

void addEntry(FEMeshPickList &list, FEMeshPickableEntityC *entity, const vectorC3d &start, const vectorC3d &hit)
{
    insertPickEntry(list, new FEMeshPickListEntryC(entity, toFloat3(hit), (start - hit).length()));
}

// The linear part of m applied to a direction: m·n − m·0.
FEMeshFloat3 transformDirection(const matrixC4x4 &m, const vectorC3d &origin, const FEMeshFloat3 &n)
{
    return toFloat3(m.transformPoint(toDouble3(n)) - origin);
}

// Entity id -> copy. Ids come from the part's counters, so they fit a table
// of the counter's size; any other id goes to a hash.
template <class T>
class IdMap
{
public:
    explicit IdMap(int nextId) : m_table(std::size_t(qMax(nextId, 1)), nullptr) {}

    void insert(int id, T *copy)
    {
        if (id >= 0 && std::size_t(id) < m_table.size())
            m_table[std::size_t(id)] = copy;
        else
            m_other.insert(id, copy);
    }
    T *value(int id) const
    {
        if (id >= 0 && std::size_t(id) < m_table.size())
            return m_table[std::size_t(id)];
        return m_other.value(id, nullptr);
    }

private:
    std::vector<T *> m_table;
    QHash<int, T *> m_other;
};

} // namespace

// ---------------------------------------------------------------------------
// Picking

FEMeshPickList FEMeshPartC::pick(const vectorC3d &start, const vectorC3d &end, double radius, int mask)
{
    FEMeshPickList list;
    vectorC3d p1, p2;

    if (mask & FEMeshPickableEntityC::Edge) {
        // Edges are picked with half the radius of vertices.
        const double r = radius * 0.5;
        for (FEMeshEdgeC *e = firstEdge; e; e = e->next) {
            const FEMeshVertexC *a = nullptr;
            const FEMeshVertexC *b = nullptr;
            if (e->he1) {
                a = e->he1->vertex;
                b = e->he1->endVertex();
            } else if (e->he2) {
                b = e->he2->vertex;
                a = e->he2->endVertex();
            }
            const vectorC3d pa = a ? a->point() : vectorC3d();
            const vectorC3d pb = b ? b->point() : vectorC3d();
            double t1 = 0, t2 = 0;
            const int n = intersectLineCylinder(start, end, pa, pb, r, t1, p1, t2, p2);
            if (n > 0)
                addEntry(list, e, start, nearerHit(start, n, p1, p2));
        }
    }

    if (mask & FEMeshPickableEntityC::Face) {
        for (FEMeshFaceC *f = firstFace; f; f = f->next) {
            const FEMeshLoopC *outer = f->firstLoop;
            if (!outer || !outer->halfEdge || !outer->halfEdge->vertex)
                continue;
            vectorC3d hit;
            if (!intersectLinePlane(start, end, toDouble3(f->normal), outer->halfEdge->vertex->point(), hit))
                continue;
            const FEMeshFloat3 point = toFloat3(hit);
            // The border counts as inside, of the outer loop and of a hole.
            if (pointInLoop(f->normal, outer, point) == 2)
                continue;
            bool inHole = false;
            for (const FEMeshLoopC *hole = outer->next; hole && !inHole; hole = hole->next)
                inHole = pointInLoop(f->normal, hole, point) == 0;
            if (!inHole)
                addEntry(list, f, start, hit);
        }
    }

    if (mask & FEMeshPickableEntityC::Vertex) {
        vertexHash.forEachVertex([&](FEMeshVertexC *v) {
            const int n = intersectLineSphere(start, end, v->point(), radius, p1, p2);
            if (n > 0)
                addEntry(list, v, start, nearerHit(start, n, p1, p2));
        });
    }
    return list;
}

// ---------------------------------------------------------------------------
// Normal orientation

bool FEMeshPartC::probeNormalOrientation(bool &inverted, FEMeshFaceC *&probedFace, QSet<FEMeshFaceC *> &skip)
{
    if (!firstFace || !firstFace->firstLoop || !firstFace->firstLoop->halfEdge ||
        !firstFace->firstLoop->halfEdge->vertex)
        return false;

    vectorC3d boxLow, boxHigh;
    getBoundingBox(boxLow, boxHigh);
    const double diagonal = (boxHigh - boxLow).length();

    for (FEMeshFaceC *f = firstFace; f; f = f->next) {
        if (skip.contains(f))
            continue;
        const vectorC3d v = toDouble3(f->normal).normalized() * (diagonal * 1.1);
        const FEMeshHalfEdgeC *h = f->firstLoop ? f->firstLoop->halfEdge : nullptr;
        if (v.length() <= 1e-8 || !h || !h->vertex || !h->prev || !h->prev->vertex || !h->next ||
            !h->next->vertex) {
            skip.insert(f);
            continue;
        }
        // A point inside the first triangle of the loop, and a line through
        // it along the normal that starts and ends outside the box.
        const vectorC3d c = (h->vertex->point() + (h->prev->vertex->point() + h->next->vertex->point()) / 2.0) / 2.0;
        const vectorC3d p0 = c - v;
        const vectorC3d p1 = c + v;
        const FEMeshPickList hits = pick(p0, p1, 0.5, FEMeshPickableEntityC::Face);
        if (hits.isEmpty()) {
            skip.insert(f);
            continue;
        }
        // Where the line enters the part, an outward normal faces p0.
        const auto *entry = static_cast<const FEMeshFaceC *>(hits.first()->entity);
        inverted = toDouble3(entry->normal).dot(p1 - p0) >= 0;
        probedFace = f;
        qDeleteAll(hits);
        return true;
    }
    probedFace = nullptr;
    return false;
}

bool FEMeshPartC::hasInvertedNormals(bool &inverted)
{
    QSet<FEMeshFaceC *> skip;
    FEMeshFaceC *probed = nullptr;
    bool answer = false;
    if (!probeNormalOrientation(answer, probed, skip))
        return false;
    inverted = answer;
    return true;
}

// ---------------------------------------------------------------------------
// Moving

void FEMeshPartC::transform(const matrixC4x4 &m)
{
    const vectorC3d origin = m.transformPoint(vectorC3d());

    vertexHash.forEachVertex([&m](FEMeshVertexC *v) { v->position = toFloat3(m.transformPoint(v->point())); });
    // Lookups must find the vertices at their new places.
    vertexHash.positionsChanged();

    for (FEMeshFaceC *f = firstFace; f; f = f->next)
        f->normal = transformDirection(m, origin, f->normal);
    for (FEMeshEdgeC *e = firstEdge; e; e = e->next) {
        if (e->he1)
            e->he1->normal = transformDirection(m, origin, e->he1->normal);
        if (e->he2)
            e->he2->normal = transformDirection(m, origin, e->he2->normal);
    }

    for (FEMeshThreadLineC *line : threadLines)
        line->transform(m);

    for (FEMeshLabelC &label : m_labels) {
        label.position = m.transformPoint(label.position);
        for (vectorC3d &p : label.points)
            p = m.transformPoint(p);
    }

    // The box follows the vertices; an unset box stays unset.
    if (!vertexHash.isEmpty())
        recomputeBoundingBox();
}

// ---------------------------------------------------------------------------
// Merging

void FEMeshPartC::addMesh(FEMeshPartC *source)
{
    if (!source || source == this)
        return;

    // The copy is made in this part's units; the source stays as it is.
    float scale = 1.0f;
    if (std::fabs(source->unitFactor - unitFactor) > 1e-4) {
        const double target = unitFactor != 0 ? unitFactor : source->unitFactor;
        const double from = source->unitFactor != 0 ? source->unitFactor : unitFactor;
        scale = float(target / from);
    }

    // Old ids -> new entities.
    IdMap<FEMeshEdgeC> edgeMap(source->nextEdgeId);
    IdMap<FEMeshVertexC> vertexMap(source->nextVertexId);

    manifold = firstFace ? true : source->manifold;

    for (const FEMeshEdgeC *e = source->firstEdge; e; e = e->next) {
        FEMeshEdgeC *copy = newEdge();
        copy->smooth = e->smooth;
        appendEdge(copy);
        edgeMap.insert(e->id, copy);
    }

    source->vertexHash.forEachVertex([&](const FEMeshVertexC *v) {
        FEMeshFloat3 p = v->position;
        if (scale != 1.0f)
            p *= scale;
        FEMeshVertexC *copy = findOrCreateVertex(p);
        vertexMap.insert(v->id, copy);
        for (const FEMeshEdgeC *e : v->edges) {
            if (FEMeshEdgeC *edge = edgeMap.value(e->id))
                copy->edges.append(edge);
        }
    });

    for (const FEMeshFaceC *f = source->firstFace; f; f = f->next) {
        FEMeshFaceC *face = newFace();
        face->normal = f->normal;
        face->surfaceId = f->surfaceId;
        face->id = nextFaceId++;
        if (f->faceInfo)
            face->faceInfo = f->faceInfo->clone();
        appendFace(face);

        for (const FEMeshLoopC *l = f->firstLoop; l; l = l->next) {
            FEMeshLoopC *loop = newLoop(face);
            appendLoop(face, loop);
            const FEMeshHalfEdgeC *entry = l->halfEdge;
            const FEMeshHalfEdgeC *src = entry;
            if (!src)
                continue;
            do {
                FEMeshVertexC *vertex = src->vertex ? vertexMap.value(src->vertex->id) : nullptr;
                FEMeshHalfEdgeC *he = newHalfEdge(vertex, loop);
                he->normal = src->normal;
                if (FEMeshHalfEdgeC *first = loop->halfEdge) {
                    FEMeshHalfEdgeC *last = first->prev;
                    last->next = he;
                    he->prev = last;
                    he->next = first;
                    first->prev = he;
                } else {
                    loop->halfEdge = he;
                    he->next = he->prev = he;
                }
                if (const FEMeshEdgeC *srcEdge = src->edge) {
                    FEMeshEdgeC *edge = edgeMap.value(srcEdge->id);
                    he->edge = edge;
                    if (edge && srcEdge->he1 == src)
                        edge->he1 = he;
                    else if (edge && srcEdge->he2 == src)
                        edge->he2 = he;
                }
                if (vertex && !vertex->halfEdge)
                    vertex->halfEdge = he;
                src = src->next;
            } while (src && src != entry);
        }
    }

    for (const FEMeshThreadLineC *t : source->threadLines) {
        threadLines.append(new FEMeshThreadLineC(t->placement, t->length, t->diameter, t->diameter2, t->kindFlag,
                                                 t->startOffset, t->endOffset, t->pitch, t->radius1, t->radius2));
    }
    m_labels.append(source->m_labels);
}

void detachMeshPart(refHandle<FEMeshPartC> &handle)
{
    if (!handle) {
        handle = new FEMeshPartC;
        return;
    }
    if (handle->shared) {
        refHandle<FEMeshPartC> copy(new FEMeshPartC);
        copy->addMesh(handle.data());
        handle = copy;
    }
}
