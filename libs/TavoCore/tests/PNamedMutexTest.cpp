#include "TavoCore/qt/PNamedMutex.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

QString uniqueName(const char *what)
{
    return QStringLiteral("Global\\npo-test-%1-%2").arg(QLatin1String(what)).arg(QCoreApplication::applicationPid());
}

// Whether a separate process could take the lock file of that name now.
bool otherProcessCouldLock(const QString &name)
{
    const QByteArray path = QFile::encodeName(PNamedMutex::lockFilePath(name));
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = ::open(path.constData(), O_RDWR);
        if (fd < 0)
            _exit(2);
        _exit(::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 2) << "lock file missing";
    return WEXITSTATUS(status) == 0;
}

} // namespace

TEST(PNamedMutex, WithoutHandleLockAndUnlockReturnAtOnce)
{
    PNamedMutex never;
    EXPECT_FALSE(never.isValid());
    never.lock();
    never.unlock();

    PNamedMutex failed;
    EXPECT_FALSE(failed.open(QString()));
    EXPECT_FALSE(failed.isValid());
    failed.lock();
    failed.unlock();
}

TEST(PNamedMutex, ExcludesOtherProcessesUntilTheLastRecursiveUnlock)
{
    const QString name = uniqueName("proc");
    PNamedMutex mutex;
    ASSERT_TRUE(mutex.open(name));
    EXPECT_TRUE(otherProcessCouldLock(name));

    mutex.lock();
    mutex.lock();
    EXPECT_FALSE(otherProcessCouldLock(name));
    mutex.unlock();
    EXPECT_FALSE(otherProcessCouldLock(name));
    mutex.unlock();
    EXPECT_TRUE(otherProcessCouldLock(name));
    QFile::remove(PNamedMutex::lockFilePath(name));
}

TEST(PNamedMutex, ThreadsOfOneProcessAreSerialisedAcrossObjects)
{
    const QString name = uniqueName("threads");
    PNamedMutex first, second;
    ASSERT_TRUE(first.open(name));
    ASSERT_TRUE(second.open(name));

    first.lock();
    std::atomic<bool> entered{false};
    std::thread other([&] {
        second.unlock(); // not the owner: changes nothing
        second.lock();
        entered = true;
        second.unlock();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(entered);
    // The same thread through another object of the name is recursion.
    second.lock();
    second.unlock();
    first.unlock();
    other.join();
    EXPECT_TRUE(entered);
    QFile::remove(PNamedMutex::lockFilePath(name));
}

TEST(PNamedMutex, NamesBecomeSafeFileNames)
{
    const QString path = PNamedMutex::lockFilePath(QStringLiteral("a/../b\\c"));
    EXPECT_FALSE(path.contains(QLatin1String("/../")));
    EXPECT_TRUE(path.endsWith(QLatin1String("npo-mtx-a%2f..%2fb%5cc"))) << qPrintable(path);
    EXPECT_NE(PNamedMutex::lockFilePath(QStringLiteral("x:y")), PNamedMutex::lockFilePath(QStringLiteral("x_y")));
}
