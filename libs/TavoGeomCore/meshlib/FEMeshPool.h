#pragma once
// Slab storage for the entities of one mesh part.
//
// A large mesh has millions of half-edges, loops, faces and edges; taking
// each from the general heap costs an allocation and a free per entity and
// scatters them through memory. A part keeps one pool per entity type
// instead: objects are carved out of 64 KiB slabs, freed slots go on a free
// list, and clearing the part returns whole slabs at once.
//
// Under AddressSanitizer a freed slot stays poisoned until it is handed out
// again, so a stale entity pointer is still reported.

#include <cstddef>
#include <new>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define FEMESH_POOL_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define FEMESH_POOL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define FEMESH_POOL_POISON(p, n) ((void)(p), (void)(n))
#define FEMESH_POOL_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

template <class T>
class FEMeshPoolT
{
public:
    FEMeshPoolT() = default;
    FEMeshPoolT(const FEMeshPoolT &) = delete;
    FEMeshPoolT &operator=(const FEMeshPoolT &) = delete;
    ~FEMeshPoolT() { releaseAll(); }

    template <class... Args>
    T *create(Args &&...args)
    {
        void *slot = takeSlot();
        return ::new (slot) T(std::forward<Args>(args)...);
    }

    void destroy(T *object)
    {
        if (!object)
            return;
        object->~T();
        FreeSlot *slot = reinterpret_cast<FreeSlot *>(object);
        slot->next = m_free;
        m_free = slot;
        FEMESH_POOL_POISON(slot, SlotSize);
        --m_live;
    }

    // Drops every slab. The caller has already run the destructors that
    // matter (objects with owning members); the others are simply forgotten.
    void releaseAll()
    {
        for (char *slab : m_slabs) {
            FEMESH_POOL_UNPOISON(slab, SlabBytes);
            ::operator delete(slab);
        }
        m_slabs.clear();
        m_free = nullptr;
        m_bump = nullptr;
        m_bumpEnd = nullptr;
        m_live = 0;
    }

    std::size_t liveCount() const { return m_live; }

private:
    struct FreeSlot {
        FreeSlot *next;
    };

    static constexpr std::size_t Align = alignof(T) > alignof(FreeSlot) ? alignof(T) : alignof(FreeSlot);
    static constexpr std::size_t RawSize = sizeof(T) > sizeof(FreeSlot) ? sizeof(T) : sizeof(FreeSlot);
    static constexpr std::size_t SlotSize = (RawSize + Align - 1) / Align * Align;
    static constexpr std::size_t SlabBytes = 64 * 1024;
    static constexpr std::size_t SlotsPerSlab = SlabBytes / SlotSize;
    static_assert(SlotsPerSlab > 0, "entity larger than a slab");
    static_assert(Align <= alignof(std::max_align_t), "over-aligned entity");

    void *takeSlot()
    {
        if (m_free) {
            FreeSlot *slot = m_free;
            FEMESH_POOL_UNPOISON(slot, SlotSize);
            m_free = slot->next;
            ++m_live;
            return slot;
        }
        if (m_bump == m_bumpEnd) {
            char *slab = static_cast<char *>(::operator new(SlabBytes));
            FEMESH_POOL_POISON(slab, SlabBytes);
            m_slabs.push_back(slab);
            m_bump = slab;
            m_bumpEnd = slab + SlotsPerSlab * SlotSize;
        }
        void *slot = m_bump;
        m_bump += SlotSize;
        FEMESH_POOL_UNPOISON(slot, SlotSize);
        ++m_live;
        return slot;
    }

    std::vector<char *> m_slabs;
    FreeSlot *m_free = nullptr;
    char *m_bump = nullptr;
    char *m_bumpEnd = nullptr;
    std::size_t m_live = 0;
};
