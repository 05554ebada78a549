#include "marshalTestSupport.h"
#include "mzComRoutingTestSupport.h"

#include "TavoCore/mzcom/marshal/mzComDefaultProxy.h"
#include "TavoCore/win/minidump.h"
#include "PConfigTestUtil.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <thread>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

mzComPtrC identityOfStub(const mzComPtrT<mzIComObjectStubEx> &stub)
{
    mzComPtrC identity;
    stub->queryInterface(mzIUnknown::interfaceId(), identity);
    return identity;
}

class MarshalProxyStub : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m = serviceMarshaller(holder);
        ASSERT_TRUE(m);
        target = MarshalTargetC::make(targetHolder);
        ASSERT_EQ(m->getProxyForObject(target->unknownInterface(), proxyHolder, id), 0u);
        proxy = mzComPtrT<mzIComObjectProxy>(proxyHolder);
        ASSERT_TRUE(proxy);
    }

    // A default stub for the target, as another thread or process holds it;
    // the target is free-threaded, so the stub's calls reach it at once.
    mzComPtrT<mzIComObjectStubEx> stubFor(const mzObjectId &objectId)
    {
        mzComPtrT<mzIComObjectStubEx> stub;
        EXPECT_EQ(mzComCreateObject(mzIIDS("mzComDefaultStubC"), stub), 0u);
        if (stub)
            stub->init(m->unknownInterface(), objectId);
        return stub;
    }

    mzComPtrT<mzISystemMarshallerV3> holder;
    mzISystemMarshallerImplC *m = nullptr;
    mzComPtrC targetHolder;
    MarshalTargetC *target = nullptr;
    mzComPtrC proxyHolder;
    mzComPtrT<mzIComObjectProxy> proxy;
    mzObjectId id;
};

TEST_F(MarshalProxyStub, ExportingGivesOneProxyAndIdPerObject)
{
    mzComPtrC again;
    mzObjectId againId;
    ASSERT_EQ(m->getProxyForObject(target->unknownInterface(), again, againId), 0u);
    EXPECT_EQ(again, proxyHolder);
    EXPECT_EQ(againId, id);
    // Exporting the proxy exports the object behind it.
    ASSERT_EQ(m->getProxyForObject(proxyHolder.get(), again, againId), 0u);
    EXPECT_EQ(again, proxyHolder);
    EXPECT_EQ(againId, id);
    EXPECT_EQ(id.getObjectPtr(), quint64(quintptr(target->unknownInterface())));
    EXPECT_TRUE(id.isLocalThread());

    mzComPtrC found;
    ASSERT_EQ(m->getObjectForId(id, found), 0u);
    EXPECT_EQ(found, proxyHolder);
    // An id of this thread resolves to the object itself, never to a stub.
    ASSERT_EQ(m->lookupStubForId(id, found), 0u);
    EXPECT_EQ(found.get(), target->unknownInterface());
    ASSERT_EQ(m->getStubForObject(target->unknownInterface(), found), 0u);
    EXPECT_EQ(found.get(), target->unknownInterface());

    // The last reference deletes the proxy and its registration.
    found.clear();
    again.clear();
    proxy.clear();
    proxyHolder.clear();
    EXPECT_EQ(m->getObjectForId(id, found), 1u);
    EXPECT_EQ(target->refCount(), 1);
}

