#pragma once
// The process's marshaller and the class factory of the marshalling classes.
//
// The marshaller ties objects to the ids under which they travel between
// threads and processes: it exports local objects through object proxies,
// makes stubs for the ids it receives, counts the references that peers hold,
// writes and reads argument blocks, runs the calls that arrive from peers and
// keeps the registries of typed stub and proxy classes, the interceptors of
// external calls and the objects registered by name.

#include "TavoCore/mzcom/marshal/mzISystemMarshallerV3.h"
#include "TavoCore/mzcom/mzComClassFactory.h"

class PRecursiveMutex;
class mzISystemMarshallerImplCPrivate;

class mzISystemMarshallerImplC : public mzComBaseC,
                                 public mzISystemMarshallerV3,
                                 public mzIExternalConStateV2,
                                 public mzIExtInvokeRegistry
{
public:
    mzISystemMarshallerImplC();
    ~mzISystemMarshallerImplC() override;

    unsigned queryInterface(const mzIIDS &id, mzComPtrC &out) override;
    unsigned addRef() override { return mzComBaseC::addRef(); }
    unsigned release() override { return mzComBaseC::release(); }

    // mzISystemMarshaller
    unsigned registerStubClass(const mzIIDS &iid, const mzIIDS &stubClassId, void *module) override;
    unsigned registerProxyClass(const mzIIDS &iid, const mzIIDS &proxyClassId, void *module) override;
    unsigned hasInterfaceStub(const mzIIDS &iid) override;
    unsigned createInterfaceStub(mzIUnknown *outer, const mzIIDS &iid, mzComPtrC &out) override;
    unsigned createInterfaceProxy(const mzIIDS &iid, mzComPtrC &out) override;
    unsigned getObjectForId(const mzObjectId &id, mzComPtrC &out) override;
    unsigned getProxyForObject(mzIUnknown *object, mzComPtrC &proxy, mzObjectId &id) override;
    unsigned lookupStubForId(const mzObjectId &id, mzComPtrC &out) override;
    unsigned createStubForId(const mzObjectId &id, mzComPtrC &out) override;
    unsigned releaseStub(mzIUnknown *stub) override;
    unsigned proxyDeleted(mzIUnknown *proxy) override;
    unsigned onChannelClosed(const mzChannelId &channel, const mzComStringC &url) override;
    unsigned externalInvokeCall(const mzChannelId &channel, const mzComBinaryC &request, mzComBinaryC &reply) override;
    unsigned invokeCall(const mzObjectId &id, const mzIIDS &iid, const mzComStringC &method,
                        const mzComVariantArrayC &in, mzComVariantArrayC &out, int timeout) override;
    unsigned invokeCall(const mzObjectId &id, const mzIIDS &iid, const mzComStringC &method,
                        const mzComVariantArrayC &in, mzComVariantArrayC &out) override;
    unsigned demarshalArguments(mzComDataStreamC &stream, mzComVariantArrayC &out) override;
    unsigned marshalArguments(const mzObjectId &target, const mzComVariantArrayC &args, mzComDataStreamC &stream,
                              mzComVariantArrayC &marshalled) override;
    unsigned getStubForObject(mzIUnknown *object, mzComPtrC &out) override;
    unsigned acquireStubForId(const mzObjectId &id, mzComPtrC &out) override;
    unsigned registerNamedObject(const mzComPtrC &object, const mzComStringC &name, int &number) override;
    unsigned revokeNamedObject(int number) override;
    unsigned findNamedObject(const mzComStringC &name, mzComPtrC &out) override;

    // mzISystemMarshallerV2
    unsigned setThreadFlags(int32_t flags) override;
    unsigned getThreadFlags(int32_t &out) override;
    unsigned invokeCallAsync(const mzObjectId &id, const mzIIDS &iid, const mzComStringC &method,
                             const mzComVariantArrayC &in) override;

    // mzISystemMarshallerV3
    unsigned notifyConnectionEstablished(const mzChannelId &channel, const mzComStringC &url) override;
    unsigned externalInvoke(const mzObjectId &target, const mzIIDS &iid, const mzComStringC &method,
                            const mzComVariantArrayC &args) override;

    // mzIExternalConState, mzIExternalConStateV2
    unsigned getExternalConnectionCount(int32_t &out) override;
    unsigned getExternalConnectionGeneration(int64_t &out) override;
    unsigned getActivityCount(int32_t &out) override;

    // mzIExtInvokeRegistry
    unsigned registerExtInvoke(const mzIIDS &iid, mzIExtInvokeInterceptor *interceptor) override;
    unsigned unregisterExtInvoke(const mzIIDS &iid) override;

    // Stub flags of getStubForId.
    enum StubFlag {
        CreateStub = 1,     // make a stub when none exists
        NoThreadStub = 2,   // no stub for another thread of this process unless CreateStub
        TellOwner = 4,      // tell the owner of the new reference
    };
    unsigned getStubForId(const mzIIDS &id, mzComPtrC &out, int flags);
    unsigned acquireStubForId(const mzIIDS &id, mzComPtrC &out) { return getStubForId(id, out, CreateStub | TellOwner); }
    // A stub is gone (flag 1: its channel is gone, so the owner is not told).
    unsigned onStubDied(mzIUnknown *stub, int flags);
    // Starts a call to an object of another thread or process; for an
    // object of the calling thread, runs it at once and hands out no call.
    unsigned startCall(const mzObjectId &id, const mzIIDS &iid, const mzComStringC &method,
                       const mzComVariantArrayC &in, mzComPtrC &call);
    // The object proxy of an exported object of this process; null when the
    // id names none.
    mzComPtrT<mzIComObjectProxy> localObjectProxy(const mzObjectId &id);

    // Exporting as the running object table does it: the object proxy (kept
    // alive by the returned reference) and the object's id.
    unsigned exportObject(mzIUnknown *object, mzComPtrC &proxy, mzIIDS &id);

    // Counts one reference on the object proxy handed to the peer (delta 1)
    // or takes such a count back (delta -1), with its external connection.
    void countChannelRef(const mzChannelId &channel, const mzObjectId &id, const mzComPtrC &proxy, int delta);
    // A peer starts or stops holding a reference on an object proxy.
    void addExtCon(const mzComPtrC &proxy, const mzIIDS &channel);
    void delExtCon(const mzComPtrC &proxy, int state, const mzIIDS &channel);

    // The registered class for an interface id; false when there is none.
    bool stubClassFor(const mzIIDS &iid, mzIIDS &out) const;
    bool proxyClassFor(const mzIIDS &iid, mzIIDS &out) const;
    // The interceptor registered for the interface id, or null.
    mzComPtrT<mzIExtInvokeInterceptor> interceptorFor(const mzIIDS &iid) const;
    // The version written at the head of argument blocks.
    int wireProtocol() const;
    // How many references the peer holds on the object (0 when none).
    int32_t channelRefCount(const mzChannelId &channel, const mzObjectId &id) const;

    // The lock of the tables; an object proxy's last release runs under it,
    // so that an export never finds a proxy on its way out.
    PRecursiveMutex *tableLock() const;

    mzIUnknown *unknownInterface() { return static_cast<mzComBaseC *>(this); }

private:
    friend class mzISystemMarshallerImplCPrivate;
    mzISystemMarshallerImplCPrivate *d;
};

// The marshaller behind any of its interfaces; null for another object.
mzISystemMarshallerImplC *mzComSystemMarshallerImpl(mzIUnknown *marshaller);

// Serves the marshaller (one per factory: the first request makes it, later
// requests share it; aggregation is refused), the default stub and object
// proxy, and the typed stubs and proxies of the core interfaces.
class mzComMarshalFactory : public mzComDefaultClassFactory
{
public:
    mzComMarshalFactory();
};

// Makes the factory, for the core library's class module to register.
mzComPtrC mzComMarshalFactoryCreate();
