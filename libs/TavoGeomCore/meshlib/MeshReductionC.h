#pragma once
// The state of one mesh reduction: the collapses applied so far, the table of
// candidate edges with their collapse costs, and the edge access. The cost of
// a collapse measures how far the corner normals around the removed vertex
// turn away from the faces of the edge, times the edge length: short edges in
// flat regions are cheap, borders and creases are never touched.

#include "TavoCore/qt/reference.h"
#include "math/vectorC3d.h"

#include <QHash>
#include <QList>

#include <memory>

class EdgeAccessC;
class EdgeAccessIF;
class FEMeshEdgeC;
class FEMeshPartC;
class FEMeshVertexC;

// The collapse cost of one candidate edge.
class EdgeCollapseCostC
{
public:
    // True: the edge collapses onto the start vertex of its second half-edge
    // (the first one's vertex is removed); false: onto that of the first.
    bool collapseToSecond = true;
    // Infinity when the edge must not be collapsed.
    double cost = 0.0;
    unsigned int edgeId = 0;
    FEMeshEdgeC *edge = nullptr;
};

// One applied collapse.
class EdgeCollapseC
{
public:
    int edgeId = 0;
    bool collapseToSecond = false;
};

class MeshReductionC
{
public:
    // A collapse costing more than this ends the reduction.
    static constexpr double MaxCollapseCost = 0.05;

    explicit MeshReductionC(const refHandle<FEMeshPartC> &mesh);
    ~MeshReductionC();
    MeshReductionC(const MeshReductionC &) = delete;
    MeshReductionC &operator=(const MeshReductionC &) = delete;

    // Computes and stores the cost and direction of one table entry; returns
    // the cost.
    double edgeCollapseCost(EdgeCollapseCostC &entry);
    // The cost of removing vertex, an end of edge; infinity with open set
    // when the vertex lies on an open border.
    double vertexRemovalCost(FEMeshEdgeC *edge, FEMeshVertexC *vertex, bool &open);
    // Collapses the recorded edge onto the position of the vertex it keeps.
    void applyCollapse(const EdgeCollapseC &collapse, EdgeAccessIF *edgeAccess);

    // One reduction step: rebuilds the cost table over the candidate edges,
    // takes the cheapest (the first in edge-list order among equal costs)
    // and collapses it. False, with the mesh unchanged, when no edge costs
    // at most MaxCollapseCost or the collapse was refused.
    bool collapseCheapestEdge();

    const QList<EdgeCollapseC> &collapses() const { return m_collapses; }
    const QHash<unsigned int, EdgeCollapseCostC> &costs() const { return m_costs; }
    EdgeAccessC *edgeAccess() const { return m_edgeAccess.get(); }
    const refHandle<FEMeshPartC> &mesh() const { return m_mesh; }

private:
    QList<EdgeCollapseC> m_collapses;
    refHandle<FEMeshPartC> m_mesh;
    QHash<unsigned int, EdgeCollapseCostC> m_costs;
    std::unique_ptr<EdgeAccessC> m_edgeAccess;
};
