#pragma once
// The named pipes of the component model's local channel. A pipe name ("mzcom.io.4711")
// is a local socket file in the user's runtime folder, reachable by processes
// of the same user only: the file is made owner-only, and a peer of another
// user is turned away at connect and accept.
//
// QWinPipeSocket is one end of a connection; QWinPipeServer listens under a
// name and hands out a socket per client. A socket is driven by the thread
// that owns it and raises readyRead() as bytes arrive, readyWrite() when all
// it was given is written, and error(int) when the connection ends or fails;
// after error(int) it is closed.

#include "TavoCore/qt/reference.h"

#include <QIODevice>
#include <QObject>

class QLocalSocket;
class QWinPipeSocketPrivate;
class QWinPipeServerPrivate;

class QWinPipeSocket : public QIODevice
{
    Q_OBJECT
public:
    explicit QWinPipeSocket(QObject *parent = nullptr);
    // Adopts the connected end of an accepted connection and opens the device.
    QWinPipeSocket(QObject *parent, QLocalSocket *accepted);
    ~QWinPipeSocket() override;

    // Connects to the server of a pipe name, waiting up to 500 ms. False when
    // already open, when no server serves the name, or when it cannot be opened.
    bool connect(const QString &name);

    bool isSequential() const override;
    void close() override;
    // True when there is no connection.
    bool atEnd() const override;
    qint64 bytesAvailable() const override;

    // The process at the other end; -1 when not connected.
    qint64 peerProcessId() const;

    // The socket file of a pipe name; empty for a name that is not a plain
    // file name of letters, digits, '.', '-' and '_'.
    static QString pipePath(const QString &name);

signals:
    void readyWrite();
    // The connection failed or ended (the code is a QLocalSocket::LocalSocketError).
    void error(int code);
    void disconnected();
    void connected();

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    friend class QWinPipeSocketPrivate;
    QWinPipeSocketPrivate *d;
};

class QWinPipeServer : public QObject
{
    Q_OBJECT
public:
    explicit QWinPipeServer(QObject *parent = nullptr);
    ~QWinPipeServer() override;

    // Claims a name: false when this server already listens, when the name is
    // not a valid pipe name, or when another server answers under it.
    bool listen(const QString &name);
    // Starts taking clients under the claimed name; false when that fails.
    bool startAccept();
    // The next connected client (a child of the server until the caller
    // reparents it), or null when none is waiting.
    QWinPipeSocket *accept();

    QString name() const;

signals:
    // Once per client that connected.
    void newConnection();

private:
    friend class QWinPipeServerPrivate;
    QWinPipeServerPrivate *d;
};
