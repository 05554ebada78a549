#include "TavoCore/mzcom/marshal/mzComQueueManager.h"

#include "TavoCore/mzcom/marshal/QInvokeHelper.h"
#include "TavoCore/mzcom/marshal/conmgrlocal.h"
#include "TavoCore/mzcom/marshal/conmgrremote.h"
#include "TavoCore/mzcom/marshal/mzComIOEndPoint.h"
#include "TavoCore/mzcom/marshal/mzComQueueManager_p.h"
#include "TavoCore/mzcom/marshal/mzISystemMarshallerV3.h"
#include "TavoCore/mzcom/marshal/mzMarshalPacket.h"
#include "TavoCore/mzcom/marshal/winMessageWinC.h"
#include "TavoCore/mzcom/mzComAtomic.h"
#include "TavoCore/mzcom/mzComLog.h"
#include "TavoCore/mzcom/mzComObject.h"
#include "TavoCore/mzcom/mzComServerState.h"
#include "TavoCore/mzcom/mzComThread.h"
#include "TavoCore/mzcom/mzComVariant.h"

#include <QSet>
#include <QThread>

#include <exception>

MZCOM_LOG_CATEGORY(s_server, "tessaro.libs.TavoCore.mzcom.io.server");
MZCOM_LOG_CATEGORY(s_packet, "tessaro.libs.TavoCore.mzcom.io.server.packet");

namespace {

// A failure goes to the code trace and, as an error, to the server category.
void logFailure(const QString &message)
{
    MZCOM_LOG(g_mzComCodeTrack, mzComLogTrace, message);
    MZCOM_LOG(s_server, mzComLogError, message);
}

mzComQueueManagerC *volatile s_instance = nullptr;

// The request counter of the process; changed only under the queue
// manager's lock.
int32_t s_requestCounter = 0;

} // namespace

// Stops marshalling when the component-model server stops and takes the
// queue manager away; the next use makes a fresh one.
class mzComQueueManagerShutdownC : public mzComServerStateEventC
{
public:
    mzComQueueManagerShutdownC() : mzComServerStateEventC(4000) { startIfRunning(this); }

    unsigned onServerStop() override
    {
        mzComQueueManagerC *manager = s_instance;
        if (!manager)
            return 0;
        manager->shutdown();
        if (mzAtomicCasPtrT<mzComQueueManagerC>(&s_instance, manager, nullptr))
            delete manager;
        return 0;
    }
};

static mzComQueueManagerShutdownC shutdownEvent;

// ---------------------------------------------------------------------------

mzComQueueManagerC::mzComQueueManagerC() : d(new mzComQueueManagerCPrivate(this))
{
}

mzComQueueManagerC::~mzComQueueManagerC()
{
    delete d;
}

mzComQueueManagerC *mzComQueueManagerC::instance()
{
    if (mzComQueueManagerC *manager = s_instance)
        return manager;
    mzComQueueManagerC *made = new mzComQueueManagerC();
    if (mzAtomicCasPtrT<mzComQueueManagerC>(&s_instance, nullptr, made))
        return made;
    delete made;
    return s_instance;
}

void mzComQueueManagerC::handlePacket(const mzChannelId &channel, const QByteArray &packet)
{
    MZCOM_LOG(s_server, mzComLogDebug, QStringLiteral("packet arrived from process %1").arg(channel.getProcessId()));
    try {
        d->EnsureThreadRegistered();
        d->handlePacket(channel, packet);
    } catch (...) {
        logFailure(QStringLiteral("crash on handle packet from process %1").arg(channel.getProcessId()));
    }
}

void mzComQueueManagerC::handleConnectionEstablished(const QUrl &url, const mzChannelId &channel)
{
    d->ensureLocalEndPoint();
    d->EnsureThreadRegistered();
    MZCOM_LOG(s_server, mzComLogDebug,
              QStringLiteral("connection established to process %1").arg(channel.getProcessId()));
    mzComPtrT<mzISystemMarshallerV3> marshaller(d->marshallerObject());
    if (marshaller)
        marshaller->notifyConnectionEstablished(channel, mzComStringC(url.toString()));
}

