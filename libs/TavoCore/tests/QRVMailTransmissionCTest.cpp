#include "TavoCore/qt/QRVMailTransmissionC.h"

#include "TavoCore/qt/PString.h"
#include "TavoCore/qt/QRVMimeMailC.h"

#include <QHostInfo>
#include <QTcpSocket>

#include <arpa/inet.h>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// A scripted SMTP server on an ephemeral loopback port, serving one
// connection on its own thread. The responder answers each command line; the
// message after DATA is answered as one command (its text without the final
// "." line). An empty answer sends nothing.
class FakeSmtpServer
{
public:
    using Responder = std::function<QByteArray(const QByteArray &line, bool isMessage)>;

    FakeSmtpServer(const QList<QByteArray> &greeting, Responder responder, bool readAfterData = true)
        : m_greeting(greeting), m_responder(std::move(responder)), m_readAfterData(readAfterData)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(m_listener, 1);
        socklen_t size = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &size);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }

    ~FakeSmtpServer()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_listener);
    }

    QString address() const { return QString("127.0.0.1:%1").arg(m_port); }
    quint16 port() const { return m_port; }

    // Waits until the connection ended, then gives what arrived.
    QByteArray received()
    {
        for (int i = 0; i < 500 && !m_done; ++i)
            ::usleep(10000);
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_received;
    }
    QList<QByteArray> lines()
    {
        QList<QByteArray> out;
        for (const QByteArray &line : received().split('\n'))
            if (!line.isEmpty())
                out << line.chopped(line.endsWith('\r') ? 1 : 0);
        return out;
    }

private:
    bool waitReadable(int fd, int ms)
    {
        pollfd p = {fd, POLLIN, 0};
        return ::poll(&p, 1, ms) > 0;
    }

    void serve()
    {
        int fd = -1;
        while (!m_stop && fd < 0)
            if (waitReadable(m_listener, 50))
                fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            m_done = true;
            return;
        }
        for (const QByteArray &piece : m_greeting) {
            ::send(fd, piece.constData(), size_t(piece.size()), MSG_NOSIGNAL);
            ::usleep(20000);
        }
        QByteArray pending;
        bool inData = false;
        while (!m_stop) {
            if (inData && !m_readAfterData) {
                ::usleep(10000);
                continue;
            }
            if (!waitReadable(fd, 50))
                continue;
            char buffer[65536];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_received.append(buffer, n);
            }
            pending.append(buffer, n);
            for (;;) {
                QByteArray answer;
                if (inData) {
                    const qsizetype end = pending.indexOf("\r\n.\r\n");
                    if (end < 0)
                        break;
                    answer = m_responder(pending.left(end + 2), true);
                    pending.remove(0, end + 5);
                    inData = false;
                } else {
                    const qsizetype end = pending.indexOf("\r\n");
                    if (end < 0)
                        break;
                    const QByteArray line = pending.left(end);
                    pending.remove(0, end + 2);
                    answer = m_responder(line, false);
                    inData = line == "data" && answer.startsWith("354");
                }
                if (!answer.isEmpty())
                    ::send(fd, answer.constData(), size_t(answer.size()), MSG_NOSIGNAL);
            }
        }
        ::close(fd);
        m_done = true;
    }

    QList<QByteArray> m_greeting;
    Responder m_responder;
    bool m_readAfterData;
    int m_listener = -1;
    quint16 m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_done{false};
    std::mutex m_mutex;
    QByteArray m_received;
};

// Accepts everything.
QByteArray acceptAll(const QByteArray &line, bool isMessage)
{
    if (isMessage)
        return "250 2.0.0 queued as 42\r\n";
    if (line == "data")
        return "354 go ahead\r\n";
    if (line == "quit")
        return "221 bye\r\n";
    return "250 ok\r\n";
}

void fillMail(QRVMimeMailC &mail)
{
    mail.setFrom("me@example.org");
    mail.setToList({"a@example.org", "", "b@example.org"});
    mail.setCcList({"c@example.org", ""});
    mail.setBccList({"d@example.org"});
    mail.setSubject("Report");
    mail.setBody(".first line\r\n.\r\nlast");
}

