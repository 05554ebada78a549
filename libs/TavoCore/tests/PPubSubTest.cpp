#include "TavoCore/qt/PPubSub.h"

#include "marshalTestSupport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Records what the service delivers, in place of the signals.
class Probe : public PubSub
{
public:
    struct Message {
        QString topic;
        QStringList payload;
        mzObjectId sender;
    };
    ~Probe() override { detachFromBus(); }

    QVector<Message> messages;
    QStringList events;
    std::function<void(Probe *, const QString &, const mzObjectId &)> onReceive;

protected:
    void deliverMessage(const QString &topic, const mzComVariantArrayC &message, const mzObjectId &sender) override
    {
        messages.append({topic, argumentTexts(message), sender});
        if (onReceive)
            onReceive(this, topic, sender);
    }
    void deliverConnect(const mzChannelId &peer, const QString &name) override
    {
        events << QStringLiteral("connect %1 %2").arg(peer.number()).arg(name);
    }
    void deliverDisconnect(const mzChannelId &peer, const QString &name) override
    {
        events << QStringLiteral("disconnect %1 %2").arg(peer.number()).arg(name);
    }
};

mzComVariantArrayC array(const QVariantList &items)
{
    return mzComVariantArrayC(items);
}

auto arraySignal = qOverload<const QString &, const mzComVariantArrayC &, const mzObjectId &>(&PubSub::onMessage);
auto textSignal = qOverload<const QString &, const QString &, const mzObjectId &>(&PubSub::onMessage);

} // namespace

TEST(PPubSub, LocalSubscribersReceiveEveryMessageButThePublisher)
{
    PubSub a, b, c;
    QSignalSpy toA(&a, arraySignal), toB(&b, arraySignal), toC(&c, arraySignal), textToB(&b, textSignal);
    a.subscribe(QStringLiteral("loc.t"));
    b.subscribe(QStringLiteral("loc.t"));
    c.subscribe(QStringLiteral("loc.u"));

    a.send(QStringLiteral("loc.t"), QStringLiteral("hello"));
    ASSERT_EQ(toB.count(), 1);
    EXPECT_EQ(toB[0][0].toString(), QStringLiteral("loc.t"));
    EXPECT_EQ(argumentTexts(toB[0][1].value<mzComVariantArrayC>()), QStringList{QStringLiteral("hello")});
    EXPECT_EQ(toB[0][2].value<mzObjectId>(), a.objectId());
    EXPECT_EQ(textToB.count(), 0); // every message arrives as an array
    EXPECT_EQ(toA.count(), 0);
    EXPECT_EQ(toC.count(), 0);

    a.publish(QStringLiteral("loc.t"), array({1, QStringLiteral("two")}));
    ASSERT_EQ(toB.count(), 2);
    EXPECT_EQ(argumentTexts(toB[1][1].value<mzComVariantArrayC>()), (QStringList{"1", "two"}));

    b.send(QStringLiteral("loc.t"), QByteArray("\x01\x02", 2));
    ASSERT_EQ(toA.count(), 1);
    const mzComVariantArrayC bytes = toA[0][1].value<mzComVariantArrayC>();
    ASSERT_EQ(bytes.count(), 1);
    EXPECT_TRUE(bytes.at(0).isBinary());
    EXPECT_EQ(bytes.at(0).toQVariant().toByteArray(), QByteArray("\x01\x02", 2));

    c.publish(QStringLiteral("loc.nobody"), mzComVariantC(5));
    c.publish(QStringLiteral("LOC.T"), mzComVariantC(5)); // topics are exact
    EXPECT_EQ(toA.count() + toB.count(), 3);
}

