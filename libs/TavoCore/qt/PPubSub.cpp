#include "TavoCore/qt/PPubSub.h"

#include "TavoCore/mzcom/marshal/mzISystemMarshallerV3.h"
#include "TavoCore/mzcom/mzComAtomic.h"
#include "TavoCore/mzcom/mzComLog.h"
#include "TavoCore/mzcom/mzComObject.h"
#include "TavoCore/mzcom/mzComServerState.h"
#include "TavoCore/mzcom/mzComThread.h"
#include "TavoCore/qt/PSpinLock.h"

#include <QMap>
#include <QSet>
#include <QStringList>
#include <QVector>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

MZCOM_LOG_CATEGORY(s_log, "tessaro.libs.TavoCore.pubsub");

namespace {

constexpr mzIIDS kPubSubIid("IPubSub");

// Counts the deliveries running into one object. Deliveries in flight hold
// it, so it outlives an object that a handler destroys.
struct DeliveryGuard {
    std::atomic<int> running{0};
};

// The guards of the deliveries running on this thread, innermost last.
thread_local std::vector<const DeliveryGuard *> t_deliveries;

// One object that a delivery will reach, counted in while the tables said
// it was alive.
struct Receiver {
    PubSub *object;
    std::shared_ptr<DeliveryGuard> guard;
};

// The whole process of a peer, as a call target.
mzObjectId processTarget(const mzChannelId &peer)
{
    mzObjectId target;
    static_cast<mzIIDS &>(target) = peer;
    return target;
}

// The string argument at index; empty when missing or not a string.
QString stringArgument(const mzComVariantArrayC &args, int index)
{
    QString text;
    if (args.at(index).get(text) != 0)
        text.clear();
    return text;
}

// The sender of a call brought into process form.
mzChannelId peerArgument(const mzComVariantArrayC &args)
{
    return mzChannelId::channelOf(mzObjectId::fromText(stringArgument(args, 0)));
}

} // namespace

class PubSubPrivate : public PPrivateData<PubSub>
{
public:
    using PPrivateData::PPrivateData;

    std::shared_ptr<DeliveryGuard> guard = std::make_shared<DeliveryGuard>();
    bool detached = false;
};

class PubSubState
{
public:
    PubSubState();

    static PubSubState *instance() { return mzComLazyInstanceT<PubSubState, 0>::instance(); }

    // The marshaller and the process's own id, read together.
    struct Link {
        mzComPtrT<mzISystemMarshallerV3> marshaller;
        mzChannelId localId;
    };
    Link link();

    void broadcast(const char *method, const QString &topic);
    void sendMessage(const mzObjectId &target, const QString &topic, const mzComVariantArrayC &message,
                     const mzObjectId &sender);

    // Under localLock: the receivers counted in before the lock goes.
    QVector<Receiver> topicReceivers(const QString &topic, const PubSub *except);
    QVector<Receiver> allReceivers();
    // The object when it is a live PubSub.
    QVector<Receiver> objectReceiver(uint64_t objectPtr);
    static Receiver countIn(PubSub *object);

    // The delivery of one event to each receiver, on the calling thread.
    template <class Fn> static void deliver(const QVector<Receiver> &receivers, Fn fn);

    void onServerStart();
    void onServerStop();

    PReadWriteSpinLock localLock;
    QMap<PubSub *, QSet<QString>> localSubscriptions;
    QMap<QString, QSet<PubSub *>> localSubscribers;

    PReadWriteSpinLock remoteLock;
    QMap<mzChannelId, QSet<QString>> remoteSubscriptions;
    QMap<QString, QSet<mzChannelId>> remoteSubscribers;
    QMap<mzChannelId, QString> peerNames;
    mzComPtrT<mzISystemMarshallerV3> marshaller;
    mzChannelId localId;
};

