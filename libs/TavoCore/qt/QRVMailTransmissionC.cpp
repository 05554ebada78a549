#include "TavoCore/qt/QRVMailTransmissionC.h"

#include "TavoCore/qt/PString.h"
#include "TavoCore/qt/QRVMimeMailC.h"

#include <QDeadlineTimer>
#include <QHostInfo>
#include <QTcpSocket>

namespace {

const char kCrlf[] = "\r\n";
const int kConnectTimeoutMs = 5000;

// An address for a command line: no line breaks of its own.
QByteArray addressText(const QString &address)
{
    QString clean = address;
    clean.remove(QLatin1Char('\r'));
    clean.remove(QLatin1Char('\n'));
    return clean.toLatin1();
}

// SMTP transparency: a line that begins with a full stop gets another one.
QByteArray dotStuffed(const QByteArray &message)
{
    QByteArray out;
    out.reserve(message.size() + message.size() / 64 + 8);
    bool lineStart = true;
    for (char c : message) {
        if (lineStart && c == '.')
            out.append('.');
        out.append(c);
        lineStart = c == '\n';
    }
    return out;
}

// Whether the text holds a whole reply: lines ending in CRLF, the last one
// without the hyphen that announces further lines ("250-..." "250 ...").
bool isCompleteReply(const QByteArray &text)
{
    if (!text.endsWith('\n'))
        return false;
    const qsizetype lastStart = text.lastIndexOf('\n', text.size() - 2) + 1;
    const QByteArray last = text.mid(lastStart);
    return !(last.size() > 3 && last.at(3) == '-');
}

void closeSocket(QTcpSocket &socket)
{
    if (socket.state() != QAbstractSocket::UnconnectedState) {
        socket.disconnectFromHost();
        if (socket.state() != QAbstractSocket::UnconnectedState)
            socket.waitForDisconnected(kConnectTimeoutMs);
    }
}

} // namespace

QRVMailTransmissionC::QRVMailTransmissionC() = default;

QRVMailTransmissionC::~QRVMailTransmissionC() = default;

int QRVMailTransmissionC::greet(QTcpSocket *)
{
    return 0;
}

int QRVMailTransmissionC::readReply(QTcpSocket &socket)
{
    m_errorText.clear();
    // A reply may come in pieces and over several lines; it is read whole.
    QByteArray reply;
    const QDeadlineTimer deadline(qint64(m_receiveTimeout) * 1000);
    while (!isCompleteReply(reply)) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(int(deadline.remainingTime())))
            break;
        reply += socket.readAll();
    }
    m_errorText = QString::fromLatin1(reply);
    // The code of the last line; 0 when it starts with no number.
    const qsizetype lastStart = reply.lastIndexOf('\n', reply.size() - 2) + 1;
    const QByteArray last = reply.mid(lastStart).trimmed();
    const qsizetype end = last.indexOf(' ');
    bool ok = false;
    const int code = (end < 0 ? last : last.left(end)).toInt(&ok);
    m_replyCode = ok ? code : 0;
    return m_replyCode;
}

void QRVMailTransmissionC::writeCommand(QTcpSocket &socket, const QByteArray &command)
{
    socket.write(command);
    const QDeadlineTimer deadline(qint64(m_sendTimeout) * 1000);
    while (socket.bytesToWrite() > 0) {
        if (deadline.hasExpired() || !socket.waitForBytesWritten(int(deadline.remainingTime())))
            throw PString("timeout send");
    }
    m_bytesSent += int(command.size());
}

bool QRVMailTransmissionC::command(QTcpSocket &socket, const QByteArray &text, int expected1, int expected2)
{
    writeCommand(socket, text);
    const int code = readReply(socket);
    return code == expected1 || (expected2 >= 0 && code == expected2);
}

bool QRVMailTransmissionC::transmit(QRVMailI &mail, QTcpSocket &socket)
{
    if (readReply(socket) != 220)
        return false;
    const int greeted = greet(&socket);
    if (greeted == -1)
        return false;
    if (greeted == 0 && !command(socket, "helo " + QHostInfo::localHostName().toLatin1() + kCrlf, 250))
        return false;
    if (!command(socket, "mail from: <" + addressText(mail.sender()) + ">" + kCrlf, 250, 251))
        return false;

    QStringList recipients;
    if (!mail.recipient().isEmpty())
        recipients.append(mail.recipient());
    else
        recipients += mail.toList();
    recipients += mail.ccList();
    recipients += mail.bccList();
    for (const QString &recipient : std::as_const(recipients)) {
        if (recipient.isEmpty())
            continue;
        if (!command(socket, "rcpt to: <" + addressText(recipient) + ">" + kCrlf, 250))
            return false;
    }

    if (!command(socket, QByteArray("data") + kCrlf, 354))
        return false;
    if (!command(socket, dotStuffed(mail.compose()) + "\r\n\r\n.\r\n", 250))
        return false;
    writeCommand(socket, QByteArray("quit") + kCrlf);
    return true;
}

bool QRVMailTransmissionC::send(QRVMailI &mail, const QString &server, bool rethrow)
{
    m_bytesSent = 0;
    m_errorText.clear();
    m_replyCode = 0;

    const QStringList parts = server.split(QLatin1Char(':'));
    const QString host = parts.value(0);
    bool ok = false;
    const uint portNumber = parts.value(1).toUInt(&ok);
    const quint16 port = ok && portNumber > 0 && portNumber <= 0xFFFF ? quint16(portNumber) : quint16(25);

    QTcpSocket socket;
    socket.connectToHost(host, port, QIODevice::ReadWrite);
    if (!socket.waitForConnected(kConnectTimeoutMs)) {
        m_errorText = socket.errorString();
        return false;
    }
    try {
        const bool delivered = transmit(mail, socket);
        closeSocket(socket);
        return delivered;
    } catch (const PString &text) {
        m_errorText = text;
        if (rethrow)
            throw;
        closeSocket(socket);
        return false;
    }
}

QString QRVMailTransmissionC::errorText() const
{
    return m_errorText;
}

int QRVMailTransmissionC::replyCode() const
{
    return m_replyCode;
}

int QRVMailTransmissionC::bytesSent() const
{
    return m_bytesSent;
}

int QRVMailTransmissionC::sendTimeout() const
{
    return m_sendTimeout;
}

void QRVMailTransmissionC::setSendTimeout(int seconds)
{
    m_sendTimeout = seconds;
}

int QRVMailTransmissionC::receiveTimeout() const
{
    return m_receiveTimeout;
}

void QRVMailTransmissionC::setReceiveTimeout(int seconds)
{
    m_receiveTimeout = seconds;
}
