#pragma once
// Spin locks for short sections inside private parts. They wait by sleeping
// 250 microseconds between attempts, never on a system wait object.

#include "TavoCore/mzcom/mzComAtomic.h"
#include "TavoCore/qt/PLocker.h"

// Not recursive and without owner: 0 free, 1 held.
class PSpinLock
{
public:
    PSpinLock() = default;

    void lock()
    {
        if (!mzAtomicCas32(&m_state, 0, 1))
            lockSlow();
    }
    bool tryLock() { return mzAtomicCas32(&m_state, 0, 1); }
    void unlock() { mzAtomicCas32(&m_state, 1, 0); }

private:
    Q_DISABLE_COPY(PSpinLock)
    void lockSlow();

    volatile int32_t m_state = 0;
};

// A reader count and a writer flag. Not recursive: a thread that holds the
// read lock and asks for the write lock never gets it. Readers do not queue
// behind a waiting writer, which lets the flag go while it sleeps.
class PReadWriteSpinLock
{
public:
    PReadWriteSpinLock() = default;

    void lockForRead();
    void unlockRead() { mzAtomicAdd(&m_readers, -1); }
    void lockForWrite();
    void unlockWrite() { mzAtomicAdd(&m_writer, -1); }

private:
    Q_DISABLE_COPY(PReadWriteSpinLock)

    volatile int32_t m_readers = 0;
    volatile int32_t m_writer = 0;
};

class PSpinLocker : public PLockerT<PSpinLock, &PSpinLock::lock, &PSpinLock::unlock>
{
public:
    using PLockerT::PLockerT;
};

class PReadSpinLocker
    : public PLockerT<PReadWriteSpinLock, &PReadWriteSpinLock::lockForRead, &PReadWriteSpinLock::unlockRead>
{
public:
    using PLockerT::PLockerT;
};

class PWriteSpinLocker
    : public PLockerT<PReadWriteSpinLock, &PReadWriteSpinLock::lockForWrite, &PReadWriteSpinLock::unlockWrite>
{
public:
    using PLockerT::PLockerT;
};