TEST(QRVMailTransmission, DeliversTheMail)
{
    FakeSmtpServer server({"220 fake ready\r\n"}, acceptAll);
    QRVMimeMailC mail;
    fillMail(mail);
    QRVMailTransmissionC smtp;
    ASSERT_TRUE(smtp.send(mail, server.address(), false)) << qPrintable(smtp.errorText());
    EXPECT_EQ(smtp.errorText(), "250 2.0.0 queued as 42\r\n");

    const QByteArray received = server.received();
    EXPECT_EQ(smtp.bytesSent(), received.size());
    const QList<QByteArray> lines = server.lines();
    ASSERT_GE(lines.size(), 9);
    EXPECT_EQ(lines[0], "helo " + QHostInfo::localHostName().toLatin1());
    EXPECT_EQ(lines[1], "mail from: <me@example.org>");
    EXPECT_EQ(lines[2], "rcpt to: <a@example.org>");
    EXPECT_EQ(lines[3], "rcpt to: <b@example.org>");
    EXPECT_EQ(lines[4], "rcpt to: <c@example.org>");
    EXPECT_EQ(lines[5], "rcpt to: <d@example.org>");
    EXPECT_EQ(lines[6], "data");
    EXPECT_EQ(lines.last(), "quit");
    // Lines that begin with a full stop get another; the lone "." stays data.
    EXPECT_TRUE(received.contains("\r\n\r\n..first line\r\n..\r\nlast\r\n\r\n.\r\nquit\r\n"))
        << received.constData();
    EXPECT_FALSE(received.contains("hidden"));
}

TEST(QRVMailTransmission, SingleRecipientReplacesTheToList)
{
    FakeSmtpServer server({"220-fake\r\n", "220 ready\r\n"}, acceptAll); // a greeting in two lines and pieces
    QRVMimeMailC mail;
    fillMail(mail);
    mail.setTo("only@example.org\r\n");
    QRVMailTransmissionC smtp;
    ASSERT_TRUE(smtp.send(mail, server.address(), false)) << qPrintable(smtp.errorText());
    const QList<QByteArray> rcpts = [&] {
        QList<QByteArray> out;
        for (const QByteArray &l : server.lines())
            if (l.startsWith("rcpt"))
                out << l;
        return out;
    }();
    EXPECT_EQ(rcpts, QList<QByteArray>({"rcpt to: <only@example.org>", "rcpt to: <c@example.org>",
                                        "rcpt to: <d@example.org>"}));
}

TEST(QRVMailTransmission, UnexpectedRepliesEndTheTransmission)
{
    const struct
    {
        const char *name;
        QByteArray greeting;
        std::function<QByteArray(const QByteArray &, bool)> responder;
        const char *error;
        int code;
        const char *lastCommand;
    } cases[] = {
        {"greeting", "554 go away\r\n", acceptAll, "554 go away\r\n", 554, nullptr},
        {"sender 251 is fine, recipient 251 is not", "220 hi\r\n",
         [](const QByteArray &l, bool m) { return l.startsWith("mail") || l.startsWith("rcpt") ? "251 forwarded\r\n" : acceptAll(l, m); },
         "251 forwarded\r\n", 251, "rcpt to: <a@example.org>"},
        {"helo", "220 hi\r\n", [](const QByteArray &l, bool m) { return l.startsWith("helo") ? "500 what\r\n" : acceptAll(l, m); },
         "500 what\r\n", 500, "helo"},
        {"data", "220 hi\r\n", [](const QByteArray &l, bool m) { return l == "data" ? "451 later\r\n" : acceptAll(l, m); },
         "451 later\r\n", 451, "data"},
        {"message", "220 hi\r\n", [](const QByteArray &l, bool m) { return m ? "552 too big\r\n" : acceptAll(l, m); },
         "552 too big\r\n", 552, nullptr},
        {"no number", "hello\r\n", acceptAll, "hello\r\n", 0, nullptr},
    };
    for (const auto &c : cases) {
        FakeSmtpServer server({c.greeting}, c.responder);
        QRVMimeMailC mail;
        fillMail(mail);
        QRVMailTransmissionC smtp;
        EXPECT_FALSE(smtp.send(mail, server.address(), false)) << c.name;
        EXPECT_EQ(smtp.errorText(), c.error) << c.name;
        EXPECT_EQ(smtp.replyCode(), c.code) << c.name;
        const QList<QByteArray> lines = server.lines();
        EXPECT_FALSE(lines.contains("quit")) << c.name;
        if (c.lastCommand) {
            ASSERT_FALSE(lines.isEmpty()) << c.name;
            EXPECT_TRUE(lines.last().startsWith(c.lastCommand)) << c.name << ": " << lines.last().constData();
        } else if (c.code != 552) {
            EXPECT_TRUE(lines.isEmpty()) << c.name;
        }
    }
}

