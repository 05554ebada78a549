#include "platform/win32/filemapping.h"
#include "platform/win32/namedmutex.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray uniqueName(const char *what)
{
    return QByteArray("npo-test-") + what + '-' + QByteArray::number(qint64(::getpid()));
}

bool nameExists(const QByteArray &name)
{
    return QFile::exists(QString::fromLatin1("/dev/shm" + FileMapping::objectName(name)));
}

// Runs the function in a child process that ends without any clean-up, as a
// crashed one would; returns its exit status.
template <class F> int inDyingChild(F f)
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(f() ? 0 : 1);
    int status = -1;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(FileMapping, MemoryOfUsersThatAllDiedIsGoneForTheNextOne)
{
    const QByteArray name = uniqueName("died");
    ASSERT_EQ(inDyingChild([&] {
                  auto *mapping = new FileMapping; // never closed
                  if (!mapping->open(name, 4096, true))
                      return false;
                  std::memset(mapping->data(), 'x', 4096);
                  return true;
              }),
              0);
    EXPECT_TRUE(nameExists(name));

    // Nobody maps it any more: it does not exist for an open-only request,
    // and a creating one starts from zero bytes.
    FileMapping opened;
    EXPECT_FALSE(opened.open(name, 4096, false));
    EXPECT_FALSE(nameExists(name));
    ASSERT_EQ(inDyingChild([&] {
                  auto *mapping = new FileMapping;
                  if (!mapping->open(name, 4096, true))
                      return false;
                  std::memset(mapping->data(), 'z', 4096);
                  return true;
              }),
              0);
    bool created = false;
    ASSERT_TRUE(opened.open(name, 4096, true, &created));
    EXPECT_TRUE(created);
    EXPECT_EQ(static_cast<const char *>(opened.data())[100], '\0');
    EXPECT_TRUE(opened.close());
    EXPECT_FALSE(nameExists(name));
}

TEST(FileMapping, ALiveUserKeepsTheMemoryForOthers)
{
    const QByteArray name = uniqueName("alive");
    FileMapping mine;
    bool created = false;
    ASSERT_TRUE(mine.open(name, 64, true, &created));
    EXPECT_TRUE(created);
    ASSERT_EQ(inDyingChild([&] {
                  FileMapping other;
                  bool again = true;
                  if (!other.open(name, 128, false, &again) || again)
                      return false;
                  std::memcpy(other.data(), "shared", 6);
                  static_cast<char *>(other.data())[100] = 'y';
                  return true;
              }),
              0);
    EXPECT_EQ(std::memcmp(mine.data(), "shared", 6), 0);

    // A later user that asked for more made it larger; the data stays.
    FileMapping later;
    ASSERT_TRUE(later.open(name, 128, false, &created));
    EXPECT_FALSE(created);
    EXPECT_EQ(static_cast<const char *>(later.data())[100], 'y');
    EXPECT_TRUE(later.close());
    EXPECT_TRUE(nameExists(name));
    EXPECT_TRUE(mine.close());
    EXPECT_FALSE(nameExists(name));
}

TEST(NamedMutex, ExistenceAndTheRemovalOfAName)
{
    const QByteArray name = uniqueName("mutex");
    NamedMutex absent;
    EXPECT_FALSE(absent.open(name, false));
    EXPECT_FALSE(QFile::exists(NamedMutex::lockFilePath(name)));

    NamedMutex first, second;
    bool existed = true;
    ASSERT_TRUE(first.open(name, true, &existed));
    EXPECT_FALSE(existed);
    ASSERT_TRUE(second.open(name, false, &existed));
    EXPECT_TRUE(existed);

    EXPECT_FALSE(first.removeName()); // not held
    ASSERT_EQ(first.wait(0), NamedMutex::Acquired);
    // Another process does not get it while it is held.
    // (The child opens the file itself: a forked copy of this process would
    // share its descriptor and with it the lock.)
    const QByteArray path = QFile::encodeName(NamedMutex::lockFilePath(name));
    EXPECT_EQ(inDyingChild([&] {
                  const int fd = ::open(path.constData(), O_RDWR);
                  return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0;
              }),
              0);
    EXPECT_TRUE(first.removeName());
    EXPECT_FALSE(QFile::exists(NamedMutex::lockFilePath(name)));
    EXPECT_TRUE(first.release());
    EXPECT_FALSE(first.release());

    // The name is free for a new mutex.
    NamedMutex fresh;
    ASSERT_TRUE(fresh.open(name, true, &existed));
    EXPECT_FALSE(existed);
    fresh.close();
    QFile::remove(NamedMutex::lockFilePath(name));
}
