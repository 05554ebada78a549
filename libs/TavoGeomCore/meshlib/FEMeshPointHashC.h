#pragma once
// A set of 3D points in which points within a tolerance of each other are one
// entry: the pools of triangle corners and normals of a triangle collector.

#include "TavoGeomCore/meshlib/FEMeshPool.h"
#include "TavoGeomCore/meshlib/FEMeshSpatialHash.h"
#include "math/vectorC3d.h"

class FEMeshPointHashC
{
public:
    struct Entry {
        explicit Entry(const vectorC3d &p) : x(p.x), y(p.y), z(p.z) {}
        double x;
        double y;
        double z;
        Entry *next = nullptr;

        vectorC3d point() const { return vectorC3d(x, y, z); }
    };

    explicit FEMeshPointHashC(double tolerance = 1e-7);
    ~FEMeshPointHashC();
    FEMeshPointHashC(const FEMeshPointHashC &) = delete;
    FEMeshPointHashC &operator=(const FEMeshPointHashC &) = delete;

    double tolerance() const { return m_hash.tolerance(); }
    int count() const { return int(m_hash.count()); }

    // The entry nearest to the point among those within the tolerance of it
    // in every coordinate, or null.
    Entry *find(const vectorC3d &point) const { return m_hash.find(&point.x); }
    // That entry, or a new one for the point.
    Entry *findOrInsert(const vectorC3d &point);

    // Iteration with the cursor kept in the hash.
    Entry *first() { return m_hash.first(); }
    Entry *next() { return m_hash.next(); }

    // Deletes every entry.
    void clear();

private:
    struct Traits {
        using Scalar = double;
        static const double *position(const Entry *e) { return &e->x; }
        static Entry *&next(Entry *e) { return e->next; }
    };

    FEMeshSpatialHashT<Entry, Traits> m_hash;
    FEMeshPoolT<Entry> m_pool;
};
