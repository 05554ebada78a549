#include "TavoCore/qt/PLockFileC.h"

#include "TavoCore/mzcom/mzComThread.h"
#include "TavoCore/qt/PPathName.h"
#include "TavoCore/qt/PRecursiveMutex.h"
#include "TavoCore/win/systeminfo.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

class PLockFileCPrivate
{
public:
    PRecursiveMutex lock;
    int fd = -1;
    QString fileName = QStringLiteral("lockfile.tmp");
    QString folder = QDir::currentPath();
    QString lockPath;
    QString owner;

    void release()
    {
        if (fd < 0)
            return;
        // Deleted while still locked: whoever waits on the old file sees that
        // it is gone and makes a new one.
        ::unlink(QFile::encodeName(lockPath).constData());
        ::close(fd);
        fd = -1;
        lockPath.clear();
    }

    // The open, locked lock file, or -1 when somebody else holds it.
    static int lockExclusive(const QByteArray &path)
    {
        // A file deleted by its releasing holder between our open and our
        // lock is not the lock file any more: try again with the new one.
        for (int attempt = 0; attempt < 16; ++attempt) {
            const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
            if (fd < 0)
                return -1;
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
                ::close(fd);
                return -1;
            }
            struct stat opened, named;
            if (::fstat(fd, &opened) == 0 && ::stat(path.constData(), &named) == 0 && opened.st_dev == named.st_dev
                && opened.st_ino == named.st_ino)
                return fd;
            ::close(fd);
        }
        return -1;
    }

    static QString readOwner(const QByteArray &path)
    {
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return QString();
        char buffer[255];
        ssize_t n;
        do {
            n = ::read(fd, buffer, sizeof buffer);
        } while (n < 0 && errno == EINTR);
        ::close(fd);
        return n > 0 ? QString::fromUtf8(buffer, n) : QString();
    }
};

PLockFileC::PLockFileC() : d(new PLockFileCPrivate) {}

PLockFileC::~PLockFileC()
{
    release();
}

void PLockFileC::setFileName(const QString &fileName)
{
    PRecursiveMutexLocker locker(&d->lock);
    d->fileName = fileName;
}

void PLockFileC::setFolder(const QString &folder)
{
    PRecursiveMutexLocker locker(&d->lock);
    d->folder = folder;
}

int PLockFileC::acquire(const QString &folder)
{
    PRecursiveMutexLocker locker(&d->lock);
    d->release();
    d->owner.clear();
    if (d->fileName.isEmpty())
        return -3;
    PPathName dir(folder.isEmpty() ? d->folder : folder);
    if (!dir.exists(true))
        return -1;
    if (!dir.isWritable(true))
        return -2;
    const QString path = (dir + d->fileName).native();
    const QByteArray nativePath = QFile::encodeName(path);

    const int fd = PLockFileCPrivate::lockExclusive(nativePath);
    if (fd < 0) {
        d->owner = PLockFileCPrivate::readOwner(nativePath);
        return -3;
    }
    const QByteArray holder = QStringLiteral("%1:%2:%3")
                                  .arg(computerName())
                                  .arg(mzComCurrentProcessId())
                                  .arg(mzComCurrentThreadId())
                                  .toLocal8Bit();
    if (::ftruncate(fd, 0) == 0) {
        for (qsizetype done = 0; done < holder.size();) {
            const ssize_t n = ::write(fd, holder.constData() + done, size_t(holder.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += n;
        }
    }
    d->fd = fd;
    d->lockPath = path;
    return 1;
}

void PLockFileC::release()
{
    PRecursiveMutexLocker locker(&d->lock);
    d->release();
}

bool PLockFileC::isLocked() const
{
    PRecursiveMutexLocker locker(&d->lock);
    return d->fd >= 0;
}

QString PLockFileC::lockPath() const
{
    PRecursiveMutexLocker locker(&d->lock);
    return d->lockPath;
}

QString PLockFileC::owner() const
{
    PRecursiveMutexLocker locker(&d->lock);
    return d->owner;
}
