#pragma once
// The threads and connections behind the local channel. The IO thread owns
// the pipe server and every connection and writes out queued packets; its
// signals report arrived packets and connections that came up, failed or went
// down, each with the peer's channel id.

#include "TavoCore/mzcom/marshal/mzChannelFrame.h"
#include "TavoCore/mzcom/marshal/mzChannelId.h"
#include "TavoCore/qt/PRecursiveMutex.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QThread>
#include <QUrl>

class QWinPipeSocket;
class QWinPipeServer;

// One pipe connection.
class mzComLocalTcpSocket : public QObject
{
    Q_OBJECT
public:
    // Over an accepted pipe (reparented to this), or with an unconnected pipe
    // of its own. self is the id this side announces.
    mzComLocalTcpSocket(const mzChannelId &self, QObject *parent, QWinPipeSocket *pipe = nullptr);
    ~mzComLocalTcpSocket() override;

    // The peer's id: all zero on an accepted connection until the peer's
    // CONNECT_ID, the target id on an outgoing one.
    const mzChannelId &channelId() const { return m_channelId; }
    void setChannelId(const mzChannelId &id) { m_channelId = id; }

signals:
    void connectionEstablished(const mzChannelId &id);
    void connectionClosed(const mzChannelId &id);
    void packetArrived(const mzChannelId &id, const QByteArray &array);

public slots:
    // Announces this side: sends the CONNECT_ID frame.
    void connected();
    // The pipe ended; reported once.
    void disconnected();
    void readyRead();
    bool connectTo(const QString &hostname, qlonglong timeout);
    void sendPacket(const QByteArray &array);

private:
    friend class mzChannelFrameReader;
    void writePacket(qint32 type, const QByteArray &payload);
    // Frame reader sink.
    bool connectIdArrived(const mzChannelId &id);
    void dataArrived(const QByteArray &payload);
    void unknownFrame(qint32 type);
    void streamBroken(const QString &reason);

    QWinPipeSocket *m_pipe;
    mzChannelFrameReader m_pending;
    mzChannelId m_channelId;
    mzChannelId m_self;
    bool m_closed = false;
};

// The live connections by peer.
class QLocalSockRegMap : public QObject
{
    Q_OBJECT
public:
    // Enters the socket under its current id (moving it when the id changed)
    // and reports the id established.
    void registerSocket(mzComLocalTcpSocket *socket);
    // One connection of the id; false when there is none.
    bool findSocket(const mzChannelId &id, mzComLocalTcpSocket *&socket);
    // Removes the socket (reporting its id closed when it was the id's last
    // connection) and deletes it, at once or later.
    void disconnect2(mzComLocalTcpSocket *socket, bool deleteNow);
    // Removes and deletes every registered connection.
    void closeAll();

signals:
    void connectionEstablished(const mzChannelId &id);
    void connectionClosed(const mzChannelId &id);

private:
    PRecursiveMutex m_mutex;
    QMap<mzChannelId, QSet<mzComLocalTcpSocket *>> m_socketsByChannel;
    QHash<mzComLocalTcpSocket *, mzChannelId> m_channelBySocket;
};

class mzComLocalIOThreadC : public QThread
{
    Q_OBJECT
public:
    // self is the id this process answers as; its process number names the
    // pipe it listens on.
    explicit mzComLocalIOThreadC(const mzChannelId &self = mzChannelId::current());
    ~mzComLocalIOThreadC() override;

    // The pipe name of a process number.
    static QString pipeName(int32_t processNumber);

    // Opens a connection to the peer's pipe and registers it (IO thread).
    bool connectToHost(const mzChannelId &id, qint64 timeout);
    // True once run() listens on its pipe (a name already taken leaves it
    // connecting out only).
    bool isListening() const { return m_listening.loadAcquire() != 0; }

signals:
    void packetArrived(const mzChannelId &pid, const QByteArray &data);
    void connectionEstablished(const mzChannelId &id);
    void connectionFailed(const mzChannelId &id);
    void connectionClosed(const mzChannelId &id);

public slots:
    // Queues a packet; callable from any thread.
    void sendPacket(const mzChannelId &id, const QByteArray &data);

private slots:
    void newConnection();
    void internalWriteOutPackets();

protected:
    void run() override;

private:
    void watch(mzComLocalTcpSocket *socket);
    void internalCancelAllWrites(const mzChannelId &id);

    const mzChannelId m_self;
    QLocalSockRegMap m_registry;
    PRecursiveMutex m_mutex;
    QList<QPair<mzChannelId, QByteArray>> m_outQueue;
    bool m_writeScheduled = false;
    bool m_quitting = false;
    QAtomicInt m_listening;
};

class mzComIOEndPoint;

// Hands what the IO thread reports to the end-point registry: packets on this
// thread, connection events on the IO thread itself (direct connections), so
// that they are handled before the IO thread reads or writes anything more.
class mzComLocalIOEventThreadC : public QThread
{
    Q_OBJECT
public:
    explicit mzComLocalIOEventThreadC(mzComIOEndPoint *endPoint);

    // "lcom://localhost:<process number>", the URL under which a local peer is reported.
    static QUrl peerUrl(const mzChannelId &id);

public slots:
    void packetArrived(const mzChannelId &id, const QByteArray &data);
    void connectionEstablished(const mzChannelId &id);
    void connectionFailed(const mzChannelId &id);
    void connectionClosed(const mzChannelId &id);

protected:
    void run() override;

private:
    mzComIOEndPoint *m_endPoint;
};
