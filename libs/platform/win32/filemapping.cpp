#include "platform/win32/filemapping.h"

#include <QCryptographicHash>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool lockFile(int fd, int operation)
{
    while (::flock(fd, operation) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

// Whether the name still leads to the object behind fd: the last user of a
// mapping removes its name, and an opener that waited for it must not stay on
// the removed object.
bool nameLeadsTo(const QByteArray &objectName, int fd)
{
    const int other = ::shm_open(objectName.constData(), O_RDONLY | O_CLOEXEC, 0);
    if (other < 0)
        return false;
    struct stat a, b;
    const bool same = ::fstat(fd, &a) == 0 && ::fstat(other, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    ::close(other);
    return same;
}

} // namespace

QByteArray FileMapping::objectName(const QByteArray &name)
{
    QByteArray text = "/npo-" + QByteArray::number(qulonglong(::getuid())) + '-';
    QByteArray escaped;
    for (char c : name) {
        const uchar u = uchar(c);
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' || u == '_'
            || u == '.')
            escaped += c;
        else
            escaped += '%' + QByteArray::number(u, 16).rightJustified(2, '0');
    }
    if (escaped.size() > 160)
        escaped = escaped.left(80) + '-' + QCryptographicHash::hash(name, QCryptographicHash::Sha1).toHex();
    return text + escaped;
}

FileMapping::FileMapping() = default;

FileMapping::~FileMapping()
{
    close();
}

bool FileMapping::open(const QByteArray &name, size_t size, bool create, bool *created, mode_t permissions)
{
    close();
    if (created)
        *created = false;
    if (name.isEmpty() || size == 0)
        return false;
    const QByteArray object = objectName(name);

    // Another process may remove the name between our open and our lock: then
    // the whole step is repeated on what the name leads to now.
    for (int attempt = 0; attempt < 16; ++attempt) {
        bool fresh = false;
        int fd = -1;
        if (create) {
            fd = ::shm_open(object.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, permissions);
            if (fd >= 0) {
                fresh = true;
                // The creation mode went through the umask.
                ::fchmod(fd, permissions);
            } else if (errno != EEXIST) {
                return false;
            }
        }
        if (fd < 0) {
            fd = ::shm_open(object.constData(), O_RDWR | O_CLOEXEC, 0);
            if (fd < 0) {
                if (errno == ENOENT && create)
                    continue;
                return false;
            }
        }

        // Every user holds a shared lock; an exclusive one granted at once
        // means nobody else has the memory mapped.
        const bool alone = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (alone && !fresh) {
            // Left over by users that died: it no longer exists as far as
            // they are concerned, so start anew or fail as for a missing one.
            if (!create) {
                if (nameLeadsTo(object, fd))
                    ::shm_unlink(object.constData());
                ::close(fd);
                return false;
            }
            if (::ftruncate(fd, 0) != 0) {
                ::close(fd);
                return false;
            }
            fresh = true;
        }
        if (!lockFile(fd, LOCK_SH)) {
            ::close(fd);
            return false;
        }
        if (!nameLeadsTo(object, fd)) {
            ::close(fd);
            continue;
        }
        // New memory, or memory a user made with a smaller size: grow it,
        // which keeps the data and adds zero bytes.
        struct stat st;
        if (::fstat(fd, &st) != 0 || (size_t(st.st_size) < size && ::ftruncate(fd, off_t(size)) != 0)) {
            ::close(fd);
            return false;
        }
        void *data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (data == MAP_FAILED) {
            ::close(fd);
            return false;
        }
        m_objectName = object;
        m_fd = fd;
        m_data = data;
        m_size = size;
        if (created)
            *created = fresh;
        return true;
    }
    return false;
}

bool FileMapping::close(bool *wasLast)
{
    if (wasLast)
        *wasLast = false;
    if (m_fd < 0)
        return true;
    bool ok = true;
    if (m_data && ::munmap(m_data, m_size) != 0)
        ok = false;
    m_data = nullptr;
    m_size = 0;
    // The last user takes the name with it.
    if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
        if (wasLast)
            *wasLast = true;
        if (nameLeadsTo(m_objectName, m_fd))
            ::shm_unlink(m_objectName.constData());
    }
    ::close(m_fd);
    m_fd = -1;
    m_objectName.clear();
    return ok;
}

namespace {

// An open-file-description lock on the first byte: apart from the users'
// flock() hold, and dropped by the kernel with its process.
bool setupLock(int fd, short type, int command)
{
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 1;
    while (::fcntl(fd, command, &lock) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

} // namespace

bool FileMapping::lockSetup()
{
    return m_fd >= 0 && setupLock(m_fd, F_WRLCK, F_OFD_SETLKW);
}

void FileMapping::unlockSetup()
{
    if (m_fd >= 0)
        setupLock(m_fd, F_UNLCK, F_OFD_SETLK);
}
