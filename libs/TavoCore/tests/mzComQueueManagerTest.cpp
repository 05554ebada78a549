#include "mzComRoutingTestSupport.h"

#include "TavoCore/mzcom/marshal/mzDataStream.h"
#include "TavoCore/mzcom/marshal/winMessageWinC.h"

#include <QSemaphore>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

mzComQueueManagerC *manager()
{
    return mzComQueueManagerC::instance();
}

mzMarshalPacket lastRequest(FakeEndPoint &endPoint)
{
    const auto sent = endPoint.sent();
    return sent.isEmpty() ? mzMarshalPacket() : mzMarshalPacket::fromBytes(sent.last().second);
}

// ---------------------------------------------------------------------------
// Packets

TEST(mzMarshalPacket, WireLayoutIsLittleEndianWithLengthPrefixedPayload)
{
    const QByteArray request = mzMarshalPacket::request(0x0102030405060708LL, QByteArray("abc")).toBytes();
    EXPECT_EQ(request.size(), 13 + 3);
    EXPECT_EQ(request.toHex(), QByteArray("00" "0807060504030201" "03000000" "616263"));

    const QByteArray reply = mzMarshalPacket::reply(-2, 7, QByteArray("xy")).toBytes();
    EXPECT_EQ(reply.size(), 17 + 2);
    EXPECT_EQ(reply.toHex(), QByteArray("01" "feffffffffffffff" "07000000" "02000000" "7879"));

    const mzMarshalPacket back = mzMarshalPacket::fromBytes(reply);
    EXPECT_EQ(back.kind, mzMarshalPacket::Reply);
    EXPECT_EQ(back.requestId, -2);
    EXPECT_EQ(back.result, 7);
    EXPECT_EQ(back.payload, QByteArray("xy"));
}

TEST(mzMarshalPacket, DamagedPacketsReadSafely)
{
    EXPECT_EQ(mzMarshalPacket::fromBytes(QByteArray()).kind, mzMarshalPacket::Invalid);

    QByteArray truncated = mzMarshalPacket::request(5, QByteArray(100, 'z')).toBytes();
    truncated.chop(40);
    const mzMarshalPacket partial = mzMarshalPacket::fromBytes(truncated);
    EXPECT_EQ(partial.kind, mzMarshalPacket::Request);
    EXPECT_EQ(partial.requestId, 5);
    EXPECT_TRUE(partial.payload.isEmpty());

    // A length far beyond the data must not be trusted.
    QByteArray lying;
    mzDataStream out(&lying, QIODevice::WriteOnly);
    out << qint8(1) << qint64(9) << qint32(0) << quint32(0x7ffffff0);
    EXPECT_TRUE(mzMarshalPacket::fromBytes(lying).payload.isEmpty());
}

// ---------------------------------------------------------------------------
// Calls to other processes

class mzComQueueManagerRemote : public ProcessRoutingTest
{
protected:
    const mzObjectId target = remoteObject(0x7ffd0001);
    const mzChannelId channel = mzChannelId::channelOf(target);
    FakeEndPoint endPoint{QStringLiteral("peer"), 100};

    void SetUp() override { endPoint.carry(channel); }
};

TEST_F(mzComQueueManagerRemote, RequestCarriesInputAndReplyCompletesTheCall)
{
    mzComPtrT<FakeCall> call(new FakeCall(target, QByteArray("input")));
    ASSERT_EQ(manager()->send(target, callPtr(call.get())), 0u);
    EXPECT_EQ(call->state(), mzComCallSent);

    const auto sent = endPoint.sent();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].first, channel);
    const mzMarshalPacket request = mzMarshalPacket::fromBytes(sent[0].second);
    EXPECT_EQ(request.kind, mzMarshalPacket::Request);
    EXPECT_EQ(request.payload, QByteArray("input"));

    // A reply for some other id changes nothing.
    manager()->handlePacket(channel, mzMarshalPacket::reply(request.requestId + 1000, 0, "x").toBytes());
    EXPECT_FALSE(call->isDone());

    manager()->handlePacket(channel, mzMarshalPacket::reply(request.requestId, 7, "output").toBytes());
    EXPECT_TRUE(call->isDone());
    EXPECT_EQ(call->result(), 7u);
    EXPECT_EQ(call->reply(), QByteArray("output"));

    // The id is spent: a second reply is only logged.
    manager()->handlePacket(channel, mzMarshalPacket::reply(request.requestId, 9, "again").toBytes());
    EXPECT_EQ(call->completions(), 1);
}

