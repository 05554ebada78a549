#pragma once
// A recursive reader/writer lock that a reading thread may upgrade to
// writing. Readers wait only for an active writer, not for waiting ones.

#include "TavoCore/qt/PLocker.h"

class PRecursiveReadWriteLock
{
public:
    PRecursiveReadWriteLock();
    // Destroying a lock that is held or waited on is not supported.
    ~PRecursiveReadWriteLock();

    // A writer's read requests count as write recursion.
    void lockForRead();
    // A reader gives up its read entry while it waits and gets it back, with
    // its count, when it releases the write lock.
    void lockForWrite();
    // Releases one level of whatever the calling thread holds; a thread that
    // holds nothing changes nothing.
    void unlock();

private:
    Q_DISABLE_COPY(PRecursiveReadWriteLock)
    struct State;
    State *d;
};

class PRecursiveReadLocker
    : public PLockerT<PRecursiveReadWriteLock, &PRecursiveReadWriteLock::lockForRead, &PRecursiveReadWriteLock::unlock>
{
public:
    using PLockerT::PLockerT;
};

class PRecursiveWriteLocker
    : public PLockerT<PRecursiveReadWriteLock, &PRecursiveReadWriteLock::lockForWrite, &PRecursiveReadWriteLock::unlock>
{
public:
    using PLockerT::PLockerT;
};
