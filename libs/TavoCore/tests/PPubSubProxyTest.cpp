#include "TavoCore/qt/PPubSubProxy.h"

#include "marshalTestSupport.h"
#include "scriptProxyTestSupport.h"

#include <gtest/gtest.h>

namespace {

mzComPtrT<mzIDispatch> create(const char *progId)
{
    mzComPtrT<mzIDispatch> object;
    mzComCreateObject(mzIIDS(progId), object);
    return object;
}

// A script handler bound to the "onMessage" of a new script PubSub that
// subscribed the topic.
struct Subscriber {
    mzComPtrT<mzIDispatch> bus = create("qrvtools.PubSub");
    mzComPtrT<mzIDispatch> holder;
    ScriptHandler *handler = ScriptHandler::make(holder);
    explicit Subscriber(const QString &topic)
    {
        callMethod(bus, "subscribe", {topic});
        callMethod(bus, "connect", {QStringLiteral("onMessage"), objectArgument(holder), QStringLiteral("got")});
    }
};

} // namespace

TEST(prxPubSub, ScriptsPublishAndReceiveThroughTheirHandlers)
{
    mzComPtrT<mzIDispatch> publisher = create("QRVTOOLS.pubsub");
    ASSERT_TRUE(publisher);
    Subscriber sub(QStringLiteral("sp.t"));
    ASSERT_TRUE(sub.bus);

    // A text, or an array of one text, arrives as the text itself.
    EXPECT_EQ(callMethod(publisher, "publish", {QStringLiteral("sp.t"), QStringLiteral("hello")}).result.toQVariant(),
              QVariant(0));
    callMethod(publisher, "publish", {QStringLiteral("sp.t"), QVariantList{QStringLiteral("one")}});
    callMethod(publisher, "publish", {QStringLiteral("sp.t"), QVariantList{1, 2}});
    callMethod(publisher, "send", {QStringLiteral("sp.t"), QByteArray("raw")});
    // Numbers and empty values are not sent; the call still succeeds.
    EXPECT_EQ(callMethod(publisher, "publish", {QStringLiteral("sp.t"), 42}).status, 0u);
    EXPECT_EQ(callMethod(publisher, "publish", {QStringLiteral("sp.t"), QVariant()}).status, 0u);

    const QVector<ScriptHandler::Call> &calls = sub.handler->calls;
    ASSERT_EQ(calls.size(), 4);
    for (const ScriptHandler::Call &c : calls) {
        EXPECT_EQ(c.method, QStringLiteral("got"));
        ASSERT_EQ(c.args.size(), 3);
        EXPECT_EQ(c.args[0], QVariant(QStringLiteral("sp.t")));
        EXPECT_EQ(c.args[2].userType(), mzObjectIdMetaTypeId());
    }
    EXPECT_EQ(calls[0].args[1], QVariant(QStringLiteral("hello")));
    EXPECT_EQ(calls[1].args[1], QVariant(QStringLiteral("one")));
    EXPECT_EQ(calls[2].args[1].toList(), (QVariantList{1, 2}));
    EXPECT_EQ(calls[3].args[1], QVariant(QByteArray("raw")));

    // The publisher's proxy is the sender.
    mzComPtrT<mzIComNativePointer> native(publisher);
    void *pointer = nullptr;
    native->getNativePointer(mzComStringC("prxPubSub"), proxyModuleToken(), pointer);
    prxPubSub *publisherBus = static_cast<prxPubSub *>(static_cast<proxyObjectC *>(pointer));
    EXPECT_EQ(calls[0].args[2].value<mzObjectId>(), publisherBus->objectId());

    // "disconnect" removes the handler's bindings; the subscription stays.
    callMethod(sub.bus, "disconnect", {objectArgument(sub.holder), QStringLiteral("GOT")});
    callMethod(publisher, "send", {QStringLiteral("sp.t"), QStringLiteral("unseen")});
    EXPECT_EQ(calls.size(), 4);
}

TEST(prxPubSub, RepliesGoToTheSenderOnly)
{
    ensureValueHolders();
    Subscriber asker(QStringLiteral("sp.ask")), other(QStringLiteral("sp.reply")), answerer(QStringLiteral("sp.q"));
    callMethod(asker.bus, "publish", {QStringLiteral("sp.q"), QStringLiteral("question")});
    ASSERT_EQ(answerer.handler->calls.size(), 1);
    const QVariant sender = answerer.handler->calls[0].args[2];

    // The sender argument, or a script id object wrapping it.
    EXPECT_EQ(callMethod(answerer.bus, "replyTo", {sender, QStringLiteral("sp.reply"), QStringLiteral("a1")}).status,
              0u);
    prxObjectId *wrapped = new prxObjectId(sender);
    mzComPtrT<mzIDispatch> wrappedHolder(wrapped->getControllingUnknown());
    callMethod(answerer.bus, "replyTo", {objectArgument(wrappedHolder), QStringLiteral("sp.reply"), QByteArray("a2")});
    callMethod(answerer.bus, "publishTo",
               {objectArgument(wrappedHolder), QStringLiteral("sp.reply"), QVariantList{1, 2}});
    ASSERT_EQ(asker.handler->calls.size(), 3);
    EXPECT_EQ(asker.handler->calls[0].args[1], QVariant(QStringLiteral("a1")));
    EXPECT_EQ(asker.handler->calls[1].args[1], QVariant(QByteArray("a2")));
    EXPECT_EQ(asker.handler->calls[2].args[1].toList(), (QVariantList{1, 2}));
    EXPECT_TRUE(other.handler->calls.isEmpty());

    // A channel id is no object id, and a text is no handler.
    prxChannelId *channel = new prxChannelId(QVariant::fromValue(mzChannelId::current()));
    mzComPtrT<mzIDispatch> channelHolder(channel->getControllingUnknown());
    EXPECT_NE(callMethod(answerer.bus, "replyTo", {objectArgument(channelHolder), QStringLiteral("sp.reply"),
                                                   QStringLiteral("x")})
                  .status,
              0u);
    EXPECT_NE(callMethod(answerer.bus, "connect", {QStringLiteral("onMessage"), QStringLiteral("text"),
                                                   QStringLiteral("got")})
                  .status,
              0u);
    EXPECT_EQ(asker.handler->calls.size(), 3);
}