void mzComQueueManagerC::handleConnectionClosed(const QUrl &url, const mzChannelId &channel)
{
    d->ensureLocalEndPoint();
    d->EnsureThreadRegistered();
    MZCOM_LOG(s_server, mzComLogInfo, QStringLiteral("connection closed to process %1").arg(channel.getProcessId()));
    d->closeChannel(url, channel);
}

void mzComQueueManagerC::handleConnectionFailed(const QUrl &url, const mzChannelId &channel)
{
    d->ensureLocalEndPoint();
    d->EnsureThreadRegistered();
    MZCOM_LOG(s_server, mzComLogInfo, QStringLiteral("connect failed to process %1").arg(url.toString()));
    // A peer that never identified itself has nothing waiting for it.
    if (channel.getProcessId() != 0)
        d->closeChannel(url, channel);
}

unsigned mzComQueueManagerC::send(const mzObjectId &target, const mzComPtrT<mzIComCall> &call)
{
    return d->send(target, call);
}

void mzComQueueManagerC::setThreadFlags(int flags)
{
    PRecursiveMutexLocker locker(&d->lock);
    if (flags & mzComThreadUseEventReceiver)
        winMessageWinC::instance()->createThreadWindow();
    d->threadFlagTable.insert(mzComQueueManagerCPrivate::currentThreadId(), flags);
}

int mzComQueueManagerC::threadFlags()
{
    PRecursiveMutexLocker locker(&d->lock);
    return d->threadFlagTable.value(mzComQueueManagerCPrivate::currentThreadId(), 0);
}

quint64 mzComQueueManagerC::registerThread(QThread *thread)
{
    d->EnsureThreadRegistered();
    if (!thread || thread == QThread::currentThread())
        return mzComQueueManagerCPrivate::currentThreadId();
    PRecursiveMutexLocker locker(&d->lock);
    const QPointer<QInvokeHelper> helper = d->helpersByThread.value(thread);
    return helper ? helper->threadId() : 0;
}

void mzComQueueManagerC::prepareThread()
{
    d->ensureLocalEndPoint();
    d->EnsureThreadRegistered();
}

void mzComQueueManagerC::shutdown()
{
    d->shutdown();
}

void mzComEnsureMarshalling()
{
    mzComQueueManagerCPrivate *d = mzComQueueManagerCPrivate::instance();
    d->EnsureThreadRegistered();
}

// ---------------------------------------------------------------------------

mzComQueueManagerCPrivate::mzComQueueManagerCPrivate(mzComQueueManagerC *owner_) : owner(owner_)
{
    // Both travel through queued connections between the threads involved.
    qRegisterMetaType<mzComPtrC>("mzComPtrC");
    mzChannelIdMetaTypeId();
}

mzComQueueManagerCPrivate::~mzComQueueManagerCPrivate()
{
    shutdown();
    PRecursiveMutexLocker locker(&lock);
    m_marshaller.clear();
    // The helpers of threads that still run go with this manager; a helper
    // of another thread is deleted by that thread's event loop.
    QSet<QInvokeHelper *> helpers;
    for (const QPointer<QInvokeHelper> &helper : std::as_const(helpersByThread))
        helpers.insert(helper.data());
    for (const QPointer<QInvokeHelper> &helper : std::as_const(helpersByThreadId))
        helpers.insert(helper.data());
    helpers.remove(nullptr);
    for (QInvokeHelper *helper : std::as_const(helpers)) {
        if (helper->thread() == QThread::currentThread())
            delete helper;
        else
            helper->deleteLater();
    }
}

quint64 mzComQueueManagerCPrivate::currentThreadId()
{
    return quint64(mzComCurrentThreadId());
}

