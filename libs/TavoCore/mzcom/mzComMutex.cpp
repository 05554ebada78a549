#include "TavoCore/mzcom/mzComMutex.h"

#include "TavoCore/mzcom/mzComObject.h"
#include "TavoCore/mzcom/mzComString.h"

#include "platform/win32/namedmutex.h"

QByteArray mzComSharedObjectName(const mzIIDS &id)
{
    return id.toString().toQString().toLatin1();
}

mutexC::mutexC(const mzIIDS &id, NamedMutex *handle) : m_id(id), m_handle(handle) {}

mutexC::~mutexC()
{
    delete m_handle;
}

unsigned mutexC::id(mzIIDS &out)
{
    out = m_id;
    return 0;
}

unsigned mutexC::lock(int flags, int timeoutMs)
{
    if (!m_handle)
        return 1;
    const bool tryOnly = flags & 1;
    switch (m_handle->wait(tryOnly ? 0 : timeoutMs)) {
    case NamedMutex::Acquired:
        return 0;
    case NamedMutex::TimedOut:
        return tryOnly ? mzComLockTryFailed : mzComLockTimedOut;
    case NamedMutex::Failed:
        break;
    }
    return 1;
}

unsigned mutexC::unlock()
{
    if (!m_handle)
        return 1;
    m_handle->release();
    return 0;
}

unsigned mutexC::close()
{
    if (!m_handle)
        return 1;
    delete m_handle;
    m_handle = nullptr;
    return 0;
}

bool mutexC::removeName()
{
    return m_handle && m_handle->removeName();
}

mzIComMutexImpl::mzIComMutexImpl() = default;

mzIComMutexImpl::~mzIComMutexImpl()
{
    if (mzIComMutex *instance = m_instance.get()) {
        // Its id was made for this process alone: nobody needs the name after it.
        static_cast<mutexC *>(instance)->removeName();
        instance->unlock();
    }
    m_instance.clear();
}

unsigned mzIComMutexImpl::open(const mzIIDS &id, int flags, mzComPtrC &out)
{
    out.clear();
    if (flags & mzComOpenInstance) {
        mzComCritSecLocker guard(m_lock);
        if (!m_instance) {
            mzIIDS unique;
            mzComMakeUniqueId("MTX", unique);
            mzComPtrC made;
            if (open(unique, mzComOpenCreate, made) != 0)
                return 1;
            m_instance = static_cast<mzIComMutex *>(made.get());
            m_instance->lock(0, 0);
        }
        out = static_cast<mzIUnknown *>(m_instance.get());
        return 0;
    }

    auto *handle = new NamedMutex;
    mzIIDS name = id;
    if (flags & mzComOpenExisting) {
        bool existed = false;
        if (!handle->open(mzComSharedObjectName(id), false, &existed) || !existed) {
            delete handle;
            return 1;
        }
    } else if (flags & mzComOpenCreate) {
        if (name == mzIID_EMPTY)
            mzComMakeUniqueId("MTX", name);
        if (!handle->open(mzComSharedObjectName(name), true)) {
            delete handle;
            return 1;
        }
    } else {
        delete handle;
        return 1;
    }
    out = static_cast<mzIUnknown *>(new mutexC(name, handle));
    return 0;
}

unsigned mzComGetMutex(const mzIIDS &id, int flags, mzComPtrC &out)
{
    mzComPtrT<mzIComMutexMgr> manager;
    out.clear();
    if (mzComCreateObject(mzIComMutexMgr::interfaceId(), manager) != 0 || !manager)
        return 1;
    return manager->open(id, flags, out);
}

unsigned mzComGetInstanceMutex(mzComPtrC &out)
{
    return mzComGetMutex(mzIID_EMPTY, mzComOpenInstance, out);
}
