#include "mzComChannelTestSupport.h"

#include "TavoCore/mzcom/marshal/conmgrlocal_p.h"
#include "TavoCore/mzcom/marshal/mzChannelFrame.h"
#include "TavoCore/mzcom/marshal/mzDataStream.h"
#include "TavoCore/mzcom/marshal/qwinpipedevice.h"
#include "TavoCore/mzcom/mzComThread.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <iostream>
#include <memory>

namespace {

QString uniquePipeName(const char *what)
{
    return QStringLiteral("npo-test-%1-%2").arg(mzComCurrentProcessId()).arg(QLatin1String(what));
}

} // namespace

TEST(QWinPipeDevice, ConnectListenAndAccept)
{
    const QString name = uniquePipeName("device");
    QWinPipeSocket lonely;
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(lonely.connect(name));
    EXPECT_LT(clock.elapsed(), 2000);

    // Names are plain file names, nothing that reaches outside the folder.
    QWinPipeServer refused;
    for (const char *bad : {"", "../x", "a/b", ".hidden", "name with blank"})
        EXPECT_FALSE(refused.listen(QString::fromLatin1(bad))) << bad;

    QWinPipeServer server;
    ASSERT_TRUE(server.listen(name));
    ASSERT_TRUE(server.startAccept());
    const QFileInfo file(QWinPipeSocket::pipePath(name));
    ASSERT_TRUE(file.exists());
    EXPECT_EQ(file.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
    EXPECT_FALSE(server.listen(name)) << "already listening";

    int newConnections = 0;
    QObject::connect(&server, &QWinPipeServer::newConnection, [&] { ++newConnections; });
    QWinPipeSocket client;
    int clientWritten = 0;
    QObject::connect(&client, &QWinPipeSocket::readyWrite, [&] { ++clientWritten; });
    ASSERT_TRUE(client.connect(name));
    EXPECT_FALSE(client.connect(name)) << "already connected";
    ASSERT_TRUE(waitUntil([&] { return newConnections == 1; }));
    std::unique_ptr<QWinPipeSocket> accepted(server.accept());
    ASSERT_TRUE(accepted);
    EXPECT_EQ(server.accept(), nullptr) << "no second client";

    QByteArray message(1300, 'm');
    EXPECT_EQ(client.write(message), 1300);
    ASSERT_TRUE(waitUntil([&] { return accepted->bytesAvailable() >= 1300; }));
    EXPECT_EQ(accepted->readAll(), message);
    EXPECT_GE(clientWritten, 1);
    accepted->write("back");
    ASSERT_TRUE(waitUntil([&] { return client.bytesAvailable() == 4; }));
    EXPECT_EQ(client.readAll(), QByteArray("back"));

    // The peer goes away: one error, then the device is closed.
    QList<int> errors;
    int disconnects = 0;
    QObject::connect(accepted.get(), &QWinPipeSocket::error, [&](int code) { errors.append(code); });
    QObject::connect(accepted.get(), &QWinPipeSocket::disconnected, [&] { ++disconnects; });
    EXPECT_FALSE(accepted->atEnd());
    client.close();
    ASSERT_TRUE(waitUntil([&] { return !errors.isEmpty(); }));
    serveEvents(50);
    EXPECT_EQ(errors, QList<int>{int(QLocalSocket::PeerClosedError)});
    EXPECT_EQ(disconnects, 1);
    EXPECT_TRUE(accepted->atEnd());
    EXPECT_FALSE(accepted->isOpen());
    EXPECT_EQ(accepted->write("late"), -1);

    // A closed socket can connect again.
    ASSERT_TRUE(client.connect(name));

    QWinPipeServer second;
    EXPECT_FALSE(second.listen(name)) << "the name is served";
}

TEST(mzComLocalChannel, PacketsBothWaysAndConnectionReports)
{
    LocalChannel a(fakeChannel(1));
    LocalChannel b(fakeChannel(2));
    ASSERT_TRUE(a.listening());
    ASSERT_TRUE(b.listening());

    // Packets queued before the pipe exists go out in order once it does.
    for (int i = 0; i < 40; ++i)
        a.thread->sendPacket(b.id, QByteArray::number(i));
    ASSERT_TRUE(waitUntil([&] { return b.events.packets.size() == 40; }));
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(b.events.packets[i].first, a.id);
        EXPECT_EQ(b.events.packets[i].second, QByteArray::number(i));
    }
    // A reports B when the pipe opened and again on B's CONNECT_ID; B reports A once.
    ASSERT_TRUE(waitUntil([&] { return a.events.established.size() == 2; }));
    EXPECT_EQ(a.events.established, (QList<mzChannelId>{b.id, b.id}));
    EXPECT_EQ(b.events.established, QList<mzChannelId>{a.id});

    // B answers over the connection A opened.
    b.thread->sendPacket(a.id, "reply");
    ASSERT_TRUE(waitUntil([&] { return a.events.packets.size() == 1; }));
    EXPECT_EQ(a.events.packets[0], qMakePair(b.id, QByteArray("reply")));
    EXPECT_EQ(b.events.established.size(), 1) << "no second connection";

    // A goes away: B hears it once.
    a.stop();
    ASSERT_TRUE(waitUntil([&] { return b.events.closed.size() == 1; }));
    EXPECT_EQ(b.events.closed, QList<mzChannelId>{a.id});
    EXPECT_TRUE(b.events.failed.isEmpty());
}