TEST_F(MarshalProxyStub, StubCallsReachTheObjectThroughItsProxy)
{
    mzComPtrT<mzIComObjectStubEx> stub = stubFor(id);
    ASSERT_TRUE(stub);
    mzComPtrT<mzIDispatch> dispatch(stub);
    ASSERT_TRUE(dispatch);
    // The typed stub lives inside the default stub.
    mzComPtrC identity;
    dispatch->queryInterface(mzIUnknown::interfaceId(), identity);
    EXPECT_EQ(identity, identityOfStub(stub));

    mzComVariantArrayC args;
    args.append(mzComVariantC(2));
    args.append(mzComVariantC(40));
    mzComVariantC result;
    mzComPtrT<mzIException> exception;
    ASSERT_EQ(dispatch->invokeByName(mzComStringC("add"), mzComCallMethod, args, result, exception), 0u);
    int sum = 0;
    result.get(sum);
    EXPECT_EQ(sum, 42);
    EXPECT_FALSE(exception);

    // A failing method brings its exception along.
    EXPECT_EQ(dispatch->invokeByName(mzComStringC("fail"), mzComCallMethod, mzComVariantArrayC(), result, exception), 1u);
    ASSERT_TRUE(exception);
    mzComStringC text;
    exception->description(text);
    EXPECT_EQ(text.toQString(), QStringLiteral("failed on purpose"));

    // An interface the object lacks is asked for once, then remembered.
    const int asked = target->timesAsked("mzIException");
    mzComPtrT<mzIException> missing(stub);
    EXPECT_FALSE(missing);
    EXPECT_EQ(target->timesAsked("mzIException"), asked + 1);
    missing = mzComPtrT<mzIException>(stub);
    EXPECT_FALSE(missing);
    EXPECT_EQ(target->timesAsked("mzIException"), asked + 1);
    // One without a registered typed stub is refused without asking.
    EXPECT_FALSE(mzComPtrT<mzISystemMarshaller>(stub));

    // Cut off: calls fail at once, and so does every new interface query.
    stub->setDisconnected();
    EXPECT_EQ(dispatch->invokeByName(mzComStringC("add"), mzComCallMethod, args, result, exception), 1u);
    EXPECT_FALSE(mzComPtrT<mzIDispatch>(stub));
    mzComVariantArrayC results;
    EXPECT_EQ(stub->invoke(mzIDispatch::interfaceId(), mzComStringC("invokeByName"), args, results), 1u);
    EXPECT_EQ(stub->invokeAsync(mzIDispatch::interfaceId(), mzComStringC("invokeByName"), args), 1u);
}

// Two objects in a collection.
class PairCollectionC : public mzComObjectT<mzIComObjectCollection>
{
public:
    mzComPtrC items[2];
    unsigned count(int &out) override
    {
        out = 2;
        return 0;
    }
    unsigned item(int index, mzComPtrC &out) override
    {
        out.clear();
        if (index < 0 || index > 1)
            return 1;
        out = items[index];
        return 0;
    }
};

TEST_F(MarshalProxyStub, ExceptionsAndCollectionsAnswerThroughTheirTypedStubs)
{
    mzComPtrT<mzIException> inner = mzComCreateException(mzComStringC("inner"), mzComStringC("first"));
    mzComPtrT<mzIException> raised = mzComCreateException(mzComStringC("outer"), mzComStringC("second"), inner.get());
    mzComPtrC proxy;
    mzObjectId raisedId;
    ASSERT_EQ(m->getProxyForObject(raised.get(), proxy, raisedId), 0u);
    mzComPtrT<mzIException> remote(stubFor(raisedId));
    ASSERT_TRUE(remote);
    EXPECT_NE(static_cast<mzIUnknown *>(remote.get()), static_cast<mzIUnknown *>(raised.get()));
    mzComStringC text;
    ASSERT_EQ(remote->source(text), 0u);
    EXPECT_EQ(text.toQString(), QStringLiteral("outer"));
    ASSERT_EQ(remote->description(text), 0u);
    EXPECT_EQ(text.toQString(), QStringLiteral("second"));
    mzComPtrT<mzIException> chained;
    ASSERT_EQ(remote->getInnerException(chained), 0u);
    EXPECT_EQ(chained.get(), inner.get()) << "the same thread gets the object itself";

    PairCollectionC *collection = new PairCollectionC;
    mzComPtrC collectionHolder(collection->unknownInterface());
    collection->items[1] = targetHolder;
    mzComPtrC collectionProxy;
    mzObjectId collectionId;
    ASSERT_EQ(m->getProxyForObject(collection->unknownInterface(), collectionProxy, collectionId), 0u);
    mzComPtrT<mzIComObjectCollection> list(stubFor(collectionId));
    ASSERT_TRUE(list);
    int n = 0;
    ASSERT_EQ(list->count(n), 0u);
    EXPECT_EQ(n, 2);
    mzComPtrC item;
    ASSERT_EQ(list->item(1, item), 0u);
    mzComPtrC identity;
    targetHolder->queryInterface(mzIUnknown::interfaceId(), identity);
    EXPECT_EQ(item, identity);
    EXPECT_EQ(list->item(5, item), 1u);
}

