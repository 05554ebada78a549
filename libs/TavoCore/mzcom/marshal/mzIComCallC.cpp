#include "TavoCore/mzcom/marshal/mzIComCallC.h"

#include "TavoCore/mzcom/marshal/mzComDefaultProxy.h"
#include "TavoCore/mzcom/marshal/mzComQueueManager.h"
#include "TavoCore/mzcom/mzComDataStream.h"
#include "TavoCore/mzcom/mzComLog.h"
#include "TavoCore/mzcom/mzComObject.h"
#include "TavoCore/mzcom/mzComVariant.h"
#include "TavoCore/mzcom/mzComVariantArray.h"
#include "TavoCore/mzcom/mzISystemMarshaller.h"
#include "TavoCore/qt/PRecursiveMutex.h"

#include <QCoreApplication>
#include <QTimerEvent>

MZCOM_LOG_CATEGORY(s_log, "tessaro.libs.TavoCore.mzcom.marshaller");

namespace {

void logFailure(const QString &message)
{
    MZCOM_LOG(g_mzComCodeTrack, mzComLogTrace, message);
    MZCOM_LOG(s_log, mzComLogError, message);
}

QString addressText(const void *p)
{
    return QString::number(quintptr(p));
}

mzComPtrT<mzISystemMarshaller> createMarshaller()
{
    mzComPtrT<mzISystemMarshaller> marshaller;
    mzComCreateObject(mzIIDS("mzISystemMarshaller"), marshaller);
    return marshaller;
}

} // namespace

// ---------------------------------------------------------------------------

mzComCallTimeoutLoopC::mzComCallTimeoutLoopC(const QAtomicInt *state, int timeoutMs) : m_state(state)
{
    if (timeoutMs >= 0)
        m_safetyTimer = startTimer(timeoutMs);
    m_startTimer = startTimer(0);
}

mzComCallTimeoutLoopC::~mzComCallTimeoutLoopC()
{
    if (m_safetyTimer > 0)
        killTimer(m_safetyTimer);
    if (m_startTimer > 0)
        killTimer(m_startTimer);
}

void mzComCallTimeoutLoopC::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_startTimer) {
        MZCOM_LOG(s_log, mzComLogTrace, QStringLiteral("start timeout occurred"));
        killTimer(m_startTimer);
        m_startTimer = -1;
        // Completed between publishing the loop and running it.
        if (m_state->loadAcquire() == mzComCallDone) {
            MZCOM_LOG(s_log, mzComLogDebug, QStringLiteral("start timeout found done call -> exiting event loop"));
            exit(0);
        }
        return;
    }
    if (event->timerId() == m_safetyTimer) {
        logFailure(QStringLiteral("Safety timeout occured -> canceling remote call (HUNG)"));
        m_timedOut = true;
        exit(0);
        return;
    }
    QEventLoop::timerEvent(event);
}

// ---------------------------------------------------------------------------

class mzIComCallCPrivate
{
public:
    PRecursiveMutex lock;
    // What marshalling handed out for this call, kept alive with it.
    mzComVariantArrayC marshalled;
    mzComBinaryC input;
    mzComBinaryC reply;
    unsigned result = 0;
    // Read without the lock by the waiting loop's start timer.
    QAtomicInt state = mzComCallCreated;
    mzObjectId objectId;
    mzComCallTimeoutLoopC *loop = nullptr;
};

mzIComCallC::mzIComCallC() : d(new mzIComCallCPrivate)
{
}

mzIComCallC::~mzIComCallC()
{
    delete d;
}

unsigned mzIComCallC::queryInterface(const mzIIDS &id, mzComPtrC &out)
{
    return mzComObjectT<mzIComCall>::queryInterface(id, out);
}

unsigned mzIComCallC::setInput(const mzIIDS &objectId, const mzIIDS &interfaceId, const mzComStringC &method,
                               const mzComVariantArrayC &args)
{
    mzComPtrT<mzISystemMarshaller> marshaller = createMarshaller();
    if (!marshaller) {
        logFailure(QStringLiteral("could not create marshaller"));
        return 1;
    }
    mzObjectId target;
    static_cast<mzIIDS &>(target) = objectId;
    mzComVariantArrayC request(args);
    request.prepend(mzComVariantC(method));
    request.prepend(mzComVariantC(interfaceId.toString()));
    request.prepend(mzComVariantC(objectId.toString()));
    mzComDataStreamC stream;
    mzComVariantArrayC marshalled;
    if (marshaller->marshalArguments(target, request, stream, marshalled) != 0) {
        logFailure(QStringLiteral("ERROR: could not marshal arguments!!!"));
        return 1;
    }
    PRecursiveMutexLocker locker(&d->lock);
    d->input = stream.data();
    d->objectId = target;
    d->marshalled = marshalled;
    return 0;
}

unsigned mzIComCallC::getResult(mzComVariantArrayC &results)
{
    mzComBinaryC reply;
    unsigned result;
    {
        PRecursiveMutexLocker locker(&d->lock);
        reply = d->reply;
        result = d->result;
    }
    mzComPtrT<mzISystemMarshaller> marshaller = createMarshaller();
    if (!marshaller) {
        logFailure(QStringLiteral("ERROR: could create marshaller!!!"));
        return 1;
    }
    mzComVariantArrayC list;
    if (reply.size() > 0) {
        mzComDataStreamC stream(reply);
        if (marshaller->demarshalArguments(stream, list) != 0) {
            logFailure(QStringLiteral("ERROR: could not demarshal arguments!!!"));
            return 1;
        }
    }
    results = list;
    return result;
}