class GreetingHook : public QRVMailTransmissionC
{
public:
    explicit GreetingHook(int result) : m_result(result) {}
    int greet(QTcpSocket *socket) override
    {
        ++calls;
        if (m_result == 1) {
            socket->write("ehlo hook\r\n");
            socket->waitForBytesWritten(5000);
            while (!socket->readAll().endsWith('\n'))
                socket->waitForReadyRead(5000);
        }
        return m_result;
    }
    int calls = 0;

private:
    int m_result;
};

TEST(QRVMailTransmission, GreetingHook)
{
    {
        FakeSmtpServer server({"220 hi\r\n"}, acceptAll);
        QRVMimeMailC mail;
        fillMail(mail);
        GreetingHook smtp(-1);
        EXPECT_FALSE(smtp.send(mail, server.address(), false));
        EXPECT_EQ(smtp.calls, 1);
        EXPECT_TRUE(server.lines().isEmpty());
    }
    {
        // The hook greeted: no HELO.
        FakeSmtpServer server({"220 hi\r\n"}, acceptAll);
        QRVMimeMailC mail;
        fillMail(mail);
        GreetingHook smtp(1);
        EXPECT_TRUE(smtp.send(mail, server.address(), false));
        const QList<QByteArray> lines = server.lines();
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.first(), "ehlo hook");
        for (const QByteArray &l : lines)
            EXPECT_FALSE(l.startsWith("helo"));
    }
}

TEST(QRVMailTransmission, ServerAddressesAndSilence)
{
    QRVMimeMailC mail;
    fillMail(mail);
    QRVMailTransmissionC smtp;
    EXPECT_EQ(smtp.sendTimeout(), 5);
    EXPECT_EQ(smtp.receiveTimeout(), 5);

    // Nobody listens: the socket's own description.
    quint16 closedPort;
    {
        FakeSmtpServer probe({}, acceptAll);
        closedPort = probe.port();
    }
    EXPECT_FALSE(smtp.send(mail, QString("127.0.0.1:%1").arg(closedPort), false));
    EXPECT_FALSE(smtp.errorText().isEmpty());
    EXPECT_EQ(smtp.bytesSent(), 0);

    // A greeting that never comes.
    FakeSmtpServer silent({}, acceptAll);
    smtp.setReceiveTimeout(1);
    EXPECT_FALSE(smtp.send(mail, silent.address() + ":ignored", false));
    EXPECT_TRUE(smtp.errorText().isEmpty());
    EXPECT_EQ(smtp.replyCode(), 0);
}

TEST(QRVMailTransmission, SendTimeout)
{
    // The server stops reading after DATA; a large message cannot be written.
    FakeSmtpServer server({"220 hi\r\n"}, acceptAll, false);
    QRVMimeMailC mail;
    fillMail(mail);
    mail.setBody(QByteArray(24 * 1024 * 1024, 'x'));
    QRVMailTransmissionC smtp;
    smtp.setSendTimeout(1);
    EXPECT_FALSE(smtp.send(mail, server.address(), false));
    EXPECT_EQ(smtp.errorText(), "timeout send");

    FakeSmtpServer again({"220 hi\r\n"}, acceptAll, false);
    try {
        smtp.send(mail, again.address(), true);
        ADD_FAILURE() << "no exception";
    } catch (const PString &text) {
        EXPECT_EQ(text, "timeout send");
        EXPECT_EQ(smtp.errorText(), "timeout send");
    }
}

} // namespace
