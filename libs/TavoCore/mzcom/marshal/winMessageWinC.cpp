#include "TavoCore/mzcom/marshal/winMessageWinC.h"

#include "TavoCore/mzcom/marshal/mzComQueueManager_p.h"
#include "TavoCore/mzcom/mzComAtomic.h"
#include "TavoCore/mzcom/mzComLog.h"

#include <QCoreApplication>
#include <QThread>

MZCOM_LOG_CATEGORY(s_log, "tessaro.libs.TavoCore.mzcom.io.server");

namespace {

// Destroyed before the component model's other singletons go.
using WindowsInstance = mzComLazyInstanceT<winMessageWinC, -10000>;

} // namespace

mzComEventWin::mzComEventWin()
{
    setObjectName(QStringLiteral("mzComEventWin"));
}

bool mzComEventWin::event(QEvent *event)
{
    if (event->type() != winMessageWinC::marshallingEventType())
        return QObject::event(event);
    MZCOM_LOG(s_log, mzComLogDebug, QStringLiteral("begin remote com call"));
    mzComQueueManagerCPrivate *d = mzComQueueManagerCPrivate::instance();
    d->ensureLocalEndPoint();
    d->EnsureThreadRegistered();
    d->processThreadCalls();
    MZCOM_LOG(s_log, mzComLogDebug, QStringLiteral("end remote com call"));
    return true;
}

winMessageWinC *winMessageWinC::instance()
{
    return WindowsInstance::instance();
}

QEvent::Type winMessageWinC::marshallingEventType()
{
    // The "TAVO_CROSS_THREAD_MARSHALLING_MESSAGE" of this process.
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

winMessageWinC::winMessageWinC() = default;

winMessageWinC::~winMessageWinC()
{
    for (const QPointer<mzComEventWin> &window : std::as_const(m_windows)) {
        if (!window)
            continue;
        // A receiver of a running thread other than this one goes with that
        // thread's event loop.
        QThread *thread = window->thread();
        if (thread && thread != QThread::currentThread() && thread->isRunning())
            window->deleteLater();
        else
            delete window.data();
    }
}

void winMessageWinC::createThreadWindow()
{
    const quint64 threadId = mzComQueueManagerCPrivate::currentThreadId();
    PRecursiveMutexLocker locker(&m_lock);
    QPointer<mzComEventWin> &window = m_windows[threadId];
    if (window)
        return;
    window = new mzComEventWin();
    // The receiver goes when its thread ends; a later thread under the same
    // id makes its own.
    mzComEventWin *created = window.data();
    QObject::connect(QThread::currentThread(), &QThread::finished, created,
                     [created] { delete created; }, Qt::DirectConnection);
}

bool winMessageWinC::pingThread(quint64 threadId)
{
    PRecursiveMutexLocker locker(&m_lock);
    const QPointer<mzComEventWin> window = m_windows.value(threadId);
    if (!window)
        return false;
    QCoreApplication::postEvent(window.data(), new QEvent(marshallingEventType()));
    return true;
}
