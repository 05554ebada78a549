#include "TavoCore/mzcom/marshal/conmgrlocal.h"
#include "TavoCore/mzcom/marshal/conmgrlocal_p.h"

#include "TavoCore/mzcom/marshal/qwinpipedevice.h"
#include "TavoCore/mzcom/mzComLog.h"

#include <QCoreApplication>
#include <QMetaObject>

MZCOM_LOG_CATEGORY(s_log, "tessaro.libs.TavoCore.mzcom.io.server.local");
MZCOM_LOG_CATEGORY(s_packetLog, "tessaro.libs.TavoCore.mzcom.io.server.packet");

namespace {

QString sizeText(const mzChannelId &id, const QByteArray &data)
{
    return QStringLiteral("%1, size=%2").arg(id.toText()).arg(data.size());
}

void logFailure(mzComLogCategory &category, const QString &text)
{
    MZCOM_LOG(g_mzComCodeTrack, mzComLogTrace, text);
    MZCOM_LOG(category, mzComLogError, text);
}

} // namespace

// ---------------------------------------------------------------------------
// mzComLocalTcpSocket

mzComLocalTcpSocket::mzComLocalTcpSocket(const mzChannelId &self, QObject *parent, QWinPipeSocket *pipe)
    : QObject(parent), m_pipe(pipe ? pipe : new QWinPipeSocket(this)), m_self(self)
{
    m_pipe->setParent(this);
    connect(m_pipe, &QIODevice::readyRead, this, &mzComLocalTcpSocket::readyRead);
    connect(m_pipe, &QWinPipeSocket::error, this, &mzComLocalTcpSocket::disconnected);
    connect(m_pipe, &QWinPipeSocket::disconnected, this, &mzComLocalTcpSocket::disconnected);
}

mzComLocalTcpSocket::~mzComLocalTcpSocket()
{
    m_pipe->blockSignals(true);
    m_pipe->close();
}

void mzComLocalTcpSocket::connected()
{
    writePacket(mzChannelFrame::CONNECT_ID, mzChannelFrame::connectIdPayload(m_self));
}

void mzComLocalTcpSocket::disconnected()
{
    if (m_closed)
        return;
    m_closed = true;
    MZCOM_LOG(s_log, mzComLogDebug, QStringLiteral("peer closed"));
    emit connectionClosed(m_channelId);
}

void mzComLocalTcpSocket::readyRead()
{
    MZCOM_LOG(s_log, mzComLogDebug, QStringLiteral("readyread"));
    if (m_closed)
        return;
    m_pending.append(m_pipe->readAll());
    MZCOM_LOG(s_packetLog, mzComLogInfo, QStringLiteral("mzComLocalTcpSocket::processIncomingData"));
    m_pending.dispatch(*this);
}

bool mzComLocalTcpSocket::connectTo(const QString &hostname, qlonglong timeout)
{
    Q_UNUSED(timeout) // the pipe waits its own fixed time for the server
    if (!m_pipe->connect(hostname))
        return false;
    connected();
    return true;
}

void mzComLocalTcpSocket::sendPacket(const QByteArray &array)
{
    writePacket(mzChannelFrame::CONNECT_DATA, array);
}

void mzComLocalTcpSocket::writePacket(qint32 type, const QByteArray &payload)
{
    MZCOM_LOG(s_log, mzComLogDebug, QStringLiteral("writepacket start"));
    MZCOM_LOG(s_log, mzComLogInfo,
              QStringLiteral("mzComLocalTcpSocket::writePacket new packet %1 %2").arg(type).arg(payload.size()));
    m_pipe->write(mzChannelFrame::encode(type, payload));
    MZCOM_LOG(s_log, mzComLogDebug, QStringLiteral("writepacket end"));
}

bool mzComLocalTcpSocket::connectIdArrived(const mzChannelId &id)
{
    MZCOM_LOG(s_packetLog, mzComLogInfo, QStringLiteral("Packet has CONNECT_ID"));
    // A pipe joins processes of this machine only.
    if (!id.isLocalHost())
        return false;
    m_channelId = id;
    emit connectionEstablished(m_channelId);
    return true;
}

void mzComLocalTcpSocket::dataArrived(const QByteArray &payload)
{
    MZCOM_LOG(s_packetLog, mzComLogInfo, QStringLiteral("Packet has CONNECT_DATA"));
    emit packetArrived(m_channelId, payload);
}

