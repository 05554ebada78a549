#include "TavoCore/mzcom/mzComCoreSysFactory.h"

#include "TavoCore/mzcom/mzComClassModule.h"
#include "TavoCore/mzcom/mzComSharedMemory.h"

mzComCoreSysFactory::mzComCoreSysFactory()
{
    registerCreator(mzIComSharedMemoryMgr::interfaceId(), &createSharedMemoryMgr);
    registerCreator(mzIComMutexMgr::interfaceId(), &createMutexMgr);
}

template <class Manager>
unsigned mzComCoreSysFactory::single(mzComPtrC &slot, const mzIIDS &classId, mzIUnknown *outer, mzComPtrC &out)
{
    out.clear();
    if (outer)
        return 1;
    // Requests that missed the registered manager together meet here; the
    // later ones get the manager the first one made.
    mzComCritSecLocker guard(m_lock);
    if (!slot) {
        slot = static_cast<Manager *>(new Manager)->unknownInterface();
        registerObject(classId, slot.get());
    }
    out = slot;
    return 0;
}

unsigned mzComCoreSysFactory::createMutexMgr(mzComDefaultClassFactory *factory, mzIUnknown *outer, mzComPtrC &out)
{
    auto *self = static_cast<mzComCoreSysFactory *>(factory);
    return self->single<mzIComMutexImpl>(self->m_mutexMgr, mzIComMutexMgr::interfaceId(), outer, out);
}

unsigned mzComCoreSysFactory::createSharedMemoryMgr(mzComDefaultClassFactory *factory, mzIUnknown *outer,
                                                    mzComPtrC &out)
{
    auto *self = static_cast<mzComCoreSysFactory *>(factory);
    return self->single<mzSharedMemoryMgrC>(self->m_sharedMemoryMgr, mzIComSharedMemoryMgr::interfaceId(), outer,
                                            out);
}

mzComPtrC mzComCoreSysFactoryCreate()
{
    return mzComPtrC(static_cast<mzComBaseC *>(new mzComCoreSysFactory()));
}
