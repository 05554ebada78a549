#include "TavoGeomCore/meshlib/MeshReductionC.h"

#include "TavoGeomCore/meshlib/EdgeAccessC.h"
#include "TavoGeomCore/meshlib/FEMeshPartC.h"

#include <algorithm>
#include <limits>

namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();

// The half-edge starts a triangle: its cycle closes after three steps.
bool isTriangle(const FEMeshHalfEdgeC *g)
{
    const FEMeshHalfEdgeC *n1 = g->next;
    const FEMeshHalfEdgeC *n2 = n1 ? n1->next : nullptr;
    const FEMeshHalfEdgeC *n3 = n2 ? n2->next : nullptr;
    return n1 && n2 && g != n1 && g != n2 && g == n3;
}

// Walks the half-edges leaving the start vertex of first (each next one is
// the twin of the previous one's prev) and calls f on each until f returns
// false. Returns true when the walk came back to first, false when it hit an
// open border, f stopped it or it ran longer than the mesh allows.
template <class F>
bool aroundVertex(FEMeshHalfEdgeC *first, std::size_t maxSteps, F f)
{
    FEMeshHalfEdgeC *h = first;
    for (std::size_t step = 0; h && step < maxSteps; ++step) {
        if (!f(h))
            return false;
        h = h->prev ? h->prev->twin() : nullptr;
        if (h == first)
            return true;
    }
    return false;
}

vectorC3d positionOf(const FEMeshHalfEdgeC *h)
{
    return h && h->vertex ? h->vertex->point() : vectorC3d();
}

} // namespace

MeshReductionC::MeshReductionC(const refHandle<FEMeshPartC> &mesh)
    : m_mesh(mesh), m_edgeAccess(new EdgeAccessC(mesh))
{
}

MeshReductionC::~MeshReductionC() = default;

double MeshReductionC::vertexRemovalCost(FEMeshEdgeC *edge, FEMeshVertexC *vertex, bool &open)
{
    open = true;
    if (!edge || !vertex || !m_mesh)
        return Infinity;
    QVarLengthArray<FEMeshFloat3, 16> normals;
    const std::size_t maxSteps = std::size_t(m_mesh->halfEdgeCount()) + 1;
    const bool closed = aroundVertex(vertex->halfEdge, maxSteps, [&](FEMeshHalfEdgeC *h) {
        normals.append(h->normal);
        return true;
    });
    if (!closed)
        return Infinity;
    open = false;

    vectorC3d p1, p2;
    if (edge->he1) {
        p1 = positionOf(edge->he1);
        p2 = positionOf(edge->he1->next);
    } else if (edge->he2) {
        p1 = positionOf(edge->he2->next);
        p2 = positionOf(edge->he2);
    }
    const double length = (p1 - p2).length();
    const vectorC3d s1 = edge->he1 ? toDouble3(edge->he1->normal) : vectorC3d();
    const vectorC3d s2 = edge->he2 ? toDouble3(edge->he2->normal) : vectorC3d();

    // How far the surface around the vertex turns away from the nearer of
    // the two faces of the edge, at the worst corner.
    double worst = 0.0;
    for (const FEMeshFloat3 &nf : normals) {
        const vectorC3d n = toDouble3(nf);
        const double a = (1.0 - n.dot(s2)) / 2.0;
        const double b = (1.0 - n.dot(s1)) / 2.0;
        worst = std::max(worst, std::min(a, b));
    }
    return worst * length;
}

