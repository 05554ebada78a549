#include "marshalTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Requests as a peer sends them, served as the queue manager does.
class MarshalExternalInvoke : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m = serviceMarshaller(holder);
        ASSERT_TRUE(m);
        target = MarshalTargetC::make(targetHolder);
        mzComPtrC proxy;
        // Exported, and kept alive by this fixture's reference on the proxy.
        ASSERT_EQ(m->getProxyForObject(target->unknownInterface(), proxy, id), 0u);
        proxyHolder = proxy;
    }

    // Serves [object id, interface id, method, args...] from the peer; the
    // reply's values land in results. A reply that hands out objects is
    // meant for the peer and left unread (its raw bytes in lastReply).
    unsigned call(const mzObjectId &oid, const char *iid, const char *method, const QVariantList &args,
                  mzComVariantArrayC &results, const mzChannelId &from)
    {
        mzComVariantArrayC request;
        request.append(mzComVariantC(oid.toString()));
        request.append(mzComVariantC(mzIIDS(iid).toString()));
        request.append(mzComVariantC(QString::fromLatin1(method)));
        for (const QVariant &a : args)
            request.append(mzComVariantC(a));
        mzComVariantArrayC marshalled;
        const QByteArray bytes = marshalBlock(m, oid, request, marshalled);
        mzComBinaryC reply;
        const unsigned status = m->externalInvokeCall(from, mzComBinaryC(bytes), reply);
        results.clear();
        lastReply = reply.toQByteArray();
        if (status == 0 && reply.size() > 0 && headOf(lastReply).exported == 0) {
            EXPECT_EQ(demarshalBlock(m, reply.toQByteArray(), results), 0u);
        }
        if (status != 0) {
            EXPECT_EQ(reply.size(), 0);
        }
        return status;
    }
    unsigned call(const char *iid, const char *method, const QVariantList &args, mzComVariantArrayC &results)
    {
        return call(id, iid, method, args, results, peer);
    }

    mzComPtrT<mzISystemMarshallerV3> holder;
    mzISystemMarshallerImplC *m = nullptr;
    mzComPtrC targetHolder;
    MarshalTargetC *target = nullptr;
    mzComPtrC proxyHolder;
    mzObjectId id;
    const mzChannelId peer = peerChannel(21);
    QByteArray lastReply;
};

TEST_F(MarshalExternalInvoke, RequestsRunTheMethodAndAnswerItsResults)
{
    mzComVariantArrayC results;
    ASSERT_EQ(call("mzIDispatch", "invokeByName",
                   {QVariant(QStringLiteral("add")), QVariant(1), QVariant(QVariantList{QVariant(4), QVariant(5)})},
                   results),
              0u);
    ASSERT_EQ(results.count(), 3);
    EXPECT_EQ(results.at(0).toQVariant().toInt(), 0);
    EXPECT_EQ(results.at(1).toQVariant().toInt(), 9);

    // A failure travels as the method's status with its exception; the
    // exception is a reference the peer now holds.
    ASSERT_EQ(call("mzIDispatch", "invokeByName",
                   {QVariant(QStringLiteral("fail")), QVariant(1), QVariant(QVariantList{})}, results),
              0u);
    const BlockHead head = headOf(lastReply);
    ASSERT_EQ(head.exported, 1u);
    const mzObjectId exceptionId = mzObjectId::fromText(head.exportedIds.first());
    EXPECT_EQ(m->channelRefCount(peer, exceptionId), 1);
    mzComPtrC exceptionProxy;
    ASSERT_EQ(m->getObjectForId(exceptionId, exceptionProxy), 0u);
    mzComPtrC raised;
    mzComPtrT<mzIComObjectProxy>(exceptionProxy)->getBoundObject(raised);
    mzComPtrT<mzIException> exception(raised);
    ASSERT_TRUE(exception);
    mzComStringC text;
    exception->description(text);
    EXPECT_EQ(text.toQString(), QStringLiteral("failed on purpose"));
    exceptionProxy.clear();
    exception.clear();
    raised.clear();
    // The peer goes away: its reference on the exception is given back.
    m->onChannelClosed(peer, mzComStringC());
    EXPECT_EQ(m->getObjectForId(exceptionId, exceptionProxy), 1u);
}

TEST_F(MarshalExternalInvoke, PeersCountTheirReferencesAndLoseThemWithTheirChannel)
{
    const int before = mzComExternalConnectionCount();
    mzComVariantArrayC results;
    EXPECT_EQ(call("mzIUnknown", "addRef", {}, results), 0u);
    EXPECT_EQ(call("mzIUnknown", "addRef", {}, results), 0u);
    EXPECT_EQ(m->channelRefCount(peer, id), 2);
    EXPECT_EQ(mzComExternalConnectionCount(), before + 2);
    EXPECT_EQ(call("mzIUnknown", "release", {}, results), 0u);
    EXPECT_EQ(m->channelRefCount(peer, id), 1);
    // Another peer holds nothing, so it releases nothing.
    EXPECT_EQ(call(id, "mzIUnknown", "release", {}, results, peerChannel(22)), 1u);
    EXPECT_EQ(target->takeConnectionEvents(), (QStringList{"add", "add", "release:1"}));

    // A batch gives back what is counted and skips the rest.
    const QVariantList batch{QVariant(id.toText()), QVariant(mzObjectId::make(0, 0, 0x1, 0).toText()),
                             QVariant(QStringLiteral("no id"))};
    EXPECT_EQ(call("mzIUnknown", "batchRelease", batch, results), 0u);
    EXPECT_EQ(call("mzIUnknown", "batchRelease", batch, results), 1u);
    EXPECT_EQ(m->channelRefCount(peer, id), 0);
    EXPECT_EQ(mzComExternalConnectionCount(), before);

    // Two references still held when the channel closes go back with it.
    call("mzIUnknown", "addRef", {}, results);
    call("mzIUnknown", "addRef", {}, results);
    target->takeConnectionEvents();
    EXPECT_EQ(m->onChannelClosed(peer, mzComStringC()), 0u);
    EXPECT_EQ(target->takeConnectionEvents(), (QStringList{"release:2", "release:2"}));
    EXPECT_EQ(mzComExternalConnectionCount(), before);
    // A new connection of the same peer starts afresh.
    EXPECT_EQ(call("mzIUnknown", "addRef", {}, results), 0u);
    EXPECT_EQ(m->channelRefCount(peer, id), 1);
    m->onChannelClosed(peer, mzComStringC());
}

