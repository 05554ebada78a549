#include "mzComChannelTestSupport.h"
#include "mzComRoutingTestSupport.h"

#include "TavoCore/mzcom/marshal/conmgrlocal.h"
#include "TavoCore/mzcom/marshal/conmgrremote.h"

#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <signal.h>

#include <thread>

namespace {

// The state letter of a process ('T' when stopped).
char processState(int32_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    const qsizetype end = line.lastIndexOf(')');
    return end >= 0 && end + 2 < line.size() ? line.at(end + 2) : 0;
}

// A call to an object of the peer; done once its reply (or its cancellation) came.
struct PeerCall {
    explicit PeerCall(int32_t peer)
        : target(mzObjectId(peer, 0, 0x1000, mzComHostHash())), call(new FakeCall(target, "request")), ptr(callPtr(call))
    {
    }
    unsigned send() { return mzComQueueManagerC::instance()->send(target, ptr); }

    mzObjectId target;
    FakeCall *call;
    mzComPtrT<mzIComCall> ptr;
};

} // namespace

TEST(mzComChannelEndPoint, WhatEachEndPointTakes)
{
    mzComLocalCommunicationC local;
    mzComRemoteCommunicationC remote;
    EXPECT_EQ(local.priority(), 1000);
    EXPECT_EQ(remote.priority(), 0);

    const QUrl tcp(QStringLiteral("mzcom://127.0.0.1:%1").arg(freePort()));
    mzChannelId id;
    EXPECT_FALSE(local.connectTo(tcp, false));
    EXPECT_FALSE(local.connectAndWait(tcp, id, 100, false));
    EXPECT_FALSE(local.listenOn(tcp));
    // Another machine's channel is the remote channel's.
    EXPECT_FALSE(local.sendPacket(mzChannelId(mzObjectId(5, 0, 0, mzComHostHash() + 1)), "x"));

    for (const char *url : {"http://127.0.0.1:80", "mzcom://127.0.0.1", "lcom://localhost:12"}) {
        EXPECT_FALSE(remote.connectTo(QUrl(QString::fromLatin1(url)), false)) << url;
        EXPECT_FALSE(remote.connectAndWait(QUrl(QString::fromLatin1(url)), id, 100, false)) << url;
        EXPECT_FALSE(remote.listenOn(QUrl(QString::fromLatin1(url)))) << url;
    }
    // Without an identified connection the remote channel takes no packet.
    EXPECT_FALSE(remote.sendPacket(mzChannelId::current(), "x"));

    // Refused at once rather than after the time-out.
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(remote.connectAndWait(tcp, id, 20000, false));
    EXPECT_LT(clock.elapsed(), 10000);

    // Stopped is stopped.
    local.start();
    local.stop();
    local.start();
    EXPECT_FALSE(local.sendPacket(mzChannelId(4711), "x"));
    remote.stop();
    EXPECT_FALSE(remote.connectTo(tcp, false));
    EXPECT_FALSE(remote.listenOn(tcp));
}

TEST(mzComChannelEndPoint, CallsToAnotherProcessOverThePipe)
{
    ChannelChild child;
    ASSERT_TRUE(child.start(QStringLiteral("endpoint-local")));
    ASSERT_TRUE(child.waitFor("listening"));
    const mzChannelId peer(child.processId());

    mzComLocalCommunicationC local;
    local.start();

    // The request reaches the peer's queue manager, whose reply completes the call.
    PeerCall first(child.processId());
    ASSERT_EQ(first.send(), 0u);
    ASSERT_EQ(first.call->wait(30000), 0u);
    EXPECT_EQ(first.call->completions(), 1);
    ASSERT_TRUE(waitUntil([&] { return mzComIOEndPoint::carrierCount(peer) == 1; }));

    // A peer that stops answering and dies: the waiting call is cancelled.
    ::kill(child.processId(), SIGSTOP);
    ASSERT_TRUE(waitUntil([&] { return processState(child.processId()) == 'T'; }));
    PeerCall second(child.processId());
    ASSERT_EQ(second.send(), 0u);
    serveEvents(200);
    EXPECT_FALSE(second.call->isDone());
    child.kill();
    ASSERT_EQ(second.call->wait(30000), 0u);
    EXPECT_EQ(second.call->result(), 1u);
    EXPECT_EQ(second.call->completions(), 1);
    EXPECT_TRUE(second.call->reply().isEmpty());
    EXPECT_EQ(mzComIOEndPoint::carrierCount(peer), 0);

    local.stop();
    EXPECT_FALSE(local.sendPacket(peer, "late"));
}

TEST(mzComChannelEndPoint, CallsToAnotherProcessOverTcp)
{
    const QUrl url(QStringLiteral("mzcom://127.0.0.1:%1").arg(freePort()));
    ChannelChild child;
    ASSERT_TRUE(child.start(QStringLiteral("endpoint-remote ") + url.toString()));
    ASSERT_TRUE(child.waitFor("listening"));
    const mzChannelId peer(child.processId());

    mzComRemoteCommunicationC remote;
    mzChannelId id;
    ASSERT_TRUE(remote.connectAndWait(url, id, 20000, true));
    EXPECT_EQ(id, peer);
    ASSERT_TRUE(waitUntil([&] { return mzComIOEndPoint::carrierCount(peer) == 1; }));
    // Known now: answered at once.
    mzChannelId again;
    ASSERT_TRUE(remote.connectAndWait(url, again, 1, false));
    EXPECT_EQ(again, peer);

    PeerCall call(child.processId());
    ASSERT_EQ(call.send(), 0u);
    ASSERT_EQ(call.call->wait(30000), 0u);
    EXPECT_EQ(call.call->completions(), 1);

    child.kill();
    ASSERT_TRUE(waitUntil([&] { return mzComIOEndPoint::carrierCount(peer) == 0; }));
    EXPECT_FALSE(remote.sendPacket(peer, "gone"));
}

TEST(mzComChannelEndPoint, StoppingWakesAWaitWithoutTimeLimit)
{
    // A peer that accepts but never identifies itself.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    const QUrl url(QStringLiteral("mzcom://127.0.0.1:%1").arg(silent.serverPort()));

    mzComRemoteCommunicationC remote;
    remote.start();
    std::thread stopper([&remote] {
        QThread::msleep(300);
        remote.stop();
    });
    mzChannelId id;
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(remote.connectAndWait(url, id, 0, false));
    EXPECT_GE(clock.elapsed(), 250);
    EXPECT_LT(clock.elapsed(), 20000);
    stopper.join();
}
