#pragma once
// The class factory of the core system services: the mutex manager
// ("mzIComMutexMgr") and the shared-memory manager ("mzIComSharedMemoryMgr").
// Each factory makes one manager of each class and hands it to every request;
// the managers live as long as the factory.

#include "TavoCore/mzcom/mzComClassFactory.h"
#include "TavoCore/mzcom/mzComCritSec.h"

class mzComCoreSysFactory : public mzComDefaultClassFactory
{
public:
    mzComCoreSysFactory();

private:
    static unsigned createMutexMgr(mzComDefaultClassFactory *factory, mzIUnknown *outer, mzComPtrC &out);
    static unsigned createSharedMemoryMgr(mzComDefaultClassFactory *factory, mzIUnknown *outer, mzComPtrC &out);
    // Makes the manager of the class once; aggregation is refused.
    template <class Manager>
    unsigned single(mzComPtrC &slot, const mzIIDS &classId, mzIUnknown *outer, mzComPtrC &out);

    mzComCritSecC m_lock;
    mzComPtrC m_mutexMgr;
    mzComPtrC m_sharedMemoryMgr;
};

// A new factory, for the core library's class module to register.
mzComPtrC mzComCoreSysFactoryCreate();