TEST_F(MarshalProxyStub, StubsReportWhereTheirObjectLives)
{
    const int pid = mzComCurrentProcessId();
    const struct {
        mzObjectId id;
        int location;
    } cases[] = {
        {mzObjectId::make(pid, mzComCurrentThreadId(), 1, 0), 0},
        {mzObjectId::make(pid, 0, 1, 0), 0},
        {mzObjectId::make(pid, mzComCurrentThreadId() + 1, 1, 0), 1},
        {mzObjectId::make(pid + 1, 0, 1, 0), 2},
        {mzObjectId::make(pid, 0, 1, mzComHostHash() ^ 0x55), 3},
        {mzObjectId(), 3},
    };
    for (const auto &c : cases) {
        mzComPtrT<mzIComObjectStubEx> stub = stubFor(c.id);
        ASSERT_TRUE(stub);
        int location = -1;
        EXPECT_EQ(stub->getLocation(location), 0u);
        EXPECT_EQ(location, c.location) << c.id.toText().toStdString();
    }
}

TEST_F(MarshalProxyStub, CallTimeoutsArePerThreadAndConsumedByOneCall)
{
    mzComPtrT<mzIComObjectStubEx> stub = stubFor(id);
    ASSERT_TRUE(stub);
    EXPECT_EQ(mzComSetCallTimeout(stub.get(), 500), 0u);
    EXPECT_EQ(mzComSetCallTimeout(target->unknownInterface(), 500), 1u);
    // The time-out set here is not another thread's; both calls still run.
    std::thread other([&] {
        mzComVariantArrayC results;
        EXPECT_EQ(stub->invoke(mzIUnknown::interfaceId(), mzComStringC("testQueryInterface"),
                               mzComVariantArrayC(QVariantList{QVariant(mzIIDS("mzIDispatch").toString().toQString())}), results),
                  0u);
    });
    other.join();
    EXPECT_EQ(mzComSetCallTimeout(stub.get(), 0), 0u);
}

TEST_F(MarshalProxyStub, ProxyAnswersTestQueryInterfaceAndRefusesTheRest)
{
    const struct {
        const char *iid, *method;
        QVariantList args;
        unsigned status;
        QVariantList results;
    } cases[] = {
        {"mzIUnknown", "testQueryInterface", {QVariant(mzIIDS("mzIDispatch").toString().toQString())}, 0, {QVariant(0)}},
        {"mzIUnknown", "testQueryInterface", {QVariant(mzIIDS("mzIWeakRef").toString().toQString())}, 0, {QVariant(1)}},
        {"mzIUnknown", "testQueryInterface", {QVariant(QStringLiteral("a")), QVariant(QStringLiteral("b"))}, 1, {}},
        {"mzIUnknown", "queryInterface", {QVariant(mzIIDS("mzIDispatch").toString().toQString())}, 1, {}},
        {"mzIWeakRef", "@0", {}, 1, {}},
        {"mzIDispatch", "noSuchMethod", {}, 1, {}},
    };
    for (const auto &c : cases) {
        mzComVariantArrayC results;
        EXPECT_EQ(proxy->invoke(mzIIDS(c.iid), mzComStringC(c.method), mzComVariantArrayC(c.args), results), c.status)
            << c.iid << " " << c.method;
        EXPECT_EQ(results.toQList(), c.results) << c.iid << " " << c.method;
    }
    // The answer for a missing interface is remembered.
    const int asked = target->timesAsked("mzIWeakRef");
    mzComVariantArrayC results;
    proxy->invoke(mzIUnknown::interfaceId(), mzComStringC("testQueryInterface"),
                  mzComVariantArrayC(QVariantList{QVariant(mzIIDS("mzIWeakRef").toString().toQString())}), results);
    EXPECT_EQ(target->timesAsked("mzIWeakRef"), asked);

    // A proxy bound to nothing answers nothing.
    mzComPtrT<mzIComObjectProxy> unbound;
    ASSERT_EQ(mzComCreateObject(mzIIDS("mzComDefaultProxyC"), unbound), 0u);
    results.clear();
    EXPECT_EQ(unbound->invoke(mzIDispatch::interfaceId(), mzComStringC("invokeByName"), mzComVariantArrayC(), results),
              1u);
}

