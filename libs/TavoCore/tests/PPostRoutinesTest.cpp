#include "TavoCore/qt/PPostRoutines.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// What the application object's destructor runs; exported by Qt Core.
void qt_call_post_routines();

namespace {

std::string g_trace;

void routine50() { g_trace += "50 "; }
void routineFirst0() { g_trace += "0a "; }
void routineSecond0() { g_trace += "0b "; }
void routineMinus100() { g_trace += "-100 "; }
void routineLate() { g_trace += "late "; }
// Registers another routine while the list runs; Qt still runs it.
void routineRegistering()
{
    g_trace += "reg ";
    registerPostRoutine(&routineLate, 1000);
}

// Ends the application twice in a forked child and reports the order.
[[noreturn]] void runInChild()
{
    registerPostRoutine(&routineFirst0, 0);
    registerPostRoutine(&routine50, 50);
    registerPostRoutine(&routineMinus100, -100);
    registerPostRoutine(&routineSecond0, 0);
    qt_call_post_routines();
    g_trace += "| ";
    // Registered after the end: runs at the end of the next application.
    registerPostRoutine(&routineRegistering, -5);
    registerPostRoutine(&routine50, 50);
    qt_call_post_routines();
    g_trace += "| ";
    qt_call_post_routines();
    std::fprintf(stderr, "[%s]\n", g_trace.c_str());
    std::fflush(stderr);
    std::_Exit(0);
}

} // namespace

TEST(PPostRoutinesTest, RunInOrderAtEachApplicationEnd)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(runInChild(), ::testing::ExitedWithCode(0),
                "\\[50 0a 0b -100 \\| 50 reg late \\| \\]");
}
