#pragma once
// The child cache of list and key containers: pointers to a node's children
// (or to its children of one key), filled lazily up to the highest index
// asked for, so that a loop over count() and nodeAt(i) walks the chain once.
//
// The cache is valid for the node, thread and modification counter it was
// filled with (and the key); a change of any of them refills it from the
// first child. A complete cache also notices children appended since by
// operations that do not count as modifications. Each operation holds the
// cache's recursive lock.

#include "TavoGeomCore/meta/metaTreeNode.h"

#include "TavoCore/mzcom/mzComCritSec.h"

#include <QString>

#include <array>
#include <memory>
#include <vector>

class metaObjChildCacheC
{
public:
    static constexpr uint64_t All = ~uint64_t(0);

    metaObjChildCacheC() = default;
    // A copy starts with an empty cache.
    metaObjChildCacheC(const metaObjChildCacheC &) : metaObjChildCacheC() {}
    metaObjChildCacheC &operator=(const metaObjChildCacheC &)
    {
        clear();
        return *this;
    }

    // The child at index (All: up to the last one) of the node's children
    // (with key set, of those named key); null past the end.
    metaTreePtrT fetch(metaTreePtrT node, const QString *key, uint64_t index);
    // The number of children (of the key) after fetch(All).
    int count(metaTreePtrT node, const QString *key);
    void clear();

    mzComCritSecC &lock() { return m_lock; }

private:
    enum { ChunkSize = 32 };
    typedef std::array<metaTreePtrT, ChunkSize> Chunk;

    metaTreePtrT at(uint64_t i) const { return (*m_chunks[i / ChunkSize])[i % ChunkSize]; }
    void push(metaTreePtrT n);

    mzComCritSecC m_lock;
    std::vector<std::unique_ptr<Chunk>> m_chunks;
    uint64_t m_count = 0;
    metaTreePtrT m_node = nullptr;
    int m_generation = 0;
    uint64_t m_thread = 0;
    bool m_keyed = false;
    QString m_key;
};
