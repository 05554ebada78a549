#include "zApp/migrate/ztimer.h"

#include <QCoreApplication>
#include <QTimer>

zTimer::zTimer(void *target, zTimerCallback callback, int milliseconds)
    : zTimer(target, callback, milliseconds, false)
{
}

zTimer::zTimer(void *t, zTimerCallback cb, int milliseconds, bool singleShot)
    : qtimer(new QTimer), target(t), callback(cb)
{
    connect(qtimer, &QTimer::timeout, this, &zTimer::onTimerUpdate);
    qtimer->setSingleShot(singleShot);
    qtimer->start(milliseconds);
}

zTimer::~zTimer()
{
    qtimer->stop();
    // The timer may be destroyed from its own callback, while the QTimer is
    // still emitting.
    qtimer->deleteLater();
}

void zTimer::onTimerUpdate()
{
    // Nothing is called back once the application is going.
    if (!QCoreApplication::instance() || QCoreApplication::closingDown()) {
        qtimer->stop();
        return;
    }
    emit update();
    if (target && callback)
        callback(target);
}

zOneShotTimer::zOneShotTimer(void *target, zTimerCallback callback, int milliseconds)
    : zTimer(target, callback, milliseconds, true)
{
}

zOneShotTimer::~zOneShotTimer() = default;
