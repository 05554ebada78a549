#pragma once
// The private part of the queue manager, shared with the per-thread helpers
// and the event receivers that run queued calls.

#include "TavoCore/mzcom/marshal/mzComQueueManager.h"
#include "TavoCore/mzcom/marshal/mzIComCall.h"
#include "TavoCore/mzcom/mzComBinary.h"
#include "TavoCore/qt/PRecursiveMutex.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>

class QInvokeHelper;
class mzComChannelEndPoint;

class mzComQueueManagerCPrivate
{
public:
    explicit mzComQueueManagerCPrivate(mzComQueueManagerC *owner);
    ~mzComQueueManagerCPrivate();

    // The private part of the process's queue manager (created on first use).
    static mzComQueueManagerCPrivate *instance() { return mzComQueueManagerC::instance()->d; }

    void handlePacket(const mzChannelId &channel, const QByteArray &packet);
    unsigned send(const mzObjectId &target, const mzComPtrT<mzIComCall> &call);
    unsigned sendToProcess(const mzObjectId &target, const mzComPtrT<mzIComCall> &call);
    // Cancels the calls waiting for the channel and marks the requests from it
    // that are running, then tells the marshaller.
    void closeChannel(const QUrl &url, const mzChannelId &channel);
    void shutdown();

    // The process's local (pipe) and remote (TCP) end points, made once on
    // first need and started.
    void ensureLocalEndPoint();
    void ensureRemoteEndPoint();

    // Gives the calling thread its invoke helper unless it has a live one.
    void EnsureThreadRegistered();
    // The helper's thread started running: enter it under the thread's id.
    void ThreadStarted(QInvokeHelper *helper);
    // The helper's thread finished: calls still queued for it are cancelled.
    void ThreadFinished(QInvokeHelper *helper);
    // Runs the calls queued for the calling thread, in the order queued.
    void processThreadCalls();

    static quint64 currentThreadId();

    mzComQueueManagerC *owner;
    mzComChannelEndPoint *volatile localEndPoint = nullptr;
    mzComChannelEndPoint *volatile remoteEndPoint = nullptr;
    bool shuttingDown = false;

    // Guards the helper tables, pendingCalls, the thread flags, activeIncoming
    // and the deletion of the end points. Taken before queueLock.
    PRecursiveMutex lock;
    QMap<quint64, QPointer<QInvokeHelper>> helpersByThreadId;
    QMap<QThread *, QPointer<QInvokeHelper>> helpersByThread;
    // Outgoing calls waiting for their reply, by request id.
    QMap<qint64, mzComPtrT<mzIComCall>> pendingCalls;
    QHash<quint64, int> threadFlagTable;
    // Incoming requests being executed, by the address of their
    // handlePacket's copy of the channel id; the value is the cancelled flag.
    QMap<const mzChannelId *, bool> activeIncoming;

    // Guards callQueues only.
    PRecursiveMutex queueLock;
    QMap<quint64, QList<mzComPtrT<mzIComCall>>> callQueues;

    // The process's marshaller, created on first need; null when it cannot be.
    mzComPtrC marshallerObject();

private:
    // Under lock: a new request id.
    qint64 nextRequestId();
    // Executes an incoming request through the marshaller.
    unsigned executeRequest(const mzChannelId &channel, const QByteArray &input, QByteArray &output);
    void tellChannelClosed(const mzChannelId &channel, const QString &url);
    QInvokeHelper *createHelper(QThread *thread);
    unsigned deliverToThread(quint64 threadId, const mzComPtrT<mzIComCall> &call);
    void cancelQueuedCalls(quint64 threadId);
    // Stops the end points, then deletes them under lock.
    void stopEndPoints();

    mzComPtrC m_marshaller;
};