class PubSubInterceptor : public mzComObjectT<mzIExtInvokeInterceptor>
{
public:
    unsigned onConnectionEstablished(const mzChannelId &channel, const mzComStringC &name) override;
    unsigned onConnectionClosed(const mzChannelId &channel, const mzComStringC &name) override;
    unsigned onExternalInvoke(const mzObjectId &target, const mzIIDS &iid, const mzComStringC &method,
                              const mzComVariantArrayC &args, mzComVariantArrayC &result) override;

private:
    void message(const mzObjectId &target, const mzComVariantArrayC &args);
    void subscription(const mzComVariantArrayC &args, bool subscribe);
    void tellTopics(const mzComVariantArrayC &args);
};

namespace {

// Creates the marshaller link and registers the interceptor when the
// component-model server starts; undoes both when it stops.
class StartupEvent : public mzComServerStateEventC
{
public:
    StartupEvent() : mzComServerStateEventC(-100) { startIfRunning(this); }
    unsigned onServerStart() override
    {
        PubSubState::instance()->onServerStart();
        return 0;
    }
    unsigned onServerStop() override
    {
        PubSubState::instance()->onServerStop();
        return 0;
    }
};

StartupEvent s_startupEvent;

} // namespace

// PubSubState

PubSubState::PubSubState()
{
    // Events carry these across threads.
    mzChannelIdMetaTypeId();
    mzObjectIdMetaTypeId();
    qRegisterMetaType<mzComVariantArrayC>("mzComVariantArrayC");
}

PubSubState::Link PubSubState::link()
{
    PReadSpinLocker guard(&remoteLock);
    return Link{marshaller, localId};
}

void PubSubState::broadcast(const char *method, const QString &topic)
{
    Link l;
    QList<mzChannelId> peers;
    {
        PReadSpinLocker guard(&remoteLock);
        if (!marshaller)
            return;
        l = Link{marshaller, localId};
        peers = remoteSubscriptions.keys();
    }
    mzComVariantArrayC args;
    args.append(mzComVariantC(l.localId.toText()));
    args.append(mzComVariantC(topic));
    const mzComStringC name(method);
    for (const mzChannelId &peer : qAsConst(peers))
        l.marshaller->externalInvoke(processTarget(peer), kPubSubIid, name, args);
}

void PubSubState::sendMessage(const mzObjectId &target, const QString &topic, const mzComVariantArrayC &message,
                              const mzObjectId &sender)
{
    const Link l = link();
    if (!l.marshaller)
        return;
    mzComVariantArrayC args = message;
    args.prepend(mzComVariantC(topic));
    args.prepend(mzComVariantC(sender.toText()));
    l.marshaller->externalInvoke(target, kPubSubIid, mzComStringC("message"), args);
}

Receiver PubSubState::countIn(PubSub *object)
{
    Receiver r{object, object->d->guard};
    r.guard->running.fetch_add(1);
    return r;
}

QVector<Receiver> PubSubState::topicReceivers(const QString &topic, const PubSub *except)
{
    QVector<Receiver> receivers;
    PReadSpinLocker guard(&localLock);
    auto it = localSubscribers.constFind(topic);
    if (it == localSubscribers.constEnd())
        return receivers;
    receivers.reserve(it->size());
    for (PubSub *object : *it)
        if (object != except)
            receivers.append(countIn(object));
    return receivers;
}

QVector<Receiver> PubSubState::allReceivers()
{
    QVector<Receiver> receivers;
    PReadSpinLocker guard(&localLock);
    receivers.reserve(localSubscriptions.size());
    for (auto it = localSubscriptions.constBegin(); it != localSubscriptions.constEnd(); ++it)
        receivers.append(countIn(it.key()));
    return receivers;
}

QVector<Receiver> PubSubState::objectReceiver(uint64_t objectPtr)
{
    // The pointer is only a key here: it is used once the table shows that
    // it names a live object.
    PubSub *object = reinterpret_cast<PubSub *>(quintptr(objectPtr));
    QVector<Receiver> receivers;
    PReadSpinLocker guard(&localLock);
    if (localSubscriptions.contains(object))
        receivers.append(countIn(object));
    return receivers;
}

