#pragma once
// The library's general recursive lock. Uncontended it costs one
// compare-and-swap and allocates nothing; contended, its waiters sleep on one
// process-wide wait condition, at most 50 ms at a time.

#include "TavoCore/qt/PLocker.h"

class PRecursiveMutex
{
public:
    PRecursiveMutex();
    // Destroying a mutex that is held or waited on is not supported.
    ~PRecursiveMutex();

    void lock();
    bool tryLock();
    // Only the owning thread may unlock.
    void unlock();

private:
    Q_DISABLE_COPY(PRecursiveMutex)
    struct State;
    State *d;
};

class PRecursiveMutexLocker : public PLockerT<PRecursiveMutex, &PRecursiveMutex::lock, &PRecursiveMutex::unlock>
{
public:
    using PLockerT::PLockerT;
};
