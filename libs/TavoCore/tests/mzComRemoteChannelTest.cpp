#include "mzComChannelTestSupport.h"

#include "TavoCore/mzcom/marshal/conmgrremote_p.h"
#include "TavoCore/mzcom/marshal/mzChannelFrame.h"
#include "TavoCore/mzcom/mzComThread.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace {

QUrl localUrl(quint16 port)
{
    return QUrl(QStringLiteral("mzcom://127.0.0.1:%1").arg(port));
}

} // namespace

TEST(mzComRemoteChannel, PacketsBothWaysOverOneConnection)
{
    RemoteChannel a(fakeChannel(1));
    RemoteChannel b(fakeChannel(2));
    const QUrl url = localUrl(freePort());
    ASSERT_TRUE(b.listen(url));
    EXPECT_FALSE(b.listen(url)) << "the port is taken";
    EXPECT_FALSE(b.listen(QUrl(QStringLiteral("mzcom://not-an-address:1")))) << "numeric addresses only";

    EXPECT_FALSE(a.thread->sendPacket(b.id, "too early")) << "no identified connection yet";
    // Asked twice before the peer identified itself: one connection.
    a.thread->requestConnection(url, false);
    a.thread->requestConnection(url, false);
    ASSERT_TRUE(waitUntil([&] { return !a.events.established.isEmpty() && !b.events.established.isEmpty(); }));
    serveEvents(200);
    EXPECT_EQ(a.events.established, QList<mzChannelId>{b.id});
    EXPECT_EQ(a.events.urls, QList<QUrl>{url});
    ASSERT_EQ(b.events.established, QList<mzChannelId>{a.id});
    EXPECT_EQ(b.events.urls[0].scheme(), QStringLiteral("mzcom"));
    EXPECT_EQ(b.events.urls[0].host(), QStringLiteral("127.0.0.1"));
    EXPECT_NE(b.events.urls[0].port(), url.port());

    mzChannelId peer;
    ASSERT_TRUE(a.thread->peerOf(url, peer));
    EXPECT_EQ(peer, b.id);

    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(a.thread->sendPacket(b.id, QByteArray::number(i)));
    ASSERT_TRUE(b.thread->sendPacket(a.id, QByteArray(100000, 'r')));
    ASSERT_TRUE(waitUntil([&] { return b.events.packets.size() == 20 && a.events.packets.size() == 1; }));
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(b.events.packets[i], qMakePair(a.id, QByteArray::number(i)));
    EXPECT_EQ(a.events.packets[0], qMakePair(b.id, QByteArray(100000, 'r')));
    EXPECT_FALSE(a.thread->sendPacket(fakeChannel(9), "nobody"));

    // B goes away: A hears it, and has nothing to send over any more.
    b.stop();
    ASSERT_TRUE(waitUntil([&] { return a.events.closed.size() == 1; }));
    EXPECT_EQ(a.events.closed, QList<mzChannelId>{b.id});
    EXPECT_FALSE(a.thread->sendPacket(b.id, "gone"));
    EXPECT_FALSE(a.thread->peerOf(url, peer));
}

TEST(mzComRemoteChannel, AutomaticReconnection)
{
    RemoteChannel a(fakeChannel(3));
    const QUrl url = localUrl(freePort());
    QElapsedTimer clock;
    clock.start();
    a.thread->requestConnection(url, true);
    // Refused, retried about once a second, refused again.
    ASSERT_TRUE(waitUntil([&] { return a.events.failed.size() >= 2; }, 5000));
    EXPECT_GE(clock.elapsed(), 700);
    EXPECT_TRUE(a.events.established.isEmpty());

    {
        RemoteChannel b(fakeChannel(4));
        ASSERT_TRUE(b.listen(url));
        ASSERT_TRUE(waitUntil([&] { return a.events.established.size() == 1; }, 5000));
        EXPECT_EQ(a.events.established[0], b.id);
    }
    ASSERT_TRUE(waitUntil([&] { return a.events.closed.size() == 1; }));

    // The peer comes back under a new id: established again.
    RemoteChannel c(fakeChannel(5));
    ASSERT_TRUE(c.listen(url));
    ASSERT_TRUE(waitUntil([&] { return a.events.established.size() == 2; }, 5000));
    EXPECT_EQ(a.events.established[1], c.id);
    EXPECT_TRUE(a.thread->sendPacket(c.id, "again"));
    ASSERT_TRUE(waitUntil([&] { return c.events.packets.size() == 1; }));
}

