#include "TavoCore/qt/PLockFileC.h"

#include "TavoCore/mzcom/mzComThread.h"
#include "TavoCore/win/systeminfo.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QString holderText(int pid, uint32_t tid)
{
    return QString("%1:%2:%3").arg(computerName()).arg(pid).arg(tid);
}

TEST(PLockFileC, HeldAndReleasedWithinAProcess)
{
    QTemporaryDir dir;
    PLockFileC first, second;
    EXPECT_EQ(first.acquire(dir.filePath("missing")), -1);
    EXPECT_FALSE(QFile::exists(dir.filePath("missing")));

    ASSERT_EQ(first.acquire(dir.path()), 1);
    EXPECT_TRUE(first.isLocked());
    EXPECT_EQ(first.lockPath(), dir.filePath("lockfile.tmp"));
    QFile file(first.lockPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), holderText(::getpid(), mzComCurrentThreadId()));

    EXPECT_EQ(second.acquire(dir.path()), -3);
    EXPECT_EQ(second.owner(), holderText(::getpid(), mzComCurrentThreadId()));
    EXPECT_FALSE(second.isLocked());

    // Acquiring again releases and takes anew.
    EXPECT_EQ(first.acquire(dir.path()), 1);
    first.release();
    EXPECT_FALSE(QFile::exists(dir.filePath("lockfile.tmp")));
    EXPECT_FALSE(first.isLocked());
    EXPECT_EQ(second.acquire(dir.path()), 1);
    EXPECT_TRUE(second.owner().isEmpty());

    // The default folder and another file name.
    PLockFileC third;
    third.setFolder(dir.path());
    third.setFileName("other.lock");
    EXPECT_EQ(third.acquire(), 1);
    EXPECT_TRUE(QFile::exists(dir.filePath("other.lock")));
    third.setFileName(QString());
    EXPECT_EQ(third.acquire(), -3);
    EXPECT_FALSE(QFile::exists(dir.filePath("other.lock")));
}

TEST(PLockFileC, FolderThatIsNotWritable)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "every folder is writable for root";
    QTemporaryDir dir;
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0555), 0);
    PLockFileC lock;
    EXPECT_EQ(lock.acquire(dir.path()), -2);
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
}

TEST(PLockFileC, HeldAndDetectedAcrossProcesses)
{
    QTemporaryDir dir;
    int toParent[2], toChild[2];
    ASSERT_EQ(::pipe(toParent), 0);
    ASSERT_EQ(::pipe(toChild), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        PLockFileC lock;
        const char result = char(lock.acquire(dir.path()));
        const uint32_t tid = mzComCurrentThreadId();
        (void)!::write(toParent[1], &result, 1);
        (void)!::write(toParent[1], &tid, sizeof tid);
        char go;
        (void)!::read(toChild[0], &go, 1);
        // Dies holding the lock: the file stays behind.
        ::_exit(0);
    }
    char result = 0;
    uint32_t childTid = 0;
    ASSERT_EQ(::read(toParent[0], &result, 1), 1);
    ASSERT_EQ(::read(toParent[0], &childTid, sizeof childTid), ssize_t(sizeof childTid));
    ASSERT_EQ(result, 1);

    PLockFileC mine;
    EXPECT_EQ(mine.acquire(dir.path()), -3);
    EXPECT_EQ(mine.owner(), holderText(child, childTid));

    ASSERT_EQ(::write(toChild[1], "x", 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(QFile::exists(dir.filePath("lockfile.tmp")));
    // The dead holder's file is taken over.
    EXPECT_EQ(mine.acquire(dir.path()), 1);
    QFile file(dir.filePath("lockfile.tmp"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), holderText(::getpid(), mzComCurrentThreadId()));
    for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]})
        ::close(fd);
}

} // namespace