mzComPtrC mzComQueueManagerCPrivate::marshallerObject()
{
    PRecursiveMutexLocker locker(&lock);
    if (!m_marshaller) {
        mzComPtrC made;
        if (mzComCreateObject(mzIIDS("mzISystemMarshaller"), mzIIDS("mzISystemMarshaller"), made) == 0)
            m_marshaller = made;
    }
    return m_marshaller;
}

qint64 mzComQueueManagerCPrivate::nextRequestId()
{
    PRecursiveMutexLocker locker(&lock);
    // Wraps like the 32-bit counter it is, then widens with its sign.
    s_requestCounter = int32_t(uint32_t(s_requestCounter) + 1u);
    return qint64(s_requestCounter);
}

unsigned mzComQueueManagerCPrivate::executeRequest(const mzChannelId &channel, const QByteArray &input,
                                                   QByteArray &output)
{
    mzComPtrT<mzISystemMarshallerV3> marshaller(marshallerObject());
    if (!marshaller) {
        logFailure(QStringLiteral("handlePacket: no marshaller for a request from process %1")
                       .arg(channel.getProcessId()));
        return 1;
    }
    mzComBinaryC reply;
    const unsigned result = marshaller->externalInvokeCall(channel, mzComBinaryC(input), reply);
    output = reply.toQByteArray();
    return result;
}

void mzComQueueManagerCPrivate::tellChannelClosed(const mzChannelId &channel, const QString &url)
{
    mzComPtrT<mzISystemMarshallerV3> marshaller(marshallerObject());
    if (marshaller)
        marshaller->onChannelClosed(channel, mzComStringC(url));
}

void mzComQueueManagerCPrivate::handlePacket(const mzChannelId &channel, const QByteArray &bytes)
{
    const mzMarshalPacket packet = mzMarshalPacket::fromBytes(bytes);
    MZCOM_LOG(s_server, mzComLogDebug, QStringLiteral("handlePacket: type=%1").arg(packet.kind));

    switch (packet.kind) {
    case mzMarshalPacket::Reply: {
        MZCOM_LOG(s_packet, mzComLogDebug,
                  QStringLiteral("handlePacket: reply arrived for requestId=%1, result=%2, para.size=%3")
                      .arg(packet.requestId)
                      .arg(packet.result)
                      .arg(packet.payload.size()));
        mzComPtrT<mzIComCall> call;
        {
            PRecursiveMutexLocker locker(&lock);
            call = pendingCalls.take(packet.requestId);
        }
        if (call) {
            MZCOM_LOG(s_server, mzComLogDebug, QStringLiteral("handlePacket: set reply data"));
            call->setReplyData(unsigned(packet.result), mzComBinaryC(packet.payload));
        } else {
            MZCOM_LOG(s_server, mzComLogInfo,
                      QStringLiteral("handlePacket: unknown request %1 from channel %2")
                          .arg(packet.requestId)
                          .arg(channel.getProcessId()));
            MZCOM_LOG(s_server, mzComLogInfo, QStringLiteral("handlePacket: ERROR: call ptr is null"));
        }
        break;
    }
    case mzMarshalPacket::Request: {
        MZCOM_LOG(s_packet, mzComLogDebug,
                  QStringLiteral("handlePacket: requestId=%1, oid=%2, para.size=%3")
                      .arg(packet.requestId)
                      .arg(channel.toText())
                      .arg(packet.payload.size()));
        // This invocation's own copy of the channel is the key, so that
        // nested requests from the same peer are told apart.
        const mzChannelId from = channel;
        const mzChannelId *key = &from;
        {
            PRecursiveMutexLocker locker(&lock);
            activeIncoming.insert(key, false);
        }
        QByteArray output;
        unsigned result = 1;
        try {
            result = executeRequest(channel, packet.payload, output);
        } catch (...) {
            PRecursiveMutexLocker locker(&lock);
            activeIncoming.remove(key);
            throw;
        }
        bool cancelled;
        {
            PRecursiveMutexLocker locker(&lock);
            cancelled = activeIncoming.take(key);
        }
        if (cancelled) {
            MZCOM_LOG(s_server, mzComLogInfo, QStringLiteral("handlePacket -> call was canceled -> reply not sent"));
            break;
        }
        MZCOM_LOG(s_packet, mzComLogDebug,
                  QStringLiteral("handlePacket: send reply: requestId=%1, oid=%2, inpara.size=%3, outpara.size=%4")
                      .arg(packet.requestId)
                      .arg(channel.toText())
                      .arg(packet.payload.size())
                      .arg(output.size()));
        const QByteArray reply = mzMarshalPacket::reply(packet.requestId, qint32(result), output).toBytes();
        if (!mzComIOEndPoint::sendAny(channel, reply))
            logFailure(QStringLiteral("handlePacket -> unreachable destination! -> packet not sent"));
        break;
    }
    default:
        MZCOM_LOG(s_server, mzComLogInfo,
                  QStringLiteral("handlePacket: invalid packet type %1 from channel %2")
                      .arg(packet.kind)
                      .arg(channel.getProcessId()));
        break;
    }
    MZCOM_LOG(s_server, mzComLogDebug, QStringLiteral("handlePacket: finished"));
}