void mzComLocalTcpSocket::unknownFrame(qint32 type)
{
    Q_UNUSED(type)
    logFailure(s_packetLog, QStringLiteral("Invalid packet type"));
}

void mzComLocalTcpSocket::streamBroken(const QString &reason)
{
    logFailure(s_packetLog, QStringLiteral("closing pipe to %1: %2").arg(m_channelId.number()).arg(reason));
    m_pipe->blockSignals(true);
    m_pipe->close();
    m_pipe->blockSignals(false);
    disconnected();
}

// ---------------------------------------------------------------------------
// QLocalSockRegMap

void QLocalSockRegMap::registerSocket(mzComLocalTcpSocket *socket)
{
    const mzChannelId id = socket->channelId();
    {
        PRecursiveMutexLocker guard(&m_mutex);
        auto previous = m_channelBySocket.find(socket);
        if (previous != m_channelBySocket.end() && *previous != id) {
            auto set = m_socketsByChannel.find(*previous);
            if (set != m_socketsByChannel.end()) {
                set->remove(socket);
                if (set->isEmpty())
                    m_socketsByChannel.erase(set);
            }
        }
        m_channelBySocket.insert(socket, id);
        m_socketsByChannel[id].insert(socket);
    }
    emit connectionEstablished(id);
}

bool QLocalSockRegMap::findSocket(const mzChannelId &id, mzComLocalTcpSocket *&socket)
{
    PRecursiveMutexLocker guard(&m_mutex);
    auto set = m_socketsByChannel.constFind(id);
    if (set == m_socketsByChannel.constEnd() || set->isEmpty())
        return false;
    socket = *set->constBegin();
    return true;
}

void QLocalSockRegMap::disconnect2(mzComLocalTcpSocket *socket, bool deleteNow)
{
    MZCOM_LOG(s_log, mzComLogDebug, QStringLiteral("disconnect to %1").arg(socket->channelId().number()));
    {
        PRecursiveMutexLocker guard(&m_mutex);
        auto entry = m_channelBySocket.find(socket);
        if (entry != m_channelBySocket.end()) {
            const mzChannelId id = *entry;
            m_channelBySocket.erase(entry);
            auto set = m_socketsByChannel.find(id);
            if (set != m_socketsByChannel.end()) {
                set->remove(socket);
                if (set->isEmpty()) {
                    m_socketsByChannel.erase(set);
                    emit connectionClosed(id);
                }
            }
        }
    }
    if (deleteNow)
        delete socket;
    else
        socket->deleteLater();
}

void QLocalSockRegMap::closeAll()
{
    PRecursiveMutexLocker guard(&m_mutex);
    const QList<mzComLocalTcpSocket *> sockets = m_channelBySocket.keys();
    for (mzComLocalTcpSocket *socket : sockets)
        disconnect2(socket, true);
    m_channelBySocket.clear();
    m_socketsByChannel.clear();
}

// ---------------------------------------------------------------------------
// mzComLocalIOThreadC

mzComLocalIOThreadC::mzComLocalIOThreadC(const mzChannelId &self) : m_self(self)
{
    mzChannelIdMetaTypeId();
    setObjectName(QStringLiteral("LocalIOThread"));
    moveToThread(this);
    m_registry.moveToThread(this);
}

mzComLocalIOThreadC::~mzComLocalIOThreadC() = default;

QString mzComLocalIOThreadC::pipeName(int32_t processNumber)
{
    return QStringLiteral("mzcom.io.%1").arg(processNumber);
}

void mzComLocalIOThreadC::sendPacket(const mzChannelId &id, const QByteArray &data)
{
    MZCOM_LOG(s_packetLog, mzComLogDebug, QStringLiteral("queueing call: ") + sizeText(id, data));
    PRecursiveMutexLocker guard(&m_mutex);
    if (m_quitting)
        return;
    m_outQueue.append(qMakePair(id, data));
    if (!m_writeScheduled) {
        m_writeScheduled = true;
        QMetaObject::invokeMethod(this, &mzComLocalIOThreadC::internalWriteOutPackets, Qt::QueuedConnection);
    }
}

