#pragma once
// The marshaller's interfaces for one-way external calls: interceptors that
// receive calls on an interface id together with connection events, the
// registry that holds them, and the marshaller version that sends such calls
// and reports connections.

#include "TavoCore/mzcom/marshal/mzChannelId.h"
#include "TavoCore/mzcom/mzComBinary.h"
#include "TavoCore/mzcom/mzComVariantArray.h"
#include "TavoCore/mzcom/mzISystemMarshaller.h"

// Receives the external calls of one interface id and the connection events
// of the process. Every operation returns an unsigned status, 0 success.
struct mzIExtInvokeInterceptor : mzIUnknown {
    MZCOM_INTERFACE(mzIExtInvokeInterceptor)
    // A connection to the peer process exists; name is its URL as text.
    virtual unsigned onConnectionEstablished(const mzChannelId &channel, const mzComStringC &name) = 0;
    // The connection to the peer process ended.
    virtual unsigned onConnectionClosed(const mzChannelId &channel, const mzComStringC &name) = 0;
    // A call on the interceptor's interface id arrived for the target.
    virtual unsigned onExternalInvoke(const mzObjectId &target, const mzIIDS &iid, const mzComStringC &method,
                                      const mzComVariantArrayC &args, mzComVariantArrayC &result) = 0;

protected:
    ~mzIExtInvokeInterceptor() = default;
};

// The interceptors by interface id, asked from the marshaller.
struct mzIExtInvokeRegistry : mzIUnknown {
    MZCOM_INTERFACE(mzIExtInvokeRegistry)
    // Replaces an earlier interceptor of the id; the registry keeps a
    // reference. Always 0.
    virtual unsigned registerExtInvoke(const mzIIDS &iid, mzIExtInvokeInterceptor *interceptor) = 0;
    // Removes and releases the interceptor of the id. Always 0.
    virtual unsigned unregisterExtInvoke(const mzIIDS &iid) = 0;

protected:
    ~mzIExtInvokeRegistry() = default;
};

struct mzISystemMarshallerV3 : mzISystemMarshaller {
    MZCOM_INTERFACE(mzISystemMarshallerV3)
    // The connection to a peer ended (or could not be made): every
    // interceptor's onConnectionClosed. Always 0.
    virtual unsigned onChannelClosed(const mzChannelId &channel, const mzComStringC &url) = 0;
    // A connection to a peer was made: every interceptor's
    // onConnectionEstablished. Always 0.
    virtual unsigned notifyConnectionEstablished(const mzChannelId &channel, const mzComStringC &url) = 0;
    // A one-way late-bound call of method on the interface id of the target;
    // the sender never waits for a reply. A target of this process (thread 0
    // or the calling thread) reaches the interceptor of the interface id at
    // once, on the calling thread, and its status is returned. 1 when nothing
    // could be sent.
    virtual unsigned externalInvoke(const mzObjectId &target, const mzIIDS &iid, const mzComStringC &method,
                                    const mzComVariantArrayC &args) = 0;
    // Executes a request that arrived from the channel on the calling thread.
    // 0 with reply holding the marshalled results; any other status leaves
    // reply empty and is the reply's result.
    virtual unsigned externalInvokeCall(const mzChannelId &channel, const mzComBinaryC &request,
                                        mzComBinaryC &reply) = 0;

protected:
    ~mzISystemMarshallerV3() = default;
};
