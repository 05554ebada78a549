#pragma once
// The process-wide front of the component model: the engine, object creation
// by class id or ProgID, registration of class objects and factories, name
// binding, and the marshaller's class registrations. Every function returns
// 0 on success and 1 when the engine or a needed interface is missing, unless
// it says otherwise; a failed creation leaves its out pointer null.

#include "TavoCore/mzcom/mzComEngine.h"

// The engine, made on first use, which starts the server; always 0.
unsigned mzComGetEngine(mzComPtrT<mzIComEngine> &out);
// Stops the server and releases the engine (run when the application ends).
void mzComShutdownEngine();
// Waits in a nested event loop of the engine.
unsigned mzComSleep(int milliseconds);

unsigned mzComCreateObject(const mzIIDS &classId, const mzIIDS &iid, mzComPtrC &out);
unsigned mzComCreateObject(mzIUnknown *outer, const mzIIDS &classId, const mzIIDS &iid,
                           mzComPtrC &out);
unsigned mzComCreateObject(const char *progId, const mzIIDS &iid, mzComPtrC &out);
unsigned mzComCreateObject(mzIUnknown *outer, const char *progId, const mzIIDS &iid,
                           mzComPtrC &out);

// The typed form: asks for T's interface.
template <class T> unsigned mzComCreateObject(const mzIIDS &classId, mzComPtrT<T> &out)
{
    mzComPtrC obj;
    unsigned status = mzComCreateObject(classId, T::interfaceId(), obj);
    out = static_cast<T *>(obj.get());
    return out ? status : (status ? status : 1);
}

unsigned mzComRegisterClassObject(const mzIIDS &key, mzIUnknown *object, unsigned flags,
                                  int32_t &cookie);
unsigned mzComRevokeClassObject(int32_t cookie);
// Registers a factory (asked for "mzIUnknown") under "mzIClassFactory".
unsigned mzComRegisterClassFactory(mzIUnknown *factory, int32_t &cookie);
unsigned mzComRevokeClassFactory(int32_t cookie);
// The objects registered under a key, as an mzIComObjectCollection.
unsigned mzComGetClassObjects(const mzIIDS &key, unsigned flags, const mzIIDS &iid,
                              mzComPtrC &collection);
// Asks the registered monikers in turn to bind the name; 1 when none does.
unsigned mzComBindToObject(const mzComStringC &name, const mzIIDS &iid, mzComPtrC &out);

unsigned mzComRegisterStubClass(const mzIIDS &iid, const mzIIDS &stubClassId, void *module);
unsigned mzComRegisterProxyClass(const mzIIDS &iid, const mzIIDS &proxyClassId, void *module);

// The calling thread's time-out for its next call through the object's stub,
// in milliseconds (0 removes it); 1 when the object is no stub.
unsigned mzComSetCallTimeout(mzIUnknown *object, int milliseconds);
// The marshaller's count of references that peers hold on this process's
// objects; 0 without a marshaller.
int mzComExternalConnectionCount();
// A value that changes whenever an external connection comes or goes; 0
// without a marshaller.
int64_t mzComExternalConnectionTag();
// The marshaller's activity state; 0 when it reports none.
int mzComExternalConnectionStateV2();