unsigned mzIComCallC::getState(int &state)
{
    PRecursiveMutexLocker locker(&d->lock);
    state = d->state.loadRelaxed();
    return 0;
}

unsigned mzIComCallC::cancel(unsigned result)
{
    MZCOM_LOG(s_log, mzComLogDebug, QStringLiteral("cancel on %1").arg(addressText(this)));
    PRecursiveMutexLocker locker(&d->lock);
    d->result = result;
    d->state.storeRelease(mzComCallDone);
    if (mzComCallTimeoutLoopC *loop = d->loop) {
        // The waiter may be on any thread and its loop may not run yet: a
        // queued quit, a direct exit and a wake-up between them reach it.
        QMetaObject::invokeMethod(loop, "quit", Qt::AutoConnection);
        loop->exit(0);
        loop->wakeUp();
        MZCOM_LOG(s_log, mzComLogDebug, QStringLiteral("invokeMethod quit called"));
    } else {
        MZCOM_LOG(s_log, mzComLogDebug, QStringLiteral("cancel on call without event loop"));
    }
    return 0;
}

unsigned mzIComCallC::wait(int timeoutMs)
{
    mzComCallTimeoutLoopC loop(&d->state, timeoutMs);
    {
        PRecursiveMutexLocker locker(&d->lock);
        if (d->state.loadRelaxed() == mzComCallDone) {
            MZCOM_LOG(s_log, mzComLogDebug, QStringLiteral("state is already done"));
            return 0;
        }
        if (d->loop) {
            MZCOM_LOG(s_log, mzComLogDebug, QStringLiteral("recursive calls on wait not allowed"));
            return 1;
        }
        d->loop = &loop;
    }
    MZCOM_LOG(s_log, mzComLogDebug, QStringLiteral("entering event loop %1").arg(addressText(this)));
    const bool excludeInput = mzComQueueManagerC::instance()->threadFlags() & mzComThreadExcludeUserInput;
    loop.exec(excludeInput ? QEventLoop::ExcludeUserInputEvents : QEventLoop::AllEvents);
    // A queued quit aimed at this loop must arrive while the loop exists.
    try {
        QCoreApplication::sendPostedEvents(nullptr, 0);
    } catch (...) {
    }
    MZCOM_LOG(s_log, mzComLogDebug, QStringLiteral("exiting event loop %1").arg(addressText(this)));
    PRecursiveMutexLocker locker(&d->lock);
    d->loop = nullptr;
    if (d->state.loadRelaxed() == mzComCallDone)
        return 0;
    logFailure(QStringLiteral("error: call abortet -> status not done (HUNG)"));
    return 1;
}

unsigned mzIComCallC::getObjectId(mzObjectId &id)
{
    PRecursiveMutexLocker locker(&d->lock);
    id = d->objectId;
    return 0;
}

unsigned mzIComCallC::invokeCall()
{
    mzComBinaryC input;
    mzObjectId objectId;
    {
        PRecursiveMutexLocker locker(&d->lock);
        input = d->input;
        objectId = d->objectId;
    }
    mzComPtrT<mzISystemMarshaller> marshaller = createMarshaller();
    if (!marshaller) {
        logFailure(QStringLiteral("cannot create marshaller service"));
        cancel(1);
        return 1;
    }
    mzComVariantArrayC request;
    mzComDataStreamC in(input);
    if (marshaller->demarshalArguments(in, request) != 0 || request.count() < 3) {
        logFailure(QStringLiteral("cannot demarshal arguments"));
        cancel(1);
        return 1;
    }
    mzIIDS interfaceId;
    interfaceId.fromString(mzComStringC(request.at(1).toQVariant().toString()));
    const mzComStringC method(request.at(2).toQVariant().toString());

    mzComPtrC object;
    mzComPtrT<mzIComObjectProxy> proxy;
    if (marshaller->getObjectForId(objectId, object) == 0)
        proxy = mzComPtrT<mzIComObjectProxy>(object);
    if (!proxy) {
        logFailure(QStringLiteral("proxy not found for iunk"));
        cancel(1);
        return 1;
    }
    mzComVariantArrayC results;
    if (invokeProxyGuarded(proxy.get(), interfaceId, method, request.mid(3), results) != 0) {
        logFailure(QStringLiteral("invoke call failed on %1 method %2")
                       .arg(interfaceId.toString().toQString(), method.toQString()));
        cancel(1);
        return 1;
    }
    mzComDataStreamC out;
    mzComVariantArrayC marshalled;
    if (marshaller->marshalArguments(objectId, results, out, marshalled) != 0) {
        logFailure(QStringLiteral("ERROR: could not marshal arguments!!!"));
        cancel(1);
        return 1;
    }
    {
        PRecursiveMutexLocker locker(&d->lock);
        d->reply = out.data();
        d->marshalled = marshalled;
    }
    cancel(0);
    return 0;
}

unsigned mzIComCallC::getInputData(mzComBinaryC &data)
{
    PRecursiveMutexLocker locker(&d->lock);
    data = d->input;
    return 0;
}

unsigned mzIComCallC::setReplyData(unsigned result, const mzComBinaryC &data)
{
    {
        PRecursiveMutexLocker locker(&d->lock);
        d->reply = data;
    }
    return cancel(result);
}

unsigned mzIComCallC::setState(int state)
{
    PRecursiveMutexLocker locker(&d->lock);
    if (d->state.loadRelaxed() == mzComCallDone) {
        MZCOM_LOG(s_log, mzComLogWarn,
                  QStringLiteral("WARN: try to set call state to %1 on a call that is already done!!!").arg(state));
        return 0;
    }
    d->state.storeRelease(state);
    return 0;
}
