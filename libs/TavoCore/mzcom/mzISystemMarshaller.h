#pragma once
// The interfaces of marshalling: the process's marshaller, the object proxy
// that serves a local object to other threads and processes, the stub that
// stands for a foreign object with the caller, the typed interface proxies
// and objects that travel by value, and the marshaller's count of external
// connections.
//
// Vocabulary: an object *proxy* lives with the real object and receives the
// calls made on it from elsewhere; a *stub* lives with the caller.

#include "TavoCore/mzcom/marshal/mzChannelId.h"
#include "TavoCore/mzcom/mzComBinary.h"
#include "TavoCore/mzcom/mzComVariantArray.h"

class mzComDataStreamC;

// Why an external connection ended (handed on to mzIComExternalConnection).
enum mzIComExternalConnectionReleaseStateE {
    mzComExtConReleased = 1,     // the peer released its reference
    mzComExtConChannelClosed = 2 // the channel to the peer closed
};

struct mzISystemMarshaller : mzIUnknown {
    MZCOM_INTERFACE(mzISystemMarshaller)
    // Record the class of the typed stub (proxy) for an interface id in the
    // table and in the calling module's configuration; always 1.
    virtual unsigned registerStubClass(const mzIIDS &iid, const mzIIDS &stubClassId, void *module) = 0;
    virtual unsigned registerProxyClass(const mzIIDS &iid, const mzIIDS &proxyClassId, void *module) = 0;
    virtual unsigned hasInterfaceStub(const mzIIDS &iid) = 0;
    // A typed stub aggregated into outer (its non-delegating mzIUnknown).
    virtual unsigned createInterfaceStub(mzIUnknown *outer, const mzIIDS &iid, mzComPtrC &out) = 0;
    // A typed interface proxy, as mzIComInterfaceProxy.
    virtual unsigned createInterfaceProxy(const mzIIDS &iid, mzComPtrC &out) = 0;
    // The object proxy registered for an id of this process.
    virtual unsigned getObjectForId(const mzObjectId &id, mzComPtrC &out) = 0;
    // Exports an object: its object proxy (made once per object) and its id.
    virtual unsigned getProxyForObject(mzIUnknown *object, mzComPtrC &proxy, mzObjectId &id) = 0;
    // An existing stub, or the object itself for an id of the calling thread.
    virtual unsigned lookupStubForId(const mzObjectId &id, mzComPtrC &out) = 0;
    // Finds or makes the stub without telling the owner.
    virtual unsigned createStubForId(const mzObjectId &id, mzComPtrC &out) = 0;
    // The last step of a stub's release; returns the remaining count.
    virtual unsigned releaseStub(mzIUnknown *stub) = 0;
    virtual unsigned proxyDeleted(mzIUnknown *proxy) = 0;
    // The connection to a peer ended or could not be made: the peer's
    // references are released, the stubs of its objects cut off and the
    // interceptors told. Always 0.
    virtual unsigned onChannelClosed(const mzChannelId &channel, const mzComStringC &url) = 0;
    // Serves one request that arrived from a peer.
    virtual unsigned externalInvokeCall(const mzChannelId &channel, const mzComBinaryC &request,
                                        mzComBinaryC &reply) = 0;
    // A call by object id; timeout 0 waits without limit.
    virtual unsigned invokeCall(const mzObjectId &id, const mzIIDS &iid, const mzComStringC &method,
                                const mzComVariantArrayC &in, mzComVariantArrayC &out, int timeout) = 0;
    virtual unsigned invokeCall(const mzObjectId &id, const mzIIDS &iid, const mzComStringC &method,
                                const mzComVariantArrayC &in, mzComVariantArrayC &out) = 0;
    virtual unsigned demarshalArguments(mzComDataStreamC &stream, mzComVariantArrayC &out) = 0;
    // Writes an argument block for a call to target; the marshalled-object
    // list keeps what was handed out alive until the call ends.
    virtual unsigned marshalArguments(const mzObjectId &target, const mzComVariantArrayC &args,
                                      mzComDataStreamC &stream, mzComVariantArrayC &marshalled) = 0;
    // The object itself when the calling thread may use it, else a stub that
    // carries calls to the thread it is bound to.
    virtual unsigned getStubForObject(mzIUnknown *object, mzComPtrC &out) = 0;
    // Finds or makes the stub and tells the owner of the new reference.
    virtual unsigned acquireStubForId(const mzObjectId &id, mzComPtrC &out) = 0;
    virtual unsigned registerNamedObject(const mzComPtrC &object, const mzComStringC &name, int &number) = 0;
    virtual unsigned revokeNamedObject(int number) = 0;
    virtual unsigned findNamedObject(const mzComStringC &name, mzComPtrC &out) = 0;

    // The name script proxies know: a proxy whose calls are carried to the
    // thread the object is bound to.
    unsigned createThreadProxy(mzIUnknown *object, mzComPtrC &out) { return getStubForObject(object, out); }

protected:
    ~mzISystemMarshaller() = default;
};

