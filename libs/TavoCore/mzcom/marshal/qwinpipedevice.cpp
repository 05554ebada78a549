#include "TavoCore/mzcom/marshal/qwinpipedevice.h"

#include "TavoCore/mzcom/mzComLog.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QDir>

#include <sys/socket.h>
#include <unistd.h>

MZCOM_LOG_CATEGORY(s_log, "tessaro.libs.TavoCore.qt.win.pipe");

namespace {

bool isPlainName(const QString &name)
{
    if (name.isEmpty() || name.size() > 64 || name.startsWith(QLatin1Char('.')))
        return false;
    for (QChar c : name) {
        const ushort u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '.'
            || u == '-' || u == '_';
        if (!ok)
            return false;
    }
    return true;
}

struct PeerCredentials {
    qint64 pid = -1;
    qint64 uid = -1;
};

PeerCredentials peerCredentials(const QLocalSocket *socket)
{
    PeerCredentials result;
    const qintptr fd = socket->socketDescriptor();
    if (fd < 0)
        return result;
    ucred cred {};
    socklen_t size = sizeof(cred);
    if (getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &cred, &size) == 0 && size == sizeof(cred)) {
        result.pid = cred.pid;
        result.uid = cred.uid;
    }
    return result;
}

} // namespace

class QWinPipeSocketPrivate : public PPrivateData<QWinPipeSocket>
{
public:
    using PPrivateData::PPrivateData;

    // Takes a connected local socket: signals, credentials, open device.
    void adopt(QLocalSocket *connected);
    // Ends the connection after a failure: error(code), then closed.
    void fail(int code);
    void closeSocket();

    QLocalSocket *socket = nullptr;
    qint64 peerPid = -1;
};

void QWinPipeSocketPrivate::adopt(QLocalSocket *connected)
{
    QWinPipeSocket *q = m_owner;
    socket = connected;
    socket->setParent(q);
    peerPid = peerCredentials(socket).pid;
    QObject::connect(socket, &QLocalSocket::readyRead, q, &QIODevice::readyRead);
    QObject::connect(socket, &QLocalSocket::bytesWritten, q, [this](qint64 written) {
        if (!socket)
            return;
        emit m_owner->bytesWritten(written);
        if (socket->bytesToWrite() == 0)
            emit m_owner->readyWrite();
    });
    QObject::connect(socket, &QLocalSocket::errorOccurred, q,
                     [this](QLocalSocket::LocalSocketError code) { fail(int(code)); });
    QObject::connect(socket, &QLocalSocket::disconnected, q,
                     [this] { fail(int(QLocalSocket::PeerClosedError)); });
    q->QIODevice::open(QIODevice::ReadWrite | QIODevice::Unbuffered);
}

void QWinPipeSocketPrivate::fail(int code)
{
    // Reported once: a peer that goes away raises both an error and the
    // disconnection of the local socket.
    if (!socket)
        return;
    MZCOM_LOG(s_log, mzComLogDebug, QStringLiteral("pipe ends with %1").arg(code));
    QWinPipeSocket *q = m_owner;
    q->close();
    // A receiver may delete the device.
    QPointer<QWinPipeSocket> alive(q);
    emit q->error(code);
    if (alive)
        emit q->disconnected();
}

void QWinPipeSocketPrivate::closeSocket()
{
    if (!socket)
        return;
    QLocalSocket *closing = socket;
    socket = nullptr;
    peerPid = -1;
    // Late signals of the socket being closed must not reach us again.
    QObject::disconnect(closing, nullptr, m_owner, nullptr);
    closing->flush();
    closing->abort();
    closing->deleteLater();
}

QWinPipeSocket::QWinPipeSocket(QObject *parent) : QIODevice(parent), d(new QWinPipeSocketPrivate(this)) {}

QWinPipeSocket::QWinPipeSocket(QObject *parent, QLocalSocket *accepted) : QWinPipeSocket(parent)
{
    if (accepted && accepted->state() == QLocalSocket::ConnectedState)
        d->adopt(accepted);
    else
        delete accepted;
}

QWinPipeSocket::~QWinPipeSocket()
{
    close();
    delete d;
}