TEST(PPubSub, DirectedMessagesReachOneObjectWhateverItSubscribed)
{
    Probe a, b, c;
    b.subscribe(QStringLiteral("dir.t"));
    // b answers every message to its sender.
    b.onReceive = [](Probe *self, const QString &topic, const mzObjectId &sender) {
        self->replyTo(sender, topic + QStringLiteral(".reply"), QStringLiteral("ok"));
    };
    a.send(QStringLiteral("dir.t"), QStringLiteral("question"));
    ASSERT_EQ(a.messages.size(), 1);
    EXPECT_EQ(a.messages[0].topic, QStringLiteral("dir.t.reply"));
    EXPECT_EQ(a.messages[0].payload, QStringList{QStringLiteral("ok")});
    EXPECT_EQ(a.messages[0].sender, b.objectId());
    EXPECT_TRUE(c.messages.isEmpty());

    c.publishTo(a.objectId(), QStringLiteral("any"), mzComVariantC(QStringLiteral("direct")));
    ASSERT_EQ(a.messages.size(), 2);
    EXPECT_EQ(a.messages[1].payload, QStringList{QStringLiteral("direct")});

    a.publishTo(a.objectId(), QStringLiteral("self"), mzComVariantC(1));
    mzObjectId gone;
    {
        Probe d;
        gone = d.objectId();
    }
    a.publishTo(gone, QStringLiteral("gone"), mzComVariantC(1));
    EXPECT_EQ(a.messages.size(), 2);
    EXPECT_EQ(b.messages.size(), 1);
}

TEST(PPubSub, UnsubscribeAndDestructionLeaveTheTopic)
{
    Probe a, b;
    b.subscribe(QStringLiteral("un.t"));
    b.subscribe(QStringLiteral("un.t"));
    b.unsubscribe(QStringLiteral("un.never"));
    a.send(QStringLiteral("un.t"), QStringLiteral("1"));
    EXPECT_EQ(b.messages.size(), 1);
    b.unsubscribe(QStringLiteral("un.t"));
    a.send(QStringLiteral("un.t"), QStringLiteral("2"));
    EXPECT_EQ(b.messages.size(), 1);

    {
        Probe c;
        c.subscribe(QStringLiteral("un.t"));
        c.subscribe(QStringLiteral("un.u"));
    }
    b.subscribe(QStringLiteral("un.u"));
    a.send(QStringLiteral("un.u"), QStringLiteral("3"));
    EXPECT_EQ(b.messages.size(), 2);
}

TEST(PPubSub, HandlersMayUseTheServiceAndDestroyTheirObject)
{
    Probe a;
    Probe *b = new Probe;
    Probe c;
    b->subscribe(QStringLiteral("h.t"));
    c.subscribe(QStringLiteral("h.t"));
    // b subscribes, replies and unsubscribes from inside its delivery, and
    // finally destroys itself; c is still served.
    b->onReceive = [](Probe *self, const QString &topic, const mzObjectId &sender) {
        self->subscribe(QStringLiteral("h.other"));
        self->replyTo(sender, QStringLiteral("h.reply"), QStringLiteral("bye"));
        self->unsubscribe(topic);
        delete self;
    };
    a.send(QStringLiteral("h.t"), QStringLiteral("go"));
    ASSERT_EQ(a.messages.size(), 1);
    EXPECT_EQ(a.messages[0].topic, QStringLiteral("h.reply"));
    EXPECT_EQ(c.messages.size(), 1);
    a.send(QStringLiteral("h.other"), QStringLiteral("nobody left"));
    a.send(QStringLiteral("h.t"), QStringLiteral("again"));
    EXPECT_EQ(c.messages.size(), 2);
}

TEST(PPubSub, ObjectsDestroyedWhileAnotherThreadPublishes)
{
    std::atomic<bool> stop{false};
    std::atomic<int> received{0};
    std::thread publisher([&] {
        PubSub p;
        while (!stop)
            p.send(QStringLiteral("thr.t"), QStringLiteral("tick"));
    });
    for (int i = 0; i < 300; ++i) {
        Probe *s = new Probe;
        // Slow handlers keep deliveries in flight while the object goes.
        s->onReceive = [&](Probe *self, const QString &, const mzObjectId &) {
            std::this_thread::sleep_for(std::chrono::microseconds(50));
            self->events << QStringLiteral("seen");
            ++received;
        };
        s->subscribe(QStringLiteral("thr.t"));
        std::this_thread::sleep_for(std::chrono::microseconds(100));
        delete s;
    }
    stop = true;
    publisher.join();
    EXPECT_GT(received.load(), 0);
}

