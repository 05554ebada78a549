#pragma once
// The system marshaller's interface as the component-model core calls it: the
// registration of marshalling stub and proxy classes, and thread proxies that
// carry calls to the thread an object is bound to. The marshaller itself
// belongs to the channels layer; while it is absent, creating it fails and the
// callers take their failure paths.

#include "TavoCore/mzcom/mzComBase.h"

struct mzISystemMarshaller : mzIUnknown {
    MZCOM_INTERFACE(mzISystemMarshaller)
    virtual unsigned registerStubClass(const mzIIDS &iid, const mzIIDS &stubClassId,
                                       void *module) = 0;
    virtual unsigned registerProxyClass(const mzIIDS &iid, const mzIIDS &proxyClassId,
                                        void *module) = 0;
    // A proxy whose calls are carried to the thread the object is bound to;
    // 0 on success.
    virtual unsigned createThreadProxy(mzIUnknown *object, mzComPtrC &out) = 0;

protected:
    ~mzISystemMarshaller() = default;
};

// Binds names (such as script file names) to objects.
struct mzIComMoniker : mzIUnknown {
    MZCOM_INTERFACE(mzIComMoniker)
    virtual unsigned bindToObject(const mzComStringC &name, const mzIIDS &iid, mzComPtrC &out) = 0;

protected:
    ~mzIComMoniker() = default;
};
