#include "TavoCore/mzcom/mzComServerState.h"

#include "TavoCore/mzcom/mzComCritSec.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

// Zero at load and guarded by a lock that needs no constructor, so listeners
// can link themselves during static construction in any order.
struct mzComServerState {
    int32_t state = 0;
    mzComServerStateEventC *tail = nullptr; // oldest
    mzComServerStateEventC *head = nullptr; // newest
    // The listeners linked now; lets a start or stop pass skip a listener
    // destroyed meanwhile without touching it. Made with the first listener.
    std::unordered_set<const mzComServerStateEventC *> *linked = nullptr;
    mzComCritSecC lock;
};

namespace {
mzComServerState g_serverState;
} // namespace

struct mzComServerStateList {
    static void link(mzComServerStateEventC *l)
    {
        mzComServerState &s = g_serverState;
        mzComCritSecLocker guard(s.lock);
        if (l->m_linked)
            return;
        if (!s.linked)
            s.linked = new std::unordered_set<const mzComServerStateEventC *>();
        s.linked->insert(l);
        l->m_older = s.head;
        l->m_newer = nullptr;
        if (s.head)
            s.head->m_newer = l;
        s.head = l;
        if (!s.tail)
            s.tail = l;
        l->m_linked = true;
    }

    static void unlink(mzComServerStateEventC *l)
    {
        mzComServerState &s = g_serverState;
        mzComCritSecLocker guard(s.lock);
        if (!l->m_linked)
            return;
        if (l->m_older)
            l->m_older->m_newer = l->m_newer;
        else
            s.tail = l->m_newer;
        if (l->m_newer)
            l->m_newer->m_older = l->m_older;
        else
            s.head = l->m_older;
        l->m_older = l->m_newer = nullptr;
        l->m_linked = false;
        s.linked->erase(l);
        if (s.linked->empty()) {
            delete s.linked;
            s.linked = nullptr;
        }
    }

    // Under the lock: oldest to newest, sorted stably by kind, highest first.
    static std::vector<mzComServerStateEventC *> sorted()
    {
        std::vector<mzComServerStateEventC *> all;
        for (mzComServerStateEventC *l = g_serverState.tail; l; l = l->m_newer)
            all.push_back(l);
        std::stable_sort(all.begin(), all.end(),
                         [](const mzComServerStateEventC *a, const mzComServerStateEventC *b) {
                             return a->m_kind > b->m_kind;
                         });
        return all;
    }

    // Under the lock; never dereferences l.
    static bool isLinked(const mzComServerStateEventC *l)
    {
        return g_serverState.linked && g_serverState.linked->count(l);
    }
};

mzComServerStateEventC::mzComServerStateEventC(int32_t kind) : m_kind(kind)
{
    mzComServerStateList::link(this);
}

mzComServerStateEventC::~mzComServerStateEventC()
{
    mzComServerStateList::unlink(this);
}

unsigned mzComServerStateEventC::onServerStart()
{
    return 0;
}

unsigned mzComServerStateEventC::onServerStop()
{
    return 0;
}

void mzComServerStateEventC::startIfRunning(mzComServerStateEventC *listener)
{
    if (listener && mzComServerStateValue() > 0)
        listener->onServerStart();
}

void mzComServerStateEventC::registerListener()
{
    mzComServerStateList::link(this);
    startIfRunning(this);
}

mzComServerState *mzComProcessServerState()
{
    return &g_serverState;
}

int32_t mzComServerStateValue()
{
    return __atomic_load_n(&g_serverState.state, __ATOMIC_ACQUIRE);
}

void mzComFireServerStart(mzComServerState *state)
{
    if (!state)
        return;
    mzComCritSecLocker guard(state->lock);
    if (state->state != 0)
        return;
    __atomic_store_n(&state->state, 1, __ATOMIC_RELEASE);
    const std::vector<mzComServerStateEventC *> all = mzComServerStateList::sorted();
    for (mzComServerStateEventC *l : all) {
        // A listener destroyed meanwhile is skipped. Listeners are called
        // without the lock, so they may create objects or further listeners.
        if (!mzComServerStateList::isLinked(l))
            continue;
        guard.unlock();
        l->onServerStart();
        guard.relock(state->lock);
    }
    __atomic_store_n(&state->state, 2, __ATOMIC_RELEASE);
}

void mzComFireServerStop(mzComServerState *state)
{
    if (!state)
        return;
    mzComCritSecLocker guard(state->lock);
    if (state->state == 0)
        return;
    __atomic_store_n(&state->state, 0, __ATOMIC_RELEASE);
    const std::vector<mzComServerStateEventC *> all = mzComServerStateList::sorted();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if (!mzComServerStateList::isLinked(*it))
            continue;
        guard.unlock();
        (*it)->onServerStop();
        guard.relock(state->lock);
    }
}