TEST_F(mzComQueueManagerRemote, RequestIdsGrowByOneWhateverTheTarget)
{
    const mzObjectId other = remoteObject(0x7ffd0002);
    endPoint.carry(mzChannelId::channelOf(other));
    mzComPtrT<FakeCall> first(new FakeCall(target));
    mzComPtrT<FakeCall> second(new FakeCall(other));
    ASSERT_EQ(manager()->send(target, callPtr(first.get())), 0u);
    const qint64 firstId = lastRequest(endPoint).requestId;
    ASSERT_EQ(manager()->send(other, callPtr(second.get())), 0u);
    EXPECT_GT(firstId, 0);
    EXPECT_EQ(lastRequest(endPoint).requestId, firstId + 1);
    manager()->handleConnectionClosed(QUrl(), channel);
    manager()->handleConnectionClosed(QUrl(), mzChannelId::channelOf(other));
}

TEST_F(mzComQueueManagerRemote, PeerThatAnswersAtOnceFindsThePendingCall)
{
    endPoint.answerRequests([](const mzChannelId &from, const mzMarshalPacket &request) {
        mzComIOEndPoint::notifyPacketArrived(from, mzMarshalPacket::reply(request.requestId, 0, request.payload + "!").toBytes());
    });
    mzComPtrT<FakeCall> call(new FakeCall(target, QByteArray("ping")));
    ASSERT_EQ(manager()->send(target, callPtr(call.get())), 0u);
    EXPECT_TRUE(call->isDone());
    EXPECT_EQ(call->result(), 0u);
    EXPECT_EQ(call->reply(), QByteArray("ping!"));
}

TEST_F(mzComQueueManagerRemote, PeerAnsweringFromAnotherThreadWakesTheWaiter)
{
    std::thread peer;
    endPoint.answerRequests([&](const mzChannelId &from, const mzMarshalPacket &request) {
        const QByteArray reply = mzMarshalPacket::reply(request.requestId, 3, "late").toBytes();
        peer = std::thread([from, reply] {
            QThread::msleep(20);
            mzComIOEndPoint::notifyPacketArrived(from, reply);
        });
    });
    mzComPtrT<FakeCall> call(new FakeCall(target));
    ASSERT_EQ(manager()->send(target, callPtr(call.get())), 0u);
    EXPECT_EQ(call->wait(5000), 0u);
    EXPECT_EQ(call->result(), 3u);
    peer.join();
}

TEST_F(mzComQueueManagerRemote, UndeliverableRequestIsCancelledAndForgotten)
{
    const mzObjectId nowhere = remoteObject(0x7ffd0003);
    mzComPtrT<FakeCall> call(new FakeCall(nowhere));
    EXPECT_EQ(manager()->send(nowhere, callPtr(call.get())), 1u);
    EXPECT_TRUE(call->isDone());
    EXPECT_EQ(call->result(), 1u);
    EXPECT_EQ(call->completions(), 1);
}

