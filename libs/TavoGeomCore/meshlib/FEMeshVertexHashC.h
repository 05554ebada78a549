#pragma once
// The vertices of a mesh part (or a stand-alone vertex set), searchable by
// position within a merge tolerance. The hash owns its vertices.

#include "TavoGeomCore/meshlib/FEMeshEntities.h"
#include "TavoGeomCore/meshlib/FEMeshPool.h"
#include "TavoGeomCore/meshlib/FEMeshSpatialHash.h"

#include <vector>

class FEMeshVertexHashC
{
public:
    FEMeshVertexHashC();
    ~FEMeshVertexHashC();
    FEMeshVertexHashC(const FEMeshVertexHashC &) = delete;
    FEMeshVertexHashC &operator=(const FEMeshVertexHashC &) = delete;

    // Box tolerance of the lookups; 1e-5 at construction.
    double mergeTolerance() const { return m_hash.tolerance(); }
    void setMergeTolerance(double tolerance) { m_hash.setTolerance(tolerance); }

    // The vertex nearest to the point among those within the merge tolerance
    // of it in every coordinate, or null.
    FEMeshVertexC *findVertex(const FEMeshFloat3 &point) const;
    // A new vertex at the point, added without looking for an equal one.
    FEMeshVertexC *createVertex(const FEMeshFloat3 &point, int id);
    // Moves a vertex of this hash to a new position.
    void moveVertex(FEMeshVertexC *v, const FEMeshFloat3 &position);
    // Unlinks and deletes every vertex for which pred holds; the count removed.
    template <class Pred>
    int removeVertices(Pred pred)
    {
        forgetRecent();
        return int(m_hash.removeIf(pred, [this](FEMeshVertexC *v) { destroyVertex(v); }));
    }

    int count() const { return int(m_hash.count()); }
    bool isEmpty() const { return m_hash.isEmpty(); }

    // Iteration through the cursor kept in the hash, bucket by bucket; only
    // one at a time, and nothing may be added or removed meanwhile.
    FEMeshVertexC *firstVertex() { return m_hash.first(); }
    FEMeshVertexC *nextVertex() { return m_hash.next(); }
    // Iteration that leaves the cursor alone.
    template <class F>
    void forEachVertex(F f) const
    {
        m_hash.forEach(f);
    }

    // Puts every vertex into the bucket of its present position, after the
    // positions were changed in place (forEachVertex with a non-const vertex).
    void positionsChanged()
    {
        forgetRecent();
        m_hash.rehash();
    }
    // Multiplies every position by the factor. Box and normals of the owning
    // part stay as they were.
    void scaleAll(float factor);
    // Deletes every vertex.
    void clear();

private:
    struct Traits {
        using Scalar = float;
        static const float *position(const FEMeshVertexC *v) { return &v->position.x; }
        static FEMeshVertexC *&next(FEMeshVertexC *v) { return v->hashNext; }
    };

    void destroyVertex(FEMeshVertexC *v);

    // Model files repeat each corner in several facets written close to each
    // other; a small table of recently met positions answers most repeats
    // without a walk through the hash. Only exact matches are taken from it
    // (the nearest vertex possible); it grows with the hash and is dropped
    // whenever a vertex moves or goes.
    struct Recent {
        FEMeshFloat3 position;
        FEMeshVertexC *vertex = nullptr;
    };
    Recent *recentSlot(const FEMeshFloat3 &point) const;
    void remember(const FEMeshFloat3 &point, FEMeshVertexC *v) const;
    void forgetRecent() const;

    FEMeshSpatialHashT<FEMeshVertexC, Traits> m_hash;
    FEMeshPoolT<FEMeshVertexC> m_pool;
    mutable std::vector<Recent> m_recent;
};
