#include "TavoGeomCore/meshlib/FEMeshVertexHashC.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {
// Recent positions kept: up to 4096, about one per four vertices.
constexpr std::size_t MaxRecent = 4096;
constexpr std::size_t VerticesPerRecent = 4;
} // namespace

static_assert(offsetof(FEMeshFloat3, y) == sizeof(float) && offsetof(FEMeshFloat3, z) == 2 * sizeof(float),
              "the hash reads positions as three consecutive floats");

FEMeshVertexHashC::FEMeshVertexHashC() : m_hash(1e-5)
{
}

FEMeshVertexHashC::~FEMeshVertexHashC()
{
    clear();
}

FEMeshVertexHashC::Recent *FEMeshVertexHashC::recentSlot(const FEMeshFloat3 &point) const
{
    if (m_recent.empty())
        return nullptr;
    std::uint32_t bits[3];
    std::memcpy(bits, &point.x, sizeof bits);
    const std::uint64_t h = (bits[0] * 0x9E3779B97F4A7C15ull) ^ (bits[1] * 0xC2B2AE3D27D4EB4Full) ^
                            (bits[2] * 0x165667B19E3779F9ull);
    return &m_recent[(h >> 32) & (m_recent.size() - 1)];
}

void FEMeshVertexHashC::remember(const FEMeshFloat3 &point, FEMeshVertexC *v) const
{
    if (Recent *slot = recentSlot(point)) {
        slot->position = point;
        slot->vertex = v;
    }
}

void FEMeshVertexHashC::forgetRecent() const
{
    for (Recent &r : m_recent)
        r.vertex = nullptr;
}

FEMeshVertexC *FEMeshVertexHashC::findVertex(const FEMeshFloat3 &point) const
{
    if (const Recent *slot = recentSlot(point)) {
        if (slot->vertex && slot->position == point)
            return slot->vertex;
    }
    FEMeshVertexC *v = m_hash.find(&point.x);
    if (v)
        remember(point, v);
    return v;
}

FEMeshVertexC *FEMeshVertexHashC::createVertex(const FEMeshFloat3 &point, int id)
{
    FEMeshVertexC *v = m_pool.create(point, id);
    m_hash.insert(v);
    const std::size_t size = m_recent.size();
    if (size < MaxRecent && m_hash.count() >= VerticesPerRecent * std::max<std::size_t>(64, 2 * size)) {
        // A grown table starts empty; the positions met next refill it.
        m_recent.assign(size ? 2 * size : 64, Recent());
    }
    remember(point, v);
    return v;
}

void FEMeshVertexHashC::moveVertex(FEMeshVertexC *v, const FEMeshFloat3 &position)
{
    forgetRecent();
    m_hash.remove(v);
    v->position = position;
    m_hash.insert(v);
}

void FEMeshVertexHashC::destroyVertex(FEMeshVertexC *v)
{
    m_pool.destroy(v);
}

void FEMeshVertexHashC::scaleAll(float factor)
{
    forgetRecent();
    m_hash.forEach([factor](FEMeshVertexC *v) { v->position *= factor; });
    // The cells follow the positions.
    m_hash.rehash();
}

void FEMeshVertexHashC::clear()
{
    m_recent.clear();
    m_recent.shrink_to_fit();
    m_hash.clear([this](FEMeshVertexC *v) { destroyVertex(v); });
    m_pool.releaseAll();
}