void mzComLocalIOThreadC::internalWriteOutPackets()
{
    PRecursiveMutexLocker guard(&m_mutex);
    m_writeScheduled = false;
    while (!m_outQueue.isEmpty() && !m_quitting) {
        const QPair<mzChannelId, QByteArray> entry = m_outQueue.takeFirst();
        guard.unlock();
        const mzChannelId &id = entry.first;
        MZCOM_LOG(s_packetLog, mzComLogDebug, QStringLiteral("sendPacket: ") + sizeText(id, entry.second));
        mzComLocalTcpSocket *socket = nullptr;
        if (!m_registry.findSocket(id, socket)) {
            if (!connectToHost(id, 100000) || !m_registry.findSocket(id, socket)) {
                // Whatever else waits for that peer cannot be delivered either.
                internalCancelAllWrites(id);
                PRecursiveMutexLocker check(&m_mutex);
                const bool quitting = m_quitting;
                check.unlock();
                if (!quitting)
                    emit connectionFailed(id);
                socket = nullptr;
            }
        }
        if (socket)
            socket->sendPacket(entry.second);
        guard.relock();
    }
}

void mzComLocalIOThreadC::internalCancelAllWrites(const mzChannelId &id)
{
    PRecursiveMutexLocker guard(&m_mutex);
    m_outQueue.removeIf([&id](const QPair<mzChannelId, QByteArray> &entry) { return entry.first == id; });
}

bool mzComLocalIOThreadC::connectToHost(const mzChannelId &id, qint64 timeout)
{
    const QString name = pipeName(id.number());
    MZCOM_LOG(s_log, mzComLogDebug, QStringLiteral("connect to %1").arg(id.number()));
    auto *socket = new mzComLocalTcpSocket(m_self, this);
    socket->setChannelId(id);
    connect(socket, &mzComLocalTcpSocket::packetArrived, this, &mzComLocalIOThreadC::packetArrived);
    if (!socket->connectTo(name, timeout)) {
        socket->deleteLater();
        return false;
    }
    watch(socket);
    m_registry.registerSocket(socket);
    MZCOM_LOG(s_log, mzComLogDebug, QStringLiteral("connect succeeded %1").arg(name));
    return true;
}

void mzComLocalIOThreadC::watch(mzComLocalTcpSocket *socket)
{
    connect(socket, &mzComLocalTcpSocket::connectionClosed, this, [this, socket](const mzChannelId &id) {
        MZCOM_LOG(s_log, mzComLogInfo, QStringLiteral("internal connection closed to %1").arg(id.number()));
        m_registry.disconnect2(socket, false);
    });
    connect(socket, &mzComLocalTcpSocket::connectionEstablished, this, [this, socket](const mzChannelId &id) {
        MZCOM_LOG(s_log, mzComLogDebug, QStringLiteral("internal connection established to %1").arg(id.number()));
        m_registry.registerSocket(socket);
    });
}

void mzComLocalIOThreadC::newConnection()
{
    MZCOM_LOG(s_log, mzComLogDebug, QStringLiteral("new connection"));
    auto *server = qobject_cast<QWinPipeServer *>(sender());
    QWinPipeSocket *pipe = server ? server->accept() : nullptr;
    if (!pipe)
        return;
    auto *socket = new mzComLocalTcpSocket(m_self, this, pipe);
    connect(socket, &mzComLocalTcpSocket::packetArrived, this, &mzComLocalIOThreadC::packetArrived);
    watch(socket);
    socket->connected();
    // Bytes may have come with the connection, before the socket watched the pipe.
    if (pipe->bytesAvailable() > 0)
        socket->readyRead();
}

void mzComLocalIOThreadC::run()
{
    auto *server = new QWinPipeServer(this);
    if (server->listen(pipeName(m_self.number())) && server->startAccept()) {
        connect(server, &QWinPipeServer::newConnection, this, &mzComLocalIOThreadC::newConnection);
        m_listening.storeRelease(1);
    } else {
        // Someone serves the name already: this process only connects out.
        delete server;
        server = nullptr;
    }
    connect(&m_registry, &QLocalSockRegMap::connectionEstablished, this, &mzComLocalIOThreadC::connectionEstablished);
    connect(&m_registry, &QLocalSockRegMap::connectionClosed, this, &mzComLocalIOThreadC::connectionClosed);

    exec();

    {
        PRecursiveMutexLocker guard(&m_mutex);
        m_quitting = true;
        m_outQueue.clear();
    }
    m_listening.storeRelease(0);
    disconnect(&m_registry, nullptr, this, nullptr);
    m_registry.closeAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    // Connections that never identified themselves, and the server.
    qDeleteAll(findChildren<mzComLocalTcpSocket *>(Qt::FindDirectChildrenOnly));
    delete server;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    // The owner deletes this object from its own thread once the thread ended.
    moveToThread(nullptr);
    m_registry.moveToThread(nullptr);
}