unsigned mzComQueueManagerCPrivate::send(const mzObjectId &target, const mzComPtrT<mzIComCall> &call)
{
    if (!call)
        return 1;
    if (!target.isLocalProcess())
        return sendToProcess(target, call);
    const quint64 threadId = target.getThreadId();
    if (threadId == 0) {
        // Objects bound to no thread are called by the marshaller itself.
        logFailure(QStringLiteral("send: we have no MTA helper anymore -> must be done in marshaller!"));
        return 1;
    }
    return deliverToThread(threadId, call);
}

unsigned mzComQueueManagerCPrivate::sendToProcess(const mzObjectId &target, const mzComPtrT<mzIComCall> &call)
{
    qint64 requestId;
    {
        PRecursiveMutexLocker locker(&lock);
        if (shuttingDown)
            return 1;
        requestId = nextRequestId();
        // Entered before the packet leaves, so that an immediate reply finds it.
        pendingCalls.insert(requestId, call);
    }
    call->setState(mzComCallSent);
    mzComBinaryC input;
    call->getInputData(input);
    const QByteArray packet = mzMarshalPacket::request(requestId, input.toQByteArray()).toBytes();
    if (mzComIOEndPoint::sendAny(mzChannelId::channelOf(target), packet))
        return 0;
    {
        PRecursiveMutexLocker locker(&lock);
        pendingCalls.remove(requestId);
    }
    call->cancel(1);
    return 1;
}

void mzComQueueManagerCPrivate::closeChannel(const QUrl &url, const mzChannelId &channel)
{
    {
        PRecursiveMutexLocker locker(&lock);
        for (auto it = pendingCalls.begin(); it != pendingCalls.end();) {
            mzObjectId target;
            it.value()->getObjectId(target);
            if (mzChannelId::channelOf(target) == channel) {
                const mzComPtrT<mzIComCall> call = it.value();
                it = pendingCalls.erase(it);
                call->cancel(1);
            } else {
                ++it;
            }
        }
        for (auto it = activeIncoming.begin(); it != activeIncoming.end(); ++it) {
            if (*it.key() == channel)
                it.value() = true;
        }
    }
    tellChannelClosed(channel, url.toString());
}

