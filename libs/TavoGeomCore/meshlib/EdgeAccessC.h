#pragma once
// Access to the edges of a mesh part by id, and the edge collapse, for the
// mesh reduction.

#include "TavoCore/qt/reference.h"
#include "math/vectorC3d.h"

#include <QHash>

class FEMeshEdgeC;
class FEMeshPartC;

class EdgeAccessIF
{
public:
    virtual ~EdgeAccessIF() = default;
    // The edge with that id, or null.
    virtual FEMeshEdgeC *edge(unsigned int id) = 0;
    // Collapses the edge of the mesh onto the point.
    virtual void collapseEdge(FEMeshEdgeC *edge, const vectorC3d &point) = 0;
};

class EdgeAccessC : public EdgeAccessIF, public PMemManager
{
public:
    // Indexes every edge of the part's edge list, in list order (a repeated
    // id replaces the earlier edge). The table is not updated afterwards:
    // collapses only remove edges, and callers take ids from the live list.
    explicit EdgeAccessC(const refHandle<FEMeshPartC> &mesh);
    ~EdgeAccessC() override;
    EdgeAccessC(const EdgeAccessC &) = delete;
    EdgeAccessC &operator=(const EdgeAccessC &) = delete;

    FEMeshEdgeC *edge(unsigned int id) override;
    void collapseEdge(FEMeshEdgeC *edge, const vectorC3d &point) override;

    const refHandle<FEMeshPartC> &mesh() const { return m_mesh; }

private:
    refHandle<FEMeshPartC> m_mesh;
    QHash<unsigned int, FEMeshEdgeC *> m_edges;
};