TEST_F(mzComQueueManagerRemote, ClosingOrFailingChannelCancelsOnlyItsOwnCalls)
{
    const mzObjectId other = remoteObject(0x7ffd0004);
    endPoint.carry(mzChannelId::channelOf(other));
    mzComPtrT<FakeCall> mine(new FakeCall(target));
    mzComPtrT<FakeCall> theirs(new FakeCall(other));
    ASSERT_EQ(manager()->send(target, callPtr(mine.get())), 0u);
    const qint64 mineId = lastRequest(endPoint).requestId;
    ASSERT_EQ(manager()->send(other, callPtr(theirs.get())), 0u);
    const qint64 theirsId = lastRequest(endPoint).requestId;

    // A peer that never identified itself has nothing to cancel.
    manager()->handleConnectionFailed(QUrl(QStringLiteral("mzcom://host:1")), mzChannelId());
    EXPECT_FALSE(mine->isDone());
    EXPECT_FALSE(theirs->isDone());

    manager()->handleConnectionClosed(QUrl(QStringLiteral("lcom://localhost:1")), channel);
    EXPECT_TRUE(mine->isDone());
    EXPECT_EQ(mine->result(), 1u);
    EXPECT_FALSE(theirs->isDone());

    // A reply that comes after the close finds nothing.
    manager()->handlePacket(channel, mzMarshalPacket::reply(mineId, 0, "late").toBytes());
    EXPECT_EQ(mine->completions(), 1);

    manager()->handleConnectionFailed(QUrl(QStringLiteral("mzcom://host:2")), mzChannelId::channelOf(other));
    EXPECT_TRUE(theirs->isDone());
    EXPECT_EQ(theirs->result(), 1u);
    manager()->handlePacket(channel, mzMarshalPacket::reply(theirsId, 0, "late").toBytes());
    EXPECT_EQ(theirs->completions(), 1);
}

TEST_F(mzComQueueManagerRemote, ShutdownCompletesCallsThatCanNoLongerBeAnswered)
{
    mzComPtrT<FakeCall> call(new FakeCall(target));
    ASSERT_EQ(manager()->send(target, callPtr(call.get())), 0u);
    manager()->shutdown();
    EXPECT_TRUE(call->isDone());
    EXPECT_EQ(call->result(), 1u);

    // Marshalling goes on afterwards.
    mzComPtrT<FakeCall> next(new FakeCall(target));
    EXPECT_EQ(manager()->send(target, callPtr(next.get())), 0u);
    manager()->handleConnectionClosed(QUrl(), channel);
    EXPECT_TRUE(next->isDone());
}

TEST_F(mzComQueueManagerRemote, IncomingRequestIsAnsweredOnItsChannel)
{
    manager()->handlePacket(channel, mzMarshalPacket::request(41, QByteArray("not a marshalled list")).toBytes());
    const auto sent = endPoint.sent();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].first, channel);
    const mzMarshalPacket reply = mzMarshalPacket::fromBytes(sent[0].second);
    EXPECT_EQ(reply.kind, mzMarshalPacket::Reply);
    EXPECT_EQ(reply.requestId, 41);
    EXPECT_EQ(reply.result, 1) << "a request the marshaller cannot read fails";
    EXPECT_TRUE(reply.payload.isEmpty());
}

TEST_F(mzComQueueManagerRemote, PacketsOfUnknownKindOrNoContentAreDropped)
{
    QByteArray strange;
    mzDataStream out(&strange, QIODevice::WriteOnly);
    out << qint8(2) << qint64(1) << QByteArray("x");
    manager()->handlePacket(channel, strange);
    manager()->handlePacket(channel, QByteArray());
    EXPECT_TRUE(endPoint.sent().isEmpty());
}

// ---------------------------------------------------------------------------
// Calls to other threads of this process

using mzComQueueManagerThreads = ProcessRoutingTest;

TEST_F(mzComQueueManagerThreads, CallsRunOnTheOwningThreadInTheOrderQueued)
{
    RegisteredThread worker;
    QStringList order;
    QMutex orderMutex;
    QList<mzComPtrT<FakeCall>> calls;
    for (int i = 0; i < 3; ++i) {
        mzComPtrT<FakeCall> call(new FakeCall(worker.object()));
        call->onInvoke = [&, i] {
            QMutexLocker locker(&orderMutex);
            order.append(QString::number(i));
        };
        calls.append(call);
    }
    for (const mzComPtrT<FakeCall> &call : calls)
        ASSERT_EQ(manager()->send(worker.object(), callPtr(call.get())), 0u);
    for (const mzComPtrT<FakeCall> &call : calls) {
        ASSERT_EQ(call->wait(5000), 0u);
        EXPECT_EQ(call->ranOn(), worker.id());
        EXPECT_EQ(call->result(), 0u);
    }
    EXPECT_EQ(order, QStringList({"0", "1", "2"}));
}

