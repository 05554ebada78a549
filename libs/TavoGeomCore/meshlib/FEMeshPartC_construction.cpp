// Building the faces of a part, the deletion primitives, the optimisation of
// a freshly built part and the edge collapse.

#include "TavoGeomCore/meshlib/FEMeshLog.h"
#include "TavoGeomCore/meshlib/FEMeshPartC.h"

#include <QVarLengthArray>

#include <cmath>
#include <vector>

namespace {

bool isTriangleLoopEntry(const FEMeshHalfEdgeC *h)
{
    const FEMeshHalfEdgeC *n1 = h->next;
    const FEMeshHalfEdgeC *n2 = n1 ? n1->next : nullptr;
    return n1 && n2 && n1 != h && n2 != h && n2->next == h;
}

void removeEdgeFromVertex(FEMeshVertexC *v, FEMeshEdgeC *e)
{
    if (v)
        v->edges.removeOne(e);
}

void clearLinks(FEMeshHalfEdgeC *he)
{
    he->next = he->prev = nullptr;
    he->loop = nullptr;
}

// Another half-edge that starts at v, found through its edges; null when
// there is none.
FEMeshHalfEdgeC *otherLeavingHalfEdge(const FEMeshVertexC *v, const FEMeshHalfEdgeC *except1,
                                      const FEMeshHalfEdgeC *except2 = nullptr)
{
    for (const FEMeshEdgeC *e : v->edges) {
        for (FEMeshHalfEdgeC *he : {e->he1, e->he2}) {
            if (he && he != except1 && he != except2 && he->vertex == v && he->loop)
                return he;
        }
    }
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// Building faces

bool FEMeshPartC::samePoint(const FEMeshVertexC *a, const FEMeshVertexC *b) const
{
    if (a == b)
        return a != nullptr;
    if (!a || !b)
        return false;
    // Two vertices of the hash lie further apart than the merge tolerance, so
    // with a point tolerance no larger than that only identity matches; the
    // positions need not be read.
    if (tolerance <= vertexHash.mergeTolerance())
        return false;
    return comparePoints(a->position, b->position) == 0;
}

FEMeshEdgeC *FEMeshPartC::findPartnerEdge(FEMeshVertexC *from, FEMeshVertexC *to, int polygonSize,
                                          const vectorC3d &centroid) const
{
    FEMeshEdgeC *partner = nullptr;
    for (FEMeshEdgeC *e : to->edges) {
        FEMeshHalfEdgeC *h1 = e->he1;
        if (!h1 || !h1->next)
            continue;
        const FEMeshVertexC *m = h1->vertex;
        const FEMeshVertexC *o = h1->next->vertex;
        const bool matches = (samePoint(m, from) && samePoint(o, to)) || (samePoint(o, from) && samePoint(m, to));
        if (!matches)
            continue;
        // Two triangles on the same side of a common edge in one plane would
        // overlap; such a side is not shared.
        if (polygonSize == 3 && isTriangleLoopEntry(h1) && h1->prev->vertex) {
            const vectorC3d pm = m->point();
            const vectorC3d po = o->point();
            const vectorC3d ph = h1->prev->vertex->point();
            const vectorC3d n = (po - pm).cross(ph - pm).normalized();
            const vectorC3d u = (po - pm).cross(n).normalized();
            if (std::fabs(n.dot(centroid - ph)) < 1e-6 && (u.dot(centroid - pm) > 0) == (u.dot(ph - pm) > 0))
                continue;
        }
        partner = e;
    }
    return partner;
}

void FEMeshPartC::buildLoop(FEMeshLoopC *loop, const Point3D *points, int count)
{
    QVarLengthArray<FEMeshVertexC *, 8> vertices(count);
    QVarLengthArray<bool, 8> old(count);
    vectorC3d sum;
    for (int i = 0; i < count; ++i) {
        const FEMeshFloat3 p = toFloat3(points[i]);
        FEMeshVertexC *v = vertexHash.findVertex(p);
        old[i] = v != nullptr;
        if (!v) {
            v = vertexHash.createVertex(p, nextVertexId++);
            growBox(p);
        }
        vertices[i] = v;
        sum += v->point();
    }
    const vectorC3d centroid = sum / double(count);
    FEMeshFaceC *face = loop->face;

    FEMeshHalfEdgeC *first = nullptr;
    FEMeshHalfEdgeC *previous = nullptr;
    for (int i = 0; i < count; ++i) {
        const int j = i == 0 ? count - 1 : i - 1;
        FEMeshVertexC *vj = vertices[j];
        FEMeshVertexC *vi = vertices[i];
        FEMeshEdgeC *partner = old[j] && old[i] ? findPartnerEdge(vj, vi, count, centroid) : nullptr;

        FEMeshHalfEdgeC *he = newHalfEdge(vj, loop);
        vj->halfEdge = he;
        he->prev = previous;
        if (previous)
            previous->next = he;
        else
            first = he;

        if (partner && !partner->he2) {
            partner->he2 = he;
            const FEMeshFaceC *other = partner->he1->face();
            if (currentSurfaceId != 0)
                partner->smooth = other && other->surfaceId == face->surfaceId;
            else
                partner->smooth = other && toDouble3(other->normal).dot(toDouble3(face->normal)) > smoothThreshold;
            he->edge = partner;
        } else {
            if (partner)
                manifold = false;
            FEMeshEdgeC *e = newEdge();
            e->he1 = he;
            vj->edges.append(e);
            vi->edges.append(e);
            appendEdge(e);
            he->edge = e;
        }
        previous = he;
    }
    first->prev = previous;
    previous->next = first;
    loop->halfEdge = first;
}

FEMeshFaceC *FEMeshPartC::createFace(const Point3D *points, int count, const Point3D &normal,
                                     FEMeshFaceInfoI *faceInfo, float creaseAngle, std::uint64_t surfaceId)
{
    FEMESH_ASSERT_TEXT(count >= 3, "pList.count()>=3");
    if (count < 3)
        return nullptr;
    FEMeshFaceC *face = newFace();
    face->faceInfo = faceInfo;
    currentFace = face;
    FEMeshLoopC *loop = newLoop(face);
    smoothThreshold = float(1.0 - std::sin(double(creaseAngle) * 0.017453292519943295));
    currentSurfaceId = surfaceId;
    face->firstLoop = face->lastLoop = loop;
    face->normal = toFloat3(normal);
    face->surfaceId = std::uint32_t(surfaceId);
    buildLoop(loop, points, count);
    face->id = nextFaceId++;
    appendFace(face);
    return face;
}

FEMeshFaceC *FEMeshPartC::CreateFace(const QList<Point3D> &polygon, const Point3D &normal,
                                     FEMeshFaceInfoI *faceInfo, float creaseAngle, std::uint64_t surfaceId)
{
    return createFace(polygon.constData(), int(polygon.size()), normal, faceInfo, creaseAngle, surfaceId);
}

bool FEMeshPartC::addHole(const QList<Point3D> &polygon)
{
    if (polygon.size() < 3 || !currentFace)
        return false;
    FEMeshLoopC *loop = newLoop(currentFace);
    appendLoop(currentFace, loop);
    buildLoop(loop, polygon.constData(), int(polygon.size()));
    return true;
}

bool FEMeshPartC::addTriangle(const Point3D &p1, const Point3D &p2, const Point3D &p3)
{
    const Point3D corners[3] = {p1, p2, p3};
    const Point3D normal = (p2 - p1).cross(p3 - p1).normalized();
    createFace(corners, 3, normal, nullptr, 15.0f, 0);
    currentFace = nullptr;
    return true;
}

// ---------------------------------------------------------------------------
// Deletion primitives

void FEMeshPartC::emptyLoop(FEMeshLoopC *loop)
{
    // Once its neighbours are gone a half-edge no longer knows where it ends,
    // so the ends are taken while the cycle is whole.
    QVarLengthArray<std::pair<FEMeshHalfEdgeC *, FEMeshVertexC *>, 16> sides;
    forEachHalfEdge(loop, [&](FEMeshHalfEdgeC *he) { sides.append({he, he->endVertex()}); });
    for (const auto &side : sides)
        deleteHalfEdge(side.first, true, side.second);
    loop->halfEdge = nullptr;
}

void FEMeshPartC::deleteHalfEdge(FEMeshHalfEdgeC *he, bool keepLoop)
{
    if (he)
        deleteHalfEdge(he, keepLoop, he->endVertex());
}

void FEMeshPartC::deleteHalfEdge(FEMeshHalfEdgeC *he, bool keepLoop, FEMeshVertexC *end)
{
    FEMeshVertexC *v = he->vertex;
    FEMeshHalfEdgeC *twin = he->twin();
    if (v && v->halfEdge == he) {
        // Turning around the vertex finds the next half-edge that leaves it;
        // at a border (or where the twin runs the same way) the vertex's
        // edges give one, so a vertex still in use keeps a half-edge.
        FEMeshHalfEdgeC *turned = twin ? twin->next : nullptr;
        v->halfEdge = turned && turned != he && turned->vertex == v ? turned : otherLeavingHalfEdge(v, he);
    }

    if (FEMeshEdgeC *e = he->edge) {
        if (e->he1 == he) {
            e->he1 = nullptr;
            removeEdgeFromVertex(v, e);
        } else if (e->he2 == he) {
            e->he2 = nullptr;
            removeEdgeFromVertex(v, e);
        }
        if (!e->he1 && !e->he2) {
            // No vertex list may keep a deleted edge.
            removeEdgeFromVertex(v, e);
            removeEdgeFromVertex(end, e);
            removeEdge(e);
        }
        he->edge = nullptr;
    }

    if (he->next)
        he->next->prev = he->prev;
    if (he->prev)
        he->prev->next = he->next;

    FEMeshLoopC *loop = he->loop;
    if (loop && loop->halfEdge == he) {
        FEMeshHalfEdgeC *following = he->next;
        if (following && following != he) {
            loop->halfEdge = following;
        } else {
            loop->halfEdge = nullptr;
            if (!keepLoop) {
                he->loop = nullptr;
                deleteLoop(loop, false);
            }
        }
    }
    forgetHalfEdge(he);
    destroyHalfEdge(he);
}

void FEMeshPartC::deleteLoop(FEMeshLoopC *loop, bool keepFace)
{
    if (!loop)
        return;
    emptyLoop(loop);
    FEMeshFaceC *face = loop->face;
    detachLoop(loop);
    if (face && !face->firstLoop && !keepFace)
        deleteFace(face);
    destroyLoop(loop);
}

void FEMeshPartC::deleteFace(FEMeshFaceC *face)
{
    if (!face)
        return;
    while (FEMeshLoopC *loop = face->firstLoop) {
        emptyLoop(loop);
        detachLoop(loop);
        destroyLoop(loop);
    }
    unlinkFace(face);
    forgetFace(face);
    destroyFace(face);
}

// ---------------------------------------------------------------------------
// Repairs

void FEMeshPartC::cutOutEdge(FEMeshHalfEdgeC *x, FEMeshHalfEdgeC *y)
{
    FEMeshHalfEdgeC *xNext = x->next;
    FEMeshHalfEdgeC *xPrev = x->prev;
    FEMeshHalfEdgeC *yNext = y->next;
    FEMeshHalfEdgeC *yPrev = y->prev;
    xPrev->next = yNext;
    yNext->prev = xPrev;
    yPrev->next = xNext;
    xNext->prev = yPrev;
    x->vertex->halfEdge = yNext;
    y->vertex->halfEdge = xNext;
    clearLinks(x);
    clearLinks(y);
    deleteHalfEdge(x, false);
    deleteHalfEdge(y, false);
}

bool FEMeshPartC::mergeLoopsAcrossEdge(FEMeshHalfEdgeC *hef1, FEMeshHalfEdgeC *hef2)
{
    CheckCorrect();
    FEMeshLoopC *l1 = hef1->loop;
    FEMeshLoopC *l2 = hef2->loop;
    // Only two proper cycles can be spliced.
    if (!l1 || !l2 || l1 == l2 || hef1->next == hef1 || hef2->next == hef2)
        return true;
    FEMeshFaceC *p = l1->face;
    FEMeshFaceC *q = l2->face;

    // The half-edges of the first loop, from the one after hef1 up to the
    // one before hef2's successor, join the second loop.
    FEMeshHalfEdgeC *a = hef1->next;
    FEMeshHalfEdgeC *b = hef2->next;
    l1->halfEdge = nullptr;
    l2->halfEdge = b;
    cutOutEdge(hef1, hef2);
    for (FEMeshHalfEdgeC *he = a; he && he != b; he = he->next)
        he->loop = l2;

    detachLoop(l1);
    destroyLoop(l1);
    if (p && q && p != q) {
        while (FEMeshLoopC *l = p->firstLoop) {
            detachLoop(l);
            appendLoop(q, l);
        }
    }
    if (p && p != q)
        deleteFace(p);
    CheckCorrect();
    return true;
}

bool FEMeshPartC::removeKnifeEdge(FEMeshHalfEdgeC *hef1, FEMeshHalfEdgeC *hef2)
{
    FEMESH_ASSERT_TEXT(hef1->loop == hef2->loop, "hef1->loop==hef2->loop");
    FEMESH_ASSERT_TEXT(hef1 != hef2, "hef1!=hef2");
    FEMESH_ASSERT_TEXT(hef1->next && hef1->prev && hef2->prev && hef2->next,
                       "hef1->next!=0 && hef1->prev!=0 && hef2->prev!=0 && hef2->next!=0");
    FEMESH_ASSERT_TEXT(!(hef1->next == hef1 && hef1->prev == hef1), "!(hef1->next==hef1 && hef1->prev==hef1)");
    FEMESH_ASSERT_TEXT(!(hef2->next == hef2 && hef2->prev == hef2), "!(hef2->next==hef2 && hef2->prev==hef2)");
    FEMESH_ASSERT_TEXT(!(hef1->next == hef2 && hef2->next == hef1), "!(hef1->next==hef2 && hef2->next==hef1)");
    FEMESH_ASSERT_TEXT(!(hef1->prev == hef2 && hef2->prev == hef1), "!(hef1->prev==hef2 && hef2->prev==hef1)");
    CheckCorrect();

    FEMeshLoopC *loop = hef1->loop;
    FEMeshFaceC *face = loop ? loop->face : nullptr;
    FEMeshHalfEdgeC *before = hef1->prev;
    FEMeshHalfEdgeC *after = hef2->next;
    // A spike is a loop of its own only when nothing else is left; that case
    // belongs to deleteLoop.
    if (loop && before && after && after != hef1 && before != hef2) {
        before->next = after;
        after->prev = before;
        if (hef1->vertex)
            hef1->vertex->halfEdge = after;
        // The spike's tip is left unused, unless other faces meet there.
        if (hef2->vertex)
            hef2->vertex->halfEdge = otherLeavingHalfEdge(hef2->vertex, hef1, hef2);
        loop->halfEdge = after;
        const int remaining = loop->halfEdgeCount();
        if (remaining < 3) {
            emptyLoop(loop);
            detachLoop(loop);
            destroyLoop(loop);
        }
        if (face && !face->firstLoop)
            deleteFace(face);
    }
    clearLinks(hef1);
    clearLinks(hef2);
    deleteHalfEdge(hef1, false);
    deleteHalfEdge(hef2, false);
    CheckCorrect();
    return true;
}

bool FEMeshPartC::equalNormals(const FEMeshFaceC *a, const FEMeshFaceC *b) const
{
    for (int k = 0; k < 3; ++k) {
        if (!(std::fabs(double(a->normal[k]) - double(b->normal[k])) <= tolerance))
            return false;
    }
    return true;
}

bool FEMeshPartC::splitLoopAtBridge(FEMeshEdgeC *edge)
{
    FEMeshHalfEdgeC *he1 = edge->he1;
    FEMeshHalfEdgeC *he2 = edge->he2;
    FEMeshLoopC *loop1 = he1->loop;
    FEMeshFaceC *face = loop1->face;
    FEMeshHalfEdgeC *a = he1->prev;
    FEMeshHalfEdgeC *b = he1->next;

    FEMeshLoopC *loop2 = newLoop(face);
    appendLoop(face, loop2);
    loop2->halfEdge = a;
    loop1->halfEdge = b;
    cutOutEdge(he1, he2);

    FEMeshHalfEdgeC *he = a;
    do {
        FEMESH_ASSERT_TEXT(he->loop == loop1, "he->loop==loop1");
        he->loop = loop2;
        he = he->next;
    } while (he && he != a);

    for (FEMeshLoopC *l : {loop1, loop2}) {
        if (l->halfEdgeCount() < 3) {
            emptyLoop(l);
            detachLoop(l);
            destroyLoop(l);
        }
    }
    if (face && !face->firstLoop)
        deleteFace(face);
    return true;
}

int FEMeshPartC::optimizeEdge(FEMeshEdgeC *e, int phase)
{
    FEMeshHalfEdgeC *h1 = e->he1;
    FEMeshHalfEdgeC *h2 = e->he2;
    if (!h1 || !h2)
        return 0;
    FEMeshFaceC *f1 = h1->face();
    FEMeshFaceC *f2 = h2->face();
    if (!f1 || !f2 || !equalNormals(f1, f2))
        return 0;
    // Splicing cycles needs sides that run opposite ways; faces wound against
    // each other (possible only with degenerate, zero normals) stay apart.
    if (h1->vertex != h2->endVertex() || h2->vertex != h1->endVertex())
        return 0;

    switch (phase) {
    case 1:
        // Merge the face of he2 into that of he1.
        if (f1 != f2 && (f1->surfaceId == f2->surfaceId || mergeAcrossSurfaces)) {
            mergeLoopsAcrossEdge(h2, h1);
            return 1;
        }
        return 0;
    case 2:
        if (f1 != f2 || h1->loop != h2->loop)
            return 0;
        if (h1->next == h2 && h2->prev == h1 && h2->next == h1 && h1->prev == h2) {
            deleteLoop(h1->loop, false);
            return 1;
        }
        if (h1->next == h2 && h2->prev == h1) {
            removeKnifeEdge(h1, h2);
            return 1;
        }
        if (h2->next == h1 && h1->prev == h2) {
            removeKnifeEdge(h2, h1);
            return 1;
        }
        return 0;
    default:
        if (f1 != f2)
            return 0;
        if (h1->loop != h2->loop) {
            mergeLoopsAcrossEdge(h1, h2);
            return 1;
        }
        if (h1->next != h2 && h2->next != h1 && h1->prev != h2 && h2->prev != h1) {
            splitLoopAtBridge(e);
            return 1;
        }
        return 0;
    }
}

bool FEMeshPartC::OptimizeLooper()
{
    int changes = 0;
    for (int phase = 1; phase <= 3; ++phase) {
        int passChanges;
        do {
            passChanges = 0;
            if (phase == 3)
                CheckCorrect();
            // Deleting an edge moves a cursor that points to it on, so the
            // walk survives the repairs.
            edgeCursor = firstEdge;
            while (edgeCursor) {
                nextEdgeCursor = edgeCursor->next;
                // Every counted change removes an edge, so the passes end
                // even on a damaged structure.
                const std::size_t before = m_edgePool.liveCount();
                optimizeEdge(edgeCursor, phase);
                if (m_edgePool.liveCount() < before)
                    ++passChanges;
                edgeCursor = nextEdgeCursor;
            }
            changes += passChanges;
        } while (passChanges > 0);
    }
    edgeCursor = nextEdgeCursor = nullptr;
    return changes > 0;
}

bool FEMeshPartC::removeCollinearVertices()
{
    CheckCorrect();
    bool removed = false;
    auto direction = [](const FEMeshEdgeC *e) {
        const FEMeshHalfEdgeC *h = e->he1;
        return (h->next->vertex->point() - h->vertex->point()).normalized();
    };
    vertexHash.forEachVertex([&](FEMeshVertexC *v) {
        if (v->edges.size() != 2)
            return;
        FEMeshEdgeC *e1 = v->edges[0];
        FEMeshEdgeC *e2 = v->edges[1];
        if (!e1->he1 || !e1->he2 || !e2->he1 || !e2->he2 || !e1->he1->next || !e2->he1->next)
            return;
        FEMeshHalfEdgeC *h = v->halfEdge;
        if (!h || !h->next || !h->prev)
            return;
        if (!(std::fabs(direction(e1).dot(direction(e2))) > 0.99999))
            return;
        // v must lie between exactly the two faces of h and its twin.
        FEMeshHalfEdgeC *t = h->twin();
        FEMeshHalfEdgeC *k = t ? t->next : nullptr;
        if (!k || !t->prev || h->prev != k->twin())
            return;
        FEMeshEdgeC *n = h->prev->edge;
        FEMeshEdgeC *e = h->edge;
        if (!n || n == e)
            return;
        const FEMeshHalfEdgeC *nh = n->he1 ? n->he1 : n->he2;
        if (!nh || !nh->next || (!samePoint(nh->vertex, v) && !samePoint(nh->next->vertex, v)))
            return;

        FEMeshVertexC *w = t->vertex;
        w->edges.removeOne(e);
        w->edges.append(n);
        v->edges.removeOne(e);
        v->edges.removeOne(n);
        v->halfEdge = nullptr;
        w->halfEdge = k;
        t->prev->next = k;
        k->prev = t->prev;
        h->next->prev = h->prev;
        h->prev->next = h->next;
        k->loop->halfEdge = k;
        h->prev->loop->halfEdge = h->prev;
        k->vertex = w;
        clearLinks(h);
        clearLinks(t);
        deleteHalfEdge(h, false);
        deleteHalfEdge(t, false);
        CheckCorrect();
        removed = true;
    });
    return removed;
}

void FEMeshPartC::removeUnusedVertices()
{
    vertexHash.removeVertices([this](FEMeshVertexC *v) {
        if (v->halfEdge || !v->edges.isEmpty())
            return false;
        forgetVertex(v);
        return true;
    });
}

void FEMeshPartC::optimize(double newTolerance)
{
    if (trianglesOnly)
        return;
    if (newTolerance != -1)
        tolerance = newTolerance;
    while (OptimizeLooper()) {
    }
    while (removeCollinearVertices()) {
    }
    removeUnusedVertices();
    splitFacesByLoopNesting();
    // The lists are needed only while faces are built.
    vertexHash.forEachVertex([](FEMeshVertexC *v) {
        v->edges.clear();
        v->edges.squeeze();
    });
}

// ---------------------------------------------------------------------------
// Edge collapse

void FEMeshPartC::collapseEdge(FEMeshEdgeC *edge, const Point3D &target)
{
    if (!edge)
        return;
    FEMeshHalfEdgeC *h1 = edge->he1;
    FEMeshHalfEdgeC *h2 = edge->he2;
    if (!h1 || !h2 || h1 == h2 || !h1->next || !h1->prev || !h2->next || !h2->prev)
        return;
    // Both sides must be triangles: the re-linking below joins the two
    // remaining sides of each.
    if (!isTriangleLoopEntry(h1) || !isTriangleLoopEntry(h2))
        return;
    FEMeshVertexC *v1 = h1->vertex;
    FEMeshVertexC *v2 = h2->vertex;
    FEMeshHalfEdgeC *a = h1->prev->twin();
    FEMeshHalfEdgeC *m = h1->next->twin();
    FEMeshHalfEdgeC *d = h2->next->twin();
    FEMeshHalfEdgeC *g = h2->prev->twin();
    if (!v1 || !v2 || v1 == v2 || !a || !m || !d || !g)
        return;
    if (a == m || a == d || a == g || m == d || m == g || d == g)
        return;
    {
        const FEMeshEdgeC *es[5] = {edge, h1->next->edge, h1->prev->edge, h2->next->edge, h2->prev->edge};
        for (int i = 0; i < 5; ++i)
            for (int j = i + 1; j < 5; ++j)
                if (es[i] == es[j])
                    return;
    }
    // No other edge may join the two vertices, or the collapse would fold
    // the surface onto itself. Both vertices must be surrounded by faces: the
    // half-edges leaving v2 are found by turning around it, which a border
    // would cut short.
    const std::size_t maxSteps = m_halfEdgePool.liveCount() + 1;
    auto closedWithoutJoin = [&](FEMeshHalfEdgeC *startAt, const FEMeshVertexC *other) {
        FEMeshHalfEdgeC *x = startAt;
        for (std::size_t step = 0; step < maxSteps; ++step) {
            if (x != h1 && x != h2 && x->endVertex() == other)
                return false;
            x = x->prev ? x->prev->twin() : nullptr;
            if (!x)
                return false;
            if (x == startAt)
                return true;
        }
        return false;
    };
    if (!closedWithoutJoin(a, v2) || !closedWithoutJoin(g, v1))
        return;

    FEMeshEdgeC *edgeM = m->edge;
    FEMeshEdgeC *edgeG = g->edge;
    FEMeshEdgeC *edgeA = a->edge;
    FEMeshEdgeC *edgeD = d->edge;
    FEMeshVertexC *x = a->endVertex();
    FEMeshVertexC *y = d->vertex;

    deleteFace(h1->face());
    deleteFace(h2->face());

    v1->halfEdge = a;
    if (x)
        x->halfEdge = m;
    if (y)
        y->halfEdge = d;

    for (FEMeshHalfEdgeC *s = g; s;) {
        s->vertex = v1;
        s = s->prev ? s->prev->twin() : nullptr;
        if (s == g)
            break;
    }
    // The edges at v2 now end at v1.
    for (FEMeshEdgeC *e : v2->edges) {
        if (e != edgeM && e != edgeG && !v1->edges.contains(e))
            v1->edges.append(e);
    }
    v2->edges.clear();
    v2->halfEdge = nullptr;

    removeEdgeFromVertex(x, edgeM);
    removeEdgeFromVertex(y, edgeG);
    removeEdge(edgeM);
    removeEdge(edgeG);
    if (edgeA->he1 == a)
        edgeA->he2 = m;
    else
        edgeA->he1 = m;
    m->edge = edgeA;
    if (edgeD->he1 == d)
        edgeD->he2 = g;
    else
        edgeD->he1 = g;
    g->edge = edgeD;
    // The deleted sides took these edges out of their start vertices' lists.
    for (FEMeshHalfEdgeC *he : {a, m, d, g}) {
        if (he->vertex && !he->vertex->edges.contains(he->edge))
            he->vertex->edges.append(he->edge);
    }

    vertexHash.moveVertex(v1, toFloat3(target));
    computeSmoothNormals();
}
