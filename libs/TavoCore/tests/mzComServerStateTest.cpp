#include "TavoCore/mzcom/mzComObject.h"
#include "TavoCore/mzcom/mzComServerState.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
std::vector<std::string> g_calls;

class Listener : public mzComServerStateEventC
{
public:
    Listener(int32_t kind, const char *name) : mzComServerStateEventC(kind), m_name(name) {}
    unsigned onServerStart() override
    {
        g_calls.push_back("start " + m_name);
        return 0;
    }
    unsigned onServerStop() override
    {
        g_calls.push_back("stop " + m_name);
        return 0;
    }

private:
    std::string m_name;
};

// Stops the running server for the test and restores it afterwards. The
// engine is made first: it starts the server once, and the listeners of the
// library expect it to exist while the server runs.
struct StoppedServer {
    bool wasRunning = false;
    StoppedServer()
    {
        mzComPtrT<mzIComEngine> engine;
        mzComGetEngine(engine);
        wasRunning = mzComServerStateValue() != 0;
        if (wasRunning)
            mzComFireServerStop(mzComProcessServerState());
    }
    ~StoppedServer()
    {
        if (wasRunning)
            mzComFireServerStart(mzComProcessServerState());
    }
};
} // namespace

TEST(mzComServerState, StartsByKindHighestFirstAndStopsInReverse)
{
    StoppedServer stopped;
    g_calls.clear();
    {
        Listener l80(80, "80"), l0(0, "0"), l10000(10000, "10000"), l0b(0, "0b");
        mzComServerState *state = mzComProcessServerState();
        mzComFireServerStart(state);
        EXPECT_EQ(mzComServerStateValue(), 2);
        mzComFireServerStart(state); // already started: nothing
        EXPECT_EQ(g_calls, (std::vector<std::string>{"start 10000", "start 80", "start 0", "start 0b"}));

        g_calls.clear();
        std::unique_ptr<Listener> late(new Listener(50, "late"));
        mzComServerStateEventC::startIfRunning(late.get());
        EXPECT_EQ(g_calls, std::vector<std::string>{"start late"});

        g_calls.clear();
        mzComFireServerStop(state);
        mzComFireServerStop(state); // already stopped: nothing
        EXPECT_EQ(g_calls, (std::vector<std::string>{"stop 0b", "stop 0", "stop late", "stop 80", "stop 10000"}));
        EXPECT_EQ(mzComServerStateValue(), 0);
    }
}

TEST(mzComServerState, ListenerDestroyedDuringStartIsSkipped)
{
    StoppedServer stopped;
    g_calls.clear();
    struct Killer : mzComServerStateEventC {
        std::unique_ptr<Listener> *victim;
        explicit Killer(std::unique_ptr<Listener> *v) : mzComServerStateEventC(500), victim(v) {}
        unsigned onServerStart() override
        {
            victim->reset();
            return 0;
        }
    };
    std::unique_ptr<Listener> victim(new Listener(10, "victim"));
    Killer killer(&victim);
    Listener survivor(5, "survivor");
    mzComFireServerStart(mzComProcessServerState());
    EXPECT_EQ(g_calls, std::vector<std::string>{"start survivor"});
    mzComFireServerStop(mzComProcessServerState());
}
