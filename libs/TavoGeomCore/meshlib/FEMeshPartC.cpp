// The data model of a mesh part: lifetime, vertices, box, invariant checks,
// small queries and the selection state of the 3D panes.

#include "TavoGeomCore/meshlib/FEMeshPartC.h"

#include "TavoGeomCore/meshlib/FEMeshLog.h"
#include "TavoGeomCore/meshlib/FEMeshThreadLineC.h"

#include <type_traits>

// The pools drop these without running destructors.
static_assert(std::is_trivially_destructible_v<FEMeshEdgeC>);
static_assert(std::is_trivially_destructible_v<FEMeshHalfEdgeC>);
static_assert(std::is_trivially_destructible_v<FEMeshLoopC>);

FEMeshPartC::FEMeshPartC()
    : boxMin(UnsetBoxMin, UnsetBoxMin, UnsetBoxMin), boxMax(UnsetBoxMax, UnsetBoxMax, UnsetBoxMax)
{
    resetSelection();
}

FEMeshPartC::~FEMeshPartC()
{
    clear();
}

// ---------------------------------------------------------------------------
// Entity allocation and list maintenance

FEMeshEdgeC *FEMeshPartC::newEdge()
{
    return m_edgePool.create(nextEdgeId++);
}

FEMeshHalfEdgeC *FEMeshPartC::newHalfEdge(FEMeshVertexC *start, FEMeshLoopC *loop)
{
    return m_halfEdgePool.create(start, loop);
}

FEMeshLoopC *FEMeshPartC::newLoop(FEMeshFaceC *face)
{
    return m_loopPool.create(face);
}

FEMeshFaceC *FEMeshPartC::newFace()
{
    return m_facePool.create();
}

void FEMeshPartC::appendFace(FEMeshFaceC *face)
{
    face->next = nullptr;
    face->prev = lastFace;
    if (lastFace)
        lastFace->next = face;
    else
        firstFace = face;
    lastFace = face;
}

void FEMeshPartC::unlinkFace(FEMeshFaceC *face)
{
    if (face->prev)
        face->prev->next = face->next;
    if (face->next)
        face->next->prev = face->prev;
    if (firstFace == face)
        firstFace = face->next;
    if (lastFace == face)
        lastFace = face->prev;
    if (currentFace == face)
        currentFace = nullptr;
    face->next = face->prev = nullptr;
}

void FEMeshPartC::appendEdge(FEMeshEdgeC *edge)
{
    edge->next = nullptr;
    edge->prev = lastEdge;
    if (lastEdge)
        lastEdge->next = edge;
    else
        firstEdge = edge;
    lastEdge = edge;
}

void FEMeshPartC::unlinkEdge(FEMeshEdgeC *edge)
{
    if (edge->prev)
        edge->prev->next = edge->next;
    if (edge->next)
        edge->next->prev = edge->prev;
    if (firstEdge == edge)
        firstEdge = edge->next;
    if (lastEdge == edge)
        lastEdge = edge->prev;
    // Keeps the optimisation's walk valid.
    if (edgeCursor == edge)
        edgeCursor = edge->next;
    if (nextEdgeCursor == edge)
        nextEdgeCursor = edge->next;
    edge->next = edge->prev = nullptr;
}

void FEMeshPartC::appendLoop(FEMeshFaceC *face, FEMeshLoopC *loop)
{
    loop->face = face;
    loop->next = nullptr;
    if (face->lastLoop)
        face->lastLoop->next = loop;
    else
        face->firstLoop = loop;
    face->lastLoop = loop;
}

// ---------------------------------------------------------------------------
// Lifetime

void FEMeshPartC::clear()
{
    // Faces hold counted face information; the other entities own nothing,
    // so their slabs simply go.
    for (FEMeshFaceC *f = firstFace; f;) {
        FEMeshFaceC *following = f->next;
        destroyFace(f);
        f = following;
    }
    m_facePool.releaseAll();
    m_loopPool.releaseAll();
    m_halfEdgePool.releaseAll();
    m_edgePool.releaseAll();
    vertexHash.clear();

    firstFace = lastFace = nullptr;
    firstEdge = lastEdge = nullptr;
    edgeCursor = nextEdgeCursor = nullptr;
    currentFace = nullptr;
    nextFaceId = nextEdgeId = nextVertexId = 1;
    smoothThreshold = 0.0f;
    currentSurfaceId = 0;
    manifold = true;
    mergeAcrossSurfaces = false;
    boxMin = vectorC3d(UnsetBoxMin, UnsetBoxMin, UnsetBoxMin);
    boxMax = vectorC3d(UnsetBoxMax, UnsetBoxMax, UnsetBoxMax);

    qDeleteAll(threadLines);
    threadLines.clear();

    // The entities are gone; a pane must not keep pointers to them. The ids,
    // kinds and the point of the selection stay.
    m_selectedEdge = m_highlightedEdge = nullptr;
    m_selectedFace = m_highlightedFace = nullptr;
    m_selectedVertex = m_highlightedVertex = nullptr;
    m_selectedHalfEdge = nullptr;
}

