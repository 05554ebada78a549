#pragma once
// A small HTTP/1.1 server on the loopback interface for the tests of the
// network file engines. It runs in a thread of its own, so that callers that
// block (the remote file service engine waits without an event loop) are
// served as well. Each request goes to a handler function, which runs in the
// server's thread and answers with status, headers and body, or with a
// misbehaviour: a connection dropped in the middle of the body, or no answer.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QUrlQuery>

#include <functional>
#include <memory>

namespace httptest {

struct Request {
    QByteArray method;
    QByteArray path;           // without the query
    QUrlQuery query;
    QByteArray rawQuery;
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;

    QByteArray header(const char *name) const { return headers.value(QByteArray(name).toLower()); }
    QString item(const char *name) const { return query.queryItemValue(QString::fromLatin1(name), QUrl::FullyDecoded); }
};

struct Reply {
    int status = 200;
    QByteArray reason = "OK";
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    qint64 dropAfter = -1; // announce the whole body, send this many bytes and close
    bool silent = false;   // never answer

    static Reply text(const QByteArray &body, int status = 200, const QByteArray &reason = "OK")
    {
        Reply r;
        r.status = status;
        r.reason = reason;
        r.body = body;
        return r;
    }
};

class LoopbackHttpServer
{
public:
    using Handler = std::function<Reply(const Request &)>;

    explicit LoopbackHttpServer(Handler handler) : m_handler(std::move(handler))
    {
        m_context = new QObject;
        m_context->moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(
                m_context, [this] { listen(); }, Qt::BlockingQueuedConnection);
    }

    ~LoopbackHttpServer()
    {
        // The sockets and the server are children of the context.
        QMetaObject::invokeMethod(
                m_context, [this] { delete m_context; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    quint16 port() const { return m_port; }
    QString authority() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

    QList<Request> requests() const
    {
        QMutexLocker locker(&m_mutex);
        return m_requests;
    }
    void clearRequests()
    {
        QMutexLocker locker(&m_mutex);
        m_requests.clear();
    }
    int connectionCount() const
    {
        QMutexLocker locker(&m_mutex);
        return m_connections;
    }

private:
    void listen()
    {
        auto *server = new QTcpServer(m_context);
        server->listen(QHostAddress::LocalHost, 0);
        m_port = server->serverPort();
        QObject::connect(server, &QTcpServer::newConnection, m_context, [this, server] {
            while (QTcpSocket *socket = server->nextPendingConnection()) {
                socket->setParent(m_context);
                {
                    QMutexLocker locker(&m_mutex);
                    ++m_connections;
                }
                auto pending = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, pending] {
                    pending->append(socket->readAll());
                    serve(socket, *pending);
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    // Answers every complete request at the front of the data.
    void serve(QTcpSocket *socket, QByteArray &pending)
    {
        for (;;) {
            const qsizetype headerEnd = pending.indexOf("\r\n\r\n");
            if (headerEnd < 0)
                return;
            Request request;
            const QList<QByteArray> lines = pending.left(headerEnd).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.method = first.value(0);
            const QByteArray target = first.value(1);
            const qsizetype mark = target.indexOf('?');
            request.path = mark < 0 ? target : target.left(mark);
            request.rawQuery = mark < 0 ? QByteArray() : target.mid(mark + 1);
            request.query = QUrlQuery(QString::fromLatin1(request.rawQuery));
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const QByteArray line = lines.at(i).trimmed();
                const qsizetype colon = line.indexOf(':');
                if (colon > 0)
                    request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
            }
            const qsizetype length = request.headers.value("content-length").toLongLong();
            if (pending.size() < headerEnd + 4 + length)
                return;
            request.body = pending.mid(headerEnd + 4, length);
            pending.remove(0, headerEnd + 4 + length);
            {
                QMutexLocker locker(&m_mutex);
                m_requests.append(request);
            }
            const Reply reply = m_handler(request);
            if (reply.silent)
                return;
            QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reply.reason + "\r\n";
            for (const auto &header : reply.headers)
                out += header.first + ": " + header.second + "\r\n";
            out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n\r\n";
            if (reply.dropAfter >= 0) {
                socket->write(out + reply.body.left(reply.dropAfter));
                socket->flush();
                socket->disconnectFromHost();
                return;
            }
            socket->write(out + reply.body);
        }
    }

    Handler m_handler;
    QThread m_thread;
    QObject *m_context;
    quint16 m_port = 0;
    mutable QMutex m_mutex;
    QList<Request> m_requests;
    int m_connections = 0;
};

} // namespace httptest
