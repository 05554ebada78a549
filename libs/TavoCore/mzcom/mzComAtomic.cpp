#include "TavoCore/mzcom/mzComAtomic.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

int32_t mzAtomicAdd(volatile int32_t *value, int32_t n)
{
    return __atomic_add_fetch(value, n, __ATOMIC_SEQ_CST);
}

bool mzAtomicCas32(volatile int32_t *value, int32_t expected, int32_t desired)
{
    return __atomic_compare_exchange_n(value, &expected, desired, false, __ATOMIC_SEQ_CST,
                                       __ATOMIC_SEQ_CST);
}

bool mzAtomicCasPtr(void *volatile *value, void *expected, void *desired)
{
    return __atomic_compare_exchange_n(value, &expected, desired, false, __ATOMIC_SEQ_CST,
                                       __ATOMIC_SEQ_CST);
}

int32_t mzAtomicLoad(const volatile int32_t *value)
{
    return __atomic_load_n(value, __ATOMIC_ACQUIRE);
}

void mzComThreadSleep(unsigned milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

namespace {

struct ShutdownEntry {
    int32_t priority;
    mzComShutdownFn fn;
};
typedef std::vector<ShutdownEntry> ShutdownList;

// Plain static data so that registration works before any constructor ran.
ShutdownList *volatile g_shutdownList = nullptr;
volatile int32_t g_runnerEntered = 0;

ShutdownList *takeList()
{
    for (;;) {
        ShutdownList *list = g_shutdownList;
        if (mzAtomicCasPtrT(&g_shutdownList, list, static_cast<ShutdownList *>(nullptr)))
            return list;
    }
}

} // namespace

void mzComAddShutdownHandler(mzComShutdownFn fn, int32_t priority)
{
    if (mzAtomicCas32(&g_runnerEntered, 0, 1))
        std::atexit(&mzComRunShutdownHandlers);

    ShutdownList *list = takeList();
    if (!list)
        list = new ShutdownList;
    list->push_back({priority, fn});
    // Another thread may have put a list of its own back meanwhile: take it
    // out and merge, so that no registration is lost.
    while (!mzAtomicCasPtrT(&g_shutdownList, static_cast<ShutdownList *>(nullptr), list)) {
        ShutdownList *other = takeList();
        if (other) {
            list->insert(list->end(), other->begin(), other->end());
            delete other;
        }
    }
}

void mzComRunShutdownHandlers()
{
    ShutdownList *list = takeList();
    if (!list)
        return;
    std::stable_sort(list->begin(), list->end(),
                     [](const ShutdownEntry &a, const ShutdownEntry &b) { return a.priority > b.priority; });
    for (const ShutdownEntry &e : *list)
        e.fn();
    delete list;
}
