#include "TavoCore/qt/PSpinLock.h"

#include "runThreads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

TEST(PSpinLock, NoLostUpdates)
{
    PSpinLock lock;
    long counter = 0;
    runThreads(6, [&](int) {
        for (int i = 0; i < 2000; ++i) {
            PSpinLocker guard(&lock);
            counter = counter + 1;
        }
    });
    EXPECT_EQ(counter, 6 * 2000);
}

TEST(PSpinLock, LockerReleasesOnceAndIgnoresNull)
{
    PSpinLock lock;
    {
        PSpinLocker guard(&lock);
        EXPECT_TRUE(guard.isLocked());
        EXPECT_FALSE(lock.tryLock());
        guard.unlock();
        EXPECT_FALSE(guard.isLocked());
        // Someone else takes it; the guard's destructor must not release it.
        EXPECT_TRUE(lock.tryLock());
    }
    EXPECT_FALSE(lock.tryLock());
    lock.unlock();

    PSpinLocker none(nullptr);
    EXPECT_FALSE(none.isLocked());
    none.unlock();
    none.relock();
    EXPECT_FALSE(none.isLocked());
}

TEST(PReadWriteSpinLock, WriterWaitsForReadersWhileReadersKeepEntering)
{
    PReadWriteSpinLock lock;
    lock.lockForRead();

    std::atomic<bool> writerIn{false};
    std::thread writer([&] {
        lock.lockForWrite();
        writerIn = true;
        lock.unlockWrite();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(writerIn);

    // The waiting writer lets its flag go while it sleeps, so a second reader
    // still gets in.
    std::atomic<bool> readerIn{false};
    std::thread reader([&] {
        lock.lockForRead();
        readerIn = true;
        lock.unlockRead();
    });
    reader.join();
    EXPECT_TRUE(readerIn);
    EXPECT_FALSE(writerIn);

    lock.unlockRead();
    writer.join();
    EXPECT_TRUE(writerIn);
}

TEST(PReadWriteSpinLock, ReadersNeverSeeHalfAWrite)
{
    PReadWriteSpinLock lock;
    long a = 0, b = 0;
    std::atomic<int> torn{0};
    runThreads(6, [&](int id) {
        for (int i = 0; i < 1500; ++i) {
            if (id % 2 == 0) {
                PWriteSpinLocker guard(&lock);
                a = a + 1;
                b = b + 1;
            } else {
                PReadSpinLocker guard(&lock);
                if (a != b)
                    ++torn;
            }
        }
    });
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(a, 3 * 1500);
    EXPECT_EQ(b, 3 * 1500);
}