TEST_F(MarshalProxyStub, StubsOfForeignIdsAreFoundMadeAndForgotten)
{
    const mzChannelId peer = peerChannel(3);
    const mzObjectId foreign = mzObjectId::make(peer.number(), 0, 0x99, peer.getNodeId());
    mzComPtrC found;
    EXPECT_EQ(m->lookupStubForId(foreign, found), 1u);
    EXPECT_FALSE(found);
    ASSERT_EQ(m->createStubForId(foreign, found), 0u);
    mzComPtrT<mzIComObjectStub> stub(found);
    ASSERT_TRUE(stub);
    mzObjectId stubId;
    stub->getObjectId(stubId);
    EXPECT_EQ(stubId, foreign);
    mzComPtrC again;
    ASSERT_EQ(m->acquireStubForId(foreign, again), 0u);
    EXPECT_EQ(again, found);
    again.clear();
    stub.clear();
    found.clear();
    // The last release forgot it.
    EXPECT_EQ(m->lookupStubForId(foreign, found), 1u);

    // A stub for another thread's object holds a reference on its proxy.
    const mzObjectId otherThread = mzObjectId::make(mzComCurrentProcessId(), mzComCurrentThreadId() + 1,
                                                    id.getObjectPtr(), 0);
    mzComDefaultProxyC *proxyObject = dynamic_cast<mzComDefaultProxyC *>(proxyHolder.get());
    ASSERT_TRUE(proxyObject);
    const int32_t before = proxyObject->refCount();
    ASSERT_EQ(m->acquireStubForId(otherThread, found), 0u);
    EXPECT_EQ(proxyObject->refCount(), before + 1);
    int location = -1;
    mzComPtrT<mzIComObjectStub>(found)->getLocation(location);
    EXPECT_EQ(location, 1);
    found.clear();
    EXPECT_EQ(proxyObject->refCount(), before);
    // An id whose object was never exported gets no stub.
    const mzObjectId unknown = mzObjectId::make(mzComCurrentProcessId(), mzComCurrentThreadId() + 1, 0x5, 0);
    EXPECT_EQ(m->acquireStubForId(unknown, found), 1u);
}

TEST_F(MarshalProxyStub, ChannelCloseCutsOffTheStubsOfThePeer)
{
    const mzChannelId peer = peerChannel(11);
    const mzObjectId foreign = mzObjectId::make(peer.number(), 0, 0x77, peer.getNodeId());
    mzComPtrC found;
    ASSERT_EQ(m->createStubForId(foreign, found), 0u);
    mzComPtrT<mzIComObjectStubEx> stub(found);
    ASSERT_TRUE(stub);
    EXPECT_EQ(m->onChannelClosed(peer, mzComStringC("lcom://localhost:1")), 0u);
    mzComVariantArrayC results;
    EXPECT_EQ(stub->invoke(mzIDispatch::interfaceId(), mzComStringC("x"), mzComVariantArrayC(), results), 1u);
    // No longer found by id: a later reference makes a new stub.
    mzComPtrC other;
    EXPECT_EQ(m->lookupStubForId(foreign, other), 1u);
    ASSERT_EQ(m->createStubForId(foreign, other), 0u);
    EXPECT_NE(other, found);
}

