#pragma once
// The threads and connections behind the remote channel. The IO thread owns
// the listening ports and every TCP connection; its maps name the connections
// whose peer has identified itself, by peer id and by URL, and are read from
// any thread under the thread's reader/writer lock.

#include "TavoCore/mzcom/marshal/mzChannelFrame.h"
#include "TavoCore/mzcom/marshal/mzChannelId.h"
#include "TavoCore/qt/PSpinLock.h"

#include <QByteArray>
#include <QEventLoop>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>

class mzComRemoteIOThreadC;

// One TCP connection.
class mzComRemoteTcpSocket : public QTcpSocket
{
    Q_OBJECT
public:
    mzComRemoteTcpSocket(mzComRemoteIOThreadC *ioThread, QObject *parent);

    // The peer's id, all zero until its CONNECT_ID.
    const mzChannelId &channelId() const { return m_channelId; }
    // The URL connected to, or mzcom://<peer address>:<peer port> when accepted.
    const QUrl &url() const { return m_url; }

    // Takes an accepted connection and announces this side.
    bool adopt(qintptr descriptor);

public slots:
    void abortConnection();
    void onConnected();
    void onReadyRead();
    void onError(QAbstractSocket::SocketError error);
    void connectTo(const QUrl &url);
    void sendPacket(const QByteArray &array);

private:
    friend class mzChannelFrameReader;
    void writePacket(qint32 type, const QByteArray &payload);
    // The connection is over: unregister, report, schedule the reconnection.
    void end();
    // Frame reader sink.
    bool connectIdArrived(const mzChannelId &id);
    void dataArrived(const QByteArray &payload);
    void unknownFrame(qint32 type) { Q_UNUSED(type) }
    void streamBroken(const QString &reason);

    mzComRemoteIOThreadC *m_ioThread;
    mzChannelFrameReader m_pending;
    mzChannelId m_channelId;
    QUrl m_url;
    bool m_outgoing = false;
    bool m_ended = false;
};

// A listening port.
class mzComRemoteTcpServer : public QTcpServer
{
    Q_OBJECT
public:
    mzComRemoteTcpServer(mzComRemoteIOThreadC *ioThread, QObject *parent);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    mzComRemoteIOThreadC *m_ioThread;
};

class mzComRemoteIOThreadC : public QThread
{
    Q_OBJECT
public:
    // self is the id this process announces.
    explicit mzComRemoteIOThreadC(const mzChannelId &self = mzChannelId::current());
    ~mzComRemoteIOThreadC() override;

    const mzChannelId &self() const { return m_self; }

    // Any thread. The identified connection to the URL: its peer's id.
    bool peerOf(const QUrl &url, mzChannelId &id) const;
    // Any thread. Connects to the URL unless a connection to it is identified
    // already; marks it for reconnection when asked. Never waits.
    void requestConnection(const QUrl &url, bool autoReconnect);
    // Any thread. Hands the packet to the identified connection of the id;
    // false when there is none.
    bool sendPacket(const mzChannelId &id, const QByteArray &packet);

signals:
    void packetArrived(const mzChannelId &pid, const QByteArray &data);
    void connectionEstablished(const QUrl &url, const mzChannelId &pid);
    void connectionFailed(const QUrl &url);
    void connectionClosed(const QUrl &url, const mzChannelId &pid);

public slots:
    // Listens on the URL's numeric address and port; false when it cannot.
    bool addServer(const QUrl &url);
    void connectToHost(const QUrl &url, bool autoReconnect);
    void doAutoReconnect();

protected:
    void run() override;

private:
    friend class mzComRemoteTcpSocket;
    void markAutoReconnect(const QUrl &url);

    const mzChannelId m_self;
    mutable PReadWriteSpinLock m_lock;
    QList<mzComRemoteTcpServer *> m_servers;
    QMap<mzChannelId, mzComRemoteTcpSocket *> m_socketsById;
    QHash<QUrl, mzComRemoteTcpSocket *> m_socketsByUrl;
    QSet<QUrl> m_reconnectUrls;
    QSet<QUrl> m_pendingUrls;
    QHash<QUrl, bool> m_autoReconnect;
    bool m_reconnecting = false;
    bool m_stopping = false;
};

// One connect-and-wait: runs an event loop in the waiting thread until the
// URL's peer identified itself, the attempt failed or ended, or time ran out.
class mzComWaiter : public QEventLoop
{
    Q_OBJECT
public:
    mzComWaiter(mzComRemoteIOThreadC *ioThread, const QUrl &url, mzChannelId *id, int timeoutMs);

    // Runs the loop; true when the peer identified itself.
    bool wait();

public slots:
    void established(const QUrl &u, const mzChannelId &id);
    void failed(const QUrl &u);
    void closed(const QUrl &u, const mzChannelId &id);
    void timeout();
    bool isOk() const { return m_ok; }

private:
    void finish(bool ok);

    QUrl m_url;
    mzChannelId *m_id;
    int m_timeoutMs;
    bool m_ok = false;
    bool m_done = false;
};

class mzComIOEndPoint;

// Hands what the IO thread reports to the end-point registry, on this thread.
class mzComRemoteIOEventThreadC : public QThread
{
    Q_OBJECT
public:
    explicit mzComRemoteIOEventThreadC(mzComIOEndPoint *endPoint);

public slots:
    void packetArrived(const mzChannelId &id, const QByteArray &data);
    void connectionEstablished(const QUrl &url, const mzChannelId &id);
    void connectionFailed(const QUrl &url);
    void connectionClosed(const QUrl &url, const mzChannelId &id);

protected:
    void run() override;

private:
    mzComIOEndPoint *m_endPoint;
};
