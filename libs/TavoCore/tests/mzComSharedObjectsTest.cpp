#include "mzComChildProcess.h"

#include "TavoCore/mzcom/mzComSecurityAttributes.h"
#include "TavoCore/mzcom/mzComSharedMemory.h"
#include "TavoCore/mzcom/mzComString.h"

#include "platform/win32/filemapping.h"
#include "platform/win32/namedmutex.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <thread>

namespace {

// Unique per test run, so that parallel runs never share a name.
mzIIDS uniqueId(const char *what)
{
    static int counter = 0;
    const QByteArray text = QStringLiteral("npo-%1-%2-%3")
                                .arg(QLatin1String(what))
                                .arg(QCoreApplication::applicationPid())
                                .arg(++counter)
                                .toLatin1();
    return mzIIDS(text.constData());
}

QByteArray bodyOf(const mzIIDS &id)
{
    return QByteArray(id.body, int(id.length));
}

mzIComMutex *asMutex(const mzComPtrC &p)
{
    return static_cast<mzIComMutex *>(p.get());
}

mzIComSharedMemoryBlock *asBlock(const mzComPtrC &p)
{
    return static_cast<mzIComSharedMemoryBlock *>(p.get());
}

// The status of a try-lock made by another thread of this process.
unsigned tryLockOnOtherThread(mzIUnknown *object, bool block)
{
    unsigned status = 99;
    std::thread other([&] {
        if (block) {
            auto *b = static_cast<mzIComSharedMemoryBlock *>(object);
            status = b->lock(1, 0);
            if (status == 0)
                b->unlock();
        } else {
            auto *m = static_cast<mzIComMutex *>(object);
            status = m->lock(1, 0);
            if (status == 0)
                m->unlock();
        }
    });
    other.join();
    return status;
}

} // namespace

TEST(mzComMutex, OpeningAndIdsOfTheManager)
{
    const mzIIDS unknown = uniqueId("none");
    mzComPtrC mutex;
    EXPECT_EQ(mzComGetMutex(unknown, mzComOpenExisting, mutex), 1u);
    EXPECT_FALSE(mutex);
    EXPECT_FALSE(QFile::exists(NamedMutex::lockFilePath(mzComSharedObjectName(unknown))));
    EXPECT_EQ(mzComGetMutex(unknown, 0, mutex), 1u);

    // The empty id asks for a generated one.
    ASSERT_EQ(mzComGetMutex(mzIID_EMPTY, mzComOpenCreate, mutex), 0u);
    mzIIDS generated;
    asMutex(mutex)->id(generated);
    EXPECT_TRUE(bodyOf(generated).startsWith("MTX:"));
    mzComPtrC again;
    ASSERT_EQ(mzComGetMutex(generated, mzComOpenExisting, again), 0u);

    // The instance mutex: one per process, held by it.
    mzComPtrC first, second;
    ASSERT_EQ(mzComGetInstanceMutex(first), 0u);
    ASSERT_EQ(mzComGetInstanceMutex(second), 0u);
    EXPECT_EQ(first.get(), second.get());
    mzIIDS instanceId;
    asMutex(first)->id(instanceId);
    EXPECT_TRUE(bodyOf(instanceId).startsWith("MTX:"));
    // Named by the text form of a binary id: hex length, then hex bytes.
    EXPECT_EQ(mzComSharedObjectName(instanceId).mid(4, 9), QByteArray(":4d54583a"));
    mzComPtrC opened;
    ASSERT_EQ(mzComGetMutex(instanceId, mzComOpenExisting, opened), 0u);
    EXPECT_EQ(tryLockOnOtherThread(opened.get(), false), unsigned(mzComLockTryFailed));

    // Ownership is the thread's, recursive, and a closed mutex fails.
    mzIComMutex *m = asMutex(again);
    ASSERT_EQ(m->lock(0, -1), 0u);
    ASSERT_EQ(m->lock(1, 0), 0u);
    m->unlock();
    EXPECT_EQ(tryLockOnOtherThread(again.get(), false), unsigned(mzComLockTryFailed));
    m->unlock();
    EXPECT_EQ(tryLockOnOtherThread(again.get(), false), 0u);
    EXPECT_EQ(m->close(), 0u);
    EXPECT_EQ(m->lock(0, -1), 1u);
    EXPECT_EQ(m->unlock(), 1u);
    EXPECT_EQ(m->close(), 1u);
}

