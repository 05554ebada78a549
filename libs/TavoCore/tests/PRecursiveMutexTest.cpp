#include "TavoCore/qt/PRecursiveMutex.h"

#include "runThreads.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

TEST(PRecursiveMutex, ReleasedByTheLastOfThreeUnlocks)
{
    PRecursiveMutex mutex;
    mutex.lock();
    mutex.lock();
    mutex.lock();

    std::atomic<bool> acquired{false};
    std::atomic<qint64> waitedAfterRelease{-1};
    QElapsedTimer sinceRelease;
    std::thread other([&] {
        mutex.lock();
        acquired = true;
        waitedAfterRelease = sinceRelease.elapsed();
        mutex.unlock();
    });

    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    mutex.unlock();
    mutex.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(acquired);

    sinceRelease.start();
    mutex.unlock();
    other.join();
    EXPECT_TRUE(acquired);
    // A missed wake-up costs at most one 50 ms wait.
    EXPECT_LT(waitedAfterRelease, 1000);
}

TEST(PRecursiveMutex, TryLockFailsOnlyForOtherThreads)
{
    PRecursiveMutex mutex;
    PRecursiveMutexLocker guard(&mutex);
    EXPECT_TRUE(mutex.tryLock()); // recursion
    mutex.unlock();
    bool otherGot = true;
    std::thread([&] { otherGot = mutex.tryLock(); }).join();
    EXPECT_FALSE(otherGot);
    guard.unlock();
    std::thread([&] {
        otherGot = mutex.tryLock();
        if (otherGot)
            mutex.unlock();
    }).join();
    EXPECT_TRUE(otherGot);
}

TEST(PRecursiveMutex, NoLostUpdatesUnderContention)
{
    PRecursiveMutex mutex;
    long counter = 0;
    runThreads(8, [&](int) {
        for (int i = 0; i < 2000; ++i) {
            PRecursiveMutexLocker outer(&mutex);
            PRecursiveMutexLocker inner(&mutex);
            counter = counter + 1;
        }
    });
    EXPECT_EQ(counter, 8 * 2000);
}
