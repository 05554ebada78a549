#include "TavoCore/mzcom/mzComAtomic.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

TEST(mzComAtomic, AddAndCompareAndSwap)
{
    volatile int32_t v = 0;
    EXPECT_EQ(mzAtomicAdd(&v, 1), 1);
    EXPECT_EQ(mzAtomicAdd(&v, -3), -2);
    EXPECT_FALSE(mzAtomicCas32(&v, 0, 7));
    EXPECT_EQ(v, -2);
    EXPECT_TRUE(mzAtomicCas32(&v, -2, 7));
    EXPECT_EQ(v, 7);

    int a = 0, b = 0;
    void *volatile p = &a;
    EXPECT_FALSE(mzAtomicCasPtr(&p, &b, nullptr));
    EXPECT_TRUE(mzAtomicCasPtr(&p, &a, &b));
    EXPECT_EQ(p, &b);
}

TEST(mzComAtomic, ConcurrentAddsAreNotLost)
{
    volatile int32_t v = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&v] {
            for (int i = 0; i < 10000; ++i)
                mzAtomicAdd(&v, 1);
        });
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(v, 80000);
}

namespace {
std::vector<int> g_order;
void h1000() { g_order.push_back(1000); }
void h0a() { g_order.push_back(1); }
void h0b() { g_order.push_back(2); }
void hLow() { g_order.push_back(-200000); }

std::string joined(const std::vector<int> &values)
{
    std::string text;
    for (int v : values)
        text += (text.empty() ? "" : " ") + std::to_string(v);
    return text;
}
} // namespace

// The shut-down list is the process's own and ends the library's singletons
// when it runs, so these tests run it in a child process of their own.

TEST(mzComShutdown, RunsByPriorityStableForEqualPriorities)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // Drain whatever the library registered, so the run sees only ours.
            mzComRunShutdownHandlers();
            g_order.clear();
            mzComAddShutdownHandler(&h0a, 0);
            mzComAddShutdownHandler(&hLow, -200000);
            mzComAddShutdownHandler(&h1000, 1000);
            mzComAddShutdownHandler(&h0b, 0);
            mzComRunShutdownHandlers();
            const std::string first = joined(g_order);
            // The list was consumed: a second run calls nothing.
            g_order.clear();
            mzComRunShutdownHandlers();
            std::fprintf(stderr, "[%s | %s]\n", first.c_str(), joined(g_order).c_str());
            std::fflush(stderr);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "\\[1000 1 2 -200000 \\| \\]");
}

TEST(mzComShutdown, ConcurrentRegistrationsAreAllKept)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            mzComRunShutdownHandlers();
            static std::atomic<int> calls{0};
            std::vector<std::thread> threads;
            for (int t = 0; t < 8; ++t)
                threads.emplace_back([] {
                    for (int i = 0; i < 200; ++i)
                        mzComAddShutdownHandler([] { ++calls; }, i);
                });
            for (auto &t : threads)
                t.join();
            calls = 0;
            mzComRunShutdownHandlers();
            std::fprintf(stderr, "[calls %d]\n", calls.load());
            std::fflush(stderr);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "\\[calls 1600\\]");
}

namespace {
struct Counted {
    static std::atomic<int> made;
    static std::atomic<int> alive;
    Counted() { ++made; ++alive; mzComThreadSleep(20); }
    ~Counted() { --alive; }
};
std::atomic<int> Counted::made{0};
std::atomic<int> Counted::alive{0};
} // namespace

TEST(mzComLazyInstance, OneObjectUnderConcurrentFirstUseAndFreshAfterDestroy)
{
    typedef mzComLazyInstanceT<Counted, 0> Lazy;
    Counted::made = 0;
    std::vector<std::thread> threads;
    std::vector<Counted *> seen(6, nullptr);
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([t, &seen] { seen[t] = Lazy::instance(); });
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(Counted::made.load(), 1);
    for (Counted *c : seen)
        EXPECT_EQ(c, seen[0]);
    EXPECT_EQ(Lazy::state(), 2);

    Lazy::destroy();
    EXPECT_EQ(Lazy::state(), 0);
    EXPECT_EQ(Counted::alive.load(), 0);
    EXPECT_EQ(Lazy::existing(), nullptr);
    EXPECT_NE(Lazy::instance(), nullptr);
    EXPECT_EQ(Counted::made.load(), 2);
    Lazy::destroy();
}