template <class Fn> void PubSubState::deliver(const QVector<Receiver> &receivers, Fn fn)
{
    for (const Receiver &r : receivers) {
        // Counted out also when a handler throws; the object may be gone by
        // then, the guard is not.
        struct Scope {
            const Receiver &r;
            explicit Scope(const Receiver &r) : r(r) { t_deliveries.push_back(r.guard.get()); }
            ~Scope()
            {
                t_deliveries.pop_back();
                r.guard->running.fetch_sub(1);
            }
        } scope(r);
        fn(r.object);
    }
}

void PubSubState::onServerStart()
{
    mzComPtrT<mzISystemMarshallerV3> made;
    mzComCreateObject(mzISystemMarshaller::interfaceId(), made);
    {
        PWriteSpinLocker guard(&remoteLock);
        marshaller = made;
        localId = mzChannelId::current();
    }
    mzComPtrT<mzIExtInvokeRegistry> registry(made);
    if (!made || !registry)
        return;
    PubSubInterceptor *interceptor = new PubSubInterceptor;
    mzComPtrC keep(interceptor->unknownInterface());
    mzComPtrT<mzIExtInvokeInterceptor> part(keep);
    if (part)
        registry->registerExtInvoke(kPubSubIid, part.get());
}

void PubSubState::onServerStop()
{
    mzComPtrT<mzISystemMarshallerV3> was;
    {
        PWriteSpinLocker guard(&remoteLock);
        was = marshaller;
        marshaller.clear();
    }
    mzComPtrT<mzIExtInvokeRegistry> registry(was);
    if (registry)
        registry->unregisterExtInvoke(kPubSubIid);
}

// PubSubInterceptor

unsigned PubSubInterceptor::onConnectionEstablished(const mzChannelId &channel, const mzComStringC &name)
{
    PubSubState *s = PubSubState::instance();
    {
        PWriteSpinLocker guard(&s->remoteLock);
        s->peerNames.insert(channel, name.toQString());
    }
    QStringList topics;
    {
        PReadSpinLocker guard(&s->localLock);
        topics = s->localSubscribers.keys();
    }
    MZCOM_LOG(s_log, mzComLogDebug,
              QStringLiteral("sending telltopics %1 to %2").arg(topics.join(QLatin1Char(',')), channel.toText()));
    const PubSubState::Link l = s->link();
    if (!l.marshaller)
        return 0;
    mzComVariantArrayC args;
    args.append(mzComVariantC(l.localId.toText()));
    args.append(mzComVariantC(QVariant(topics)));
    l.marshaller->externalInvoke(processTarget(channel), kPubSubIid, mzComStringC("telltopics"), args);
    return 0;
}

unsigned PubSubInterceptor::onConnectionClosed(const mzChannelId &channel, const mzComStringC &name)
{
    // The closed peer stays in the remote tables; the marshaller refuses
    // what is still addressed to it.
    const QString text = name.toQString();
    PubSubState::deliver(PubSubState::instance()->allReceivers(),
                         [&](PubSub *object) { object->deliverDisconnect(channel, text); });
    return 0;
}

unsigned PubSubInterceptor::onExternalInvoke(const mzObjectId &target, const mzIIDS &, const mzComStringC &method,
                                             const mzComVariantArrayC &args, mzComVariantArrayC &)
{
    const QString &name = method.qString();
    if (name == QLatin1String("message"))
        message(target, args);
    else if (name == QLatin1String("subscribe"))
        subscription(args, true);
    else if (name == QLatin1String("unsubscribe"))
        subscription(args, false);
    else if (name == QLatin1String("telltopics"))
        tellTopics(args);
    return 0;
}

