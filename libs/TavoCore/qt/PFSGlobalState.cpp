#include "TavoCore/qt/PFSGlobalState.h"

#include "TavoCore/mzcom/mzComAtomic.h"
#include "TavoCore/qt/PPostRoutines.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>

#include <new>

namespace {

// 0 none, 1 being made, 2 ready, 3 being destroyed.
volatile int32_t s_stateWord = 0;
PFSGlobalState *s_state = nullptr;

QAtomicInt s_transferTimeout = 120000;

constexpr int kMaxThreads = 50;
constexpr int kExpiryMs = 30000;

// Drops the entries of one cache stored more than the maximum age before
// now; a lookup of each entry marks it recently used, as a use would.
template <class Entry>
void sweepCache(QCache<QString, Entry> &cache, const QDateTime &now)
{
    const QList<QString> keys = cache.keys();
    for (const QString &key : keys) {
        const Entry *entry = cache.object(key);
        const QDateTime reference = now.isValid() ? now : QDateTime::currentDateTimeUtc();
        if (entry && entry->stored.msecsTo(reference) > PFSGlobalState::maxAgeMs)
            cache.remove(key);
    }
}

} // namespace

bool PFSDataEntry::isExpired() const
{
    return stored.msecsTo(QDateTime::currentDateTimeUtc()) > PFSGlobalState::maxAgeMs;
}

// ---------------------------------------------------------------------------
// PFSThreadState

PFSThreadState::PFSThreadState(QThreadStorage<PFSThreadState *> *storage)
    : m_storage(storage), m_manager(std::make_unique<QNetworkAccessManager>())
{
    connect(QThread::currentThread(), &QThread::finished, this, &PFSThreadState::done);
}

PFSThreadState::~PFSThreadState() = default;

void PFSThreadState::done()
{
    // Emptying the slot destroys the state; the storage's own clean-up at
    // the thread's end then finds nothing.
    if (m_storage->hasLocalData() && m_storage->localData() == this)
        m_storage->setLocalData(nullptr);
}

// ---------------------------------------------------------------------------
// PFSRunnable

PFSRunnable::PFSRunnable(PFSGlobalState *state, const QUrl &requestUrl, const QByteArray &body)
    : url(requestUrl), data(body), m_state(state)
{
    setAutoDelete(false);
}

void PFSRunnable::run()
{
    QThreadStorage<PFSThreadState *> &states = m_state->threadStates;
    if (!states.hasLocalData() || !states.localData())
        states.setLocalData(new PFSThreadState(&states));
    QNetworkAccessManager *manager = states.localData()->manager();

    QNetworkRequest request(url);
    request.setRawHeader("Host", url.host().toLatin1());
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferNetwork);
    request.setTransferTimeout(PFSGlobalState::transferTimeout());

    QNetworkReply *reply;
    if (!data.isEmpty()) {
        request.setRawHeader("Content-Type", "application/octett-stream");
        reply = manager->post(request, data);
    } else {
        reply = manager->get(request);
    }
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    if (!reply->isFinished())
        loop.exec(QEventLoop::AllEvents);

    const int replyError = reply->error();
    const QByteArray answer = reply->readAll();
    delete reply;

    // The caller owns this object and may destroy it once woken: nothing
    // of it is touched after the unlock.
    QMutexLocker locker(&mutex);
    error = replyError;
    data = answer;
    m_done = true;
    completed.wakeAll();
}

void PFSRunnable::waitForCompletion()
{
    QMutexLocker locker(&mutex);
    while (!m_done)
        completed.wait(&mutex);
}

// ---------------------------------------------------------------------------
// PFSCacheCleanupRunnable

PFSCacheCleanupRunnable::PFSCacheCleanupRunnable(PFSGlobalState *state) : m_state(state) { }

void PFSCacheCleanupRunnable::run()
{
    QDateTime lastSweep = QDateTime::currentDateTimeUtc();
    while (m_state->stopRequested.loadAcquire() == 0) {
        QThread::msleep(250);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        if (lastSweep.msecsTo(now) > PFSGlobalState::sweepIntervalMs) {
            lastSweep = now;
            m_state->sweep();
        }
    }
}

// ---------------------------------------------------------------------------
// PFSGlobalState

PFSGlobalState::PFSGlobalState()
    : infoCache(10000), dataCache(50000000), dirCache(1000), m_pool(std::make_unique<QThreadPool>())
{
    m_pool->setExpiryTimeout(kExpiryMs);
    m_pool->setMaxThreadCount(kMaxThreads);
    m_pool->start(new PFSCacheCleanupRunnable(this), 0);
}

PFSGlobalState::~PFSGlobalState()
{
    stopRequested.fetchAndAddOrdered(1);
    m_pool->waitForDone();
    {
        PRecursiveMutexLocker locker(&lock);
        infoCache.clear();
        dataCache.clear();
        dirCache.clear();
    }
    // The workers end with the pool; their states leave the storage then.
    m_pool.reset();
}

PFSGlobalState *PFSGlobalState::instance()
{
    for (;;) {
        const int32_t word = mzAtomicLoad(&s_stateWord);
        if (word == 2)
            return s_state;
        if (word == 0 && mzAtomicCas32(&s_stateWord, 0, 1)) {
            s_state = new (std::nothrow) PFSGlobalState();
            if (s_state)
                registerPostRoutine(&PFSGlobalState::destroy, 0);
            mzAtomicCas32(&s_stateWord, 1, s_state ? 2 : 0);
            return s_state;
        }
        mzComThreadSleep(50);
    }
}

void PFSGlobalState::destroy()
{
    if (!mzAtomicCas32(&s_stateWord, 2, 3))
        return;
    PFSGlobalState *state = s_state;
    s_state = nullptr;
    delete state;
    mzAtomicCas32(&s_stateWord, 3, 0);
}

int PFSGlobalState::request(const QUrl &url, QByteArray *data)
{
    PFSRunnable runnable(this, url, *data);
    m_pool->start(&runnable, 0);
    runnable.waitForCompletion();
    *data = runnable.data;
    return runnable.error;
}

void PFSGlobalState::sweep(const QDateTime &now)
{
    PRecursiveMutexLocker locker(&lock);
    sweepCache(infoCache, now);
    sweepCache(dataCache, now);
    sweepCache(dirCache, now);
}

void PFSGlobalState::setTransferTimeout(int milliseconds)
{
    s_transferTimeout.storeRelaxed(milliseconds);
}

int PFSGlobalState::transferTimeout()
{
    return s_transferTimeout.loadRelaxed();
}
