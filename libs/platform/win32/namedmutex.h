#pragma once
// Stand-in for the platform's named mutexes, which processes of one user
// share by name.
//
// A mutex is a lock file in the user's runtime folder locked with flock(): the
// kernel drops the lock when its process dies, so a holder that crashed never
// leaves the mutex stuck, and the next waiter gets it as the platform hands
// over an abandoned mutex. As there, a mutex is owned by a thread and is
// recursive for that thread; every NamedMutex of one name in a process shares
// that ownership, because flock() knows processes, not threads.
//
// The name exists while its lock file does. Files stay after their last user
// is gone, except where removeName() takes the name away deliberately.

#include <QByteArray>
#include <QString>

#include <sys/types.h>

class NamedMutex
{
public:
    enum WaitResult {
        Acquired,
        TimedOut,
        Failed,
    };
    // Timeout that waits without limit.
    static constexpr int Infinite = -1;

    NamedMutex();
    ~NamedMutex();

    // Drops a handle held before, then opens the mutex of that name; without
    // create only an existing one. existed (may be null) tells whether the name
    // was there before. New lock files get the permission bits given.
    bool open(const QByteArray &name, bool create, bool *existed = nullptr, mode_t permissions = 0600);
    bool isOpen() const { return m_entry != nullptr; }
    void close();

    // Waits until the calling thread owns the mutex, at most timeout
    // milliseconds (0 only tries); Failed without a handle.
    WaitResult wait(int timeoutMs);
    // Gives up one level of the calling thread's ownership; false when the
    // thread does not own the mutex.
    bool release();

    // While a thread of this process owns the mutex: removes its lock file, so that
    // the name no longer exists for others. True when the file went away.
    bool removeName();

    // The lock file of a name.
    static QString lockFilePath(const QByteArray &name);

private:
    NamedMutex(const NamedMutex &) = delete;
    NamedMutex &operator=(const NamedMutex &) = delete;

    struct Entry;
    struct EntryTable;
    static EntryTable &entryTable();
    Entry *m_entry = nullptr;
};