void PubSubInterceptor::message(const mzObjectId &target, const mzComVariantArrayC &args)
{
    PubSubState *s = PubSubState::instance();
    const mzObjectId sender = mzObjectId::fromText(stringArgument(args, 0));
    const QString topic = stringArgument(args, 1);
    const QVector<Receiver> receivers = target.getObjectPtr() == 0 ? s->topicReceivers(topic, nullptr)
                                                                   : s->objectReceiver(target.getObjectPtr());
    if (receivers.isEmpty()) {
        // Nobody here wants the topic (any more): the peers drop us from it.
        s->broadcast("unsubscribe", topic);
        return;
    }
    const mzComVariantArrayC payload = args.mid(2);
    PubSubState::deliver(receivers, [&](PubSub *object) { object->deliverMessage(topic, payload, sender); });
}

void PubSubInterceptor::subscription(const mzComVariantArrayC &args, bool subscribe)
{
    PubSubState *s = PubSubState::instance();
    const mzChannelId peer = peerArgument(args);
    const QString topic = stringArgument(args, 1);
    PWriteSpinLocker guard(&s->remoteLock);
    if (subscribe) {
        s->remoteSubscribers[topic].insert(peer);
        s->remoteSubscriptions[peer].insert(topic);
        return;
    }
    auto subscribers = s->remoteSubscribers.find(topic);
    if (subscribers != s->remoteSubscribers.end()) {
        subscribers->remove(peer);
        if (subscribers->isEmpty())
            s->remoteSubscribers.erase(subscribers);
    }
    auto topics = s->remoteSubscriptions.find(peer);
    if (topics != s->remoteSubscriptions.end()) {
        topics->remove(topic);
        if (topics->isEmpty())
            s->remoteSubscriptions.erase(topics);
    }
}

void PubSubInterceptor::tellTopics(const mzComVariantArrayC &args)
{
    PubSubState *s = PubSubState::instance();
    const mzChannelId peer = peerArgument(args);
    const QStringList topics = args.at(1).toQVariant().toStringList();
    MZCOM_LOG(s_log, mzComLogDebug,
              QStringLiteral("telltopics from %1 is %2").arg(peer.toText(), topics.join(QLatin1Char(','))));
    QString name;
    {
        PWriteSpinLocker guard(&s->remoteLock);
        for (const QString &topic : topics) {
            s->remoteSubscribers[topic].insert(peer);
            s->remoteSubscriptions[peer].insert(topic);
        }
        name = s->peerNames.value(peer);
    }
    PubSubState::deliver(s->allReceivers(), [&](PubSub *object) { object->deliverConnect(peer, name); });
}

// PubSub

PubSub::PubSub() : d(new PubSubPrivate(this))
{
    PubSubState *s = PubSubState::instance();
    PWriteSpinLocker guard(&s->localLock);
    s->localSubscriptions.insert(this, QSet<QString>());
}

PubSub::~PubSub()
{
    detachFromBus();
    delete d;
}

void PubSub::detachFromBus()
{
    if (d->detached)
        return;
    PubSubState *s = PubSubState::instance();
    QSet<QString> topics;
    {
        PReadSpinLocker guard(&s->localLock);
        topics = s->localSubscriptions.value(this);
    }
    for (const QString &topic : qAsConst(topics))
        unsubscribe(topic);
    {
        PWriteSpinLocker guard(&s->localLock);
        s->localSubscriptions.remove(this);
    }
    d->detached = true;
    // No delivery can start now; wait for those on other threads. Those on
    // this thread (a handler that destroys its own object) are below us on
    // the stack and touch only the guard afterwards.
    const int own = int(std::count(t_deliveries.begin(), t_deliveries.end(), d->guard.get()));
    while (d->guard->running.load() > own)
        mzComThreadSleep(1);
}

mzObjectId PubSub::objectId() const
{
    return mzObjectId(mzComCurrentProcessId(), 0, uint64_t(quintptr(this)), mzComLocalNodeId());
}

