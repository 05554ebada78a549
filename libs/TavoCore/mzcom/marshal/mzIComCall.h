#pragma once
// The interface of a call object: one marshalled call to an object of another
// thread or process, with its request and reply bytes, its result and its
// state, and the caller's wait for it. Every completion, successful or not,
// goes through cancel.

#include "TavoCore/mzcom/marshal/mzChannelId.h"
#include "TavoCore/mzcom/mzComBinary.h"

class mzComVariantArrayC;

// States of a call.
enum mzComCallState : int {
    mzComCallCreated = 0,
    // The request went out to another process.
    mzComCallSent = 1,
    mzComCallDone = 3,
};

struct mzIComCall : mzIUnknown {
    MZCOM_INTERFACE(mzIComCall)
    // Marshals [object id, interface id, method, args...] as the request.
    virtual unsigned setInput(const mzIIDS &objectId, const mzIIDS &interfaceId, const mzComStringC &method,
                              const mzComVariantArrayC &args) = 0;
    // The demarshalled results; returns the call's result code.
    virtual unsigned getResult(mzComVariantArrayC &results) = 0;
    virtual unsigned getState(int &state) = 0;
    // Stores the result, marks the call done and wakes its waiter.
    virtual unsigned cancel(unsigned result) = 0;
    // Waits in a local event loop until the call is done or timeoutMs passed
    // (-1: no limit); 0 when done, 1 otherwise.
    virtual unsigned wait(int timeoutMs) = 0;
    virtual unsigned getObjectId(mzObjectId &id) = 0;
    // Runs the call on the current thread against its target; completes it.
    virtual unsigned invokeCall() = 0;
    virtual unsigned getInputData(mzComBinaryC &data) = 0;
    // Stores the reply bytes, then completes the call with result.
    virtual unsigned setReplyData(unsigned result, const mzComBinaryC &data) = 0;
    // A done call keeps its state.
    virtual unsigned setState(int state) = 0;

protected:
    ~mzIComCall() = default;
};