// ---------------------------------------------------------------------------
// Vertices and box

void FEMeshPartC::growBox(const FEMeshFloat3 &p)
{
    for (int a = 0; a < 3; ++a) {
        if (double(p[a]) > boxMax[a])
            boxMax[a] = p[a];
    }
    for (int a = 0; a < 3; ++a) {
        if (double(p[a]) < boxMin[a])
            boxMin[a] = p[a];
    }
}

FEMeshVertexC *FEMeshPartC::findOrCreateVertex(const FEMeshFloat3 &point)
{
    if (FEMeshVertexC *v = vertexHash.findVertex(point))
        return v;
    FEMeshVertexC *v = vertexHash.createVertex(point, nextVertexId++);
    growBox(point);
    return v;
}

void FEMeshPartC::scale(float factor)
{
    vertexHash.scaleAll(factor);
}

void FEMeshPartC::recomputeBoundingBox()
{
    FEMeshFloat3 lo(1e10f, 1e10f, 1e10f);
    FEMeshFloat3 hi(-1e10f, -1e10f, -1e10f);
    vertexHash.forEachVertex([&](const FEMeshVertexC *v) {
        for (int a = 0; a < 3; ++a) {
            if (v->position[a] < lo[a])
                lo[a] = v->position[a];
            if (v->position[a] > hi[a])
                hi[a] = v->position[a];
        }
    });
    boxMin = toDouble3(lo);
    boxMax = toDouble3(hi);
}

bool FEMeshPartC::getBoundingBox(vectorC3d &min, vectorC3d &max) const
{
    auto lexLess = [](const vectorC3d &a, const vectorC3d &b) {
        if (a.x != b.x)
            return a.x < b.x;
        if (a.y != b.y)
            return a.y < b.y;
        return a.z < b.z;
    };
    const bool minValid = lexLess(boxMin, vectorC3d(1e10, 1e10, 1e10));
    const bool maxValid = lexLess(vectorC3d(-1e10, -1e10, -1e10), boxMax);
    min = minValid ? boxMin : vectorC3d(-50, -50, -50);
    max = maxValid ? boxMax : vectorC3d(50, 50, 50);
    return minValid && maxValid;
}

// ---------------------------------------------------------------------------
// Invariants

