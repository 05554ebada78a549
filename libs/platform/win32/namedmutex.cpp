#include "platform/win32/namedmutex.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QStandardPaths>
#include <QThread>
#include <QWaitCondition>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// One per lock file and process: the descriptor that carries the flock(),
// and the thread ownership that flock() cannot keep.
struct NamedMutex::Entry {
    QString path;
    int fd = -1;
    int handles = 0;       // NamedMutex objects on the entry, under the table lock
    bool detached = false; // removeName() took it out of the table

    QMutex mutex;
    QWaitCondition released;
    Qt::HANDLE owner = nullptr;
    int recursion = 0;
};

struct NamedMutex::EntryTable {
    QMutex mutex;
    QHash<QString, NamedMutex::Entry *> entries;
};

NamedMutex::EntryTable &NamedMutex::entryTable()
{
    // Never freed: mutexes may be closed by static destructors.
    static EntryTable *table = new EntryTable;
    return *table;
}

namespace {

int openLockFile(const QString &path, bool create, mode_t permissions, bool *existed)
{
    const QByteArray native = QFile::encodeName(path);
    // A file that goes away between the two opens is looked for again.
    for (int attempt = 0; attempt < 8; ++attempt) {
        if (create) {
            const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, permissions);
            if (fd >= 0) {
                // The creation mode went through the umask.
                ::fchmod(fd, permissions);
                *existed = false;
                return fd;
            }
            if (errno == EINTR)
                continue;
            if (errno != EEXIST)
                return -1;
        }
        const int fd = ::open(native.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (fd >= 0) {
            *existed = true;
            return fd;
        }
        if (errno == EINTR)
            continue;
        if (errno != ENOENT || !create)
            return -1;
    }
    return -1;
}

} // namespace

QString NamedMutex::lockFilePath(const QByteArray &name)
{
    QString file;
    file.reserve(name.size() + 16);
    for (char c : name) {
        const uchar u = uchar(c);
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' || u == '_'
            || u == '.')
            file += QLatin1Char(c);
        else
            file += QLatin1Char('%') + QString::number(u, 16).rightJustified(2, QLatin1Char('0'));
    }
    if (file.size() > 120 || file.startsWith(QLatin1Char('.'))) {
        const QByteArray hash = QCryptographicHash::hash(name, QCryptographicHash::Sha1).toHex();
        file = file.left(80) + QLatin1Char('-') + QString::fromLatin1(hash);
    }
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir + QLatin1String("/npo-mtx-") + file;
}

NamedMutex::NamedMutex() = default;

NamedMutex::~NamedMutex()
{
    close();
}

bool NamedMutex::open(const QByteArray &name, bool create, bool *existed, mode_t permissions)
{
    close();
    bool found = false;
    if (existed)
        *existed = false;
    if (name.isEmpty())
        return false;
    const QString path = lockFilePath(name);

    EntryTable &table = entryTable();
    QMutexLocker guard(&table.mutex);
    Entry *entry = table.entries.value(path);
    if (entry) {
        // A handle of this process keeps the name alive.
        found = true;
    } else {
        const int fd = openLockFile(path, create, permissions, &found);
        if (fd < 0)
            return false;
        entry = new Entry;
        entry->path = path;
        entry->fd = fd;
        table.entries.insert(path, entry);
    }
    ++entry->handles;
    m_entry = entry;
    if (existed)
        *existed = found;
    return true;
}

void NamedMutex::close()
{
    Entry *entry = m_entry;
    if (!entry)
        return;
    m_entry = nullptr;

    EntryTable &table = entryTable();
    QMutexLocker guard(&table.mutex);
    if (--entry->handles > 0)
        return;
    if (!entry->detached)
        table.entries.remove(entry->path);
    // Closing the last descriptor drops a lock still held.
    ::close(entry->fd);
    delete entry;
}

NamedMutex::WaitResult NamedMutex::wait(int timeoutMs)
{
    Entry *e = m_entry;
    if (!e)
        return Failed;
    const Qt::HANDLE self = QThread::currentThreadId();
    QDeadlineTimer deadline(timeoutMs < 0 ? QDeadlineTimer::Forever : QDeadlineTimer(timeoutMs));
    {
        QMutexLocker guard(&e->mutex);
        if (e->owner == self) {
            ++e->recursion;
            return Acquired;
        }
        while (e->owner) {
            if (!e->released.wait(&e->mutex, deadline) && e->owner)
                return TimedOut;
        }
        e->owner = self;
    }

    // Only the thread that claimed the entry gets here, so waiting for other
    // processes blocks no thread of this one that could be let in meanwhile.
    WaitResult result = Acquired;
    if (timeoutMs < 0) {
        while (::flock(e->fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                result = Failed;
                break;
            }
        }
    } else {
        // flock() has no time limit: a timed wait tries again in short steps.
        int stepMs = 1;
        while (::flock(e->fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EINTR)
                continue;
            if (errno != EWOULDBLOCK) {
                result = Failed;
                break;
            }
            const qint64 left = deadline.remainingTime();
            if (left <= 0) {
                result = TimedOut;
                break;
            }
            QThread::msleep(std::min<qint64>(stepMs, left));
            stepMs = std::min(stepMs * 2, 10);
        }
    }

    QMutexLocker guard(&e->mutex);
    if (result != Acquired) {
        e->owner = nullptr;
        e->released.wakeOne();
        return result;
    }
    e->recursion = 1;
    return Acquired;
}

bool NamedMutex::release()
{
    Entry *e = m_entry;
    if (!e)
        return false;
    QMutexLocker guard(&e->mutex);
    if (e->owner != QThread::currentThreadId())
        return false;
    if (--e->recursion > 0)
        return true;
    ::flock(e->fd, LOCK_UN);
    e->owner = nullptr;
    e->released.wakeOne();
    return true;
}

bool NamedMutex::removeName()
{
    Entry *e = m_entry;
    if (!e)
        return false;
    {
        QMutexLocker guard(&e->mutex);
        if (!e->owner)
            return false;
    }
    EntryTable &table = entryTable();
    QMutexLocker guard(&table.mutex);
    if (e->detached)
        return false;
    // Someone waiting on the old file gets it once released and finds the
    // name gone; an open of the name from now on makes a new mutex.
    const bool removed = ::unlink(QFile::encodeName(e->path).constData()) == 0;
    table.entries.remove(e->path);
    e->detached = true;
    return removed;
}
