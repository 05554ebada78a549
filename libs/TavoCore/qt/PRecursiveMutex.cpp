#include "TavoCore/qt/PRecursiveMutex.h"

#include "TavoCore/mzcom/mzComAtomic.h"

#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <atomic>

namespace {

// Shared by every PRecursiveMutex; made on first contention and freed late in
// the shutdown list, after the registries that still lock on the way out.
struct WaitPair {
    QMutex mutex;
    QWaitCondition condition;
};
using WaitPairInstance = mzComLazyInstanceT<WaitPair, -20000>;

} // namespace

struct PRecursiveMutex::State {
    volatile int32_t locked = 0;
    volatile int32_t waiters = 0;
    // Read by any thread to test for recursion, written only by the owner.
    std::atomic<Qt::HANDLE> owner{nullptr};
    int32_t recursion = 0;
};

PRecursiveMutex::PRecursiveMutex() : d(new State) {}

PRecursiveMutex::~PRecursiveMutex()
{
    delete d;
}

bool PRecursiveMutex::tryLock()
{
    const Qt::HANDLE self = QThread::currentThreadId();
    if (d->owner.load(std::memory_order_relaxed) == self) {
        ++d->recursion;
        return true;
    }
    if (!mzAtomicCas32(&d->locked, 0, 1))
        return false;
    d->owner.store(self, std::memory_order_relaxed);
    d->recursion = 1;
    return true;
}

void PRecursiveMutex::lock()
{
    if (tryLock())
        return;

    mzAtomicAdd(&d->waiters, 1);
    WaitPair *pair = WaitPairInstance::instance();
    do {
        // The flag is tested again under the shared mutex, and unlock() wakes
        // under it, so a release between the failed swap and the wait is not
        // missed; the timeout only covers waking another mutex's waiters late.
        QMutexLocker guard(&pair->mutex);
        if (mzAtomicLoad(&d->locked) != 0)
            pair->condition.wait(&pair->mutex, 50);
    } while (!mzAtomicCas32(&d->locked, 0, 1));
    mzAtomicAdd(&d->waiters, -1);

    d->owner.store(QThread::currentThreadId(), std::memory_order_relaxed);
    d->recursion = 1;
}

void PRecursiveMutex::unlock()
{
    Q_ASSERT(d->owner.load(std::memory_order_relaxed) == QThread::currentThreadId());
    if (--d->recursion != 0)
        return;
    d->owner.store(nullptr, std::memory_order_relaxed);
    mzAtomicCas32(&d->locked, 1, 0);

    if (mzAtomicLoad(&d->waiters) != 0) {
        WaitPair *pair = WaitPairInstance::instance();
        QMutexLocker guard(&pair->mutex);
        pair->condition.wakeAll();
    }
}
