#pragma once
// Timers of the window framework: a QTimer that calls a plain function with a
// target object when it fires.

#include <QObject>

class QTimer;

typedef void (*zTimerCallback)(void *target);

class zTimer : public QObject
{
    Q_OBJECT

public:
    // A repeating timer, started at once.
    zTimer(void *target, zTimerCallback callback, int milliseconds);
    ~zTimer() override;

    QTimer *timer() const { return qtimer; }

signals:
    void update();

public slots:
    void onTimerUpdate();

protected:
    zTimer(void *target, zTimerCallback callback, int milliseconds, bool singleShot);

private:
    QTimer *qtimer = nullptr;
    void *target = nullptr;
    zTimerCallback callback = nullptr;
};

// Fires once; firing does not delete it.
class zOneShotTimer : public zTimer
{
    Q_OBJECT

public:
    zOneShotTimer(void *target, zTimerCallback callback, int milliseconds);
    ~zOneShotTimer() override;
};
