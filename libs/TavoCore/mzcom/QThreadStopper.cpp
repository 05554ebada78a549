#include "TavoCore/mzcom/QThreadStopper.h"

#include "TavoCore/mzcom/mzComAtomic.h"

#include <QThread>

#include <memory>

QThreadStopper::QThreadStopper(QObject *parent) : QObject(parent) {}

void QThreadStopper::stop(QThread *thread)
{
    if (!thread)
        return;
    if (thread->isFinished() || !thread->isRunning())
        return;
    ++m_pending;
    // Counted down exactly once: by the finished signal, or here when the
    // thread ended before the connection was made.
    auto done = std::make_shared<std::atomic<bool>>(false);
    auto finish = [this, done] {
        if (!done->exchange(true))
            onFinished();
    };
    // Direct: the count drops in the finishing thread, so a caller that waits
    // without running an event loop still sees it.
    connect(thread, &QThread::finished, this, finish, Qt::DirectConnection);
    if (thread->isFinished())
        finish();
    // quit() is thread-safe; a queued call would wait for the event loop of
    // the thread that owns the QThread object, which may be the waiting one.
    thread->quit();
}

void QThreadStopper::wait()
{
    while (m_pending.load() > 0)
        mzComThreadSleep(50);
}

void QThreadStopper::onFinished()
{
    --m_pending;
}
