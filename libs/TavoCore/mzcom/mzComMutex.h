#pragma once
// Named mutexes as component objects: the mutex manager hands out mutexes
// that every process of the user opens by id, and the process's instance
// mutex, which the process holds while it runs so that others can tell it is
// alive. A mutex whose holder died is handed to the next waiter.

#include "TavoCore/mzcom/mzComBase.h"
#include "TavoCore/mzcom/mzComCritSec.h"

#include <QByteArray>

class NamedMutex;

// Flags of the open operations of the mutex and shared-memory managers.
enum mzComSharedOpenFlags : int {
    mzComOpenCreate = 0x400,   // create, or open when it exists
    mzComOpenExisting = 0x800, // open only what exists
    mzComOpenInstance = 0x8000, // the process's instance mutex (mutex manager only)
};

// Results of a lock that timed out.
enum mzComLockStatus : unsigned {
    mzComLockTryFailed = 0x1000, // a try without waiting
    mzComLockTimedOut = 0x1001,  // a wait that ran out
};

struct mzIComMutex : mzIUnknown {
    MZCOM_INTERFACE(mzIComMutex)
    virtual unsigned id(mzIIDS &out) = 0;
    // flags bit 0: try without waiting; else wait timeoutMs (negative: without
    // limit). 0 acquired (also from a holder that died), 0x1000 or 0x1001 when
    // held by another, 1 without handle.
    virtual unsigned lock(int flags, int timeoutMs) = 0;
    virtual unsigned unlock() = 0;
    virtual unsigned close() = 0;

protected:
    ~mzIComMutex() = default;
};

struct mzIComMutexMgr : mzIUnknown {
    MZCOM_INTERFACE(mzIComMutexMgr)
    // Flags of mzComSharedOpenFlags; 0 with the mutex, else 1.
    virtual unsigned open(const mzIIDS &id, int flags, mzComPtrC &out) = 0;

protected:
    ~mzIComMutexMgr() = default;
};

// One named mutex; the platform mutex is named by the id's text form.
class mutexC : public defMZCOMWrapperNewT<mutexC, mzIComMutex>
{
public:
    // Takes over the opened platform mutex (may be null).
    mutexC(const mzIIDS &id, NamedMutex *handle);
    ~mutexC() override;

    unsigned queryInterface(const mzIIDS &iid, mzComPtrC &out) override { return answerQuery(iid, out); }
    unsigned id(mzIIDS &out) override;
    unsigned lock(int flags, int timeoutMs) override;
    unsigned unlock() override;
    unsigned close() override;

    // While this process holds the mutex: takes its name away, so that no
    // process opens it any more. For mutexes whose id is never used again.
    bool removeName();

private:
    mzIIDS m_id;
    NamedMutex *m_handle;
};

// The mutex manager; keeps the instance mutex once it was asked for.
class mzIComMutexImpl : public mzComObjectT<mzIComMutexMgr>
{
public:
    mzIComMutexImpl();
    ~mzIComMutexImpl() override;

    unsigned open(const mzIIDS &id, int flags, mzComPtrC &out) override;

private:
    mzComCritSecC m_lock;
    mzComPtrT<mzIComMutex> m_instance;
};

// The platform name of an id: its text form.
QByteArray mzComSharedObjectName(const mzIIDS &id);

// Through the core system factory's mutex manager; 1 when it is missing.
unsigned mzComGetMutex(const mzIIDS &id, int flags, mzComPtrC &out);
// The process's instance mutex, held by the process while it runs.
unsigned mzComGetInstanceMutex(mzComPtrC &out);
// The same under its other name.
inline unsigned mzComGetDefaultMutex(mzComPtrC &out)
{
    return mzComGetInstanceMutex(out);
}
