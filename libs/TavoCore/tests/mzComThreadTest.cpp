#include "TavoCore/mzcom/mzComAtomic.h"
#include "TavoCore/mzcom/mzComCritSec.h"
#include "TavoCore/mzcom/mzComThread.h"
#include "TavoCore/mzcom/mzComThreadStorage.h"
#include "TavoCore/mzcom/QThreadStopper.h"

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

TEST(mzComCritSec, InitialisesFromZeroStorageIsRecursiveAndRelocksAfterDestruction)
{
    alignas(mzComCritSecC) unsigned char storage[sizeof(mzComCritSecC)];
    memset(storage, 0, sizeof(storage));
    mzComCritSecC *cs = reinterpret_cast<mzComCritSecC *>(storage);
    EXPECT_FALSE(cs->isInitialised());
    cs->unlock(); // never locked: nothing happens
    cs->lock();
    EXPECT_TRUE(cs->isInitialised());
    cs->lock(); // recursive on the owning thread
    cs->unlock();
    cs->unlock();
    cs->~mzComCritSecC();
    EXPECT_FALSE(cs->isInitialised());
    cs->lock();
    EXPECT_TRUE(cs->isInitialised());
    cs->unlock();
    cs->~mzComCritSecC();
}

TEST(mzComCritSec, ExcludesOtherThreads)
{
    static mzComCritSecC cs;
    int counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&counter] {
            for (int i = 0; i < 2000; ++i) {
                mzComCritSecLocker guard(cs);
                int v = counter;
                counter = v + 1;
            }
        });
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(counter, 16000);
}

TEST(mzComThread, IdsNameTheCallingThreadAndProcess)
{
    mzComThreadIdC mine;
    EXPECT_EQ(mine.id(), mzComCurrentThreadId());
    EXPECT_TRUE(mine.isCurrent());
    uint32_t other = 0;
    std::thread([&other] { other = mzComThreadIdC().id(); }).join();
    EXPECT_NE(other, 0u);
    EXPECT_NE(other, mine.id());
    mine.clear();
    EXPECT_EQ(mine.id(), 0u);
    EXPECT_FALSE(mine.hasHandle());
    EXPECT_EQ(mzComProcessIdC().id(), mzComCurrentProcessId());
}

namespace {
std::vector<void *> g_cleaned;
void recordCleanup(void *value)
{
    g_cleaned.push_back(value);
}
} // namespace

TEST(mzComThreadStorage, FreedIndexIsReusedWithNullCellsEverywhere)
{
    g_cleaned.clear();
    int32_t slot = allocThreadStorageSlot(&recordCleanup);
    static int a = 1, b = 2;
    *threadStorageSlot(slot) = &a;
    std::thread([slot] { *threadStorageSlot(slot) = &b; }).join();

    freeThreadStorageSlot(slot);
    ASSERT_EQ(g_cleaned.size(), 2u);
    EXPECT_TRUE((g_cleaned[0] == &a && g_cleaned[1] == &b) || (g_cleaned[0] == &b && g_cleaned[1] == &a));

    int32_t again = allocThreadStorageSlot(&recordCleanup);
    EXPECT_EQ(again, slot);
    EXPECT_EQ(*threadStorageSlot(again), nullptr);
    void *seen = reinterpret_cast<void *>(1);
    std::thread([again, &seen] { seen = *threadStorageSlot(again); }).join();
    EXPECT_EQ(seen, nullptr);
    freeThreadStorageSlot(again);
}

TEST(mzComThreadStorage, ClearCleansEveryThreadAndKeepsTheIndex)
{
    g_cleaned.clear();
    int32_t slot = allocThreadStorageSlot(&recordCleanup);
    static int a = 1;
    *threadStorageSlot(slot) = &a;
    clearThreadStorageSlot(slot);
    EXPECT_EQ(g_cleaned, std::vector<void *>{&a});
    EXPECT_EQ(*threadStorageSlot(slot), nullptr);
    int32_t next = allocThreadStorageSlot(&recordCleanup);
    EXPECT_NE(next, slot);
    freeThreadStorageSlot(next);
    freeThreadStorageSlot(slot);
}

TEST(mzComThreadStorage, ValueOfAnEndedThreadIsCleanedByTheNextNewThread)
{
    static std::atomic<int> cleaned{0};
    int32_t slot = allocThreadStorageSlot([](void *value) {
        delete static_cast<int *>(value);
        ++cleaned;
    });
    cleaned = 0;
    std::thread([slot] { *threadStorageSlot(slot) = new int(5); }).join();
    EXPECT_EQ(cleaned.load(), 0); // a thread's end alone cleans nothing
    std::thread([slot] { threadStorageSlot(slot); }).join();
    EXPECT_EQ(cleaned.load(), 1);
    freeThreadStorageSlot(slot);
}

TEST(mzComThreadStorage, CellAddressStaysValidWhileOtherSlotsGrowTheArray)
{
    int32_t first = allocThreadStorageSlot([](void *) {});
    void **cell = threadStorageSlot(first);
    std::vector<int32_t> more;
    for (int i = 0; i < 100; ++i) {
        more.push_back(allocThreadStorageSlot([](void *) {}));
        threadStorageSlot(more.back());
    }
    static int v = 7;
    *cell = &v;
    EXPECT_EQ(*threadStorageSlot(first), &v);
    for (int32_t s : more)
        freeThreadStorageSlot(s);
    freeThreadStorageSlot(first);
}

TEST(QThreadStopper, StopsRunningThreadsAndWaits)
{
    QThreadStopper stopper;
    std::vector<QThread *> threads;
    for (int i = 0; i < 3; ++i) {
        QThread *t = new QThread;
        t->start();
        threads.push_back(t);
    }
    for (QThread *t : threads)
        stopper.stop(t);
    stopper.wait();
    EXPECT_EQ(stopper.pending(), 0);
    for (QThread *t : threads) {
        EXPECT_TRUE(t->wait(5000));
        delete t;
    }
}

TEST(mzComThreadStorage, IndexesSurviveTheRegistryBeingRemadeByTheShutdownList)
{
    // The shut-down list ends every singleton of the library: it runs in a
    // child process, so the other tests of this process keep theirs.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static std::atomic<int> cleaned{0};
            int32_t slot = allocThreadStorageSlot([](void *value) {
                delete static_cast<int *>(value);
                ++cleaned;
            });
            cleaned = 0;
            *threadStorageSlot(slot) = new int(1);
            mzComRunShutdownHandlers(); // destroys the registry, cleaning every cell
            const int afterShutdown = cleaned.load();
            const bool cellEmpty = *threadStorageSlot(slot) == nullptr;
            *threadStorageSlot(slot) = new int(2);
            int32_t other = allocThreadStorageSlot([](void *) {});
            const bool distinct = other != slot;
            freeThreadStorageSlot(slot);
            freeThreadStorageSlot(other);
            std::fprintf(stderr, "[cleaned %d, empty %d, distinct %d, cleaned after free %d]\n", afterShutdown,
                         int(cellEmpty), int(distinct), cleaned.load());
            std::fflush(stderr);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "\\[cleaned 1, empty 1, distinct 1, cleaned after free 2\\]");
}