void PubSub::subscribe(const QString &topic)
{
    PubSubState *s = PubSubState::instance();
    bool first = false;
    {
        PWriteSpinLocker guard(&s->localLock);
        auto own = s->localSubscriptions.find(this);
        if (own == s->localSubscriptions.end() || own->contains(topic))
            return;
        own->insert(topic);
        QSet<PubSub *> &subscribers = s->localSubscribers[topic];
        first = subscribers.isEmpty();
        subscribers.insert(this);
    }
    if (first)
        s->broadcast("subscribe", topic);
}

void PubSub::unsubscribe(const QString &topic)
{
    PubSubState *s = PubSubState::instance();
    bool last = false;
    {
        PWriteSpinLocker guard(&s->localLock);
        auto own = s->localSubscriptions.find(this);
        if (own == s->localSubscriptions.end() || !own->remove(topic))
            return;
        auto subscribers = s->localSubscribers.find(topic);
        if (subscribers != s->localSubscribers.end()) {
            subscribers->remove(this);
            if (subscribers->isEmpty()) {
                s->localSubscribers.erase(subscribers);
                last = true;
            }
        }
    }
    if (last)
        s->broadcast("unsubscribe", topic);
}

void PubSub::send(const QString &topic, const QString &text)
{
    publish(topic, mzComVariantC(text));
}

void PubSub::send(const QString &topic, const QByteArray &bytes)
{
    publish(topic, mzComVariantC(QVariant(bytes)));
}

void PubSub::replyTo(const mzObjectId &target, const QString &topic, const QString &text)
{
    publishTo(target, topic, mzComVariantC(text));
}

void PubSub::replyTo(const mzObjectId &target, const QString &topic, const QByteArray &bytes)
{
    publishTo(target, topic, mzComVariantC(QVariant(bytes)));
}

void PubSub::publish(const QString &topic, const mzComVariantC &value)
{
    mzComVariantArrayC message;
    message.append(value);
    publish(topic, message);
}

void PubSub::publishTo(const mzObjectId &target, const QString &topic, const mzComVariantC &value)
{
    mzComVariantArrayC message;
    message.append(value);
    publishTo(target, topic, message);
}

void PubSub::publish(const QString &topic, const mzComVariantArrayC &message)
{
    PubSubState *s = PubSubState::instance();
    const mzObjectId sender = objectId();
    // Local subscribers first, then one call per subscribed peer process.
    PubSubState::deliver(s->topicReceivers(topic, this),
                         [&](PubSub *object) { object->deliverMessage(topic, message, sender); });
    QSet<mzChannelId> peers;
    {
        PReadSpinLocker guard(&s->remoteLock);
        peers = s->remoteSubscribers.value(topic);
    }
    for (const mzChannelId &peer : qAsConst(peers))
        s->sendMessage(processTarget(peer), topic, message, sender);
}

void PubSub::publishTo(const mzObjectId &target, const QString &topic, const mzComVariantArrayC &message)
{
    PubSubState *s = PubSubState::instance();
    if (!target.isLocalProcess()) {
        s->sendMessage(target, topic, message, objectId());
        return;
    }
    if (target.getObjectPtr() == uint64_t(quintptr(this)))
        return;
    const mzObjectId sender = objectId();
    PubSubState::deliver(s->objectReceiver(target.getObjectPtr()),
                         [&](PubSub *object) { object->deliverMessage(topic, message, sender); });
}

void PubSub::deliverConnect(const mzChannelId &peer, const QString &name)
{
    emit onConnect(peer, name);
}

void PubSub::deliverDisconnect(const mzChannelId &peer, const QString &name)
{
    emit onDisconnect(peer, name);
}

void PubSub::deliverMessage(const QString &topic, const mzComVariantArrayC &message, const mzObjectId &sender)
{
    emit onMessage(topic, message, sender);
}