TEST(prxPubSub, ConnectionEventsReachTheScript)
{
    mzComPtrT<mzISystemMarshallerV3> m;
    mzISystemMarshallerImplC *impl = serviceMarshaller(m);
    ASSERT_TRUE(impl);
    mzComPtrT<mzIExtInvokeInterceptor> service = impl->interceptorFor(mzIIDS("IPubSub"));
    ASSERT_TRUE(service);

    Subscriber sub(QStringLiteral("sp.conn"));
    callMethod(sub.bus, "connect", {QStringLiteral("onConnect"), objectArgument(sub.holder), QStringLiteral("up")});
    callMethod(sub.bus, "connect",
               {QStringLiteral("onDisconnect"), objectArgument(sub.holder), QStringLiteral("down")});
    const mzChannelId peer(mzChannelId::current().number() + 1);
    mzComVariantArrayC args(QVariantList{peer.toText(), QStringList()});
    mzComVariantArrayC result;
    service->onExternalInvoke(mzObjectId::fromText(mzChannelId::current().toText()), mzIIDS("IPubSub"),
                              mzComStringC("telltopics"), args, result);
    service->onConnectionClosed(peer, mzComStringC("mzcom://host:1"));

    ASSERT_EQ(sub.handler->methods(), (QStringList{"up", "down"}));
    const QVariantList up = sub.handler->calls[0].args;
    ASSERT_EQ(up.size(), 2);
    EXPECT_EQ(up[0].userType(), mzChannelIdMetaTypeId());
    EXPECT_EQ(up[0].value<mzChannelId>(), peer);
    EXPECT_EQ(sub.handler->calls[1].args[1], QVariant(QStringLiteral("mzcom://host:1")));
}

TEST(prxPubSub, DestroyingTheScriptObjectLeavesItsTopics)
{
    Subscriber sub(QStringLiteral("sp.gone"));
    mzComPtrT<mzIDispatch> publisher = create("qrvtools.PubSub");
    sub.bus.clear();
    callMethod(publisher, "send", {QStringLiteral("sp.gone"), QStringLiteral("nobody")});
    EXPECT_TRUE(sub.handler->calls.isEmpty());
    EXPECT_EQ(sub.handler->refCount(), 1); // the binding went with the object
}

TEST(prxObjectId, IdsReadFromTheWrappedValue)
{
    ensureValueHolders();
    const mzObjectId id(4660, 0, 0x1234, 90);
    prxObjectId *objectId = new prxObjectId(QVariant::fromValue(id));
    mzComPtrT<mzIDispatch> o(objectId->getControllingUnknown());
    prxChannelId *channelId = new prxChannelId(QVariant::fromValue(mzChannelId(id)));
    mzComPtrT<mzIDispatch> c(channelId->getControllingUnknown());

    struct Case {
        const char *member;
        QVariant object, channel;
    } cases[] = {
        {"toString", id.toText(), mzChannelId(id).toText()},
        {"getProcessId", 4660, 4660},
        {"getNodeId", qulonglong(90), qulonglong(90)},
        {"getThreadId", qulonglong(0), qulonglong(0)},
        {"getObjectPtr", qulonglong(0x1234), qulonglong(0)},
    };
    for (const Case &k : cases) {
        EXPECT_EQ(callMethod(o, k.member).result.toQVariant(), k.object) << k.member;
        EXPECT_EQ(callMethod(c, k.member).result.toQVariant(), k.channel) << k.member;
    }

    // Made by script: an empty value, read as the all-zero id.
    mzComPtrT<mzIDispatch> empty = create("qrvtools.objectid");
    ASSERT_TRUE(empty);
    EXPECT_EQ(callMethod(empty, "toString").result.toQVariant(), QVariant(QStringLiteral("0000:")));
    EXPECT_EQ(callMethod(empty, "getProcessId").result.toQVariant(), QVariant(0));
    EXPECT_TRUE(create("qrvtools.channelid"));

    // Values of the id types that reach script become these classes.
    mzIIDS cls;
    ASSERT_TRUE(mzComVariantC::typeClass(mzObjectIdMetaTypeId(), cls));
    EXPECT_EQ(cls, mzIIDS("qrvtools.objectid"));
    ASSERT_TRUE(mzComVariantC::typeClass(mzChannelIdMetaTypeId(), cls));
    EXPECT_EQ(cls, mzIIDS("qrvtools.channelid"));
}
