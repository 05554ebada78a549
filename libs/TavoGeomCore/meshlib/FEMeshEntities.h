#pragma once
// The entities of a half-edge mesh part: vertices, edges, half-edges, loops
// and faces. A part owns all of them (FEMeshPartC); they are plain records
// linked by pointers and are created and destroyed only through the part (or,
// for vertices, through its vertex hash).

#include "TavoGeomCore/meshlib/FEMeshFaceInfoI.h"
#include "math/vectorC3d.h"

#include <QVarLengthArray>

#include <cstdint>

class FEMeshVertexC;
class FEMeshEdgeC;
class FEMeshHalfEdgeC;
class FEMeshLoopC;
class FEMeshFaceC;

// Positions and normals are kept in single precision to halve the memory of
// large meshes; everything that leaves the part is widened to double.
using FEMeshFloat3 = vectorC3dT<float>;

// The edges at a vertex while the part is being built; most vertices of a
// triangle mesh have at most eight.
using FEMeshEdgeList = QVarLengthArray<FEMeshEdgeC *, 8>;

// Base of everything that a pick can hit. The type code doubles as pick mask.
class FEMeshPickableEntityC
{
public:
    enum EntityType { Edge = 1, Face = 2, Vertex = 4 };

    int entityType;

protected:
    explicit FEMeshPickableEntityC(int type) : entityType(type) {}
};

class FEMeshVertexC : public FEMeshPickableEntityC
{
public:
    FEMeshVertexC(const FEMeshFloat3 &pos, int vertexId)
        : FEMeshPickableEntityC(Vertex), position(pos), id(vertexId)
    {
    }

    FEMeshFloat3 position;
    int id;
    // A half-edge that starts here (the most recently built one); null for an
    // unused vertex.
    FEMeshHalfEdgeC *halfEdge = nullptr;
    // Next vertex of the same hash bucket.
    FEMeshVertexC *hashNext = nullptr;
    // The edges incident to this vertex, in creation order. Filled while faces
    // are built; emptied by FEMeshPartC::optimize.
    FEMeshEdgeList edges;

    vectorC3d point() const { return vectorC3d(position.x, position.y, position.z); }
};

class FEMeshEdgeC : public FEMeshPickableEntityC
{
public:
    explicit FEMeshEdgeC(int edgeId) : FEMeshPickableEntityC(Edge), id(edgeId) {}

    // The half-edge that created the edge, and the opposite one (null on a
    // border).
    FEMeshHalfEdgeC *he1 = nullptr;
    FEMeshHalfEdgeC *he2 = nullptr;
    // The part's edge list.
    FEMeshEdgeC *next = nullptr;
    FEMeshEdgeC *prev = nullptr;
    int id;
    // Corner normals are averaged across a smooth edge; creases, feature
    // lines and borders are sharp.
    bool smooth = false;
};

class FEMeshHalfEdgeC
{
public:
    FEMeshHalfEdgeC(FEMeshVertexC *start, FEMeshLoopC *owner) : vertex(start), loop(owner) {}

    // Neighbours in the loop's cycle.
    FEMeshHalfEdgeC *next = nullptr;
    FEMeshHalfEdgeC *prev = nullptr;
    // Start vertex; the end vertex is the start vertex of next.
    FEMeshVertexC *vertex;
    FEMeshLoopC *loop;
    FEMeshEdgeC *edge = nullptr;
    // Smooth corner normal of the face at the start vertex.
    FEMeshFloat3 normal;
    // Scratch flag of single passes over all half-edges (fits the padding).
    std::uint8_t mark = 0;

    // The other half-edge of the edge, null at an open border.
    FEMeshHalfEdgeC *twin() const;
    FEMeshVertexC *endVertex() const { return next ? next->vertex : nullptr; }
    FEMeshFaceC *face() const;
};

class FEMeshLoopC
{
public:
    explicit FEMeshLoopC(FEMeshFaceC *owner) : face(owner) {}

    // Entry of the cycle; null only while the loop is torn down.
    FEMeshHalfEdgeC *halfEdge = nullptr;
    FEMeshFaceC *face;
    FEMeshLoopC *next = nullptr;

    int halfEdgeCount() const;
};

class FEMeshFaceC : public FEMeshPickableEntityC
{
public:
    FEMeshFaceC() : FEMeshPickableEntityC(Face) {}

    // The first loop is the outer boundary, further loops are holes.
    FEMeshLoopC *firstLoop = nullptr;
    FEMeshLoopC *lastLoop = nullptr;
    // The part's face list.
    FEMeshFaceC *next = nullptr;
    FEMeshFaceC *prev = nullptr;
    refHandle<FEMeshFaceInfoI> faceInfo;
    FEMeshFloat3 normal;
    int id = 0;
    // Surface the face was created for; 0 for triangles from files.
    std::uint32_t surfaceId = 0;
    // Scratch mark of face walks.
    std::uint8_t mark = 0;

    int loopCount() const;
};

inline FEMeshHalfEdgeC *FEMeshHalfEdgeC::twin() const
{
    if (!edge)
        return nullptr;
    if (edge->he1 == this)
        return edge->he2;
    if (edge->he2 == this)
        return edge->he1;
    return nullptr;
}

inline FEMeshFaceC *FEMeshHalfEdgeC::face() const
{
    return loop ? loop->face : nullptr;
}

inline int FEMeshLoopC::halfEdgeCount() const
{
    int n = 0;
    if (FEMeshHalfEdgeC *he = halfEdge) {
        do {
            ++n;
            he = he->next;
        } while (he && he != halfEdge);
    }
    return n;
}

inline int FEMeshFaceC::loopCount() const
{
    int n = 0;
    for (FEMeshLoopC *l = firstLoop; l; l = l->next)
        ++n;
    return n;
}

// Calls f(half-edge) for each half-edge of the loop, from its entry along
// next. f may change what the half-edge refers to, but not its next link.
template <class F>
void forEachHalfEdge(const FEMeshLoopC *loop, F f)
{
    FEMeshHalfEdgeC *const entry = loop->halfEdge;
    FEMeshHalfEdgeC *he = entry;
    if (!he)
        return;
    do {
        FEMeshHalfEdgeC *following = he->next;
        f(he);
        he = following;
    } while (he && he != entry);
}

// The single-precision length used for the float normals of the part:
// v divided by its length, or v itself when the length is 0.
inline FEMeshFloat3 normalizedFloat(const FEMeshFloat3 &v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length != 0.0f ? FEMeshFloat3(v.x / length, v.y / length, v.z / length) : v;
}

inline FEMeshFloat3 toFloat3(const vectorC3d &v)
{
    return FEMeshFloat3(float(v.x), float(v.y), float(v.z));
}

inline vectorC3d toDouble3(const FEMeshFloat3 &v)
{
    return vectorC3d(v.x, v.y, v.z);
}
