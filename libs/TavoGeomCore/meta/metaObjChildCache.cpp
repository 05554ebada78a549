#include "TavoGeomCore/meta/metaObjChildCache.h"

namespace S = metaTreeStore;

void metaObjChildCacheC::clear()
{
    mzComCritSecLocker locker(m_lock);
    m_count = 0;
    m_node = nullptr;
    m_generation = 0;
    m_thread = 0;
    m_keyed = false;
    m_key.clear();
}

void metaObjChildCacheC::push(metaTreePtrT n)
{
    if (m_count / ChunkSize >= m_chunks.size())
        m_chunks.push_back(std::make_unique<Chunk>());
    (*m_chunks[m_count / ChunkSize])[m_count % ChunkSize] = n;
    ++m_count;
}

metaTreePtrT metaObjChildCacheC::fetch(metaTreePtrT node, const QString *key, uint64_t index)
{
    if (!node)
        return nullptr;
    mzComCritSecLocker locker(m_lock);
    const int generation = metaTreeGeneration();
    const uint64_t thread = S::currentThreadKey();
    const bool keyed = key != nullptr;
    bool emptied = false;
    if (!(m_node && m_node == node && m_thread == thread && m_generation == generation
          && m_keyed == keyed && (!keyed || m_key == *key))) {
        // Chunks stay allocated for reuse.
        m_count = 0;
        emptied = true;
    }
    m_node = node;
    m_generation = generation;
    m_thread = thread;
    m_keyed = keyed;
    if (keyed)
        m_key = *key;

    if (index != All && index < m_count)
        return at(index);
    if (index == All && !emptied) {
        if ((m_count == 0 && !node->firstChild) || (m_count > 0 && !at(m_count - 1)->next))
            return m_count ? at(m_count - 1) : nullptr;
    }
    metaTreePtrT taken = m_count ? at(m_count - 1) : nullptr;
    metaTreePtrT n = m_count ? taken->next : node->firstChild;
    while (n) {
        if (!keyed || S::nameEquals(n, *key)) {
            push(n);
            taken = n;
            if (index != All && index < m_count)
                return n;
        }
        n = n->next;
    }
    return index == All ? taken : nullptr;
}

int metaObjChildCacheC::count(metaTreePtrT node, const QString *key)
{
    if (!node)
        return 0;
    mzComCritSecLocker locker(m_lock);
    fetch(node, key, All);
    return int(m_count);
}