bool FEMeshPartC::CheckCorrect()
{
    if (!FEMeshLog::enabled(FEMeshLog::Debug))
        return true;
    // A broken cycle must not make the walk endless.
    const std::size_t maxSteps = m_halfEdgePool.liveCount() + 1;
    for (FEMeshFaceC *f = firstFace; f; f = f->next) {
        FEMESH_ASSERT_TEXT((f->firstLoop == nullptr && f->lastLoop == nullptr) ||
                               (f->firstLoop != nullptr && f->lastLoop != nullptr),
                           "(f->firstLoop==0 && f->lastLoop==0) || (f->firstLoop!=0 && f->lastLoop!=0)");
        for (FEMeshLoopC *l = f->firstLoop; l; l = l->next) {
            FEMESH_ASSERT_TEXT(l->face == f, "l->face==f");
            FEMeshHalfEdgeC *he = l->halfEdge;
            for (std::size_t step = 0; he && step < maxSteps; ++step) {
                FEMESH_ASSERT_TEXT(he->prev != nullptr, "he->prev!=0");
                FEMESH_ASSERT_TEXT(he->next != nullptr, "he->next!=0");
                FEMESH_ASSERT_TEXT(he->loop == l, "he->loop==l");
                FEMESH_ASSERT_TEXT(he->edge != nullptr, "he->edge!=0");
                if (FEMeshEdgeC *e = he->edge) {
                    FEMESH_ASSERT_TEXT(e->he1 == he || e->he2 == he, "he->edge->he1==he || he->edge->he2==he");
                    if (e->he1 && e->he2)
                        FEMESH_ASSERT_TEXT(e->he1->vertex != e->he2->vertex,
                                           "he->edge->he1->vertex != he->edge->he2->vertex");
                }
                FEMESH_ASSERT_TEXT(he->vertex != nullptr, "he->vertex!=0");
                if (he->vertex) {
                    FEMESH_ASSERT_TEXT(he->vertex->edges.contains(he->edge), "he->vertex->edges.contains(he->edge)");
                    FEMESH_ASSERT_TEXT(he->vertex->halfEdge != nullptr, "he->vertex->halfEdge!=0");
                }
                FEMESH_ASSERT_TEXT(he != he->next, "he!=he->next");
                FEMESH_ASSERT_TEXT(he != he->prev, "he!=he->prev");
                he = he->next;
                if (he == l->halfEdge)
                    break;
            }
            if (!l->next)
                FEMESH_ASSERT_TEXT(f->lastLoop == l, "f->lastLoop==l");
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Small structural operations

bool FEMeshPartC::finishFace()
{
    currentFace = nullptr;
    return true;
}

void FEMeshPartC::removeEdge(FEMeshEdgeC *edge)
{
    if (!edge)
        return;
    unlinkEdge(edge);
    forgetEdge(edge);
    destroyEdge(edge);
}

void FEMeshPartC::detachLoop(FEMeshLoopC *loop)
{
    FEMeshFaceC *face = loop ? loop->face : nullptr;
    if (!face)
        return;
    FEMeshLoopC *last = nullptr;
    for (FEMeshLoopC **link = &face->firstLoop; *link;) {
        if (*link == loop) {
            *link = loop->next;
            loop->next = nullptr;
        } else {
            last = *link;
            link = &(*link)->next;
        }
    }
    face->lastLoop = last;
    loop->face = nullptr;
}

void FEMeshPartC::flipFace(FEMeshFaceC *face)
{
    if (!face)
        return;
    face->normal = -face->normal;
    for (FEMeshLoopC *l = face->firstLoop; l; l = l->next) {
        FEMeshHalfEdgeC *start = l->halfEdge;
        if (!start)
            continue;
        FEMeshVertexC *startVertex = start->vertex;
        FEMeshHalfEdgeC *he = start;
        do {
            FEMeshHalfEdgeC *oldNext = he->next;
            he->vertex = oldNext == start ? startVertex : (oldNext ? oldNext->vertex : startVertex);
            std::swap(he->next, he->prev);
            he = oldNext;
        } while (he && he != start);
        // Each vertex of the face keeps a half-edge that starts at it.
        forEachHalfEdge(l, [](FEMeshHalfEdgeC *h) {
            if (h->vertex)
                h->vertex->halfEdge = h;
        });
    }
}

void FEMeshPartC::forEachFace(void (*callback)(FEMeshFaceC *, void *), void *userData)
{
    for (FEMeshFaceC *f = firstFace; f; f = f->next)
        callback(f, userData);
}

void FEMeshPartC::clearFaceMarks()
{
    for (FEMeshFaceC *f = firstFace; f; f = f->next)
        f->mark = 0;
}

// ---------------------------------------------------------------------------
// Selection

void FEMeshPartC::forgetVertex(const FEMeshVertexC *v)
{
    if (m_selectedVertex == v)
        m_selectedVertex = nullptr;
    if (m_highlightedVertex == v)
        m_highlightedVertex = nullptr;
}

void FEMeshPartC::forgetEdge(const FEMeshEdgeC *e)
{
    if (m_selectedEdge == e)
        m_selectedEdge = nullptr;
    if (m_highlightedEdge == e)
        m_highlightedEdge = nullptr;
}

void FEMeshPartC::forgetHalfEdge(const FEMeshHalfEdgeC *he)
{
    if (m_selectedHalfEdge == he)
        m_selectedHalfEdge = nullptr;
}

void FEMeshPartC::forgetFace(const FEMeshFaceC *f)
{
    if (m_selectedFace == f)
        m_selectedFace = nullptr;
    if (m_highlightedFace == f)
        m_highlightedFace = nullptr;
}

void FEMeshPartC::resetSelection()
{
    m_selectedEdge = m_highlightedEdge = nullptr;
    m_selectedFace = m_highlightedFace = nullptr;
    m_selectedVertex = m_highlightedVertex = nullptr;
    m_selectedHalfEdge = nullptr;
    m_selectedFaceIds.clear();
    m_selectionChangeCount = 0;
    m_selectionPoint = vectorC3d();
    m_selectionKind = 0;
    m_highlightKind = 0;
}

void FEMeshPartC::selectEdge(FEMeshEdgeC *edge)
{
    m_selectedEdge = edge;
    m_selectedFaceIds.clear();
    m_selectionChangeCount = 0;
}

void FEMeshPartC::selectFace(FEMeshFaceC *face)
{
    m_selectedFace = face;
    m_selectedFaceIds.clear();
    m_selectionChangeCount = 0;
    if (face && face->faceInfo) {
        m_selectedFaceIds.append(face->faceInfo->sourceFaceId());
        m_selectionChangeCount = 1;
    }
}

void FEMeshPartC::toggleFaceSelection(FEMeshFaceC *face)
{
    if (m_selectedFaceIds.isEmpty())
        m_selectedFace = face;
    if (face && face->faceInfo) {
        const int id = face->faceInfo->sourceFaceId();
        if (!m_selectedFaceIds.removeOne(id))
            m_selectedFaceIds.append(id);
        ++m_selectionChangeCount;
    }
}
