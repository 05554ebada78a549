#include "TavoCore/qt/PRecursiveReadWriteLock.h"

#include "TavoCore/mzcom/mzComAtomic.h"
#include "TavoCore/qt/PSpinLock.h"

#include <QList>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>

namespace {

// Shared by every PRecursiveReadWriteLock, made on first use.
struct WaitTriple {
    QMutex mutex;
    QWaitCondition readers;
    QWaitCondition writers;
};
using WaitTripleInstance = mzComLazyInstanceT<WaitTriple, -20000>;

struct ReadEntry {
    Qt::HANDLE thread;
    int count;
};

// Few threads read one lock at a time: a flat list beats a hash here.
qsizetype indexOf(const QList<ReadEntry> &list, Qt::HANDLE thread)
{
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list.at(i).thread == thread)
            return i;
    return -1;
}

} // namespace

// Every field is guarded by the spin lock, except wakeups, which waiters also
// read under the shared mutex.
struct PRecursiveReadWriteLock::State {
    int readersWaiting = 0;
    int writersWaiting = 0;
    Qt::HANDLE writer = nullptr;
    int writeCount = 0;
    // Read entries parked by their threads while they wait for or hold the
    // write lock. One per thread, so readers upgrading at the same time each
    // get their own count back.
    QList<ReadEntry> parked;
    QList<ReadEntry> readers;
    // Bumped before each wake-up: a waiter that sees it change between
    // releasing the spin lock and waiting does not wait.
    volatile int32_t wakeups = 0;
    PSpinLock spin;

    enum Wake { WakeNone = 0, WakeReaders = 1, WakeWriters = 2 };

    // Called and returns with the spin lock held.
    void wait(QWaitCondition WaitTriple::*condition)
    {
        const int32_t seen = mzAtomicLoad(&wakeups);
        spin.unlock();
        WaitTriple *triple = WaitTripleInstance::instance();
        triple->mutex.lock();
        if (mzAtomicLoad(&wakeups) == seen)
            (triple->*condition).wait(&triple->mutex, 50);
        spin.lock();
        triple->mutex.unlock();
    }

    // Called with the spin lock held; releases it, then wakes.
    void unlockAndWake(int wake)
    {
        if (wake != WakeNone)
            mzAtomicAdd(&wakeups, 1);
        spin.unlock();
        if (wake == WakeNone)
            return;
        WaitTriple *triple = WaitTripleInstance::instance();
        QMutexLocker guard(&triple->mutex);
        if (wake & WakeWriters)
            triple->writers.wakeAll();
        if (wake & WakeReaders)
            triple->readers.wakeAll();
    }
};

PRecursiveReadWriteLock::PRecursiveReadWriteLock() : d(new State) {}

PRecursiveReadWriteLock::~PRecursiveReadWriteLock()
{
    delete d;
}

void PRecursiveReadWriteLock::lockForRead()
{
    const Qt::HANDLE self = QThread::currentThreadId();
    PSpinLocker guard(&d->spin);
    if (d->writer == self) {
        ++d->writeCount;
        return;
    }
    const qsizetype i = indexOf(d->readers, self);
    if (i >= 0) {
        ++d->readers[i].count;
        return;
    }
    ++d->readersWaiting;
    while (d->writer)
        d->wait(&WaitTriple::readers);
    --d->readersWaiting;
    d->readers.append({self, 1});
}

void PRecursiveReadWriteLock::lockForWrite()
{
    const Qt::HANDLE self = QThread::currentThreadId();
    PSpinLocker guard(&d->spin);
    if (d->writer == self) {
        ++d->writeCount;
        return;
    }
    const qsizetype i = indexOf(d->readers, self);
    if (i >= 0) {
        d->parked.append(d->readers.at(i));
        d->readers.removeAt(i);
    }
    if (d->writer || !d->readers.isEmpty()) {
        ++d->writersWaiting;
        while (d->writer || !d->readers.isEmpty())
            d->wait(&WaitTriple::writers);
        --d->writersWaiting;
    }
    d->writer = self;
    d->writeCount = 1;
}

void PRecursiveReadWriteLock::unlock()
{
    const Qt::HANDLE self = QThread::currentThreadId();
    d->spin.lock();
    int wake = State::WakeNone;
    if (d->writer == self) {
        if (--d->writeCount > 0) {
            d->spin.unlock();
            return;
        }
        d->writer = nullptr;
        d->writeCount = 0;
        const qsizetype p = indexOf(d->parked, self);
        if (p >= 0) {
            // Back to reading: other writers still have to wait for us.
            d->readers.append(d->parked.at(p));
            d->parked.removeAt(p);
        } else if (d->writersWaiting) {
            wake |= State::WakeWriters;
        }
        if (d->readersWaiting)
            wake |= State::WakeReaders;
    } else {
        const qsizetype i = indexOf(d->readers, self);
        if (i >= 0 && --d->readers[i].count == 0) {
            d->readers.removeAt(i);
            if (d->readers.isEmpty() && d->writersWaiting)
                wake |= State::WakeWriters;
        }
    }
    d->unlockAndWake(wake);
}