TEST_F(MarshalExternalInvoke, TheSystemObjectFindsAndCreatesObjects)
{
    const mzObjectId system = mzObjectId::make(mzComCurrentProcessId(), 0, 0, 0);
    int first = 0, second = 0;
    mzComPtrC otherHolder;
    MarshalTargetC::make(otherHolder);
    ASSERT_EQ(m->registerNamedObject(targetHolder, mzComStringC("marshalTest.named"), first), 0u);
    ASSERT_EQ(m->registerNamedObject(otherHolder, mzComStringC("marshalTest.named"), second), 0u);
    EXPECT_EQ(second, first + 1);

    struct Revoke {
        mzISystemMarshallerImplC *m;
        int first, second;
        ~Revoke()
        {
            m->revokeNamedObject(first);
            m->revokeNamedObject(second);
        }
    } revoke{m, first, second};

    // The answer [0, object] hands the object to the peer.
    mzComVariantArrayC results;
    EXPECT_EQ(call(system, "mzIUnknown", "getActiveObjectRemote", {QVariant(QStringLiteral("marshalTest.named"))},
                   results, peer),
              0u);
    const BlockHead head = headOf(lastReply);
    mzComPtrC otherProxy;
    mzObjectId otherId;
    m->getProxyForObject(otherHolder.get(), otherProxy, otherId);
    EXPECT_EQ(head.exportedIds, QStringList{otherId.toText()}) << "the later registration replaced the first";
    EXPECT_EQ(m->channelRefCount(peer, otherId), 1);
    otherProxy.clear();
    mzComPtrC found;

    for (const char *method : {"getActiveObjectRemote", "createObjectRemote"}) {
        ASSERT_EQ(call(system, "mzIUnknown", method, {QVariant(QStringLiteral("marshalTest.nothing"))}, results, peer),
                  0u);
        EXPECT_EQ(results.toQList(), QVariantList{QVariant(1)}) << method;
    }
    EXPECT_EQ(call(system, "mzIUnknown", "somethingElse", {}, results, peer), 1u);

    // Revoking the first number removes the name; the second then only
    // its number.
    EXPECT_EQ(m->findNamedObject(mzComStringC("marshalTest.named"), found), 0u);
    EXPECT_EQ(m->revokeNamedObject(first), 0u);
    EXPECT_EQ(m->findNamedObject(mzComStringC("marshalTest.named"), found), 1u);
    EXPECT_EQ(m->revokeNamedObject(second), 0u);
    EXPECT_EQ(m->revokeNamedObject(second), 1u);
    m->onChannelClosed(peer, mzComStringC());
}

TEST_F(MarshalExternalInvoke, HandlersTakeTheirInterfaceBeforeEverythingElse)
{
    mzComPtrC recHolder;
    RecordingInterceptor *rec = RecordingInterceptor::make(recHolder);
    m->registerExtInvoke(mzIUnknown::interfaceId(), rec->interceptor());
    mzComVariantArrayC results;
    EXPECT_EQ(call("mzIUnknown", "addRef", {}, results), 0u);
    m->unregisterExtInvoke(mzIUnknown::interfaceId());
    EXPECT_EQ(rec->takeEvents(), QStringList{QStringLiteral("addRef")});
    EXPECT_EQ(m->channelRefCount(peer, id), 0) << "a handler's addRef counts nothing";
}

TEST_F(MarshalExternalInvoke, BadRequestsAreRefused)
{
    mzComVariantArrayC results;
    // The interface test needs its one argument; an id of no exported
    // object finds nothing.
    EXPECT_EQ(call("mzIUnknown", "testQueryInterface", {}, results), 1u);
    EXPECT_EQ(call(mzObjectId::make(mzComCurrentProcessId(), 0, 0x1234, 0), "mzIDispatch", "invokeByName", {}, results,
                   peer),
              1u);

    mzComBinaryC reply;
    EXPECT_EQ(m->externalInvokeCall(peer, mzComBinaryC(QByteArray("garbage")), reply), 1u);
    EXPECT_EQ(reply.size(), 0);
    mzComVariantArrayC two;
    two.append(mzComVariantC(id.toString()));
    two.append(mzComVariantC(QStringLiteral("mzIDispatch")));
    mzComVariantArrayC marshalled;
    EXPECT_EQ(m->externalInvokeCall(peer, mzComBinaryC(marshalBlock(m, id, two, marshalled)), reply), 1u);
}

} // namespace
