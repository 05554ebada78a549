#pragma once
// The marshaller's newest interface version and the interceptors of external
// calls: handlers that receive the calls that arrive for an interface id,
// together with the connection events of the process, and the registry that
// holds them.

#include "TavoCore/mzcom/marshal/mzChannelId.h"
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

struct mzISystemMarshallerV3 : mzISystemMarshallerV2 {
    MZCOM_INTERFACE(mzISystemMarshallerV3)
    // A connection to a peer was made: every interceptor's
    // onConnectionEstablished. Always 0.
    virtual unsigned notifyConnectionEstablished(const mzChannelId &channel, const mzComStringC &url) = 0;
    // A one-way call of method on the interface id of the target, for the
    // interceptor of that id: a target of this process (thread 0 or the
    // calling thread) reaches it at once, on the calling thread, and its
    // status is returned; any other target gets the call sent without waiting
    // for a reply. 1 when nothing could be delivered or sent.
    virtual unsigned externalInvoke(const mzObjectId &target, const mzIIDS &iid, const mzComStringC &method,
                                    const mzComVariantArrayC &args) = 0;

protected:
    ~mzISystemMarshallerV3() = default;
};
