#pragma once
// A system-wide mutex known by name to every process of the user.
//
// Like the platform mutex it stands for, it is owned by a thread and
// recursive for that thread, and it is released when its process ends. All
// PNamedMutex objects of one name in a process share one system lock, and so
// do the component model's mutexes of that name.

#include "platform/win32/namedmutex.h"

#include <QString>

class PNamedMutex
{
public:
    PNamedMutex();
    ~PNamedMutex();

    // Drops the current handle, then creates or opens the mutex of that name
    // (not owned). True when a handle was obtained.
    bool open(const QString &name);
    bool isValid() const;

    // Waits without limit until the calling thread owns the mutex. Both do
    // nothing without a handle; unlock() by a thread that does not own the
    // mutex changes nothing.
    void lock();
    void unlock();

    // The lock file that carries the mutex of that name.
    static QString lockFilePath(const QString &name);

private:
    Q_DISABLE_COPY(PNamedMutex)

    NamedMutex m_mutex;
};
