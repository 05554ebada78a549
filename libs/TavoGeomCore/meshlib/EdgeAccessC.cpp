#include "TavoGeomCore/meshlib/EdgeAccessC.h"

#include "TavoGeomCore/meshlib/FEMeshPartC.h"

EdgeAccessC::EdgeAccessC(const refHandle<FEMeshPartC> &mesh) : m_mesh(mesh)
{
    if (!m_mesh)
        return;
    m_edges.reserve(m_mesh->edgeCount());
    for (FEMeshEdgeC *e = m_mesh->firstEdge; e; e = e->next)
        m_edges.insert(unsigned(e->id), e);
}

EdgeAccessC::~EdgeAccessC() = default;

FEMeshEdgeC *EdgeAccessC::edge(unsigned int id)
{
    return m_edges.value(id, nullptr);
}

void EdgeAccessC::collapseEdge(FEMeshEdgeC *edge, const vectorC3d &point)
{
    if (!m_mesh || !edge)
        return;
    // The collapse deletes the edge and the two side edges that merge into
    // their neighbours; keep the table from handing out pointers to them.
    const FEMeshHalfEdgeC *h1 = edge->he1;
    const FEMeshHalfEdgeC *h2 = edge->he2;
    const FEMeshEdgeC *doomed[3] = {edge, h1 && h1->next ? h1->next->edge : nullptr,
                                    h2 && h2->prev ? h2->prev->edge : nullptr};
    unsigned int ids[3] = {};
    for (int i = 0; i < 3; ++i)
        ids[i] = doomed[i] ? unsigned(doomed[i]->id) : 0u;
    const int before = m_mesh->edgeCount();
    m_mesh->collapseEdge(edge, point);
    if (m_mesh->edgeCount() == before)
        return;
    for (int i = 0; i < 3; ++i) {
        auto it = m_edges.find(ids[i]);
        if (doomed[i] && it != m_edges.end() && it.value() == doomed[i])
            m_edges.erase(it);
    }
}