// ---------------------------------------------------------------------------
// mzComLocalIOEventThreadC

mzComLocalIOEventThreadC::mzComLocalIOEventThreadC(mzComIOEndPoint *endPoint) : m_endPoint(endPoint)
{
    moveToThread(this);
}

QUrl mzComLocalIOEventThreadC::peerUrl(const mzChannelId &id)
{
    return QUrl(QStringLiteral("lcom://localhost:%1").arg(id.number()));
}

void mzComLocalIOEventThreadC::packetArrived(const mzChannelId &id, const QByteArray &data)
{
    MZCOM_LOG(s_packetLog, mzComLogDebug, QStringLiteral("packetArrived: ") + sizeText(id, data));
    mzComIOEndPoint::notifyPacketArrived(id, data);
}

void mzComLocalIOEventThreadC::connectionEstablished(const mzChannelId &id)
{
    mzComIOEndPoint::notifyConnectionEstablished(m_endPoint, peerUrl(id), id);
}

void mzComLocalIOEventThreadC::connectionFailed(const mzChannelId &id)
{
    mzComIOEndPoint::notifyConnectionFailed(peerUrl(id), id);
}

void mzComLocalIOEventThreadC::connectionClosed(const mzChannelId &id)
{
    mzComIOEndPoint::notifyConnectionClosed(m_endPoint, peerUrl(id), id);
}

void mzComLocalIOEventThreadC::run()
{
    exec();
    // Its owner deletes it from another thread once it ended.
    moveToThread(nullptr);
}

// ---------------------------------------------------------------------------
// mzComLocalCommunicationC

mzComLocalCommunicationC::mzComLocalCommunicationC() : mzComChannelEndPoint(1000) {}

bool mzComLocalCommunicationC::connectTo(const QUrl &url, bool flag)
{
    Q_UNUSED(url)
    Q_UNUSED(flag)
    return false;
}

bool mzComLocalCommunicationC::connectAndWait(const QUrl &url, mzChannelId &channel, int timeoutMs, bool flag)
{
    Q_UNUSED(url)
    Q_UNUSED(channel)
    Q_UNUSED(timeoutMs)
    Q_UNUSED(flag)
    return false;
}

bool mzComLocalCommunicationC::listenOn(const QUrl &url)
{
    Q_UNUSED(url)
    return false;
}

bool mzComLocalCommunicationC::sendPacket(const mzChannelId &channel, const QByteArray &packet)
{
    // Packets for other machines are left to the next end point.
    if (!channel.isLocalHost())
        return false;
    start();
    PRecursiveMutexLocker guard(&mutex());
    auto *ioThread = static_cast<mzComLocalIOThreadC *>(runningIOThread());
    if (!ioThread)
        return false;
    MZCOM_LOG(s_packetLog, mzComLogDebug, QStringLiteral("send Packet: ") + sizeText(channel, packet));
    ioThread->sendPacket(channel, packet);
    return true;
}

void mzComLocalCommunicationC::makeThreads(QThread *&ioThread, QThread *&eventThread)
{
    auto *io = new mzComLocalIOThreadC;
    auto *event = new mzComLocalIOEventThreadC(this);
    // Packets queue up for the event thread in arrival order; connection
    // events are handled on the IO thread before it goes on.
    connect(io, &mzComLocalIOThreadC::packetArrived, event, &mzComLocalIOEventThreadC::packetArrived);
    connect(io, &mzComLocalIOThreadC::connectionEstablished, event, &mzComLocalIOEventThreadC::connectionEstablished,
            Qt::DirectConnection);
    connect(io, &mzComLocalIOThreadC::connectionFailed, event, &mzComLocalIOEventThreadC::connectionFailed,
            Qt::DirectConnection);
    connect(io, &mzComLocalIOThreadC::connectionClosed, event, &mzComLocalIOEventThreadC::connectionClosed,
            Qt::DirectConnection);
    ioThread = io;
    eventThread = event;
}
