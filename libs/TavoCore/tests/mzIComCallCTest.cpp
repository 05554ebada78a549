#include "marshalTestSupport.h"
#include "mzComRoutingTestSupport.h"

#include "TavoCore/mzcom/marshal/mzIComCallC.h"

#include <QElapsedTimer>
#include <QSemaphore>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <thread>
#include <utility>

namespace {

mzComPtrT<mzIComCallC> newCall()
{
    return mzComPtrT<mzIComCallC>(new mzIComCallC);
}

int stateOf(mzIComCall *call)
{
    int state = -1;
    call->getState(state);
    return state;
}

TEST(mzIComCallC, CancelCompletesOnceAndForAll)
{
    mzComPtrT<mzIComCallC> call = newCall();
    EXPECT_EQ(stateOf(call.get()), mzComCallCreated);
    EXPECT_EQ(call->setState(mzComCallSent), 0u);
    EXPECT_EQ(stateOf(call.get()), mzComCallSent);

    EXPECT_EQ(call->cancel(7), 0u);
    EXPECT_EQ(stateOf(call.get()), mzComCallDone);
    EXPECT_EQ(call->setState(mzComCallSent), 0u);
    EXPECT_EQ(stateOf(call.get()), mzComCallDone) << "no way back from done";

    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(call->wait(-1), 0u);
    EXPECT_LT(clock.elapsed(), 1000);
    mzComVariantArrayC results;
    EXPECT_EQ(call->getResult(results), 7u);
    EXPECT_TRUE(results.isEmpty());
}

TEST(mzIComCallC, SafetyTimeoutEndsTheWaitButNotTheCall)
{
    mzComPtrT<mzIComCallC> call = newCall();
    call->setState(mzComCallSent);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(call->wait(50), 1u);
    EXPECT_GE(clock.elapsed(), 40);
    EXPECT_EQ(stateOf(call.get()), mzComCallSent);

    // A reply that comes afterwards still completes it.
    call->setReplyData(0, mzComBinaryC());
    EXPECT_EQ(call->wait(50), 0u);
}

TEST(mzIComCallC, CompletionFromAnotherThreadWakesTheWaiter)
{
    for (int delayMs : {0, 1, 30}) {
        mzComPtrT<mzIComCallC> call = newCall();
        std::thread completer([&] {
            QThread::msleep(delayMs);
            call->setReplyData(5, mzComBinaryC());
        });
        EXPECT_EQ(call->wait(10000), 0u) << "delay " << delayMs;
        completer.join();
        EXPECT_EQ(stateOf(call.get()), mzComCallDone);
    }
}

TEST(mzIComCallC, WaiterKeepsServingItsThreadAndRefusesASecondWaiter)
{
    mzComPtrT<mzIComCallC> call = newCall();
    unsigned nested = 99;
    bool served = false;
    QTimer::singleShot(10, [&] {
        served = true;
        nested = call->wait(-1);
        call->cancel(0);
    });
    EXPECT_EQ(call->wait(5000), 0u);
    EXPECT_TRUE(served);
    EXPECT_EQ(nested, 1u);
}

// ---------------------------------------------------------------------------
// Calls through the process's marshaller

// A late-bound target that belongs to one thread and notes where it ran.
class ThreadBoundTargetC : public MarshalTargetC, public mzIThreadAffinity
{
public:
    explicit ThreadBoundTargetC(uint32_t thread) : m_thread(thread) {}

    unsigned queryInterface(const mzIIDS &id, mzComPtrC &out) override
    {
        if (id == mzIThreadAffinity::interfaceId()) {
            out = static_cast<mzIThreadAffinity *>(this);
            return 0;
        }
        return MarshalTargetC::queryInterface(id, out);
    }
    unsigned addRef() override { return mzComBaseC::addRef(); }
    unsigned release() override { return mzComBaseC::release(); }
    unsigned getThreadId(int64_t &out) override
    {
        out = m_thread;
        return 0;
    }
    unsigned invokeByName(const mzComStringC &name, unsigned kind, const mzComVariantArrayC &args,
                          mzComVariantC &result, mzComPtrT<mzIException> &exception) override
    {
        ranOn.storeRelease(mzComCurrentThreadId());
        return MarshalTargetC::invokeByName(name, kind, args, result, exception);
    }

