#include "TavoCore/qt/PRecursiveReadWriteLock.h"

#include "runThreads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

void settle()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
}

} // namespace

TEST(PRecursiveReadWriteLock, UpgradeWaitsForOtherReadersAndGetsItsReadCountBack)
{
    PRecursiveReadWriteLock lock;
    std::atomic<int> step{0};

    std::thread otherReader([&] {
        lock.lockForRead();
        step = 1;
        while (step < 2)
            std::this_thread::yield();
        settle();
        step = 3;
        lock.unlock();
    });
    while (step < 1)
        std::this_thread::yield();

    lock.lockForRead();
    lock.lockForRead();
    step = 2;
    lock.lockForWrite(); // waits for otherReader
    EXPECT_EQ(step, 3);
    otherReader.join();

    std::atomic<bool> readerIn{false};
    std::thread blockedReader([&] {
        lock.lockForRead();
        readerIn = true;
        lock.unlock();
    });
    settle();
    EXPECT_FALSE(readerIn);
    lock.unlock(); // the write lock; the read lock with count 2 is back
    blockedReader.join();
    EXPECT_TRUE(readerIn);

    lock.unlock();
    std::atomic<bool> writerIn{false};
    std::thread writer([&] {
        lock.lockForWrite();
        writerIn = true;
        lock.unlock();
    });
    settle();
    EXPECT_FALSE(writerIn) << "one read level must still be held";
    lock.unlock();
    writer.join();
    EXPECT_TRUE(writerIn);
}

TEST(PRecursiveReadWriteLock, WritersReadIsWriteRecursion)
{
    PRecursiveReadWriteLock lock;
    lock.lockForWrite();
    lock.lockForRead();
    lock.unlock();

    std::atomic<bool> readerIn{false};
    std::thread reader([&] {
        PRecursiveReadLocker guard(&lock);
        readerIn = true;
    });
    settle();
    EXPECT_FALSE(readerIn) << "the write lock must still be held";
    lock.unlock();
    reader.join();
    EXPECT_TRUE(readerIn);
}

TEST(PRecursiveReadWriteLock, UnlockWithoutHoldingChangesNothing)
{
    PRecursiveReadWriteLock lock;
    lock.lockForRead();
    std::thread([&] { lock.unlock(); }).join();
    std::atomic<bool> writerIn{false};
    std::thread writer([&] {
        PRecursiveWriteLocker guard(&lock);
        writerIn = true;
    });
    settle();
    EXPECT_FALSE(writerIn);
    lock.unlock();
    writer.join();
    EXPECT_TRUE(writerIn);
}

TEST(PRecursiveReadWriteLock, ConcurrentUpgradesEachKeepTheirReadLock)
{
    PRecursiveReadWriteLock lock;
    long value = 0;
    std::atomic<int> bad{0};
    runThreads(4, [&](int) {
        for (int i = 0; i < 200; ++i) {
            lock.lockForRead();
            lock.lockForRead();
            lock.lockForWrite();
            value = value + 1;
            lock.unlock();
            // Still reading: nobody may write until both levels go.
            const long seen = value;
            std::this_thread::yield();
            if (value != seen)
                ++bad;
            lock.unlock();
            lock.unlock();
        }
    });
    EXPECT_EQ(value, 4 * 200);
    EXPECT_EQ(bad, 0);
}

TEST(PRecursiveReadWriteLock, NoLostUpdatesWithMixedReadersAndWriters)
{
    PRecursiveReadWriteLock lock;
    long a = 0, b = 0;
    std::atomic<int> torn{0};
    runThreads(6, [&](int t) {
        for (int i = 0; i < 500; ++i) {
            if (t % 2) {
                PRecursiveWriteLocker guard(&lock);
                PRecursiveReadLocker nested(&lock);
                a = a + 1;
                b = b + 1;
            } else {
                PRecursiveReadLocker guard(&lock);
                PRecursiveReadLocker nested(&lock);
                if (a != b)
                    ++torn;
            }
        }
    });
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(a, 3 * 500);
}
