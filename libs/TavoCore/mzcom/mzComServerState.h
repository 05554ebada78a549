#pragma once
// Server-state listeners: objects (mostly statics) that are told when the
// component-model server starts and stops. Higher kinds start first and stop
// last; equal kinds start in construction order and stop in reverse.
//
// Kinds in use: 10000 class modules, 4000 marshalling shutdown, 100 the proxy
// factory and meta-object helpers, 80 proxy registrars, 0 clearing of the last
// exceptions, -100 start-up events.

#include <cstdint>

class mzComServerStateEventC
{
public:
    // Links the listener into the process-wide list.
    explicit mzComServerStateEventC(int32_t kind);
    // Unlinks it; a listener destroyed while the server runs gets no stop call.
    virtual ~mzComServerStateEventC();

    virtual unsigned onServerStart();
    virtual unsigned onServerStop();

    int32_t kind() const { return m_kind; }

    // Calls the listener's onServerStart at once when the server runs. Static
    // initialisers call it right after constructing a listener, so a library
    // loaded after the start still gets its start call.
    static void startIfRunning(mzComServerStateEventC *listener);
    // Links an existing listener and starts it when the server already runs.
    void registerListener();

private:
    friend struct mzComServerStateList;
    mzComServerStateEventC(const mzComServerStateEventC &) = delete;
    mzComServerStateEventC &operator=(const mzComServerStateEventC &) = delete;

    mzComServerStateEventC *m_newer = nullptr;
    mzComServerStateEventC *m_older = nullptr;
    int32_t m_kind;
    bool m_linked = false;
};

// The process-wide server state: 0 stopped, 1 starting, 2 started.
struct mzComServerState;
mzComServerState *mzComProcessServerState();
int32_t mzComServerStateValue();

// Run every listener's start (highest kind first) or stop (lowest first).
void mzComFireServerStart(mzComServerState *state);
void mzComFireServerStop(mzComServerState *state);
