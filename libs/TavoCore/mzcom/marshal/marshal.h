#pragma once
// The process's marshaller and the class factory of the marshalling classes.
//
// The marshaller keeps the registrations of marshalling stub and proxy classes
// and the interceptors of external calls, sends one-way external calls and
// tells the interceptors of connections that open and close. Calls to targets
// in this process run at once; the route to other threads and processes (the
// queue manager and its channels) is not part of this build, so such calls
// report that nothing could be sent.

#include "TavoCore/mzcom/marshal/mzISystemMarshallerV3.h"
#include "TavoCore/mzcom/mzComClassFactory.h"

class mzISystemMarshallerImplCPrivate;
class mzComExportRecordC;

class mzISystemMarshallerImplC : public mzComBaseC, public mzISystemMarshallerV3, public mzIExtInvokeRegistry
{
public:
    mzISystemMarshallerImplC();
    ~mzISystemMarshallerImplC() override;

    unsigned queryInterface(const mzIIDS &id, mzComPtrC &out) override;
    unsigned addRef() override { return mzComBaseC::addRef(); }
    unsigned release() override { return mzComBaseC::release(); }

    // Records the class for the interface id; always 1, as callers expect.
    unsigned registerStubClass(const mzIIDS &iid, const mzIIDS &stubClassId, void *module) override;
    unsigned registerProxyClass(const mzIIDS &iid, const mzIIDS &proxyClassId, void *module) override;
    // Carrying calls to another thread needs the queue manager: 1.
    unsigned createThreadProxy(mzIUnknown *object, mzComPtrC &out) override;

    unsigned onChannelClosed(const mzChannelId &channel, const mzComStringC &url) override;
    unsigned notifyConnectionEstablished(const mzChannelId &channel, const mzComStringC &url) override;
    unsigned externalInvoke(const mzObjectId &target, const mzIIDS &iid, const mzComStringC &method,
                            const mzComVariantArrayC &args) override;
    // This build cannot read request bytes yet: every request fails with 1.
    unsigned externalInvokeCall(const mzChannelId &channel, const mzComBinaryC &request,
                                mzComBinaryC &reply) override;

    unsigned registerExtInvoke(const mzIIDS &iid, mzIExtInvokeInterceptor *interceptor) override;
    unsigned unregisterExtInvoke(const mzIIDS &iid) override;

    // The interceptor registered for the interface id, or null.
    mzComPtrT<mzIExtInvokeInterceptor> interceptorFor(const mzIIDS &iid) const;

    // Exports an object for other threads and processes: one export per
    // object identity, alive while a returned stub is held; stubId names it
    // (an object id of this process) for them.
    unsigned exportObject(mzIUnknown *object, mzComPtrC &stub, mzIIDS &stubId);
    // The object behind an id. An id exported by this process gives the object
    // itself; an id of another process needs a channel to that process, which
    // this build lacks, so it gives 1 as an unreachable peer does. flags as
    // the full marshaller takes them (1 create a stub, 4 tell the owner).
    unsigned getStubForId(const mzIIDS &id, mzComPtrC &out, int flags);
    // getStubForId with flags 5, as the running object table asks.
    unsigned acquireStubForId(const mzIIDS &id, mzComPtrC &out) { return getStubForId(id, out, 5); }

    // The registered class for an interface id; false when there is none.
    bool stubClassFor(const mzIIDS &iid, mzIIDS &out) const;
    bool proxyClassFor(const mzIIDS &iid, mzIIDS &out) const;

    mzIUnknown *unknownInterface() { return static_cast<mzComBaseC *>(this); }

private:
    friend class mzISystemMarshallerImplCPrivate;
    friend class mzComExportRecordC;
    mzISystemMarshallerImplCPrivate *d;
};

// Serves the class id "mzISystemMarshaller": the first request makes the
// process's one marshaller, later requests share it. Aggregation is refused.
class mzComMarshalFactory : public mzComDefaultClassFactory
{
public:
    mzComMarshalFactory();
};

// Makes the factory, for the core library's class module to register.
mzComPtrC mzComMarshalFactoryCreate();