TEST(mzComLocalChannel, UnreachablePeerDropsItsPackets)
{
    LocalChannel a(fakeChannel(3));
    const mzChannelId nobody = fakeChannel(4);
    a.thread->sendPacket(nobody, "one");
    a.thread->sendPacket(nobody, "two");
    ASSERT_TRUE(waitUntil([&] { return !a.events.failed.isEmpty(); }));
    serveEvents(300);
    EXPECT_EQ(a.events.failed, QList<mzChannelId>{nobody});
    EXPECT_TRUE(a.events.established.isEmpty());

    // The next packet tries again, and reaches the peer once it listens.
    LocalChannel late(nobody);
    ASSERT_TRUE(late.listening());
    a.thread->sendPacket(nobody, "three");
    ASSERT_TRUE(waitUntil([&] { return late.events.packets.size() == 1; }));
    EXPECT_EQ(late.events.packets[0].second, QByteArray("three"));
}

TEST(mzComLocalChannel, BadPeersAreCutOff)
{
    LocalChannel b(fakeChannel(5));
    ASSERT_TRUE(b.listening());
    const QString name = mzComLocalIOThreadC::pipeName(b.id.number());
    const mzChannelId peer = fakeChannel(6);
    const QByteArray hello = mzChannelFrame::encode(0, mzChannelFrame::connectIdPayload(peer));

    struct Case {
        const char *name;
        QByteArray bytes;
        int established;
    };
    QByteArray corrupt(12, '\0');
    corrupt[0] = 1;
    corrupt[4] = 4;
    corrupt[8] = 9;
    QByteArray otherHost;
    mzDataStream otherHostStream(&otherHost, QIODevice::WriteOnly);
    otherHostStream << mzChannelId(mzObjectId(1, 0, 0, mzComHostHash() + 1)).toText();
    const Case cases[] = {
        {"garbage before CONNECT_ID", QByteArray("GET / HTTP/1.0\r\n\r\n"), 0},
        {"unequal lengths after CONNECT_ID", hello + corrupt, 1},
        {"oversize frame", hello + QByteArray::fromHex("01000000ffffff7fffffff7f"), 1},
        {"id of another machine", mzChannelFrame::encode(0, otherHost), 0},
    };
    for (const Case &c : cases) {
        b.events.established.clear();
        b.events.closed.clear();
        b.events.packets.clear();
        QWinPipeSocket raw;
        ASSERT_TRUE(raw.connect(name)) << c.name;
        bool ended = false;
        QObject::connect(&raw, &QWinPipeSocket::error, [&] { ended = true; });
        raw.write(c.bytes);
        ASSERT_TRUE(waitUntil([&] { return ended; })) << c.name;
        serveEvents(50);
        EXPECT_EQ(b.events.established.size(), c.established) << c.name;
        EXPECT_EQ(b.events.closed.size(), c.established) << c.name;
        EXPECT_TRUE(b.events.packets.isEmpty()) << c.name;
    }

    // A peer that dies in the middle of a frame: what came before it counts,
    // the torn frame is never delivered.
    {
        QWinPipeSocket raw;
        ASSERT_TRUE(raw.connect(name));
        b.events.established.clear();
        b.events.closed.clear();
        raw.write(hello + mzChannelFrame::encode(1, "whole") + mzChannelFrame::encode(1, "torn").left(14));
        ASSERT_TRUE(waitUntil([&] { return b.events.packets.size() == 1; }));
        raw.close();
        ASSERT_TRUE(waitUntil([&] { return b.events.closed.size() == 1; }));
        serveEvents(50);
        EXPECT_EQ(b.events.packets.size(), 1);
        EXPECT_EQ(b.events.packets[0], qMakePair(peer, QByteArray("whole")));
        EXPECT_EQ(b.events.closed, QList<mzChannelId>{peer});
    }

    // Still serving well-behaved peers.
    LocalChannel a(fakeChannel(7));
    a.thread->sendPacket(b.id, "fine");
    ASSERT_TRUE(waitUntil([&] { return b.events.packets.size() == 2; }));
    EXPECT_EQ(b.events.packets[1], qMakePair(a.id, QByteArray("fine")));
}

// Across two processes: the child echoes every packet.
TEST(mzComLocalChannel, TwoProcesses)
{
    ChannelChild child;
    ASSERT_TRUE(child.start("local-echo"));
    ASSERT_TRUE(child.waitFor("listening"));
    const mzChannelId childId(child.processId());

    LocalChannel self(mzChannelId::current());
    ASSERT_TRUE(self.listening());
    self.thread->sendPacket(childId, "ping");
    self.thread->sendPacket(childId, QByteArray(200000, 'z'));
    ASSERT_TRUE(waitUntil([&] { return self.events.packets.size() == 2; }, 30000));
    EXPECT_EQ(self.events.packets[0], qMakePair(childId, QByteArray("echo:ping")));
    EXPECT_EQ(self.events.packets[1].second, "echo:" + QByteArray(200000, 'z'));
    EXPECT_TRUE(self.events.established.contains(childId));

    // The child dies: the connection is reported closed, and the next packet
    // finds nobody there.
    child.kill();
    ASSERT_TRUE(waitUntil([&] { return self.events.closed.contains(childId); }));
    self.thread->sendPacket(childId, "anyone?");
    ASSERT_TRUE(waitUntil([&] { return self.events.failed.contains(childId); }));
}