void mzComQueueManagerCPrivate::shutdown()
{
    QList<mzChannelId> interrupted;
    QMap<qint64, mzComPtrT<mzIComCall>> dropped;
    {
        PRecursiveMutexLocker locker(&lock);
        shuttingDown = true;
        for (auto it = activeIncoming.begin(); it != activeIncoming.end(); ++it) {
            it.value() = true;
            interrupted.append(*it.key());
        }
        dropped.swap(pendingCalls);
    }
    if (m_marshaller) {
        for (const mzChannelId &channel : std::as_const(interrupted))
            tellChannelClosed(channel, QString());
    }
    // No reply can come any more: a caller waiting without a time-out would
    // wait for ever.
    for (const mzComPtrT<mzIComCall> &call : std::as_const(dropped))
        call->cancel(1);
    dropped.clear();

    stopEndPoints();

    QMap<quint64, QList<mzComPtrT<mzIComCall>>> queues;
    {
        PRecursiveMutexLocker locker(&queueLock);
        queues.swap(callQueues);
    }
    for (const QList<mzComPtrT<mzIComCall>> &queue : std::as_const(queues)) {
        for (const mzComPtrT<mzIComCall> &call : queue)
            call->cancel(1);
    }
    PRecursiveMutexLocker locker(&lock);
    shuttingDown = false;
}

namespace {

// Creates the end point once: under its own lock, published by
// compare-and-swap and started while that lock is still held. The pipe name
// of the local channel belongs to the process, so an end point of the kind
// that is already registered is not doubled.
template <class EndPoint> void ensureEndPoint(mzComChannelEndPoint *volatile *slot, PRecursiveMutex *creation)
{
    if (__atomic_load_n(slot, __ATOMIC_ACQUIRE))
        return;
    PRecursiveMutexLocker locker(creation);
    if (__atomic_load_n(slot, __ATOMIC_ACQUIRE))
        return;
    for (mzComIOEndPoint *registered : mzComIOEndPoint::endPoints()) {
        if (dynamic_cast<EndPoint *>(registered))
            return;
    }
    EndPoint *made = new EndPoint();
    if (!mzAtomicCasPtrT<mzComChannelEndPoint>(slot, nullptr, made)) {
        delete made;
        return;
    }
    made->start();
}

} // namespace

void mzComQueueManagerCPrivate::ensureLocalEndPoint()
{
    static PRecursiveMutex creation;
    ensureEndPoint<mzComLocalCommunicationC>(&localEndPoint, &creation);
}

void mzComQueueManagerCPrivate::ensureRemoteEndPoint()
{
    static PRecursiveMutex creation;
    ensureEndPoint<mzComRemoteCommunicationC>(&remoteEndPoint, &creation);
}

void mzComQueueManagerCPrivate::stopEndPoints()
{
    // Stopping waits for the end points' threads, which may call in here.
    mzComChannelEndPoint *local = __atomic_load_n(&localEndPoint, __ATOMIC_ACQUIRE);
    mzComChannelEndPoint *remote = __atomic_load_n(&remoteEndPoint, __ATOMIC_ACQUIRE);
    if (local)
        local->stop();
    if (remote)
        remote->stop();
    PRecursiveMutexLocker locker(&lock);
    if (local && mzAtomicCasPtrT<mzComChannelEndPoint>(&localEndPoint, local, nullptr))
        delete local;
    if (remote && mzAtomicCasPtrT<mzComChannelEndPoint>(&remoteEndPoint, remote, nullptr))
        delete remote;
}

// ---------------------------------------------------------------------------
// Cross-thread calls

QInvokeHelper *mzComQueueManagerCPrivate::createHelper(QThread *thread)
{
    QInvokeHelper *helper = new QInvokeHelper(thread);
    // Both run in the thread itself.
    QObject::connect(thread, &QThread::started, helper, &QInvokeHelper::threadStarted, Qt::DirectConnection);
    QObject::connect(thread, &QThread::finished, helper, &QInvokeHelper::threadFinished, Qt::DirectConnection);
    return helper;
}

void mzComQueueManagerCPrivate::EnsureThreadRegistered()
{
    const quint64 threadId = currentThreadId();
    {
        PRecursiveMutexLocker locker(&lock);
        // An entry whose helper is gone belongs to an earlier thread under
        // the same id: this thread is alive, so it gets its own.
        if (helpersByThreadId.value(threadId))
            return;
    }
    MZCOM_LOG(s_server, mzComLogDebug, QStringLiteral("registering thread %1").arg(threadId));
    QThread *thread = QThread::currentThread();
    PRecursiveMutexLocker locker(&lock);
    QPointer<QInvokeHelper> &helper = helpersByThread[thread];
    if (!helper)
        helper = createHelper(thread);
    helper->setThreadId(threadId);
    helpersByThreadId.insert(threadId, helper);
}

