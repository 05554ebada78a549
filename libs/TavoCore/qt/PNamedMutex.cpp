#include "TavoCore/qt/PNamedMutex.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QStandardPaths>
#include <QThread>
#include <QWaitCondition>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// The system lock is flock() on a lock file in the user's runtime folder: the
// kernel drops it when the process dies, as the platform does with an
// abandoned mutex. flock() knows no threads, so the thread ownership and the
// recursion live in a process-wide entry per name, which takes the file lock
// when its first thread gets in and drops it when the last level is released.
struct PNamedMutex::Entry {
    QString path;
    int fd = -1;
    int handles = 0; // PNamedMutex objects holding the entry, under the table lock

    QMutex mutex;
    QWaitCondition released;
    Qt::HANDLE owner = nullptr;
    int recursion = 0;
};

struct PNamedMutex::EntryTable {
    QMutex mutex;
    QHash<QString, Entry *> entries;
};

PNamedMutex::EntryTable &PNamedMutex::entryTable()
{
    // Never freed: named mutexes may be closed by static destructors.
    static EntryTable *table = new EntryTable;
    return *table;
}

namespace {

int openLockFile(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    int fd;
    do {
        fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

} // namespace

QString PNamedMutex::lockFilePath(const QString &name)
{
    // Names like "Global\\Something" carry characters a file name cannot;
    // keep the readable ones and make the rest unambiguous.
    QString file;
    file.reserve(name.size() + 16);
    for (QChar c : name) {
        const ushort u = c.unicode();
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' || u == '_'
            || u == '.')
            file += c;
        else
            file += QLatin1Char('%') + QString::number(u, 16).rightJustified(4, QLatin1Char('0'));
    }
    if (file.size() > 120 || file.startsWith(QLatin1Char('.'))) {
        const QByteArray hash = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1).toHex();
        file = file.left(80) + QLatin1Char('-') + QString::fromLatin1(hash);
    }
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir + QLatin1String("/npo-mutex-") + file + QLatin1String(".lock");
}

PNamedMutex::PNamedMutex() = default;

PNamedMutex::~PNamedMutex()
{
    close();
}

bool PNamedMutex::isValid() const
{
    return m_entry != nullptr;
}

bool PNamedMutex::open(const QString &name)
{
    close();
    if (name.isEmpty())
        return false;
    const QString path = lockFilePath(name);

    EntryTable &table = entryTable();
    QMutexLocker guard(&table.mutex);
    Entry *entry = table.entries.value(path);
    if (!entry) {
        const int fd = openLockFile(path);
        if (fd < 0)
            return false;
        entry = new Entry;
        entry->path = path;
        entry->fd = fd;
        table.entries.insert(path, entry);
    }
    ++entry->handles;
    m_entry = entry;
    return true;
}

void PNamedMutex::close()
{
    Entry *entry = m_entry;
    if (!entry)
        return;
    m_entry = nullptr;

    EntryTable &table = entryTable();
    QMutexLocker guard(&table.mutex);
    if (--entry->handles > 0)
        return;
    table.entries.remove(entry->path);
    // Closing the last descriptor drops a file lock still held.
    ::close(entry->fd);
    delete entry;
}

void PNamedMutex::lock()
{
    Entry *e = m_entry;
    if (!e)
        return;
    const Qt::HANDLE self = QThread::currentThreadId();
    {
        QMutexLocker guard(&e->mutex);
        if (e->owner == self) {
            ++e->recursion;
            return;
        }
        while (e->owner)
            e->released.wait(&e->mutex);
        e->owner = self;
    }
    // Only the owning thread gets here, so the wait for other processes
    // blocks no thread that could be released meanwhile.
    while (::flock(e->fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    QMutexLocker guard(&e->mutex);
    e->recursion = 1;
}

void PNamedMutex::unlock()
{
    Entry *e = m_entry;
    if (!e)
        return;
    QMutexLocker guard(&e->mutex);
    if (e->owner != QThread::currentThreadId() || --e->recursion > 0)
        return;
    ::flock(e->fd, LOCK_UN);
    e->owner = nullptr;
    e->released.wakeOne();
}