double MeshReductionC::edgeCollapseCost(EdgeCollapseCostC &entry)
{
    FEMeshEdgeC *e = entry.edge;
    FEMeshHalfEdgeC *he1 = e ? e->he1 : nullptr;
    FEMeshHalfEdgeC *he2 = e ? e->he2 : nullptr;
    entry.collapseToSecond = true;
    entry.cost = Infinity;
    if (!he1 || !he2 || !m_mesh)
        return Infinity;
    FEMeshVertexC *t = he1->vertex;
    FEMeshVertexC *u = he2->vertex;

    bool allowed = isTriangle(he1) && isTriangle(he2) && he1->prev && he2->prev;
    if (allowed) {
        // The two triangles must not share a side besides the edge.
        const FEMeshEdgeC *sides[5] = {e, he1->next->edge, he1->prev->edge, he2->next->edge, he2->prev->edge};
        int distinct = 0;
        for (int i = 0; i < 5; ++i) {
            if (!sides[i]) {
                allowed = false;
                break;
            }
            if (std::find(sides, sides + i, sides[i]) == sides + i)
                ++distinct;
        }
        allowed = allowed && distinct == 5;
    }
    if (allowed) {
        FEMeshHalfEdgeC *a0 = he1->prev->twin();
        FEMeshHalfEdgeC *b0 = he2->prev->twin();
        if (!a0 || !b0)
            return Infinity;
        // A second edge between t and u would fold the surface onto itself.
        const std::size_t maxSteps = std::size_t(m_mesh->halfEdgeCount()) + 1;
        auto noOtherJoin = [&](FEMeshHalfEdgeC *start, const FEMeshVertexC *other) {
            bool joined = false;
            aroundVertex(start, maxSteps, [&](FEMeshHalfEdgeC *h) {
                joined = h != he1 && h != he2 && h->endVertex() == other;
                return !joined;
            });
            return !joined;
        };
        allowed = noOtherJoin(a0, u) && noOtherJoin(b0, t);
    }

    double costFirst = Infinity;
    double costSecond = Infinity;
    bool openFirst = false;
    bool openSecond = false;
    if (allowed) {
        costFirst = vertexRemovalCost(e, t, openFirst);
        costSecond = vertexRemovalCost(e, u, openSecond);
    }
    if (openFirst || openSecond)
        return Infinity;
    if (costSecond > costFirst) {
        entry.collapseToSecond = true;
        entry.cost = costFirst;
    } else {
        entry.collapseToSecond = false;
        entry.cost = costSecond;
    }
    return entry.cost;
}

void MeshReductionC::applyCollapse(const EdgeCollapseC &collapse, EdgeAccessIF *edgeAccess)
{
    if (!edgeAccess)
        return;
    FEMeshEdgeC *e = edgeAccess->edge(unsigned(collapse.edgeId));
    if (!e)
        return;
    const FEMeshHalfEdgeC *kept = collapse.collapseToSecond ? e->he2 : e->he1;
    if (!kept || !kept->vertex)
        return;
    edgeAccess->collapseEdge(e, kept->vertex->point());
}

bool MeshReductionC::collapseCheapestEdge()
{
    m_costs.clear();
    if (!m_mesh)
        return false;
    // Candidates in edge-list order, which also decides between equal costs
    // (the table's own order is not stable).
    QList<FEMeshEdgeC *> candidates;
    for (FEMeshEdgeC *e = m_mesh->firstEdge; e; e = e->next) {
        const FEMeshHalfEdgeC *h1 = e->he1;
        const FEMeshHalfEdgeC *h2 = e->he2;
        if (!h1 || !h2 || !h1->next || !h2->next || h1->next == h2 || h2->next == h1 || h1->vertex == h2->vertex)
            continue;
        EdgeCollapseCostC entry;
        entry.edgeId = unsigned(e->id);
        entry.edge = e;
        entry.collapseToSecond = true;
        entry.cost = Infinity;
        m_costs.insert(entry.edgeId, entry);
        candidates.append(e);
    }
    EdgeCollapseCostC *best = nullptr;
    double bestCost = Infinity;
    for (FEMeshEdgeC *e : candidates) {
        auto it = m_costs.find(unsigned(e->id));
        if (it == m_costs.end() || it->edge != e)
            continue; // a repeated id: the later edge holds the entry
        edgeCollapseCost(*it);
        if (it->cost < bestCost) {
            bestCost = it->cost;
            best = &*it;
        }
    }
    if (!best || bestCost > MaxCollapseCost)
        return false;

    EdgeCollapseC collapse;
    collapse.edgeId = int(best->edgeId);
    collapse.collapseToSecond = best->collapseToSecond;
    best->cost = Infinity;
    const int edgesBefore = m_mesh->edgeCount();
    applyCollapse(collapse, m_edgeAccess.get());
    // The mesh part refuses collapses its neighbourhood does not allow; such
    // a step did nothing and must not count as one.
    if (m_mesh->edgeCount() == edgesBefore)
        return false;
    m_collapses.append(collapse);
    return true;
}