bool QWinPipeSocket::connect(const QString &name)
{
    if (d->socket)
        return false;
    MZCOM_LOG(s_log, mzComLogDebug, QStringLiteral("Connect to %1").arg(name));
    const QString path = pipePath(name);
    if (path.isEmpty())
        return false;
    auto *socket = new QLocalSocket(this);
    socket->connectToServer(path, QIODevice::ReadWrite);
    if (!socket->waitForConnected(500)) {
        delete socket;
        return false;
    }
    // Only a server of the same user is a peer; the runtime folder is ours,
    // but the socket file's owner is checked all the same.
    const PeerCredentials peer = peerCredentials(socket);
    if (peer.uid != qint64(geteuid())) {
        MZCOM_LOG(s_log, mzComLogWarn, QStringLiteral("pipe %1 belongs to another user").arg(name));
        socket->abort();
        delete socket;
        return false;
    }
    d->adopt(socket);
    emit connected();
    return true;
}

bool QWinPipeSocket::isSequential() const
{
    return true;
}

void QWinPipeSocket::close()
{
    d->closeSocket();
    if (isOpen())
        QIODevice::close();
}

bool QWinPipeSocket::atEnd() const
{
    return !d->socket || d->socket->state() != QLocalSocket::ConnectedState;
}

qint64 QWinPipeSocket::bytesAvailable() const
{
    return d->socket ? d->socket->bytesAvailable() : 0;
}

qint64 QWinPipeSocket::peerProcessId() const
{
    return d->peerPid;
}

QString QWinPipeSocket::pipePath(const QString &name)
{
    if (!isPlainName(name))
        return QString();
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir + QLatin1Char('/') + name;
}

qint64 QWinPipeSocket::readData(char *data, qint64 maxSize)
{
    if (!d->socket)
        return 0;
    const qint64 n = d->socket->read(data, maxSize);
    return n < 0 ? 0 : n;
}

qint64 QWinPipeSocket::writeData(const char *data, qint64 size)
{
    if (!d->socket)
        return 0;
    return d->socket->write(data, size);
}

class QWinPipeServerPrivate : public PPrivateData<QWinPipeServer>
{
public:
    using PPrivateData::PPrivateData;

    QLocalServer *server = nullptr;
    QString name;
};

QWinPipeServer::QWinPipeServer(QObject *parent) : QObject(parent), d(new QWinPipeServerPrivate(this)) {}

QWinPipeServer::~QWinPipeServer()
{
    // Closing the server removes its socket file.
    delete d->server;
    delete d;
}

bool QWinPipeServer::listen(const QString &name)
{
    if (d->server && d->server->isListening())
        return false;
    const QString path = QWinPipeSocket::pipePath(name);
    if (path.isEmpty())
        return false;
    // A file of that name whose server does not answer is left over from a
    // process that ended without closing it; the name is free.
    QLocalSocket probe;
    probe.connectToServer(path);
    if (probe.waitForConnected(100)) {
        probe.abort();
        return false;
    }
    d->name = name;
    return true;
}

bool QWinPipeServer::startAccept()
{
    if (d->server && d->server->isListening())
        return true;
    const QString path = QWinPipeSocket::pipePath(d->name);
    if (path.isEmpty())
        return false;
    if (!d->server) {
        d->server = new QLocalServer(this);
        d->server->setSocketOptions(QLocalServer::UserAccessOption);
        QObject::connect(d->server, &QLocalServer::newConnection, this, &QWinPipeServer::newConnection);
    }
    QLocalServer::removeServer(path);
    if (!d->server->listen(path)) {
        MZCOM_LOG(s_log, mzComLogDebug,
                  QStringLiteral("QWinPipeServerPrivate::startAccept: %1").arg(d->server->errorString()));
        return false;
    }
    return true;
}

QWinPipeSocket *QWinPipeServer::accept()
{
    if (!d->server || !d->server->isListening()) {
        if (!startAccept())
            return nullptr;
    }
    while (QLocalSocket *client = d->server->nextPendingConnection()) {
        if (peerCredentials(client).uid != qint64(geteuid())) {
            MZCOM_LOG(s_log, mzComLogWarn, QStringLiteral("QWinPipeServer::accept: client of another user refused"));
            client->abort();
            delete client;
            continue;
        }
        auto *socket = new QWinPipeSocket(this, client);
        if (socket->isOpen())
            return socket;
        delete socket;
    }
    MZCOM_LOG(s_log, mzComLogDebug, QStringLiteral("QWinPipeServer::accept: no client"));
    return nullptr;
}

QString QWinPipeServer::name() const
{
    return d->name;
}
