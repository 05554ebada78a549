#include "TavoCore/mzcom/marshal/conmgrremote.h"
#include "TavoCore/mzcom/marshal/conmgrremote_p.h"

#include "TavoCore/qt/PRecursiveMutex.h"

#include "TavoCore/mzcom/mzComLog.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QMetaObject>
#include <QTimer>

MZCOM_LOG_CATEGORY(s_log, "tessaro.libs.TavoCore.mzcom.io.server.remote");

namespace {

void logFailure(const QString &text)
{
    MZCOM_LOG(g_mzComCodeTrack, mzComLogTrace, text);
    MZCOM_LOG(s_log, mzComLogError, text);
}

// Removes key's entry only while it still names the socket: a newer
// connection of the same peer keeps its place.
template <class Map, class Key>
bool removeIfOwned(Map &map, const Key &key, mzComRemoteTcpSocket *socket)
{
    auto entry = map.find(key);
    if (entry == map.end() || entry.value() != socket)
        return false;
    map.erase(entry);
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// mzComRemoteTcpSocket

mzComRemoteTcpSocket::mzComRemoteTcpSocket(mzComRemoteIOThreadC *ioThread, QObject *parent)
    : QTcpSocket(parent), m_ioThread(ioThread)
{
    connect(this, &QAbstractSocket::connected, this, &mzComRemoteTcpSocket::onConnected);
    connect(this, &QIODevice::readyRead, this, &mzComRemoteTcpSocket::onReadyRead);
    connect(this, &QAbstractSocket::errorOccurred, this, &mzComRemoteTcpSocket::onError);
}

bool mzComRemoteTcpSocket::adopt(qintptr descriptor)
{
    if (!setSocketDescriptor(descriptor, QAbstractSocket::ConnectedState, QIODevice::ReadWrite))
        return false;
    setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_url.setScheme(QStringLiteral("mzcom"));
    m_url.setHost(peerAddress().toString());
    m_url.setPort(peerPort());
    writePacket(mzChannelFrame::CONNECT_ID, mzChannelFrame::connectIdPayload(m_ioThread->self()));
    return true;
}

void mzComRemoteTcpSocket::abortConnection()
{
    abort();
    end();
}

void mzComRemoteTcpSocket::onConnected()
{
    setSocketOption(QAbstractSocket::LowDelayOption, 1);
    writePacket(mzChannelFrame::CONNECT_ID, mzChannelFrame::connectIdPayload(m_ioThread->self()));
}

void mzComRemoteTcpSocket::onReadyRead()
{
    if (m_ended)
        return;
    m_pending.append(readAll());
    m_pending.dispatch(*this);
}

void mzComRemoteTcpSocket::onError(QAbstractSocket::SocketError error)
{
    if (m_ended)
        return;
    MZCOM_LOG(s_log, mzComLogDebug, QStringLiteral("%1: %2").arg(m_url.toString(), errorString()));
    if (error != QAbstractSocket::RemoteHostClosedError)
        abort();
    end();
}

void mzComRemoteTcpSocket::connectTo(const QUrl &url)
{
    m_url = url;
    m_outgoing = true;
    connectToHost(url.host(), quint16(url.port()), QIODevice::ReadWrite);
}

void mzComRemoteTcpSocket::sendPacket(const QByteArray &array)
{
    if (!m_ended)
        writePacket(mzChannelFrame::CONNECT_DATA, array);
}

void mzComRemoteTcpSocket::writePacket(qint32 type, const QByteArray &payload)
{
    write(mzChannelFrame::encode(type, payload));
}

void mzComRemoteTcpSocket::end()
{
    if (m_ended)
        return;
    m_ended = true;
    const bool identified = m_channelId.length != 0;
    bool current = false;
    {
        PWriteSpinLocker guard(&m_ioThread->m_lock);
        if (identified) {
            current = removeIfOwned(m_ioThread->m_socketsById, m_channelId, this);
            removeIfOwned(m_ioThread->m_socketsByUrl, m_url, this);
        }
        if (m_outgoing) {
            m_ioThread->m_pendingUrls.remove(m_url);
            if (m_ioThread->m_autoReconnect.value(m_url) && !m_ioThread->m_stopping)
                m_ioThread->m_reconnectUrls.insert(m_url);
        }
    }
    // A connection that never identified its peer did not come up, so it
    // cannot go down; one that a newer connection of the same peer replaced
    // leaves the channel up.
    if (current)
        emit m_ioThread->connectionClosed(m_url, m_channelId);
    else if (!identified && m_outgoing)
        emit m_ioThread->connectionFailed(m_url);
    deleteLater();
}

bool mzComRemoteTcpSocket::connectIdArrived(const mzChannelId &id)
{
    {
        PWriteSpinLocker guard(&m_ioThread->m_lock);
        if (m_channelId.length != 0 && m_channelId != id)
            removeIfOwned(m_ioThread->m_socketsById, m_channelId, this);
        m_channelId = id;
        m_ioThread->m_socketsById.insert(id, this);
        m_ioThread->m_socketsByUrl.insert(m_url, this);
        m_ioThread->m_pendingUrls.remove(m_url);
    }
    emit m_ioThread->connectionEstablished(m_url, m_channelId);
    return true;
}

void mzComRemoteTcpSocket::dataArrived(const QByteArray &payload)
{
    emit m_ioThread->packetArrived(m_channelId, payload);
}

void mzComRemoteTcpSocket::streamBroken(const QString &reason)
{
    logFailure(QStringLiteral("closing %1: %2").arg(m_url.toString(), reason));
    abortConnection();
}

// ---------------------------------------------------------------------------
// mzComRemoteTcpServer

mzComRemoteTcpServer::mzComRemoteTcpServer(mzComRemoteIOThreadC *ioThread, QObject *parent)
    : QTcpServer(parent), m_ioThread(ioThread)
{
}

void mzComRemoteTcpServer::incomingConnection(qintptr descriptor)
{
    auto *socket = new mzComRemoteTcpSocket(m_ioThread, this);
    if (!socket->adopt(descriptor))
        delete socket;
}

// ---------------------------------------------------------------------------
// mzComRemoteIOThreadC

mzComRemoteIOThreadC::mzComRemoteIOThreadC(const mzChannelId &self) : m_self(self)
{
    mzChannelIdMetaTypeId();
    moveToThread(this);
}

mzComRemoteIOThreadC::~mzComRemoteIOThreadC() = default;

bool mzComRemoteIOThreadC::peerOf(const QUrl &url, mzChannelId &id) const
{
    PReadSpinLocker guard(&m_lock);
    mzComRemoteTcpSocket *socket = m_socketsByUrl.value(url);
    if (!socket)
        return false;
    id = socket->channelId();
    return true;
}

void mzComRemoteIOThreadC::requestConnection(const QUrl &url, bool autoReconnect)
{
    PReadSpinLocker guard(&m_lock);
    if (!m_socketsByUrl.contains(url)) {
        guard.unlock();
        QMetaObject::invokeMethod(
            this, [this, url, autoReconnect] { connectToHost(url, autoReconnect); }, Qt::AutoConnection);
        return;
    }
    guard.unlock();
    if (autoReconnect)
        markAutoReconnect(url);
}

bool mzComRemoteIOThreadC::sendPacket(const mzChannelId &id, const QByteArray &packet)
{
    // The reader lock keeps the socket alive: it is unregistered under the
    // writer lock before it is deleted.
    PReadSpinLocker guard(&m_lock);
    mzComRemoteTcpSocket *socket = m_stopping ? nullptr : m_socketsById.value(id);
    if (!socket)
        return false;
    MZCOM_LOG(s_log, mzComLogDebug, QStringLiteral("send Packet: %1, size=%2").arg(id.toText()).arg(packet.size()));
    QMetaObject::invokeMethod(socket, [socket, packet] { socket->sendPacket(packet); }, Qt::QueuedConnection);
    return true;
}

void mzComRemoteIOThreadC::markAutoReconnect(const QUrl &url)
{
    PWriteSpinLocker guard(&m_lock);
    m_autoReconnect.insert(url, true);
}

bool mzComRemoteIOThreadC::addServer(const QUrl &url)
{
    const QHostAddress address(url.host());
    if (address.isNull() || url.port() < 0) {
        logFailure(QStringLiteral("cannot listen on %1").arg(url.toString()));
        return false;
    }
    auto *server = new mzComRemoteTcpServer(this, this);
    if (!server->listen(address, quint16(url.port()))) {
        logFailure(QStringLiteral("cannot listen on %1: %2").arg(url.toString(), server->errorString()));
        delete server;
        return false;
    }
    server->setMaxPendingConnections(10);
    m_servers.append(server);
    return true;
}

void mzComRemoteIOThreadC::connectToHost(const QUrl &url, bool autoReconnect)
{
    if (autoReconnect)
        markAutoReconnect(url);
    {
        PReadSpinLocker guard(&m_lock);
        if (m_stopping || m_socketsByUrl.contains(url) || m_pendingUrls.contains(url))
            return;
    }
    {
        PWriteSpinLocker guard(&m_lock);
        m_pendingUrls.insert(url);
    }
    // A child of the thread object, so that what is still open when the
    // thread ends is closed with it.
    auto *socket = new mzComRemoteTcpSocket(this, this);
    socket->connectTo(url);
}

void mzComRemoteIOThreadC::doAutoReconnect()
{
    if (m_reconnecting)
        return;
    m_reconnecting = true;
    QSet<QUrl> urls;
    {
        PWriteSpinLocker guard(&m_lock);
        urls.swap(m_reconnectUrls);
    }
    for (const QUrl &url : std::as_const(urls))
        connectToHost(url, true);
    m_reconnecting = false;
}

void mzComRemoteIOThreadC::run()
{
    auto *timer = new QTimer;
    connect(timer, &QTimer::timeout, this, &mzComRemoteIOThreadC::doAutoReconnect);
    timer->start(1000);

    exec();

    delete timer;
    QList<mzComRemoteTcpServer *> servers;
    {
        PWriteSpinLocker guard(&m_lock);
        m_stopping = true;
        m_socketsById.clear();
        m_socketsByUrl.clear();
        m_pendingUrls.clear();
        m_reconnectUrls.clear();
        servers.swap(m_servers);
    }
    // Servers take their accepted connections with them; outgoing ones are
    // children of this object. Nothing is reported any more.
    const QList<mzComRemoteTcpSocket *> sockets = findChildren<mzComRemoteTcpSocket *>();
    for (mzComRemoteTcpSocket *socket : sockets)
        socket->blockSignals(true);
    qDeleteAll(servers);
    qDeleteAll(findChildren<mzComRemoteTcpSocket *>(Qt::FindDirectChildrenOnly));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    moveToThread(nullptr);
}

// ---------------------------------------------------------------------------
// mzComWaiter

mzComWaiter::mzComWaiter(mzComRemoteIOThreadC *ioThread, const QUrl &url, mzChannelId *id, int timeoutMs)
    : m_url(url), m_id(id), m_timeoutMs(timeoutMs)
{
    connect(ioThread, &mzComRemoteIOThreadC::connectionEstablished, this, &mzComWaiter::established,
            Qt::QueuedConnection);
    connect(ioThread, &mzComRemoteIOThreadC::connectionFailed, this, &mzComWaiter::failed, Qt::QueuedConnection);
    connect(ioThread, &mzComRemoteIOThreadC::connectionClosed, this, &mzComWaiter::closed, Qt::QueuedConnection);
    // A channel stopped meanwhile reports nothing more.
    connect(ioThread, &QThread::finished, this, &mzComWaiter::timeout, Qt::QueuedConnection);
}

bool mzComWaiter::wait()
{
    if (m_timeoutMs > 0)
        QTimer::singleShot(m_timeoutMs, this, &mzComWaiter::timeout);
    if (!m_done)
        exec();
    return m_ok;
}

void mzComWaiter::established(const QUrl &u, const mzChannelId &id)
{
    if (u != m_url || m_done)
        return;
    *m_id = id;
    finish(true);
}

void mzComWaiter::failed(const QUrl &u)
{
    if (u == m_url)
        finish(false);
}

void mzComWaiter::closed(const QUrl &u, const mzChannelId &id)
{
    Q_UNUSED(id)
    if (u == m_url)
        finish(false);
}

void mzComWaiter::timeout()
{
    finish(false);
}

void mzComWaiter::finish(bool ok)
{
    if (m_done)
        return;
    m_done = true;
    m_ok = ok;
    exit(0);
}

// ---------------------------------------------------------------------------
// mzComRemoteIOEventThreadC

mzComRemoteIOEventThreadC::mzComRemoteIOEventThreadC(mzComIOEndPoint *endPoint) : m_endPoint(endPoint)
{
    moveToThread(this);
}

void mzComRemoteIOEventThreadC::packetArrived(const mzChannelId &id, const QByteArray &data)
{
    mzComIOEndPoint::notifyPacketArrived(id, data);
}

void mzComRemoteIOEventThreadC::connectionEstablished(const QUrl &url, const mzChannelId &id)
{
    mzComIOEndPoint::notifyConnectionEstablished(m_endPoint, url, id);
}

void mzComRemoteIOEventThreadC::connectionFailed(const QUrl &url)
{
    mzComIOEndPoint::notifyConnectionFailed(url, mzChannelId());
}

void mzComRemoteIOEventThreadC::connectionClosed(const QUrl &url, const mzChannelId &id)
{
    mzComIOEndPoint::notifyConnectionClosed(m_endPoint, url, id);
}

void mzComRemoteIOEventThreadC::run()
{
    exec();
    // Its owner deletes it from another thread once it ended.
    moveToThread(nullptr);
}

// ---------------------------------------------------------------------------
// mzComRemoteCommunicationC

namespace {
bool isChannelUrl(const QUrl &url)
{
    return url.scheme() == QLatin1String("mzcom") && !url.host().isEmpty() && url.port() > 0;
}
} // namespace

mzComRemoteCommunicationC::mzComRemoteCommunicationC() : mzComChannelEndPoint(0) {}

template <class Work>
bool mzComRemoteCommunicationC::withIOThread(const QUrl &url, Work work)
{
    if (!isChannelUrl(url))
        return false;
    start();
    PRecursiveMutexLocker guard(&mutex());
    auto *ioThread = static_cast<mzComRemoteIOThreadC *>(runningIOThread());
    return ioThread && work(ioThread, guard);
}

bool mzComRemoteCommunicationC::connectTo(const QUrl &url, bool flag)
{
    return withIOThread(url, [&](mzComRemoteIOThreadC *ioThread, PRecursiveMutexLocker &) {
        ioThread->requestConnection(url, flag);
        return true;
    });
}

bool mzComRemoteCommunicationC::connectAndWait(const QUrl &url, mzChannelId &channel, int timeoutMs, bool flag)
{
    return withIOThread(url, [&](mzComRemoteIOThreadC *ioThread, PRecursiveMutexLocker &guard) {
        if (ioThread->peerOf(url, channel)) {
            if (flag)
                ioThread->requestConnection(url, true);
            return true;
        }
        mzComWaiter waiter(ioThread, url, &channel, timeoutMs);
        ioThread->requestConnection(url, flag);
        // The wait serves other work of this thread, which may stop the
        // channel; the waiter hears of that.
        guard.unlock();
        return waiter.wait();
    });
}

bool mzComRemoteCommunicationC::listenOn(const QUrl &url)
{
    return withIOThread(url, [&](mzComRemoteIOThreadC *ioThread, PRecursiveMutexLocker &) {
        QMetaObject::invokeMethod(ioThread, [ioThread, url] { ioThread->addServer(url); }, Qt::QueuedConnection);
        return true;
    });
}

bool mzComRemoteCommunicationC::sendPacket(const mzChannelId &channel, const QByteArray &packet)
{
    PRecursiveMutexLocker guard(&mutex());
    auto *ioThread = static_cast<mzComRemoteIOThreadC *>(runningIOThread());
    return ioThread && ioThread->sendPacket(channel, packet);
}

void mzComRemoteCommunicationC::makeThreads(QThread *&ioThread, QThread *&eventThread)
{
    auto *io = new mzComRemoteIOThreadC;
    auto *event = new mzComRemoteIOEventThreadC(this);
    connect(io, &mzComRemoteIOThreadC::packetArrived, event, &mzComRemoteIOEventThreadC::packetArrived);
    connect(io, &mzComRemoteIOThreadC::connectionEstablished, event, &mzComRemoteIOEventThreadC::connectionEstablished);
    connect(io, &mzComRemoteIOThreadC::connectionFailed, event, &mzComRemoteIOEventThreadC::connectionFailed);
    connect(io, &mzComRemoteIOThreadC::connectionClosed, event, &mzComRemoteIOEventThreadC::connectionClosed);
    ioThread = io;
    eventThread = event;
}