TEST_F(mzComQueueManagerThreads, ThreadWithEventReceiverGetsItsCallsAsEvents)
{
    RegisteredThread worker(mzComThreadUseEventReceiver | mzComThreadExcludeUserInput);
    int flags = 0;
    worker.run([&] { flags = mzComQueueManagerC::instance()->threadFlags(); });
    EXPECT_EQ(flags, mzComThreadUseEventReceiver | mzComThreadExcludeUserInput);
    EXPECT_EQ(manager()->threadFlags(), 0) << "flags belong to their thread";

    mzComPtrT<FakeCall> call(new FakeCall(worker.object()));
    ASSERT_EQ(manager()->send(worker.object(), callPtr(call.get())), 0u);
    ASSERT_EQ(call->wait(5000), 0u);
    EXPECT_EQ(call->ranOn(), worker.id());

    // Other flags give a thread no receiver.
    RegisteredThread plain(mzComThreadExcludeUserInput);
    EXPECT_FALSE(winMessageWinC::instance()->pingThread(plain.id()));
}

TEST_F(mzComQueueManagerThreads, UnreachableThreadsRefuseTheCall)
{
    // Bound to no thread: the marshaller's own business, call untouched.
    mzComPtrT<FakeCall> unbound(new FakeCall);
    EXPECT_EQ(manager()->send(mzObjectId(mzComCurrentProcessId(), 0, 0x3000, 0), callPtr(unbound.get())), 1u);
    EXPECT_EQ(unbound->completions(), 0);

    // A thread id nobody registered: no helper, no receiver.
    mzComPtrT<FakeCall> stray(new FakeCall);
    EXPECT_EQ(manager()->send(mzObjectId(mzComCurrentProcessId(), 0x7fffffffu, 0x3000, 0), callPtr(stray.get())), 1u);
    EXPECT_TRUE(stray->isDone());
    EXPECT_EQ(stray->result(), 1u);

    // A thread that has finished: its helper is gone.
    mzObjectId finishedObject;
    {
        RegisteredThread worker;
        finishedObject = worker.object();
        worker.stop();
    }
    mzComPtrT<FakeCall> late(new FakeCall(finishedObject));
    EXPECT_EQ(manager()->send(finishedObject, callPtr(late.get())), 1u);
    EXPECT_EQ(late->completions(), 0) << "refused, not queued";
}

TEST_F(mzComQueueManagerThreads, CallsLeftInTheQueueOfAFinishingThreadAreCancelled)
{
    // A thread that registers itself and ends without ever running its loop.
    QSemaphore registered, release;
    uint32_t id = 0;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        mzComQueueManagerC::instance()->prepareThread();
        id = mzComCurrentThreadId();
        registered.release();
        release.acquire();
    }));
    worker->start();
    ASSERT_TRUE(registered.tryAcquire(1, 5000));
    const mzObjectId target(mzComCurrentProcessId(), id, 0x2000, 0);
    mzComPtrT<FakeCall> queued(new FakeCall(target));
    ASSERT_EQ(manager()->send(target, callPtr(queued.get())), 0u);
    release.release();
    ASSERT_TRUE(worker->wait(5000));
    EXPECT_TRUE(queued->isDone()) << "its caller must not wait for ever";
    EXPECT_EQ(queued->result(), 1u);
    EXPECT_EQ(queued->ranOn(), 0u);
}

TEST_F(mzComQueueManagerThreads, RegisterThreadReportsTheIdOfAKnownThread)
{
    RegisteredThread worker;
    EXPECT_EQ(manager()->registerThread(worker.thread()), quint64(worker.id()));
    EXPECT_EQ(manager()->registerThread(QThread::currentThread()), quint64(mzComCurrentThreadId()));
    QThread never;
    EXPECT_EQ(manager()->registerThread(&never), 0u);
}

} // namespace
