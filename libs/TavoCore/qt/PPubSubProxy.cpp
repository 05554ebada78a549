#include "TavoCore/qt/PPubSubProxy.h"

#include "TavoCore/mzcom/proxy/proxyqtevbase.h"

namespace {

#define PROXY_HANDLER(fn)                                                                                             \
    void fn(void *object, [[maybe_unused]] proxyAutoParaListC *args, [[maybe_unused]] mzComVariantC *result,         \
            const std::type_info *const **types, [[maybe_unused]] bool lenient)

template <class... T> void declare(const std::type_info *const **types)
{
    *types = proxyTypeList<T...>();
}

template <class P> P *self(void *object)
{
    return static_cast<P *>(static_cast<proxyObjectC *>(object));
}

// An object id argument: an object gives its default value (a prxObjectId
// its id); the value must hold an id, or convert to one when converting.
mzObjectId toObjectId(const mzComVariantC &argument, bool lenient)
{
    const QVariant value = (argument.isObjectType() ? argument.defaultValue() : argument).toQVariant();
    const int type = mzObjectIdMetaTypeId();
    if (value.userType() == type)
        return value.value<mzObjectId>();
    QVariant converted = value;
    if (lenient && value.isValid() && converted.convert(QMetaType(type)))
        return converted.value<mzObjectId>();
    throwProxyAutoTypeCastException();
}

mzComPtrT<mzIDispatch> toHandler(const mzComVariantC &argument)
{
    mzComPtrT<mzIDispatch> handler;
    if (argument.getDispatch(handler) != 0 || !handler)
        throwProxyAutoTypeCastException();
    return handler;
}

// Arrays are published as they are, texts and byte arrays as one-element
// messages; anything else is not sent.
void publishValue(prxPubSub *bus, const mzObjectId *target, const QString &topic, const mzComVariantC &argument)
{
    const mzComVariantC value = argument.derefSymbol();
    mzComVariantArrayC array;
    QString text;
    if (value.isArray() && value.get(array) == 0) {
        if (target)
            bus->publishTo(*target, topic, array);
        else
            bus->publish(topic, array);
    } else if (value.isString() && value.get(text) == 0) {
        if (target)
            bus->replyTo(*target, topic, text);
        else
            bus->send(topic, text);
    } else if (value.isBinary()) {
        const QByteArray bytes = value.toQVariant().toByteArray();
        if (target)
            bus->replyTo(*target, topic, bytes);
        else
            bus->send(topic, bytes);
    }
}

PROXY_HANDLER(subscribeMember)
{
    declare<int, QString>(types);
    if (!object)
        return;
    self<prxPubSub>(object)->subscribe(toQString(args->at(0), lenient));
    *result = 0;
}

PROXY_HANDLER(unsubscribeMember)
{
    declare<int, QString>(types);
    if (!object)
        return;
    self<prxPubSub>(object)->unsubscribe(toQString(args->at(0), lenient));
    *result = 0;
}

PROXY_HANDLER(sendText)
{
    declare<int, QString, QString>(types);
    if (!object)
        return;
    const QString topic = toQString(args->at(0), lenient);
    self<prxPubSub>(object)->send(topic, toQString(args->at(1), lenient));
    *result = 0;
}

PROXY_HANDLER(sendBytes)
{
    declare<int, QString, QByteArray>(types);
    if (!object)
        return;
    const QString topic = toQString(args->at(0), lenient);
    self<prxPubSub>(object)->send(topic, toQByteArray(args->at(1), lenient));
    *result = 0;
}

PROXY_HANDLER(replyText)
{
    declare<int, mzObjectId, QString, QString>(types);
    if (!object)
        return;
    const mzObjectId target = toObjectId(args->at(0), lenient);
    const QString topic = toQString(args->at(1), lenient);
    self<prxPubSub>(object)->replyTo(target, topic, toQString(args->at(2), lenient));
    *result = 0;
}

PROXY_HANDLER(replyBytes)
{
    declare<int, mzObjectId, QString, QByteArray>(types);
    if (!object)
        return;
    const mzObjectId target = toObjectId(args->at(0), lenient);
    const QString topic = toQString(args->at(1), lenient);
    self<prxPubSub>(object)->replyTo(target, topic, toQByteArray(args->at(2), lenient));
    *result = 0;
}

PROXY_HANDLER(publishMember)
{
    declare<int, QString, mzComVariantC>(types);
    if (!object)
        return;
    publishValue(self<prxPubSub>(object), nullptr, toQString(args->at(0), lenient), args->at(1));
    *result = 0;
}

PROXY_HANDLER(publishToMember)
{
    declare<int, mzObjectId, QString, mzComVariantC>(types);
    if (!object)
        return;
    const mzObjectId target = toObjectId(args->at(0), lenient);
    publishValue(self<prxPubSub>(object), &target, toQString(args->at(1), lenient), args->at(2));
    *result = 0;
}

PROXY_HANDLER(connectMember)
{
    declare<int, QString, mzComPtrT<mzIDispatch>, QString>(types);
    if (!object)
        return;
    const QString event = toQString(args->at(0), lenient);
    const mzComPtrT<mzIDispatch> handler = toHandler(args->at(1));
    const QString method = toQString(args->at(2), lenient);
    prxguiConnectUserEvent(self<prxPubSub>(object), event, handler, method, mzComVariantArrayC());
    *result = 0;
}

PROXY_HANDLER(disconnectMember)
{
    declare<int, mzComPtrT<mzIDispatch>, QString>(types);
    if (!object)
        return;
    const mzComPtrT<mzIDispatch> handler = toHandler(args->at(0));
    prxguiDisconnect(self<prxPubSub>(object), handler, toQString(args->at(1), lenient));
    *result = 0;
}

const proxyMemberInfoS s_pubSubMembers[] = {
    {"subscribe", proxyMethod, 1, &subscribeMember},
    {"unsubscribe", proxyMethod, 1, &unsubscribeMember},
    {"send", proxyMethod, 2, &sendText},
    {"send", proxyMethod, 2, &sendBytes},
    {"replyTo", proxyMethod, 3, &replyText},
    {"replyTo", proxyMethod, 3, &replyBytes},
    {"publish", proxyMethod, 2, &publishMember},
    {"publishTo", proxyMethod, 3, &publishToMember},
    {"connect", proxyMethod, 3, &connectMember},
    {"disconnect", proxyMethod, 2, &disconnectMember},
    {nullptr, 0, 0, nullptr},
};

// The members of the two id classes; P is the class, its id() the value.
template <class P> PROXY_HANDLER(idText)
{
    declare<QString>(types);
    if (!object)
        return;
    *result = self<P>(object)->id().toText();
}

template <class P> PROXY_HANDLER(idProcess)
{
    declare<int>(types);
    if (!object)
        return;
    *result = int(self<P>(object)->id().getProcessId());
}

// The 64-bit fields.
template <class P, uint64_t (mzComIdFieldsS::*Field)() const> PROXY_HANDLER(idField)
{
    declare<qulonglong>(types);
    if (!object)
        return;
    *result = QVariant(qulonglong((self<P>(object)->id().*Field)()));
}

template <class P>
const proxyMemberInfoS s_idMembers[] = {
    {"toString", proxyMethod, 0, &idText<P>},
    {"getProcessId", proxyMethod, 0, &idProcess<P>},
    {"getNodeId", proxyMethod, 0, &idField<P, &mzComIdFieldsS::getNodeId>},
    {"getThreadId", proxyMethod, 0, &idField<P, &mzComIdFieldsS::getThreadId>},
    {"getObjectPtr", proxyMethod, 0, &idField<P, &mzComIdFieldsS::getObjectPtr>},
    {nullptr, 0, 0, nullptr},
};

const proxyClassInfoS *const s_pubSubBases[] = {&proxyObjectC::s_classInfo, nullptr};
const proxyClassInfoS *const s_idBases[] = {&prxQVariantBaseC::s_classInfo, nullptr};

// The id classes also wrap every value of their Qt type that reaches script.
template <class P> class prxIdRegisterT : public proxyAutoRegisterT<P>
{
public:
    explicit prxIdRegisterT(int (*typeId)()) : m_typeId(typeId)
    {
        if (mzComServerStateValue() > 0)
            registerType();
    }
    unsigned onServerStart() override
    {
        proxyAutoRegisterT<P>::onServerStart();
        registerType();
        return 0;
    }

private:
    void registerType() { mzComVariantC::registerTypeClass(m_typeId(), mzIIDS(P::s_classInfo.oid)); }
    int (*m_typeId)();
};

} // namespace

