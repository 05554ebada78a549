#pragma once
// The process-wide state of the remote file service engine: the worker pool
// on which every service request runs (the calling thread only waits), the
// per-thread network managers of the workers, and the caches of file
// attributes, whole files and folder listings that all engines share. A
// clean-up runnable on the same pool sweeps the caches in the background.

#include "TavoCore/qt/PRecursiveMutex.h"

#include <QAtomicInt>
#include <QByteArray>
#include <QCache>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QRunnable>
#include <QThreadPool>
#include <QThreadStorage>
#include <QUrl>
#include <QWaitCondition>

#include <memory>

class QNetworkAccessManager;
class PFSGlobalState;

// The attributes of one file: key and value texts of the service's answer.
typedef QHash<QString, QString> PFSAttributes;

struct PFSInfoEntry {
    PFSAttributes attributes;
    QDateTime stored;
};

struct PFSDataEntry {
    QByteArray data;
    QDateTime stored;
    // More than ten minutes old.
    bool isExpired() const;
};

struct PFSDirEntry {
    QList<PFSAttributes> entries;
    QDateTime stored;
};

// The network state of one worker thread; it lives and dies with the thread.
class PFSThreadState : public QObject
{
    Q_OBJECT
public:
    explicit PFSThreadState(QThreadStorage<PFSThreadState *> *storage);
    ~PFSThreadState() override;

    QNetworkAccessManager *manager() const { return m_manager.get(); }

public slots:
    // The thread ends: the state leaves the storage and is destroyed.
    void done();

private:
    QThreadStorage<PFSThreadState *> *m_storage;
    std::unique_ptr<QNetworkAccessManager> m_manager;
};

// One service request, run on a worker thread while its caller waits.
class PFSRunnable : public QRunnable
{
public:
    // data: the body to post, empty for a GET.
    PFSRunnable(PFSGlobalState *state, const QUrl &url, const QByteArray &data);

    void run() override;
    // Blocks until run has completed.
    void waitForCompletion();

    QUrl url;
    QMutex mutex;
    QWaitCondition completed;
    QByteArray data;  // the answer once completed
    int error = 0;    // QNetworkReply::NetworkError of the reply

private:
    PFSGlobalState *m_state;
    bool m_done = false;
};

// Sweeps the caches every five minutes until the state goes.
class PFSCacheCleanupRunnable : public QRunnable
{
public:
    explicit PFSCacheCleanupRunnable(PFSGlobalState *state);
    void run() override;

private:
    PFSGlobalState *m_state;
};

class PFSGlobalState
{
public:
    // Cache entries older than this are not used and swept away.
    static constexpr qint64 maxAgeMs = 600000;
    static constexpr qint64 sweepIntervalMs = 300000;

    // The process-wide state, made on first use and destroyed when the
    // application ends; null when it cannot be made.
    static PFSGlobalState *instance();

    // Runs a request on the pool and waits for it. data holds the body to
    // post (empty for a GET) and receives the answer; the result is the
    // reply's network error, 0 on success.
    int request(const QUrl &url, QByteArray *data);

    // Removes the entries stored more than ten minutes before now (the
    // current time of each entry's check when now is null).
    void sweep(const QDateTime &now = QDateTime());

    // Requests without an answer for this long fail (0: no limit); the
    // default is two minutes.
    static void setTransferTimeout(int milliseconds);
    static int transferTimeout();

    QThreadPool *pool() { return m_pool.get(); }

    QThreadStorage<PFSThreadState *> threadStates;
    QAtomicInt stopRequested;
    PRecursiveMutex lock;
    QCache<QString, PFSInfoEntry> infoCache;
    QCache<QString, PFSDataEntry> dataCache;
    QCache<QString, PFSDirEntry> dirCache;

private:
    PFSGlobalState();
    ~PFSGlobalState();
    Q_DISABLE_COPY(PFSGlobalState)

    static void destroy();

    std::unique_ptr<QThreadPool> m_pool;
};
