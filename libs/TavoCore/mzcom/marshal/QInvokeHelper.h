#pragma once
// The queue manager's helper object of one thread: it lives in that thread,
// and a queued invocation of its invokeCalls slot makes the thread run the
// calls queued for it.

#include "TavoCore/mzcom/mzComVariant.h"

#include <QObject>

class QInvokeHelper : public QObject
{
    Q_OBJECT
public:
    // Made for the thread and moved into it at once.
    explicit QInvokeHelper(QThread *thread);

    // The kernel id of the helper's thread; 0 until it is known (the thread
    // registered itself or started).
    quint64 threadId() const { return m_threadId.loadAcquire(); }
    void setThreadId(quint64 id) { m_threadId.storeRelease(id); }

public Q_SLOTS:
    // Runs the object at once when it is a call.
    void invokeCall(const mzComPtrC &call);
    // Runs the calls queued for this thread.
    void invokeCalls();
    void threadStarted();
    void threadFinished();

private:
    QAtomicInteger<quint64> m_threadId;
};
