#pragma once
// The call object: one marshalled call to an object of another thread or
// process. The caller sets its input and waits on it in a local event loop;
// the queue manager sends it and completes it with the reply, or the target
// thread runs it. Every completion goes through cancel, from any thread.

#include "TavoCore/mzcom/marshal/mzIComCall.h"
#include "TavoCore/mzcom/mzComBase.h"

#include <QEventLoop>

class mzIComCallCPrivate;

// The loop a caller waits in. A start timer of 0 ms ends it at once when the
// call was completed before the loop ran; an optional safety timer ends it
// after the caller's time-out.
class mzComCallTimeoutLoopC : public QEventLoop
{
public:
    // timeoutMs below 0: no safety timer.
    mzComCallTimeoutLoopC(const QAtomicInt *state, int timeoutMs);
    ~mzComCallTimeoutLoopC() override;

    bool timedOut() const { return m_timedOut; }

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    const QAtomicInt *m_state;
    int m_safetyTimer = -1;
    int m_startTimer = -1;
    bool m_timedOut = false;
};

class mzIComCallC : public mzComObjectT<mzIComCall>
{
public:
    mzIComCallC();
    ~mzIComCallC() override;

    unsigned queryInterface(const mzIIDS &id, mzComPtrC &out) override;

    unsigned setInput(const mzIIDS &objectId, const mzIIDS &interfaceId, const mzComStringC &method,
                      const mzComVariantArrayC &args) override;
    unsigned getResult(mzComVariantArrayC &results) override;
    unsigned getState(int &state) override;
    unsigned cancel(unsigned result) override;
    unsigned wait(int timeoutMs) override;
    unsigned getObjectId(mzObjectId &id) override;
    unsigned invokeCall() override;
    unsigned getInputData(mzComBinaryC &data) override;
    unsigned setReplyData(unsigned result, const mzComBinaryC &data) override;
    unsigned setState(int state) override;

private:
    mzIComCallCPrivate *d;
};
