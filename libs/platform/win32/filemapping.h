#pragma once
// Stand-in for the platform's named, page-file-backed file mappings: named
// shared memory of the processes of one user.
//
// A mapping is a POSIX shared-memory object whose name carries the user id.
// Every process that has it mapped holds a shared flock() on it; the process
// that closes it last removes the name, so the next one to create it starts
// from zero bytes as on the platform. Processes that died while mapped hold
// no lock any more: the next opener that finds no live user treats the
// memory as left over and clears it.

#include <QByteArray>

#include <cstddef>
#include <sys/types.h>

class FileMapping
{
public:
    FileMapping();
    ~FileMapping();

    // Maps size bytes of the shared memory of that name, read and write.
    // Without create only an existing one is opened. created (may be null)
    // tells whether it came into being now (then it is zero-filled).
    // Permission bits apply to memory made now.
    bool open(const QByteArray &name, size_t size, bool create, bool *created = nullptr,
              mode_t permissions = 0600);
    bool isOpen() const { return m_data != nullptr; }
    // Unmaps; the last user removes the name and learns so through wasLast
    // (may be null). False when unmapping failed.
    bool close(bool *wasLast = nullptr);

    // A lock of the processes that have the memory mapped, for short set-up
    // work on it; released by unlockSetup, or when the holder dies.
    bool lockSetup();
    void unlockSetup();

    void *data() const { return m_data; }
    size_t size() const { return m_size; }

    // The object name of a mapping name (for shm_open).
    static QByteArray objectName(const QByteArray &name);

private:
    FileMapping(const FileMapping &) = delete;
    FileMapping &operator=(const FileMapping &) = delete;

    QByteArray m_objectName;
    int m_fd = -1;
    void *m_data = nullptr;
    size_t m_size = 0;
};