struct mzISystemMarshallerV2 : mzISystemMarshaller {
    MZCOM_INTERFACE(mzISystemMarshallerV2)
    // The calling thread's marshalling flags, kept by the queue manager.
    virtual unsigned setThreadFlags(int32_t flags) = 0;
    virtual unsigned getThreadFlags(int32_t &out) = 0;
    // Sends a call without waiting for its reply.
    virtual unsigned invokeCallAsync(const mzObjectId &id, const mzIIDS &iid, const mzComStringC &method,
                                     const mzComVariantArrayC &in) = 0;

protected:
    ~mzISystemMarshallerV2() = default;
};

// The marshaller's count of references that peers hold on this process's
// objects. A service loop ends a server process when it stays 0.
struct mzIExternalConState : mzIUnknown {
    MZCOM_INTERFACE(mzIExternalConState)
    virtual unsigned getExternalConnectionCount(int32_t &out) = 0;
    // Raised by every connection added or removed.
    virtual unsigned getExternalConnectionGeneration(int64_t &out) = 0;

protected:
    ~mzIExternalConState() = default;
};

struct mzIExternalConStateV2 : mzIExternalConState {
    MZCOM_INTERFACE(mzIExternalConStateV2)
    // Writes nothing: the caller's initial value stands.
    virtual unsigned getActivityCount(int32_t &out) = 0;

protected:
    ~mzIExternalConStateV2() = default;
};

// The object proxy: lives with a real object and runs the calls that other
// threads and processes make on it.
struct mzIComObjectProxy : mzIUnknown {
    MZCOM_INTERFACE(mzIComObjectProxy)
    virtual unsigned bindToObject(mzIUnknown *object) = 0;
    virtual unsigned getBoundObject(mzComPtrC &object) = 0;
    virtual unsigned invoke(const mzIIDS &iid, const mzComStringC &method, const mzComVariantArrayC &args,
                            mzComVariantArrayC &results) = 0;
    // A peer (by channel id) starts or stops holding a reference.
    virtual unsigned addExtCon(const mzIIDS &channel) = 0;
    virtual unsigned delExtCon(const mzIIDS &channel, mzIComExternalConnectionReleaseStateE state) = 0;

protected:
    ~mzIComObjectProxy() = default;
};

// The stub: stands for an object of another thread or process.
struct mzIComObjectStub : mzIUnknown {
    MZCOM_INTERFACE(mzIComObjectStub)
    virtual unsigned init(mzIUnknown *marshaller, const mzObjectId &id) = 0;
    // Final: later calls and interface queries fail.
    virtual unsigned setDisconnected() = 0;
    virtual unsigned getObjectId(mzObjectId &id) = 0;
    virtual unsigned invoke(const mzIIDS &iid, const mzComStringC &method, const mzComVariantArrayC &args,
                            mzComVariantArrayC &results) = 0;
    // The time-out of the calling thread's next call through this stub, in
    // milliseconds; 0 removes it.
    virtual unsigned setCallTimeout(int milliseconds) = 0;
    // 0 the calling thread, 1 another thread, 2 another process of this
    // machine, 3 another machine.
    virtual unsigned getLocation(int &location) = 0;

protected:
    ~mzIComObjectStub() = default;
};

struct mzIComObjectStubEx : mzIComObjectStub {
    MZCOM_INTERFACE(mzIComObjectStubEx)
    // Sends the call and does not wait for a reply.
    virtual unsigned invokeAsync(const mzIIDS &iid, const mzComStringC &method, const mzComVariantArrayC &args) = 0;

protected:
    ~mzIComObjectStubEx() = default;
};

// Runs the methods of one interface on the real object for the object proxy.
struct mzIComInterfaceProxy : mzIUnknown {
    MZCOM_INTERFACE(mzIComInterfaceProxy)
    // Binds to the real object's interface pointer (held until destroyed).
    virtual unsigned bindInterface(mzIUnknown *iface) = 0;
    virtual unsigned invoke(const mzComStringC &method, const mzComVariantArrayC &args,
                            mzComVariantArrayC &results) = 0;

protected:
    ~mzIComInterfaceProxy() = default;
};

// Objects that travel as a copy of their state.
struct mzIMarshalByValue : mzIUnknown {
    MZCOM_INTERFACE(mzIMarshalByValue)
    virtual unsigned loadFromStream(mzComDataStreamC &stream) = 0;
    virtual unsigned saveToStream(mzComDataStreamC &stream) = 0;
    virtual unsigned getClassId(mzIIDS &classId) = 0;

protected:
    ~mzIMarshalByValue() = default;
};

// Binds names (such as script file names) to objects.
struct mzIComMoniker : mzIUnknown {
    MZCOM_INTERFACE(mzIComMoniker)
    virtual unsigned bindToObject(const mzComStringC &name, const mzIIDS &iid, mzComPtrC &out) = 0;

protected:
    ~mzIComMoniker() = default;
};
