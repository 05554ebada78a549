#include "TavoGeomCore/meshlib/FEMeshPointHashC.h"

#include <cstddef>

static_assert(offsetof(FEMeshPointHashC::Entry, y) == sizeof(double) &&
                  offsetof(FEMeshPointHashC::Entry, z) == 2 * sizeof(double),
              "the hash reads positions as three consecutive doubles");
static_assert(offsetof(vectorC3d, y) == sizeof(double) && offsetof(vectorC3d, z) == 2 * sizeof(double),
              "points are looked up as three consecutive doubles");

FEMeshPointHashC::FEMeshPointHashC(double tolerance) : m_hash(tolerance)
{
}

FEMeshPointHashC::~FEMeshPointHashC()
{
    clear();
}

FEMeshPointHashC::Entry *FEMeshPointHashC::findOrInsert(const vectorC3d &point)
{
    if (Entry *e = find(point))
        return e;
    Entry *e = m_pool.create(point);
    m_hash.insert(e);
    return e;
}

void FEMeshPointHashC::clear()
{
    m_hash.clear([](Entry *) {});
    m_pool.releaseAll();
}
