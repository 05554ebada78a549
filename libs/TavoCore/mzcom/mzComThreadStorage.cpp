#include "TavoCore/mzcom/mzComThreadStorage.h"

#include "TavoCore/mzcom/mzComAtomic.h"
#include "TavoCore/mzcom/mzComThread.h"

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <vector>

namespace {

// One thread's cells. A deque keeps the address of every cell stable while
// the array grows, so a cell pointer handed out stays usable.
struct ThreadCells {
    std::deque<void *> cells;
    // Set by the thread's exit guard; the next sweep cleans the cells up.
    std::atomic<bool> ended{false};
};
typedef std::shared_ptr<ThreadCells> ThreadCellsPtr;

class ThreadStorageRegistry;

// Bumped for every registry made, so that a thread notices that the registry
// its cached cells belong to was destroyed at shut-down and a new one made.
std::atomic<uint64_t> g_generation{0};

struct ThreadCellsCache {
    ThreadCells *cells = nullptr;
    uint64_t generation = 0;
};
thread_local ThreadCellsCache t_cache;

// Marks the thread's cells as ended when the thread exits.
struct ThreadExitGuard {
    ThreadCellsPtr cells;
    ~ThreadExitGuard()
    {
        if (cells)
            cells->ended.store(true);
    }
};
thread_local ThreadExitGuard t_exitGuard;

// The slot table outlives a registry: when the registry is destroyed (by the
// shutdown list) and made again, the indexes handed out before keep their
// clean-up functions, so their holders still own the same slots. Touched only
// by the registry's constructor and destructor, which the lazy-instance state
// word keeps apart.
struct CarriedSlots {
    std::vector<mzComThreadStorageCleanupFn> cleanups;
    std::vector<int32_t> free;
};
// Plain static data (no destructor), so it is there whenever a registry goes.
CarriedSlots *g_carried = nullptr;

CarriedSlots &carried()
{
    if (!g_carried)
        g_carried = new CarriedSlots;
    return *g_carried;
}

class ThreadStorageRegistry
{
public:
    ThreadStorageRegistry()
        : m_generation(++g_generation), m_count(int32_t(carried().cleanups.size())),
          m_cleanups(carried().cleanups), m_free(carried().free)
    {
    }

    ~ThreadStorageRegistry()
    {
        lock();
        for (auto &entry : m_threads)
            cleanAll(*entry.second);
        m_threads.clear();
        carried().cleanups = m_cleanups;
        carried().free = m_free;
        unlock();
    }

    int32_t alloc(mzComThreadStorageCleanupFn cleanup)
    {
        lock();
        int32_t index;
        if (!m_free.empty()) {
            index = m_free.back();
            m_free.pop_back();
            m_cleanups[index] = cleanup;
        } else {
            index = m_count++;
            m_cleanups.push_back(cleanup);
        }
        unlock();
        return index;
    }

    void **cell(int32_t index)
    {
        ThreadCells *cells = t_cache.generation == m_generation ? t_cache.cells : nullptr;
        if (!cells) {
            ThreadCellsPtr made = std::make_shared<ThreadCells>();
            lock();
            sweepEnded();
            made->cells.resize(m_count, nullptr);
            m_threads[mzComCurrentThreadId()] = made;
            unlock();
            t_exitGuard.cells = made;
            t_cache.cells = made.get();
            t_cache.generation = m_generation;
            cells = made.get();
        }
        if (cells->cells.size() <= size_t(index)) {
            // Grown under the lock: clearing walks every thread's array.
            lock();
            if (cells->cells.size() < size_t(m_count))
                cells->cells.resize(m_count, nullptr);
            unlock();
        }
        return &cells->cells[index];
    }

    void clear(int32_t index)
    {
        lock();
        mzComThreadStorageCleanupFn fn = m_cleanups[index];
        if (!fn) {
            unlock();
            return;
        }
        for (auto &entry : m_threads) {
            std::deque<void *> &cells = entry.second->cells;
            if (cells.size() > size_t(index) && cells[index]) {
                void *value = cells[index];
                cells[index] = nullptr;
                fn(value);
            }
        }
        unlock();
    }

    void release(int32_t index)
    {
        clear(index);
        lock();
        // Freed once; a second free of the same index changes nothing.
        if (m_cleanups[index]) {
            m_cleanups[index] = nullptr;
            m_free.push_back(index);
        }
        unlock();
    }

private:
    void lock()
    {
        while (!mzAtomicCas32(&m_lock, 0, 1))
            mzComThreadSleep(1);
    }
    void unlock() { mzAtomicCas32(&m_lock, 1, 0); }

    // Under the lock.
    void cleanAll(ThreadCells &cells)
    {
        for (size_t i = 0; i < cells.cells.size(); ++i) {
            void *value = cells.cells[i];
            if (value && m_cleanups[i]) {
                cells.cells[i] = nullptr;
                m_cleanups[i](value);
            }
        }
    }

    // Under the lock.
    void sweepEnded()
    {
        for (auto it = m_threads.begin(); it != m_threads.end();) {
            if (it->second->ended.load()) {
                cleanAll(*it->second);
                it = m_threads.erase(it);
            } else {
                ++it;
            }
        }
    }

    volatile int32_t m_lock = 0;
    const uint64_t m_generation;
    int32_t m_count;
    std::vector<mzComThreadStorageCleanupFn> m_cleanups;
    std::map<uint32_t, ThreadCellsPtr> m_threads;
    std::vector<int32_t> m_free;
};

struct RegistryTag {};
typedef mzComLazyInstanceT<ThreadStorageRegistry, -200000, RegistryTag> Registry;

} // namespace

int32_t allocThreadStorageSlot(mzComThreadStorageCleanupFn cleanup)
{
    return Registry::instance()->alloc(cleanup);
}

void **threadStorageSlot(int32_t index)
{
    return Registry::instance()->cell(index);
}

void freeThreadStorageSlot(int32_t index)
{
    Registry::instance()->release(index);
}

void clearThreadStorageSlot(int32_t index)
{
    Registry::instance()->clear(index);
}