TEST(PPubSub, RemoteProtocolThroughTheMarshaller)
{
    mzComPtrT<mzISystemMarshallerV3> m;
    mzISystemMarshallerImplC *impl = serviceMarshaller(m);
    ASSERT_TRUE(impl);
    const mzIIDS iid("IPubSub");
    mzComPtrT<mzIExtInvokeInterceptor> service = impl->interceptorFor(iid);
    ASSERT_TRUE(service);
    mzComPtrT<mzIExtInvokeRegistry> registry(m);
    // Outgoing calls to the peer, which is this very process, land here.
    mzComPtrC holder;
    RecordingInterceptor *wire = RecordingInterceptor::make(holder);
    registry->registerExtInvoke(iid, wire->interceptor());
    struct Restore {
        mzComPtrT<mzIExtInvokeRegistry> &registry;
        mzComPtrT<mzIExtInvokeInterceptor> &service;
        ~Restore() { registry->registerExtInvoke(mzIIDS("IPubSub"), service.get()); }
    } restore{registry, service};

    const mzChannelId peer = mzChannelId::current();
    const QString peerText = peer.toText();
    const mzObjectId peerProcess = mzObjectId::fromText(peerText);
    const QString url = QStringLiteral("lcom://localhost:%1").arg(peer.number());
    auto incoming = [&](const char *method, const QVariantList &args, const mzObjectId &target) {
        mzComVariantArrayC result;
        EXPECT_EQ(service->onExternalInvoke(target, iid, mzComStringC(method), mzComVariantArrayC(args), result),
                  0u);
    };
    auto sent = [&] {
        QStringList calls;
        for (const RecordingInterceptor::Call &c : wire->take())
            calls << QStringLiteral("%1 -> %2: %3")
                         .arg(c.event, c.target == peerProcess ? QStringLiteral("peer") : c.target.toString().toQString(),
                              c.args.join(QLatin1Char('|')));
        return calls;
    };

    Probe a;
    a.subscribe(QStringLiteral("rp.a"));
    EXPECT_EQ(sent(), QStringList()); // no peer knows us yet

    // A new connection is told our topics; the peer's own topics make the
    // connection known to every local object.
    EXPECT_EQ(service->onConnectionEstablished(peer, mzComStringC(url)), 0u);
    EXPECT_EQ(sent(), QStringList{QStringLiteral("telltopics -> peer: %1|rp.a").arg(peerText)});
    incoming("telltopics", {peerText, QStringList{"rp.x", "rp.y"}}, peerProcess);
    EXPECT_EQ(a.events, QStringList{QStringLiteral("connect %1 %2").arg(peer.number()).arg(url)});

    // One call per subscribed peer process; the sender id and topic first.
    a.publish(QStringLiteral("rp.x"), array({1, QStringLiteral("two")}));
    a.publish(QStringLiteral("rp.unknown"), array({1}));
    EXPECT_EQ(sent(), QStringList{QStringLiteral("message -> peer: %1|rp.x|1|two").arg(a.objectId().toText())});

    // Only the first local subscriber and the last one to leave are told.
    Probe b, c;
    b.subscribe(QStringLiteral("rp.new"));
    c.subscribe(QStringLiteral("rp.new"));
    c.unsubscribe(QStringLiteral("rp.never"));
    b.unsubscribe(QStringLiteral("rp.new"));
    c.unsubscribe(QStringLiteral("rp.new"));
    EXPECT_EQ(sent(), (QStringList{QStringLiteral("subscribe -> peer: %1|rp.new").arg(peerText),
                                   QStringLiteral("unsubscribe -> peer: %1|rp.new").arg(peerText)}));

    // Incoming messages: by topic, or to one object.
    const mzObjectId remoteSender(peer.number() + 1, 0, 0xabc, 0);
    incoming("message", {remoteSender.toText(), QStringLiteral("rp.a"), QStringLiteral("p1")}, peerProcess);
    incoming("message", {remoteSender.toText(), QStringLiteral("rp.direct"), 7}, a.objectId());
    ASSERT_EQ(a.messages.size(), 2);
    EXPECT_EQ(a.messages[0].topic, QStringLiteral("rp.a"));
    EXPECT_EQ(a.messages[0].payload, QStringList{QStringLiteral("p1")});
    EXPECT_EQ(a.messages[0].sender, remoteSender);
    EXPECT_EQ(a.messages[1].payload, QStringList{QStringLiteral("7")});
    EXPECT_TRUE(b.messages.isEmpty());
    EXPECT_EQ(sent(), QStringList());

    // Nobody here for the message: the peers drop us from the topic.
    mzObjectId vanished;
    {
        Probe d;
        d.subscribe(QStringLiteral("rp.d"));
        vanished = d.objectId();
    }
    sent();
    incoming("message", {remoteSender.toText(), QStringLiteral("rp.nobody")}, peerProcess);
    incoming("message", {remoteSender.toText(), QStringLiteral("rp.a")}, vanished);
    EXPECT_EQ(sent(), (QStringList{QStringLiteral("unsubscribe -> peer: %1|rp.nobody").arg(peerText),
                                   QStringLiteral("unsubscribe -> peer: %1|rp.a").arg(peerText)}));

    // Unknown methods and broken arguments are ignored.
    incoming("MESSAGE", {remoteSender.toText(), QStringLiteral("rp.a")}, peerProcess);
    incoming("bogus", {}, peerProcess);
    EXPECT_EQ(a.messages.size(), 2);

    // The peer leaves one topic; a closed connection is reported and the
    // peer stays addressed.
    incoming("unsubscribe", {peerText, QStringLiteral("rp.x")}, peerProcess);
    a.publish(QStringLiteral("rp.x"), array({1}));
    EXPECT_EQ(sent(), QStringList());
    EXPECT_EQ(service->onConnectionClosed(peer, mzComStringC(url)), 0u);
    EXPECT_EQ(a.events.last(), QStringLiteral("disconnect %1 %2").arg(peer.number()).arg(url));
    a.send(QStringLiteral("rp.y"), QStringLiteral("still"));
    EXPECT_EQ(sent(), QStringList{QStringLiteral("message -> peer: %1|rp.y|still").arg(a.objectId().toText())});

    // Without a server there is no marshaller: only local delivery.
    mzComServerState *state = mzComProcessServerState();
    mzComFireServerStop(state);
    registry->registerExtInvoke(iid, wire->interceptor());
    b.subscribe(QStringLiteral("rp.y"));
    a.send(QStringLiteral("rp.y"), QStringLiteral("local"));
    EXPECT_EQ(b.messages.size(), 1);
    EXPECT_EQ(sent(), QStringList());
    // A new start brings a new marshaller, and the service registers with it.
    mzComFireServerStart(state);
    impl = serviceMarshaller(m);
    ASSERT_TRUE(impl);
    registry = mzComPtrT<mzIExtInvokeRegistry>(m);
    service = impl->interceptorFor(iid);
    ASSERT_TRUE(service);
    registry->registerExtInvoke(iid, wire->interceptor());

    // A peer with no topics left is not told of new subscriptions.
    incoming("unsubscribe", {peerText, QStringLiteral("rp.y")}, peerProcess);
    b.subscribe(QStringLiteral("rp.later"));
    incoming("telltopics", {peerText, QStringList()}, peerProcess);
    EXPECT_EQ(sent(), QStringList());
    EXPECT_EQ(a.events.last(), QStringLiteral("connect %1 %2").arg(peer.number()).arg(url));
}