TEST(mzComRemoteChannel, ConnectAndWait)
{
    RemoteChannel a(fakeChannel(6));
    RemoteChannel b(fakeChannel(7));
    const QUrl url = localUrl(freePort());
    ASSERT_TRUE(b.listen(url));

    struct Case {
        const char *name;
        QUrl url;
        int timeoutMs;
        bool ok;
    };
    const Case cases[] = {
        {"listening peer", url, 10000, true},
        {"refused", localUrl(freePort()), 10000, false},
        // Never answers (or is unreachable at once): false within the time.
        {"silent host", QUrl(QStringLiteral("mzcom://10.255.255.1:9")), 500, false},
    };
    for (const Case &c : cases) {
        mzChannelId peer;
        QElapsedTimer clock;
        clock.start();
        mzComWaiter waiter(a.thread, c.url, &peer, c.timeoutMs);
        a.thread->requestConnection(c.url, false);
        EXPECT_EQ(waiter.wait(), c.ok) << c.name;
        EXPECT_LT(clock.elapsed(), 5000) << c.name;
        EXPECT_EQ(peer, c.ok ? b.id : mzChannelId()) << c.name;
    }
}

TEST(mzComRemoteChannel, BadPeersAreCutOff)
{
    RemoteChannel b(fakeChannel(8));
    const QUrl url = localUrl(freePort());
    ASSERT_TRUE(b.listen(url));
    const mzChannelId peer = fakeChannel(10);
    const QByteArray hello = mzChannelFrame::encode(0, mzChannelFrame::connectIdPayload(peer));

    struct Case {
        const char *name;
        QByteArray bytes;
        int established;
    };
    const Case cases[] = {
        {"garbage before CONNECT_ID", QByteArray("GET / HTTP/1.0\r\n\r\n"), 0},
        {"oversize frame after CONNECT_ID", hello + QByteArray::fromHex("01000000ffffff7fffffff7f"), 1},
        {"id text that is no id", mzChannelFrame::encode(0, QByteArray::fromHex("0a000000680065006c006c006f00")), 0},
    };
    for (const Case &c : cases) {
        b.events.established.clear();
        b.events.closed.clear();
        QTcpSocket raw;
        raw.connectToHost(QHostAddress::LocalHost, quint16(url.port()));
        ASSERT_TRUE(raw.waitForConnected(5000)) << c.name;
        raw.write(c.bytes);
        // B answers with its own CONNECT_ID, then cuts the connection.
        ASSERT_TRUE(waitUntil([&] {
            raw.waitForReadyRead(10);
            return raw.state() == QAbstractSocket::UnconnectedState;
        })) << c.name;
        serveEvents(50);
        EXPECT_EQ(b.events.established.size(), c.established) << c.name;
        EXPECT_EQ(b.events.closed.size(), c.established) << c.name;
        EXPECT_TRUE(b.events.packets.isEmpty()) << c.name;
    }

    // Dying in the middle of a frame: the whole frames before it count.
    b.events.closed.clear();
    QTcpSocket raw;
    raw.connectToHost(QHostAddress::LocalHost, quint16(url.port()));
    ASSERT_TRUE(raw.waitForConnected(5000));
    raw.write(hello + mzChannelFrame::encode(1, "whole") + mzChannelFrame::encode(1, "torn").left(14));
    raw.waitForBytesWritten(5000);
    ASSERT_TRUE(waitUntil([&] { return b.events.packets.size() == 1; }));
    raw.abort();
    ASSERT_TRUE(waitUntil([&] { return b.events.closed.size() == 1; }));
    serveEvents(50);
    EXPECT_EQ(b.events.packets, (QList<QPair<mzChannelId, QByteArray>>{qMakePair(peer, QByteArray("whole"))}));
    EXPECT_EQ(b.events.closed, QList<mzChannelId>{peer});
}
