#pragma once
// Fades the window opacity of one top-level widget in equal steps on a timer,
// from a start value to an end value, and says when it is done. Calling order:
// stop() if a fade may still run, then setFade() or setFadeTime(), then
// start().

#include <QObject>

class QWidget;
class PWidgetFaderPrivate;

class PWidgetFader : public QObject
{
    Q_OBJECT

public:
    explicit PWidgetFader(QObject *parent = nullptr);
    // A fade still running ends with finished().
    ~PWidgetFader() override;

    // Prepares a fade in steps of the given size; the first tick already
    // sets from + step, the last one exactly to. A null widget, or values
    // that give no step (a step of 0 or of the wrong sign) leave the fader
    // unprepared. A running fade continues with the new values.
    void setFade(QWidget *widget, float from, float to, float step);
    // Prepares a fade that lasts about the given time.
    void setFadeTime(QWidget *widget, float from, float to, int milliseconds);

    // Milliseconds between two steps.
    static constexpr int interval() { return 40; }
    bool isRunning() const;

public slots:
    // Starts a prepared fade; a second start() does not restart it.
    void start();
    // Ends a running fade at once; the widget keeps its opacity.
    void stop();

signals:
    // A running fade ended: at its end, by stop() or by the fader's
    // destruction.
    void finished();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void end();

    PWidgetFaderPrivate *d;
};