    QAtomicInteger<uint32_t> ranOn;

private:
    uint32_t m_thread;
};

class mzIComCallCMarshalled : public ProcessRoutingTest
{
protected:
    void SetUp() override
    {
        m = serviceMarshaller(holder);
        ASSERT_TRUE(m);
    }

    // Exports a new target bound to the thread that runs this, which makes
    // itself reachable for calls as an application thread does.
    mzObjectId exportTarget()
    {
        mzComEnsureMarshalling();
        target = new ThreadBoundTargetC(mzComCurrentThreadId());
        targetHolder = target->unknownInterface();
        mzComPtrC proxy;
        mzObjectId id;
        EXPECT_EQ(m->getProxyForObject(targetHolder.get(), proxy, id), 0u);
        proxyHolder = proxy;
        return id;
    }

    static mzComVariantArrayC addArguments(int a, int b)
    {
        return mzComVariantArrayC(QVariantList{QStringLiteral("add"), 1, QVariantList{a, b}});
    }

    mzComPtrT<mzISystemMarshallerV3> holder;
    mzISystemMarshallerImplC *m = nullptr;
    ThreadBoundTargetC *target = nullptr;
    mzComPtrC targetHolder;
    mzComPtrC proxyHolder;
};

TEST_F(mzIComCallCMarshalled, CallToAnObjectOfAnotherThreadRunsThere)
{
    RegisteredThread worker;
    mzObjectId id;
    worker.run([&] { id = exportTarget(); });
    ASSERT_EQ(id.getThreadId(), quint64(worker.id()));

    mzComVariantArrayC results;
    ASSERT_EQ(m->invokeCall(id, mzIIDS("mzIDispatch"), mzComStringC("invokeByName"), addArguments(4, 5), results, 5000),
              0u);
    ASSERT_GE(results.count(), 2);
    EXPECT_EQ(results.at(1).toQVariant().toInt(), 9);
    EXPECT_EQ(target->ranOn.loadAcquire(), worker.id());

    // A method that fails completes the call with its status.
    mzComPtrT<mzIComCall> call;
    ASSERT_EQ(mzComCreateObject(mzIIDS("mzIComCallC"), call), 0u);
    ASSERT_EQ(call->setInput(id, mzIIDS("mzIDispatch"), mzComStringC("noSuchMember"), mzComVariantArrayC()), 0u);
    ASSERT_EQ(mzComQueueManagerC::instance()->send(id, call), 0u);
    ASSERT_EQ(call->wait(5000), 0u);
    EXPECT_EQ(call->getResult(results), 1u);
    worker.run([&] { proxyHolder.clear(); targetHolder.clear(); });
}

TEST_F(mzIComCallCMarshalled, CallToAnUnknownObjectIdFails)
{
    RegisteredThread worker;
    const mzObjectId unknown(mzComCurrentProcessId(), worker.id(), 0xdead0, 0);
    mzComPtrT<mzIComCall> call;
    ASSERT_EQ(mzComCreateObject(mzIIDS("mzIComCallC"), call), 0u);
    ASSERT_EQ(call->setInput(unknown, mzIIDS("mzIDispatch"), mzComStringC("invokeByName"), addArguments(1, 2)), 0u);
    ASSERT_EQ(mzComQueueManagerC::instance()->send(unknown, call), 0u);
    ASSERT_EQ(call->wait(5000), 0u);
    mzComVariantArrayC results;
    EXPECT_EQ(call->getResult(results), 1u);
    EXPECT_TRUE(results.isEmpty());
}

TEST_F(mzIComCallCMarshalled, RequestAndReplyTravelThroughAnEndPoint)
{
    // This process is its own peer: the request comes back on an event
    // thread, runs through the marshaller (reaching the target back on this
    // thread while it waits) and its reply completes the call.
    RegisteredThread eventThread;
    const mzObjectId targetId = exportTarget();
    const mzObjectId peerObject = remoteObject(0x7ffc0001);
    FakeEndPoint endPoint(QStringLiteral("loop"), 100);
    endPoint.carry(mzChannelId::channelOf(peerObject));
    endPoint.loopBack(eventThread.context());

    mzComPtrT<mzIComCall> call;
    ASSERT_EQ(mzComCreateObject(mzIIDS("mzIComCallC"), call), 0u);
    ASSERT_EQ(call->setInput(targetId, mzIIDS("mzIDispatch"), mzComStringC("invokeByName"), addArguments(20, 22)), 0u);
    ASSERT_EQ(mzComQueueManagerC::instance()->send(peerObject, call), 0u);
    ASSERT_EQ(call->wait(10000), 0u);
    mzComVariantArrayC results;
    ASSERT_EQ(call->getResult(results), 0u);
    ASSERT_GE(results.count(), 2);
    EXPECT_EQ(results.at(1).toQVariant().toInt(), 42);
    EXPECT_EQ(target->ranOn.loadAcquire(), mzComCurrentThreadId()) << "the object's own thread";

    const auto sent = endPoint.sent();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(mzMarshalPacket::fromBytes(sent[0].second).kind, mzMarshalPacket::Request);
    EXPECT_EQ(mzMarshalPacket::fromBytes(sent[1].second).kind, mzMarshalPacket::Reply);
    EXPECT_EQ(mzMarshalPacket::fromBytes(sent[1].second).requestId, mzMarshalPacket::fromBytes(sent[0].second).requestId);
}

TEST_F(mzIComCallCMarshalled, RequestWhoseChannelClosesWhileItRunsIsNotAnswered)
{
    const mzChannelId channel = remoteChannel(0x7ffc0002);
    FakeEndPoint endPoint(QStringLiteral("peer"), 100);
    endPoint.carry(channel);
    const mzIIDS iid("mzIRoutingTestHandler");
    mzComPtrC interceptorHolder;
    RecordingInterceptor *interceptor = RecordingInterceptor::make(interceptorHolder);
    ASSERT_EQ(m->registerExtInvoke(iid, interceptor->interceptor()), 0u);

    auto request = [&](qint64 requestId) {
        mzComVariantArrayC list(QVariantList{mzChannelId::current().toText(), iid.toString().toQString(), QStringLiteral("run")});
        mzComVariantArrayC marshalled;
        const QByteArray block = marshalBlock(m, mzObjectId(), list, marshalled);
        mzComQueueManagerC::instance()->handlePacket(channel, mzMarshalPacket::request(requestId, block).toBytes());
    };

    request(1);
    ASSERT_EQ(endPoint.sent().size(), 1);
    EXPECT_EQ(mzMarshalPacket::fromBytes(endPoint.sent()[0].second).requestId, 1);
    EXPECT_EQ(interceptor->takeEvents().count(QStringLiteral("run")), 1);

    bool closed = false;
    interceptor->hook = [&] {
        // Also called for the close itself; close once.
        if (!std::exchange(closed, true))
            mzComQueueManagerC::instance()->handleConnectionClosed(QUrl(QStringLiteral("lcom://localhost:9")), channel);
        return 0u;
    };
    request(2);
    const QStringList events = interceptor->takeEvents();
    EXPECT_EQ(events.count(QStringLiteral("run")), 1) << "the request still ran";
    EXPECT_EQ(events.count(QStringLiteral("closed")), 1);
    EXPECT_EQ(endPoint.sent().size(), 1) << "but its reply was not sent";
    m->unregisterExtInvoke(iid);
}

} // namespace
