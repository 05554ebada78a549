#pragma once
// The service thread of the global file cache. While the cache is enabled it
// runs an event loop with a PCacheProtocol, which
//  - sends the paths changed in this process as UDP datagrams once a second,
//  - receives the other clients' datagrams and drops each named path,
//  - empties the data caches and the metadata tables at their intervals,
//  - starts a sweep of sync checks of the local copies at its interval.
//
// A change notice is one datagram whose payload is the path as the cache
// knows it, UTF-8, nothing else. It goes to the notice address (the limited
// broadcast address by default) and port; receivers bind that port with
// address sharing, so that several processes of a machine can listen.

#include <QAtomicInt>
#include <QObject>
#include <QThread>
#include <QUdpSocket>

class PGlobalCache;

class PGlobalCacheCleanup : public QThread
{
public:
    explicit PGlobalCacheCleanup(PGlobalCache *cache);
    ~PGlobalCacheCleanup() override;

    // Ends the thread's event loop for good; an exit() without it only
    // restarts the loop.
    void requestStop();

protected:
    void run() override;

private:
    PGlobalCache *m_cache;
    QAtomicInt m_stopRequested;
};

class PCacheProtocol : public QObject
{
    Q_OBJECT
public:
    // Binds the notice port when notices are on and starts the timers; lives
    // on the service thread.
    explicit PCacheProtocol(PGlobalCache *cache);
    ~PCacheProtocol() override;

    static void sendNotify(QUdpSocket &socket, const QString &path, const QHostAddress &address, quint16 port);

    // One sweep of sync checks, unless the previous one still runs or the
    // server is unreachable.
    void syncUpdate();

public slots:
    void onData();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void sendPending();

    PGlobalCache *m_cache;
    QUdpSocket m_socket;
    int m_notifyTimer = 0;
    int m_cacheFlushTimer = 0;
    int m_dataFlushTimer = 0;
    int m_syncTimer = 0;
    quint16 m_port = 0;
    QHostAddress m_address;
    bool m_useNotify = false;
};