void mzComQueueManagerCPrivate::ThreadStarted(QInvokeHelper *helper)
{
    const quint64 threadId = currentThreadId();
    MZCOM_LOG(s_server, mzComLogDebug, QStringLiteral("thread started (%1)...").arg(helper->thread()->objectName()));
    helper->setThreadId(threadId);
    PRecursiveMutexLocker locker(&lock);
    helpersByThreadId.insert(threadId, helper);
    helpersByThread.insert(helper->thread(), helper);
}

void mzComQueueManagerCPrivate::ThreadFinished(QInvokeHelper *helper)
{
    {
        PRecursiveMutexLocker locker(&lock);
        helpersByThread.remove(helper->thread());
    }
    // Nobody will run them any more; their callers must not wait for ever.
    cancelQueuedCalls(helper->threadId());
}

void mzComQueueManagerCPrivate::cancelQueuedCalls(quint64 threadId)
{
    QList<mzComPtrT<mzIComCall>> queue;
    {
        PRecursiveMutexLocker locker(&queueLock);
        queue = callQueues.take(threadId);
    }
    for (const mzComPtrT<mzIComCall> &call : std::as_const(queue))
        call->cancel(1);
}

unsigned mzComQueueManagerCPrivate::deliverToThread(quint64 threadId, const mzComPtrT<mzIComCall> &call)
{
    PRecursiveMutexLocker locker(&lock);
    const int flags = threadFlagTable.value(threadId, 0);
    if (!(flags & mzComThreadUseEventReceiver)) {
        auto entry = helpersByThreadId.constFind(threadId);
        if (entry != helpersByThreadId.constEnd()) {
            QInvokeHelper *helper = entry->data();
            if (!helper) {
                logFailure(QStringLiteral("helper for thread %1 already died - call ignored").arg(threadId));
                return 1;
            }
            {
                PRecursiveMutexLocker queueLocker(&queueLock);
                callQueues[threadId].append(call);
            }
            MZCOM_LOG(s_server, mzComLogDebug, QStringLiteral("queueing call on thread %1").arg(threadId));
            if (QMetaObject::invokeMethod(helper, &QInvokeHelper::invokeCalls, Qt::QueuedConnection))
                return 0;
            // The call stays queued and runs with the thread's next drain.
            logFailure(QStringLiteral("helper for thread %1 cannot be invoked").arg(threadId));
            return 1;
        }
    }
    {
        PRecursiveMutexLocker queueLocker(&queueLock);
        callQueues[threadId].append(call);
    }
    if (winMessageWinC::instance()->pingThread(threadId))
        return 0;
    logFailure(QStringLiteral("could not ping destination thread %1. canceling call").arg(threadId));
    {
        PRecursiveMutexLocker queueLocker(&queueLock);
        auto queue = callQueues.find(threadId);
        if (queue != callQueues.end()) {
            queue->removeAll(call);
            if (queue->isEmpty())
                callQueues.erase(queue);
        }
    }
    call->cancel(1);
    return 1;
}

void mzComQueueManagerCPrivate::processThreadCalls()
{
    const quint64 threadId = currentThreadId();
    for (;;) {
        mzComPtrT<mzIComCall> call;
        {
            PRecursiveMutexLocker locker(&queueLock);
            auto queue = callQueues.find(threadId);
            if (queue == callQueues.end())
                return;
            if (queue->isEmpty()) {
                callQueues.erase(queue);
                return;
            }
            call = queue->takeFirst();
        }
        if (call->invokeCall() != 0)
            logFailure(QStringLiteral("call failed..."));
    }
}
