#include "TavoGui/PWidgetFader.h"

#include "TavoCore/qt/reference.h"

#include <QPointer>
#include <QTimerEvent>
#include <QWidget>

#include <climits>
#include <cmath>

class PWidgetFaderPrivate : public PPrivateData<PWidgetFader>
{
public:
    using PPrivateData::PPrivateData;

    bool armed = false;
    int stepsLeft = 1;
    // Cleared by Qt when the widget goes: the ticks then go on without it.
    QPointer<QWidget> target;
    float end = 0;
    float current = 0;
    float step = 0;
    int timerId = -1;
};

PWidgetFader::PWidgetFader(QObject *parent) : QObject(parent), d(new PWidgetFaderPrivate(this)) {}

PWidgetFader::~PWidgetFader()
{
    stop();
    delete d;
}

void PWidgetFader::setFade(QWidget *widget, float from, float to, float step)
{
    d->armed = false;
    d->target = widget;
    d->end = to;
    d->current = from;
    d->step = step;
    // A step of 0 gives no finite count: the fade is refused.
    const float steps = (to - from) / step + 1.0f;
    if (!std::isfinite(steps))
        d->stepsLeft = -1;
    else
        d->stepsLeft = steps >= float(INT_MAX) ? INT_MAX : steps <= float(INT_MIN) ? INT_MIN : int(steps);
    if (d->target && d->stepsLeft > 0)
        d->armed = true;
}

void PWidgetFader::setFadeTime(QWidget *widget, float from, float to, int milliseconds)
{
    setFade(widget, from, to, (to - from) / float(milliseconds) * float(interval()));
}

bool PWidgetFader::isRunning() const
{
    return d->timerId != -1;
}

void PWidgetFader::start()
{
    if (d->armed && d->timerId == -1)
        d->timerId = startTimer(interval());
}

void PWidgetFader::stop()
{
    if (d->timerId != -1)
        end();
}

void PWidgetFader::end()
{
    killTimer(d->timerId);
    d->timerId = -1;
    d->armed = false;
    emit finished();
}

void PWidgetFader::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != d->timerId) {
        QObject::timerEvent(event);
        return;
    }
    --d->stepsLeft;
    d->current += d->step;
    // Values changed under way to a count that is already used up end the
    // fade here too, rather than letting the timer run for ever.
    const bool last = d->stepsLeft <= 0;
    if (last)
        d->current = d->end;
    if (d->target)
        d->target->setWindowOpacity(d->current);
    if (last)
        end();
}