TEST(mzComMutex, HolderInAnotherProcessExcludesUntilItReleasesOrDies)
{
    const mzIIDS id = uniqueId("held");
    mzComChildProcess child;
    ASSERT_TRUE(child.start("hold-mutex", { mzComSharedObjectName(id).mid(5) }));
    ASSERT_TRUE(child.waitFor("locked"));

    mzComPtrC opened;
    ASSERT_EQ(mzComGetMutex(id, mzComOpenExisting, opened), 0u);
    mzIComMutex *mutex = asMutex(opened);
    EXPECT_EQ(mutex->lock(1, 0), unsigned(mzComLockTryFailed));
    QElapsedTimer waited;
    waited.start();
    EXPECT_EQ(mutex->lock(0, 100), unsigned(mzComLockTimedOut));
    EXPECT_GE(waited.elapsed(), 90);

    child.send("unlock");
    ASSERT_TRUE(child.waitFor("unlocked"));
    ASSERT_EQ(mutex->lock(1, 0), 0u);
    mutex->unlock();

    // A holder killed while it holds the mutex leaves it to the next waiter.
    child.send("lock");
    ASSERT_TRUE(child.waitFor("locked"));
    EXPECT_EQ(mutex->lock(1, 0), unsigned(mzComLockTryFailed));
    child.kill();
    EXPECT_EQ(mutex->lock(0, 10000), 0u);
    mutex->unlock();
    QFile::remove(NamedMutex::lockFilePath(mzComSharedObjectName(id)));
}

TEST(mzComSharedMemory, BlocksAreBoundedSharedByIdAndGoneWithTheLastUser)
{
    mzComPtrC made;
    ASSERT_EQ(mzComGetSharedMemory(mzIID_EMPTY, 64, mzComOpenCreate, made), 0u);
    mzIComSharedMemoryBlock *block = asBlock(made);
    mzIIDS id;
    block->id(id);
    EXPECT_TRUE(bodyOf(id).startsWith("SHM:"));
    const QByteArray object = "/dev/shm" + FileMapping::objectName(mzComSharedObjectName(id));
    // Made for the user alone.
    struct stat info;
    ASSERT_EQ(::stat(object.constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, mode_t(0600));

    int size = 0;
    ASSERT_EQ(block->size(size), 0u);
    EXPECT_EQ(size, 64);
    char bytes[80] = {};
    EXPECT_EQ(block->write(63, 2, "ab"), 1u);
    EXPECT_EQ(block->write(0xFFFFFFFFu, 2, "ab"), 1u);
    EXPECT_EQ(block->write(62, 2, "ab"), 0u);
    EXPECT_EQ(block->read(0, 65, bytes), 1u);
    ASSERT_EQ(block->read(0, 64, bytes), 0u);
    EXPECT_EQ(std::memcmp(bytes + 62, "ab", 2), 0);

    // Opening the id again maps the same bytes and finds the same mutex.
    mzComPtrC reopened;
    ASSERT_EQ(mzComGetSharedMemory(id, 64, mzComOpenExisting | mzComOpenCreate, reopened), 0u);
    std::memset(bytes, 0, sizeof(bytes));
    ASSERT_EQ(asBlock(reopened)->read(62, 2, bytes), 0u);
    EXPECT_EQ(std::memcmp(bytes, "ab", 2), 0);
    ASSERT_EQ(block->lock(0, -1), 0u);
    EXPECT_EQ(tryLockOnOtherThread(reopened.get(), true), unsigned(mzComLockTryFailed));
    block->unlock();
    EXPECT_EQ(tryLockOnOtherThread(reopened.get(), true), 0u);

    mzComPtrC refused;
    EXPECT_EQ(mzComGetSharedMemory(mzIID_EMPTY, 64, mzComOpenExisting, refused), 1u);
    EXPECT_EQ(mzComGetSharedMemory(id, 64, 0, refused), 1u);
    EXPECT_EQ(mzComGetSharedMemory(uniqueId("absent"), 64, mzComOpenExisting, refused), 1u);

    EXPECT_EQ(block->close(), 0u);
    EXPECT_EQ(block->read(0, 1, bytes), 1u);
    EXPECT_EQ(block->size(size), 1u);
    EXPECT_TRUE(QFile::exists(QString::fromLatin1(object)));
    made.clear();
    reopened.clear();
    EXPECT_FALSE(QFile::exists(QString::fromLatin1(object)));
    EXPECT_EQ(mzComGetSharedMemory(id, 64, mzComOpenExisting, refused), 1u);
}

TEST(mzComSecurityAttributes, DefaultAndMalformedDescriptors)
{
    SECURITY_ATTRIBUTES *defaults = makeSecurityAttributes(QString());
    ASSERT_NE(defaults, nullptr);
    EXPECT_EQ(defaults->nLength, sizeof(SECURITY_ATTRIBUTES));
    EXPECT_EQ(defaults->permissions, mode_t(0600));
    EXPECT_FALSE(defaults->bInheritHandle);
    freeSecurityAttributes(defaults);

    SECURITY_ATTRIBUTES *everyone = makeSecurityAttributes(QStringLiteral("D:(A;OICI;GA;;;WD)(A;OICI;GA;;;BA)"));
    ASSERT_NE(everyone, nullptr);
    EXPECT_EQ(everyone->permissions, mode_t(0666));
    freeSecurityAttributes(everyone);

    errno = 0;
    EXPECT_EQ(makeSecurityAttributes(QStringLiteral("D:(A;OICI;GA")), nullptr);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(mzComSecurityAttributes().permissions(), mode_t(0600));
}
