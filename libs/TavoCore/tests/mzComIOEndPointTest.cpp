#include "mzComRoutingTestSupport.h"
#include "runThreads.h"

#include <gtest/gtest.h>

namespace {

using mzComIOEndPointRegistry = ProcessRoutingTest;

const mzChannelId kPeer = remoteChannel(0x7ffe0101);

TEST_F(mzComIOEndPointRegistry, WhenNoEndPointAcceptsEveryRequestIsRefused)
{
    FakeEndPoint declining(QStringLiteral("declining"), 1);
    mzChannelId channel;
    EXPECT_FALSE(mzComIOEndPoint::connectAny(QUrl(QStringLiteral("fake://host:1")), false));
    EXPECT_FALSE(mzComIOEndPoint::connectAnyAndWait(QUrl(QStringLiteral("fake://host:1")), channel, 10, false));
    EXPECT_FALSE(mzComIOEndPoint::listenAny(QUrl(QStringLiteral("fake://0.0.0.0:1"))));
    EXPECT_FALSE(mzComIOEndPoint::sendAny(kPeer, QByteArray("x")));
}

TEST_F(mzComIOEndPointRegistry, RequestsAreOfferedHighestPriorityFirstUntilOneAccepts)
{
    QStringList journal;
    // Registered out of order on purpose.
    FakeEndPoint tcp(QStringLiteral("tcp"), 0, &journal);
    FakeEndPoint local(QStringLiteral("local"), 1000, &journal);
    FakeEndPoint ws(QStringLiteral("ws"), 500, &journal);
    const QList<mzComIOEndPoint *> order = mzComIOEndPoint::endPoints();
    ASSERT_LT(order.indexOf(&local), order.indexOf(&ws));
    ASSERT_LT(order.indexOf(&ws), order.indexOf(&tcp));

    ws.serveScheme(QStringLiteral("ws"));
    EXPECT_TRUE(mzComIOEndPoint::connectAny(QUrl(QStringLiteral("ws://host/service/MZCOM")), true));
    EXPECT_EQ(journal, QStringList({QStringLiteral("local:connect"), QStringLiteral("ws:connect")}));

    journal.clear();
    local.carry(kPeer);
    tcp.carry(kPeer);
    EXPECT_TRUE(mzComIOEndPoint::sendAny(kPeer, QByteArray("p")));
    EXPECT_EQ(journal, QStringList({QStringLiteral("local:send")}));
    EXPECT_EQ(local.sent().size(), 1);
    EXPECT_TRUE(tcp.sent().isEmpty());

    journal.clear();
    const mzChannelId peer = remoteChannel(0x7ffe0102);
    tcp.serveScheme(QStringLiteral("mzcom"), peer);
    mzChannelId got;
    EXPECT_TRUE(mzComIOEndPoint::connectAnyAndWait(QUrl(QStringLiteral("mzcom://host:4711")), got, 100, false));
    EXPECT_EQ(got, peer);
    EXPECT_TRUE(mzComIOEndPoint::listenAny(QUrl(QStringLiteral("mzcom://0.0.0.0:4711"))));
    EXPECT_EQ(journal.filter(QStringLiteral("tcp:")).size(), 2);
}

TEST_F(mzComIOEndPointRegistry, DestroyedEndPointIsNoLongerAsked)
{
    FakeEndPoint keeper(QStringLiteral("keeper"), 10);
    const int before = int(mzComIOEndPoint::endPoints().size());
    {
        FakeEndPoint gone(QStringLiteral("gone"), 20);
        gone.carry(kPeer);
        EXPECT_TRUE(mzComIOEndPoint::sendAny(kPeer, QByteArray("1")));
    }
    EXPECT_FALSE(mzComIOEndPoint::sendAny(kPeer, QByteArray("2")));
    EXPECT_TRUE(mzComIOEndPoint::endPoints().contains(&keeper));
    EXPECT_EQ(mzComIOEndPoint::endPoints().size(), before);
}

TEST_F(mzComIOEndPointRegistry, WalksAndRegistrationsRunConcurrently)
{
    FakeEndPoint steady(QStringLiteral("steady"), 1);
    steady.carry(kPeer);
    QAtomicInt delivered;
    runThreads(4, [&](int index) {
        for (int i = 0; i < 200; ++i) {
            if (index == 0) {
                // Short-lived end points ahead of the steady one.
                FakeEndPoint passing(QStringLiteral("passing"), 100 + i % 3);
            } else if (mzComIOEndPoint::sendAny(kPeer, QByteArray::number(i))) {
                delivered.fetchAndAddRelaxed(1);
            }
        }
    });
    EXPECT_EQ(delivered.loadRelaxed(), 600);
    EXPECT_EQ(steady.sent().size(), 600);
}

TEST_F(mzComIOEndPointRegistry, ChannelIsUpFromFirstCarrierToLastAndEveryEndPointIsTold)
{
    const QUrl url(QStringLiteral("lcom://localhost:1"));
    const mzChannelId channel = remoteChannel(0x7ffe0103);
    FakeEndPoint a(QStringLiteral("a"), 10);
    FakeEndPoint b(QStringLiteral("b"), 5);

    mzComIOEndPoint::notifyConnectionEstablished(&a, url, channel);
    mzComIOEndPoint::notifyConnectionEstablished(&b, url, channel);
    EXPECT_EQ(mzComIOEndPoint::carrierCount(channel), 2);
    EXPECT_EQ(a.established, 1);
    EXPECT_EQ(b.established, 1);

    mzComIOEndPoint::notifyConnectionClosed(&a, url, channel);
    EXPECT_EQ(a.closed, 0);
    mzComIOEndPoint::notifyConnectionClosed(&b, url, channel);
    EXPECT_EQ(mzComIOEndPoint::carrierCount(channel), 0);
    EXPECT_EQ(a.closed, 1);
    EXPECT_EQ(b.closed, 1);

    // A channel reported closed by an end point that never carried it is
    // down as far as anyone knows: the close is passed on.
    const mzChannelId stranger = remoteChannel(0x7ffe0104);
    mzComIOEndPoint::notifyConnectionClosed(&a, url, stranger);
    EXPECT_EQ(a.closed, 2);
    EXPECT_EQ(b.closed, 2);
}

TEST_F(mzComIOEndPointRegistry, ClosingChannelCancelsTheCallsWaitingForIt)
{
    const QUrl url(QStringLiteral("lcom://localhost:2"));
    const mzObjectId target = remoteObject(0x7ffe0105);
    const mzChannelId channel = mzChannelId::channelOf(target);
    FakeEndPoint a(QStringLiteral("a"), 10);
    FakeEndPoint b(QStringLiteral("b"), 5);
    a.carry(channel);
    mzComIOEndPoint::notifyConnectionEstablished(&a, url, channel);
    mzComIOEndPoint::notifyConnectionEstablished(&b, url, channel);

    mzComPtrT<FakeCall> call(new FakeCall(target));
    ASSERT_EQ(mzComQueueManagerC::instance()->send(target, callPtr(call.get())), 0u);
    mzComIOEndPoint::notifyConnectionClosed(&a, url, channel);
    EXPECT_FALSE(call->isDone()) << "b still carries the channel";
    mzComIOEndPoint::notifyConnectionClosed(&b, url, channel);
    EXPECT_TRUE(call->isDone());
    EXPECT_EQ(call->result(), 1u);
}

} // namespace
