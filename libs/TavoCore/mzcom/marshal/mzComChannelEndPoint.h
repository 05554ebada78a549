#pragma once
// The base of the channel end points: a QObject end point with two threads,
// the IO thread that owns its connections and the event thread that hands
// what arrives to the end-point registry. start makes and starts them once;
// stop ends them for good.

#include "TavoCore/mzcom/marshal/mzComIOEndPoint.h"

#include <QObject>

class PRecursiveMutex;
class QThread;
class mzComChannelEndPointPrivate;

class mzComChannelEndPoint : public QObject, public mzComIOEndPoint
{
    Q_OBJECT
public:
    // Stops the threads if stop() was not called.
    ~mzComChannelEndPoint() override;

    // Creates and starts both threads, once: the event thread first.
    void start();
    // Ends both threads, waits for them and deletes them; afterwards the end
    // point refuses all work. Not from one of the two threads.
    void stop();

protected:
    explicit mzComChannelEndPoint(int priority);

    // Creates the two thread objects and connects them (called by start).
    virtual void makeThreads(QThread *&ioThread, QThread *&eventThread) = 0;

    // The lock start and stop take; hold it while using the IO thread, so
    // that it is not deleted meanwhile.
    PRecursiveMutex &mutex();
    // The running IO thread, or null before start and after stop. Under mutex().
    QThread *runningIOThread() const;

private:
    mzComChannelEndPointPrivate *d;
};
