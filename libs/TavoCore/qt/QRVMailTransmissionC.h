#pragma once
// Delivers one composed mail to an SMTP server over a plain TCP connection in
// a single blocking call on the calling thread (no event loop needed):
// greeting, HELO, sender, recipients, message, QUIT. No authentication, no
// EHLO, no TLS. The outcome is a bool; the server's last reply or the failure
// text stays for the caller.

#include <QString>

class QRVMailI;
class QTcpSocket;

class QRVMailTransmissionC
{
public:
    QRVMailTransmissionC();
    virtual ~QRVMailTransmissionC();

    // Called after the server's greeting: -1 aborts, 0 lets the transmission
    // send HELO, anything else means the greeting was made here.
    virtual int greet(QTcpSocket *socket);

    // server: "host:port" (port 25 when missing, zero or not a number). The
    // envelope recipients are the mail's single recipient, or else its To
    // list, then its CC and BCC lists. A command that cannot be written
    // within the send timeout raises PString("timeout send"), which reaches
    // the caller only with rethrow set.
    bool send(QRVMailI &mail, const QString &server, bool rethrow);

    // The last reply read from the server, or the text of the failure.
    QString errorText() const;
    // Code of the last reply; 0 when it had none.
    int replyCode() const;
    int bytesSent() const;
    // In seconds, 5 each unless set.
    int sendTimeout() const;
    void setSendTimeout(int seconds);
    int receiveTimeout() const;
    void setReceiveTimeout(int seconds);

private:
    int readReply(QTcpSocket &socket);
    void writeCommand(QTcpSocket &socket, const QByteArray &command);
    bool command(QTcpSocket &socket, const QByteArray &text, int expected1, int expected2 = -1);
    bool transmit(QRVMailI &mail, QTcpSocket &socket);

    QString m_errorText;
    int m_replyCode = 0;
    int m_bytesSent = 0;
    int m_sendTimeout = 5;
    int m_receiveTimeout = 5;
};