TEST_F(MarshalProxyStub, StubOfAnotherThreadCarriesCallsThereWithinTheirTimeout)
{
    RegisteredThread worker;
    const mzObjectId there = mzObjectId::make(mzComCurrentProcessId(), worker.id(), id.getObjectPtr(), 0);
    mzComPtrC found;
    ASSERT_EQ(m->acquireStubForId(there, found), 0u);
    ASSERT_NE(found.get(), target->unknownInterface());
    mzComPtrT<mzIDispatch> dispatch(found);
    ASSERT_TRUE(dispatch);

    const mzComVariantArrayC args(QVariantList{QVariant(2), QVariant(40)});
    mzComVariantC result;
    mzComPtrT<mzIException> exception;
    ASSERT_EQ(dispatch->invokeByName(mzComStringC("add"), mzComCallMethod, args, result, exception), 0u);
    EXPECT_EQ(result.toQVariant().toInt(), 42);
    EXPECT_EQ(target->lastThread.loadAcquire(), worker.id());

    // The worker is kept busy; a call with a time-out gives up, and the
    // time-out is used up by that one call.
    ASSERT_EQ(dispatch->invokeByName(mzComStringC("wait"), mzComCallMethod | proxyCallAsync, mzComVariantArrayC(),
                                     result, exception),
              0u);
    EXPECT_EQ(mzComSetCallTimeout(found.get(), 300), 0u);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(dispatch->invokeByName(mzComStringC("add"), mzComCallMethod, args, result, exception), 1u);
    EXPECT_GE(clock.elapsed(), 250);
    EXPECT_LT(clock.elapsed(), 5000);
    target->gate.release();
    result = mzComVariantC();
    EXPECT_EQ(dispatch->invokeByName(mzComStringC("add"), mzComCallMethod, args, result, exception), 0u);
    EXPECT_EQ(result.toQVariant().toInt(), 42);

    // The stub of the other thread held a reference on the proxy; it goes
    // with the stub.
    mzComDefaultProxyC *proxyObject = dynamic_cast<mzComDefaultProxyC *>(proxyHolder.get());
    const int32_t withStub = proxyObject->refCount();
    dispatch.clear();
    found.clear();
    EXPECT_EQ(proxyObject->refCount(), withStub - 1);
}

// Run in a child: a fault inside a method fails the call and leaves the
// proxy usable. The exit code tells the parent which check failed.
int guardedCrashInChild(mzIComObjectProxy *proxy)
{
    mzComVariantArrayC args;
    args.append(mzComVariantC(QStringLiteral("crash")));
    args.append(mzComVariantC(1));
    args.append(mzComVariantC(mzComVariantArrayC()));
    mzComVariantArrayC results;
    if (invokeProxyGuarded(proxy, mzIDispatch::interfaceId(), mzComStringC("invokeByName"), args, results) != 1)
        return 10;
    args[0] = mzComVariantC(QStringLiteral("add"));
    results.clear();
    if (invokeProxyGuarded(proxy, mzIDispatch::interfaceId(), mzComStringC("invokeByName"), args, results) != 0)
        return 11;
    return results.count() == 3 ? 0 : 12;
}

TEST_F(MarshalProxyStub, CrashInAMethodFailsOnlyThatCall)
{
    if (qEnvironmentVariableIsSet("TESSARO_USER"))
        GTEST_SKIP() << "TESSARO_USER is set in the environment";
    QTemporaryDir dir;
    {
        PConfigTest::ScopedVariables user{{"TESSARO_USER", dir.path()}};
        prepareCrashReports();
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(guardedCrashInChild(proxy.get()));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
