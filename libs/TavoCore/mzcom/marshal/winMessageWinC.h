#pragma once
// Event receivers of threads that take their cross-thread calls as events
// (thread flag mzComThreadUseEventReceiver) rather than through their invoke
// helper: one receiver object per such thread, living in it; a ping posts the
// cross-thread marshalling event to it, and handling that event runs the
// calls queued for the thread.

#include "TavoCore/qt/PRecursiveMutex.h"

#include <QEvent>
#include <QHash>
#include <QObject>
#include <QPointer>

// The receiver of one thread.
class mzComEventWin : public QObject
{
    Q_OBJECT
public:
    mzComEventWin();

    bool event(QEvent *event) override;
};

class winMessageWinC
{
public:
    // The process's receivers; created on first use, destroyed with the
    // component model.
    static winMessageWinC *instance();
    // The event type of the cross-thread marshalling event.
    static QEvent::Type marshallingEventType();

    winMessageWinC();
    ~winMessageWinC();

    // Gives the calling thread its receiver unless it has one.
    void createThreadWindow();
    // Posts the marshalling event to the thread's receiver; false when the
    // thread has none.
    bool pingThread(quint64 threadId);

private:
    Q_DISABLE_COPY(winMessageWinC)

    PRecursiveMutex m_lock;
    QHash<quint64, QPointer<mzComEventWin>> m_windows;
};