const proxyClassInfoS prxPubSub::s_classInfo = {"prxPubSub", &proxyCastSame, s_pubSubBases, s_pubSubMembers,
                                                "qrvtools.PubSub", 0,        &prxPubSub::create};
const proxyClassInfoS prxChannelId::s_classInfo = {"prxChannelId",       &proxyCastSame, s_idBases,
                                                   s_idMembers<prxChannelId>, "qrvtools.channelid", 0,
                                                   &prxChannelId::create};
const proxyClassInfoS prxObjectId::s_classInfo = {"prxObjectId",        &proxyCastSame, s_idBases,
                                                  s_idMembers<prxObjectId>, "qrvtools.objectid", 0,
                                                  &prxObjectId::create};

namespace {
prxIdRegisterT<prxChannelId> s_registerChannelId(&mzChannelIdMetaTypeId);
prxIdRegisterT<prxObjectId> s_registerObjectId(&mzObjectIdMetaTypeId);
proxyAutoRegisterT<prxPubSub> s_registerPubSub;
} // namespace

prxPubSub::~prxPubSub()
{
    // No event may reach the script handlers of a proxy being destroyed.
    detachFromBus();
}

void prxPubSub::deliverConnect(const mzChannelId &peer, const QString &name)
{
    mzComVariantArrayC args;
    args.append(mzComVariantC(QVariant::fromValue(peer)));
    args.append(mzComVariantC(name));
    prxguiCallUserEvent(this, QStringLiteral("onConnect"), args);
}

void prxPubSub::deliverDisconnect(const mzChannelId &peer, const QString &name)
{
    mzComVariantArrayC args;
    args.append(mzComVariantC(QVariant::fromValue(peer)));
    args.append(mzComVariantC(name));
    prxguiCallUserEvent(this, QStringLiteral("onDisconnect"), args);
}

void prxPubSub::deliverMessage(const QString &topic, const mzComVariantArrayC &message, const mzObjectId &sender)
{
    mzComVariantArrayC args;
    args.append(mzComVariantC(topic));
    args.append(message.count() == 1 ? message.at(0) : mzComVariantC(message));
    args.append(mzComVariantC(QVariant::fromValue(sender)));
    prxguiCallUserEvent(this, QStringLiteral("onMessage"), args);
}
