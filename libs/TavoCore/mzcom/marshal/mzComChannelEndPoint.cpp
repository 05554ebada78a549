#include "TavoCore/mzcom/marshal/mzComChannelEndPoint.h"

#include "TavoCore/mzcom/QThreadStopper.h"
#include "TavoCore/qt/PRecursiveMutex.h"
#include "TavoCore/qt/reference.h"

#include <QThread>

#include <utility>

class mzComChannelEndPointPrivate : public PPrivateData<mzComChannelEndPoint>
{
public:
    using PPrivateData::PPrivateData;

    PRecursiveMutex mutex;
    bool stopping = false;
    QThread *ioThread = nullptr;
    QThread *eventThread = nullptr;
};

mzComChannelEndPoint::mzComChannelEndPoint(int priority)
    : mzComIOEndPoint(priority), d(new mzComChannelEndPointPrivate(this))
{
    // Ids cross from the IO thread to the event thread in queued signals.
    mzChannelIdMetaTypeId();
}

mzComChannelEndPoint::~mzComChannelEndPoint()
{
    stop();
    delete d;
}

void mzComChannelEndPoint::start()
{
    PRecursiveMutexLocker guard(&d->mutex);
    if (d->stopping || d->ioThread)
        return;
    makeThreads(d->ioThread, d->eventThread);
    // Inherit: the threads run at the starter's priority.
    d->eventThread->start(QThread::InheritPriority);
    d->ioThread->start(QThread::InheritPriority);
}

void mzComChannelEndPoint::stop()
{
    QThread *io = nullptr;
    QThread *event = nullptr;
    {
        // A send that holds the lock finishes first; later ones see the flag
        // and leave the threads alone.
        PRecursiveMutexLocker guard(&d->mutex);
        d->stopping = true;
        std::swap(io, d->ioThread);
        std::swap(event, d->eventThread);
    }
    if (!io)
        return;
    QThreadStopper stopper;
    stopper.stop(event);
    stopper.stop(io);
    stopper.wait();
    // finished() comes just before a thread is gone.
    event->wait();
    io->wait();
    delete io;
    delete event;
}

PRecursiveMutex &mzComChannelEndPoint::mutex()
{
    return d->mutex;
}

QThread *mzComChannelEndPoint::runningIOThread() const
{
    return d->stopping ? nullptr : d->ioThread;
}
