#include "TavoCore/mzcom/proxy/prxQObjectBaseC.h"

#include "TavoCore/mzcom/marshal/mzComQueueManager.h"
#include "TavoCore/mzcom/mzComObject.h"
#include "TavoCore/mzcom/mzISystemMarshaller.h"
#include "TavoCore/mzcom/proxy/QObjectFactory.h"
#include "TavoCore/mzcom/proxy/proxyqtevbase.h"
#include "TavoCore/qt/PRecursiveMutex.h"

#include <QHash>
#include <QMap>
#include <QMetaMethod>
#include <QPointer>
#include <QThread>
#include <QVector>
#include <QWidget>

#include <array>

namespace {

// Qt's invoke-by-name takes at most ten arguments.
const int kMaxArguments = 10;

// The id a proxy reports for an object whose thread never registered with
// the queue manager: no thread has it, so calls from elsewhere are carried
// (and fail) rather than run in the wrong thread.
const uint32_t kUnknownThread = 0xffffffffu;

bool isThreadSafeClass(const QObject *object)
{
    return object->metaObject()->indexOfClassInfo("threadSafe") >= 0;
}

QVariant objectValue(QObject *object)
{
    return QVariant::fromValue(object);
}

bool holdsQObject(const QVariant &value)
{
    return (value.metaType().flags() & QMetaType::PointerToQObject) != 0;
}

QObject *heldQObject(const QVariant &value)
{
    return *static_cast<QObject *const *>(value.constData());
}

// The object behind a script object's "mzIQObjectHolder"; false when it has
// no holder or the holder fails.
bool objectOfHolder(const mzComVariantC &value, QObject *&out)
{
    mzComPtrC object;
    if (value.get(object) != 0 || !object)
        return false;
    mzComPtrT<mzIQObjectHolder> holder(object);
    return holder && holder->getObject(out) == 0;
}

// The component-model interface a parameter type names: "mzIUnknownC",
// "mzIDispatchC" or a smart pointer "mzComPtrT<X>"; empty for any other type.
QByteArray interfaceOfParameter(const QByteArray &type)
{
    if (type == "mzIUnknownC")
        return QByteArrayLiteral("mzIUnknown");
    if (type == "mzIDispatchC")
        return QByteArrayLiteral("mzIDispatch");
    const int at = type.indexOf("mzComPtrT");
    if (at < 0)
        return QByteArray();
    const int open = type.indexOf('<', at);
    const int close = type.indexOf('>', open + 1);
    if (open < 0 || close < 0)
        return QByteArray();
    return type.mid(open + 1, close - open - 1).trimmed();
}

// The Qt type that carries a smart pointer of the named parameter type: the
// parameter's own type when it has a pointer's size, else the name registered
// as another name of the object type "mzIUnknownC" (both copy and release the
// one interface pointer they hold).
QMetaType smartPointerType(const QByteArray &name, QMetaType declared)
{
    if (declared.isValid() && declared.sizeOf() == qsizetype(sizeof(mzComPtrC)))
        return declared;
    QMetaType type = QMetaType::fromName(name);
    if (!type.isValid()) {
        QMetaType::registerNormalizedTypedef(name, QMetaType(mzComObjectTypeId()));
        type = QMetaType::fromName(name);
    }
    if (!type.isValid() || type.sizeOf() != qsizetype(sizeof(mzComPtrC)))
        return QMetaType();
    return type;
}

bool isObjectParameter(const QByteArray &type)
{
    return type == "QObject*" || type == "QWidget*";
}

// A script object is replaced by its default value; false when it is an
// object without "mzIDispatch".
bool plainValueOf(const mzComVariantC &value, mzComVariantC &out)
{
    if (!value.isObjectType()) {
        out = value;
        return true;
    }
    if (!value.toDispatch())
        return false;
    out = value.defaultValue();
    return true;
}

} // namespace

class prxQObjectBaseCPrivate : public PPrivateData<prxQObjectBaseC>
{
public:
    using PPrivateData::PPrivateData;

    // Under the lock.
    void dispose()
    {
        QObject *current = object.data();
        if (!current)
            return;
        if (ownership == prxQObjectBaseC::ownAlways
            || (ownership == prxQObjectBaseC::ownIfParentless && !current->parent()))
            current->deleteLater();
    }

    void buildNameTables();
    // The meta-method index chosen for a call of that name with those
    // arguments, and the arguments converted to its parameter types; -1.
    int findMethod(QObject *target, const mzComStringC &name, const mzComVariantArrayC &arguments,
                   QVariantList &converted) const;
    // One argument for a parameter (type name and Qt type); false rejects
    // the candidate.
    static bool convertArgument(const QByteArray &typeName, QMetaType type, const mzComVariantC &argument,
                                QVariant &out);

    // The direct path, under the lock: true when the call was served.
    bool callMethod(QObject *target, const mzComStringC &name, const mzComVariantArrayC &arguments,
                    mzComVariantC &result) const;
    bool getProperty(QObject *target, const mzComStringC &name, mzComVariantC &result) const;
    bool putProperty(QObject *target, const mzComStringC &name, const mzComVariantArrayC &arguments) const;

    static unsigned marshal(prxQObjectBaseC *proxy, const mzComStringC &name, unsigned flags,
                            const mzComVariantArrayC &arguments, mzComVariantC &result,
                            mzComPtrT<mzIException> &exception);

    mutable PRecursiveMutex lock;
    QPointer<QObject> object;
    // lower-case method name -> parameter count -> meta-method indexes, ascending
    QHash<QString, QHash<int, QVector<int>>> methods;
    // lower-case property name -> property index
    QHash<QString, int> properties;
    int ownership = prxQObjectBaseC::ownIfParentless;
};

void prxQObjectBaseCPrivate::buildNameTables()
{
    methods.clear();
    properties.clear();
    QObject *target = object.data();
    if (!target)
        return;
    const QMetaObject *meta = target->metaObject();
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        methods[QString::fromLatin1(method.name()).toLower()][method.parameterCount()].append(i);
    }
    // A later index is a derived class's property: it hides the inherited one.
    for (int i = 0; i < meta->propertyCount(); ++i)
        properties.insert(QString::fromLatin1(meta->property(i).name()).toLower(), i);
}

bool prxQObjectBaseCPrivate::convertArgument(const QByteArray &typeName, QMetaType type,
                                             const mzComVariantC &argument, QVariant &out)
{
    // Component-model interfaces come first: an object's own type would
    // otherwise pass it on without asking it for the named interface.
    const QByteArray iface = interfaceOfParameter(typeName);
    if (!iface.isEmpty()) {
        mzComPtrC object;
        if (argument.getExt(object) != 0 || !object)
            return false;
        mzComPtrC asked;
        if (object->queryInterface(mzIIDS(iface.constData()), asked) != 0 || !asked)
            return false;
        const QMetaType carrier = smartPointerType(typeName, type);
        if (!carrier.isValid())
            return false;
        out = QVariant(carrier, &asked);
        return true;
    }

    const mzComVariantC value = argument.derefVariable();
    const QVariant &held = value.constQVariant();
    const int wanted = type.isValid() ? type.id() : 0;
    if (wanted != 0 && held.metaType().id() == wanted) {
        out = held;
        return true;
    }

    if (isObjectParameter(typeName)) {
        QObject *target = nullptr;
        if (value.isObjectType()) {
            if (!objectOfHolder(value, target))
                return false;
        } else if (holdsQObject(held)) {
            target = heldQObject(held);
        } else {
            return false;
        }
        if (typeName == "QWidget*" && target && !target->qt_metacast("QWidget"))
            return false;
        out = objectValue(target);
        return true;
    }

    if (typeName.endsWith('*')) {
        QObject *target = nullptr;
        if (holdsQObject(held))
            target = heldQObject(held);
        else if (!value.isObjectType() || !objectOfHolder(value, target))
            return false;
        void *cast = target ? target->qt_metacast(typeName.left(typeName.size() - 1).constData()) : nullptr;
        if (!cast)
            return false;
        // The slot reads the pointer as its own class.
        out = objectValue(static_cast<QObject *>(cast));
        return true;
    }

    mzComVariantC plain;
    if (!plainValueOf(value, plain) || wanted == 0)
        return false;
    // A QVariant parameter takes any value as it is.
    if (wanted == QMetaType::QVariant) {
        out = QVariant::fromValue(plain.toQVariant());
        return true;
    }
    QVariant converted = plain.toQVariant();
    if (converted.metaType().id() != wanted && !converted.convert(type))
        return false;
    out = converted;
    return true;
}

int prxQObjectBaseCPrivate::findMethod(QObject *target, const mzComStringC &name,
                                       const mzComVariantArrayC &arguments, QVariantList &converted) const
{
    const int count = arguments.count();
    if (count > kMaxArguments)
        return -1;
    auto byName = methods.constFind(name.toQString().toLower());
    if (byName == methods.constEnd())
        return -1;
    auto byCount = byName->constFind(count);
    if (byCount == byName->constEnd())
        return -1;
    const QMetaObject *meta = target->metaObject();
    for (int index : *byCount) {
        const QMetaMethod method = meta->method(index);
        QVariantList values;
        values.reserve(count);
        bool fits = true;
        for (int i = 0; i < count && fits; ++i) {
            QVariant value;
            fits = convertArgument(method.parameterTypeName(i), method.parameterMetaType(i), arguments.at(i), value);
            values.append(value);
        }
        if (fits) {
            converted = values;
            return index;
        }
    }
    return -1;
}

bool prxQObjectBaseCPrivate::callMethod(QObject *target, const mzComStringC &name,
                                        const mzComVariantArrayC &arguments, mzComVariantC &result) const
{
    QVariantList values;
    const int index = findMethod(target, name, arguments, values);
    if (index < 0)
        return false;
    const QMetaMethod method = target->metaObject()->method(index);

    const QList<QByteArray> typeNames = method.parameterTypes();
    std::array<QGenericArgument, kMaxArguments> argumentSlots;
    for (int i = 0; i < values.size(); ++i)
        argumentSlots[size_t(i)] = QGenericArgument(typeNames.at(i).constData(), values[i].data());

    // The return slot: objects come back as QObject*, other types Qt knows
    // as their own value; a type Qt does not know leaves the result empty. A
    // pointer Qt knows to be no object (a QPainter*, say) never passes for one.
    const QByteArray returnName = method.typeName();
    const QMetaType returnType = method.returnMetaType();
    QVariant returned;
    bool hasReturn = false;
    if (!returnName.isEmpty() && returnType.id() != QMetaType::Void) {
        const bool objectReturn =
            returnName.endsWith('*')
            && ((returnType.flags() & QMetaType::PointerToQObject)
                || (!returnType.isValid() && returnName.startsWith('Q'))
                || QObjectFactory::instance()->hasClass(QString::fromLatin1(returnName.chopped(1))));
        if (objectReturn) {
            returned = objectValue(nullptr);
            hasReturn = true;
        } else if (returnType.isValid() && !returnName.endsWith('*')) {
            returned = QVariant(returnType);
            hasReturn = returned.isValid();
        }
    }

    result.clear();
    const QByteArray member = name.toQString().toLatin1();
    const QGenericReturnArgument returnSlot =
        hasReturn ? QGenericReturnArgument(returnName.constData(), returned.data()) : QGenericReturnArgument();
    // Direct: the caller is in the object's thread or the class is thread-safe.
    const std::array<QGenericArgument, kMaxArguments> &a = argumentSlots;
    const bool done = QMetaObject::invokeMethod(target, member.constData(), Qt::DirectConnection, returnSlot, a[0],
                                                a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9]);
    if (!done)
        return false;
    if (hasReturn)
        result = returned.metaType().id() == QMetaType::QVariant ? returned.value<QVariant>() : returned;
    return true;
}

bool prxQObjectBaseCPrivate::getProperty(QObject *target, const mzComStringC &name, mzComVariantC &result) const
{
    const QString key = name.toQString();
    auto found = properties.constFind(key.toLower());
    if (found != properties.constEnd()) {
        const QMetaProperty property = target->metaObject()->property(*found);
        if (!property.isReadable())
            return false;
        // Bound to the property: a value proxy made of it writes back.
        result = mzComVariantC::fromProperty(target, property);
        if (result.isEmpty())
            result = property.read(target);
        return true;
    }
    const QByteArray dynamicName = key.toLatin1();
    if (!target->dynamicPropertyNames().contains(dynamicName))
        return false;
    result = target->property(dynamicName.constData());
    return true;
}

bool prxQObjectBaseCPrivate::putProperty(QObject *target, const mzComStringC &name,
                                         const mzComVariantArrayC &arguments) const
{
    if (arguments.count() < 1)
        return false;
    const QString key = name.toQString();
    const mzComVariantC value = arguments.at(0).derefVariable();
    auto found = properties.constFind(key.toLower());
    if (found != properties.constEnd()) {
        const QMetaProperty property = target->metaObject()->property(*found);
        mzComVariantC plain;
        if (!property.isWritable() || !plainValueOf(value, plain))
            return false;
        return property.write(target, plain.toQVariant());
    }
    const QByteArray dynamicName = key.toLatin1();
    if (!target->dynamicPropertyNames().contains(dynamicName))
        return false;
    target->setProperty(dynamicName.constData(), value.toQVariant());
    return true;
}

unsigned prxQObjectBaseCPrivate::marshal(prxQObjectBaseC *proxy, const mzComStringC &name, unsigned flags,
                                         const mzComVariantArrayC &arguments, mzComVariantC &result,
                                         mzComPtrT<mzIException> &exception)
{
    mzComPtrT<mzISystemMarshaller> marshaller;
    if (mzComCreateObject(mzISystemMarshaller::interfaceId(), marshaller) != 0 || !marshaller)
        return 1;
    mzComPtrC carried;
    if (marshaller->createThreadProxy(proxy->getControllingUnknown(), carried) != 0 || !carried)
        return 1;
    mzComPtrT<mzIDispatch> stub(carried);
    // The proxy itself would only send the call round again.
    if (!stub || stub.get() == static_cast<mzIDispatch *>(proxy))
        return 1;
    return stub->invokeByName(name, flags, arguments, result, exception);
}

namespace {

// Hands the object over without disposing of the previous one: the
// component model uses it on proxies it has just made.
class mzIQObjectHolderImplC : public mzComTearOffIfaceT<mzIQObjectHolder>
{
public:
    mzIQObjectHolderImplC(prxQObjectBaseC *owner, prxQObjectBaseCPrivate *d) : mzComTearOffIfaceT(owner), m_d(d) {}
    unsigned getObject(QObject *&out) override
    {
        PRecursiveMutexLocker guard(&m_d->lock);
        out = m_d->object.data();
        return 0;
    }
    unsigned setObject(QObject *object) override
    {
        PRecursiveMutexLocker guard(&m_d->lock);
        m_d->object = object;
        m_d->buildNameTables();
        return 0;
    }

private:
    prxQObjectBaseCPrivate *m_d;
};

// Member handlers. The object is read without the proxy's lock: the
// dispatcher runs them where the object lives.

QObject *wrapped(void *object)
{
    return static_cast<prxQObjectBaseC *>(static_cast<proxyObjectC *>(object))->getObject();
}

mzComPtrT<mzIDispatch> toDispatchArgument(const mzComVariantC &value)
{
    mzComPtrT<mzIDispatch> dispatch = value.derefVariable().toDispatch();
    if (!dispatch)
        throwProxyAutoTypeCastException();
    return dispatch;
}

// The arguments after the first three of a binding member.
mzComVariantArrayC boundArguments(proxyAutoParaListC *args)
{
    mzComVariantArrayC rest;
    for (int i = 3; i < args->count(); ++i)
        rest.append(args->at(i));
    return rest;
}

struct Binding {
    QString name;
    mzComPtrT<mzIDispatch> target;
    QString method;
    mzComVariantArrayC rest;
};

Binding readBinding(proxyAutoParaListC *args, bool lenient)
{
    Binding b;
    b.name = toQString(args->at(0), lenient);
    b.target = toDispatchArgument(args->at(1));
    b.method = toQString(args->at(2), lenient);
    b.rest = boundArguments(args);
    return b;
}

PRX_HANDLER(dumpMethods)
{
    *types = proxyTypeList<QString>();
    if (object)
        *result = static_cast<prxQObjectBaseC *>(static_cast<proxyObjectC *>(object))->methodDump();
}

PRX_HANDLER(dumpObjectTree)
{
    *types = proxyTypeList<int>();
    if (!object)
        return;
    if (QObject *target = wrapped(object))
        target->dumpObjectTree();
    *result = 0;
}

PRX_HANDLER(dumpObjectInfo)
{
    *types = proxyTypeList<int>();
    if (!object)
        return;
    if (QObject *target = wrapped(object))
        target->dumpObjectInfo();
    *result = 0;
}

PRX_HANDLER(connectObjects)
{
    *types = proxyTypeList<int, QString, QObject *, QString, proxyAutoTypeCastC>();
    if (!object)
        return;
    const QString signal = toQString(args->at(0), lenient);
    QObject *receiver = toQObject(args->at(1), lenient);
    const QString slot = toQString(args->at(2), lenient);
    prxguiConnectObjects(wrapped(object), signal, receiver, slot);
    *result = 1;
}

PRX_HANDLER(connectAny)
{
    *types = proxyTypeList<int, QString, mzComPtrT<mzIDispatch>, QString, proxyAutoParaListC>();
    if (!object)
        return;
    const Binding b = readBinding(args, lenient);
    QObject *target = wrapped(object);
    if (!prxguiConnectSignal(target, b.name, b.target, b.method, b.rest))
        prxguiConnectEvent(target, b.name, b.target, b.method, b.rest);
    *result = 1;
}

PRX_HANDLER(connectSignal)
{
    *types = proxyTypeList<int, QString, mzComPtrT<mzIDispatch>, QString, proxyAutoParaListC>();
    if (!object)
        return;
    const Binding b = readBinding(args, lenient);
    *result = prxguiConnectSignal(wrapped(object), b.name, b.target, b.method, b.rest) ? 1 : 0;
}

PRX_HANDLER(connectEvent)
{
    *types = proxyTypeList<int, QString, mzComPtrT<mzIDispatch>, QString, proxyAutoParaListC>();
    if (!object)
        return;
    const Binding b = readBinding(args, lenient);
    prxguiConnectEvent(wrapped(object), b.name, b.target, b.method, b.rest);
    *result = 1;
}

PRX_HANDLER(disconnectTarget)
{
    *types = proxyTypeList<int, mzComPtrT<mzIDispatch>>();
    if (!object)
        return;
    prxguiDisconnect(wrapped(object), toDispatchArgument(args->at(0)));
    *result = 0;
}

PRX_HANDLER(disconnectName)
{
    *types = proxyTypeList<int, QString, mzComPtrT<mzIDispatch>>();
    if (!object)
        return;
    const QString name = toQString(args->at(0), lenient);
    prxguiDisconnectEvent(wrapped(object), name, toDispatchArgument(args->at(1)));
    *result = 0;
}

PRX_HANDLER(disconnectMethod)
{
    *types = proxyTypeList<int, QString, mzComPtrT<mzIDispatch>, QString>();
    if (!object)
        return;
    // The name is read but does not narrow the removal.
    toQString(args->at(0), lenient);
    const mzComPtrT<mzIDispatch> target = toDispatchArgument(args->at(1));
    const QString method = toQString(args->at(2), lenient);
    prxguiDisconnect(wrapped(object), target, method);
    *result = 0;
}

// A widget takes only a widget parent; Qt's plain QObject parent change
// would leave it outside the widget tree.
bool reparent(QObject *target, QObject *parent)
{
    if (target->isWidgetType()) {
        QWidget *widgetParent = qobject_cast<QWidget *>(parent);
        if (parent && !widgetParent)
            return false;
        static_cast<QWidget *>(target)->setParent(widgetParent);
        return true;
    }
    target->setParent(parent);
    return true;
}

PRX_HANDLER(setParent)
{
    *types = proxyTypeList<int, QObject *>();
    if (!object)
        return;
    QObject *parent = toQObject(args->at(0), lenient);
    QObject *target = wrapped(object);
    *result = target && reparent(target, parent) ? 1 : 0;
}

PRX_HANDLER(moveToThread)
{
    *types = proxyTypeList<int, QObject *>();
    if (!object)
        return;
    QThread *thread = qobject_cast<QThread *>(toQObject(args->at(0), lenient));
    QObject *target = wrapped(object);
    if (target)
        target->moveToThread(thread);
    *result = target ? 1 : 0;
}

PRX_HANDLER(removeFromParent)
{
    *types = proxyTypeList<int>();
    if (!object)
        return;
    QObject *target = wrapped(object);
    *result = target && reparent(target, nullptr) ? 1 : 0;
}

PRX_HANDLER(hasProperty)
{
    *types = proxyTypeList<bool, QString>();
    if (!object)
        return;
    const QByteArray name = toQString(args->at(0), lenient).toLatin1();
    QObject *target = wrapped(object);
    *result = target
              && (target->dynamicPropertyNames().contains(name)
                  || target->metaObject()->indexOfProperty(name.constData()) >= 0);
}

PRX_HANDLER(setPropertyByName)
{
    *types = proxyTypeList<bool, QString, proxyAutoTypeCastC>();
    if (!object)
        return;
    const QByteArray name = toQString(args->at(0), lenient).toLatin1();
    const mzComVariantC value = args->at(1).derefVariable();
    QObject *target = wrapped(object);
    // Qt's own answer is not passed on: a dynamic property is made anyway.
    if (target)
        target->setProperty(name.constData(), value.toQVariant());
    *result = target != nullptr;
}

PRX_HANDLER(getPropertyByName)
{
    *types = proxyTypeList<proxyAutoTypeCastC, QString>();
    if (!object)
        return;
    const QByteArray name = toQString(args->at(0), lenient).toLatin1();
    QObject *target = wrapped(object);
    if (target)
        *result = target->property(name.constData());
}

PRX_HANDLER(removeProperty)
{
    *types = proxyTypeList<bool, QString>();
    if (!object)
        return;
    const QByteArray name = toQString(args->at(0), lenient).toLatin1();
    QObject *target = wrapped(object);
    const bool dynamic = target && target->dynamicPropertyNames().contains(name);
    if (dynamic)
        target->setProperty(name.constData(), QVariant());
    *result = dynamic;
}

const proxyMemberInfoS s_members[] = {
    {"dumpMethods", proxyMethod, 0, &dumpMethods},
    {"dumpObjectTree", proxyMethod, 0, &dumpObjectTree},
    {"dumpObjectInfo", proxyMethod, 0, &dumpObjectInfo},
    {"Connect", proxyMethod, 4, &connectObjects},
    {"Connect", proxyMethod, -1, &connectAny},
    {"ConnectSignal", proxyMethod, -1, &connectSignal},
    {"ConnectEvent", proxyMethod, -1, &connectEvent},
    {"Disconnect", proxyMethod, 1, &disconnectTarget},
    {"Disconnect", proxyMethod, 2, &disconnectName},
    {"Disconnect", proxyMethod, 3, &disconnectMethod},
    {"setParent", proxyMethod, 1, &setParent},
    {"moveToThread", proxyMethod, 1, &moveToThread},
    {"removeFromParent", proxyMethod, 0, &removeFromParent},
    {"hasProperty", proxyMethod, 1, &hasProperty},
    {"setProperty", proxyMethod, 2, &setPropertyByName},
    {"getProperty", proxyMethod, 1, &getPropertyByName},
    {"removeProperty", proxyMethod, 1, &removeProperty},
    {nullptr, 0, 0, nullptr},
};

const proxyClassInfoS *const s_bases[] = {&proxyObjectC::s_classInfo, nullptr};
proxyAutoRegisterT<prxQObjectBaseC> s_register;

} // namespace

const proxyClassInfoS prxQObjectBaseC::s_classInfo = {"prxQObjectBaseC", &proxyCastSame, s_bases, s_members,
                                                      nullptr,           0,              nullptr};

prxQObjectBaseC::prxQObjectBaseC() : d(new prxQObjectBaseCPrivate(this)) {}

prxQObjectBaseC::prxQObjectBaseC(QObject *object) : prxQObjectBaseC()
{
    d->object = object;
    d->buildNameTables();
}

prxQObjectBaseC::~prxQObjectBaseC()
{
    {
        PRecursiveMutexLocker guard(&d->lock);
        d->dispose();
        d->object.clear();
    }
    delete d;
}

unsigned prxQObjectBaseC::queryInterface(const mzIIDS &id, mzComPtrC &out)
{
    if (id == mzIQObjectHolder::interfaceId()) {
        out = static_cast<mzIQObjectHolder *>(new mzIQObjectHolderImplC(this, d));
        return 0;
    }
    return proxyObjectC::queryInterface(id, out);
}

unsigned prxQObjectBaseC::invokeByName(const mzComStringC &name, unsigned flags, const mzComVariantArrayC &arguments,
                                       mzComVariantC &result, mzComPtrT<mzIException> &exception)
{
    QObject *target = getObject();
    if (!target)
        return 1;
    // Neither the table members nor the object are touched from another
    // thread: the whole call is carried to the object's thread.
    if (target->thread() != QThread::currentThread() && !isThreadSafeClass(target))
        return prxQObjectBaseCPrivate::marshal(this, name, flags, arguments, result, exception);

    mzComPtrT<mzIException> tableError;
    const unsigned tableStatus =
        proxyObjectC::invokeByName(name, flags | proxyCallQuiet, arguments, result, tableError);
    if (tableStatus == 0)
        return 0;
    // A table member ran and failed: its error stands, it must not run twice.
    if (tableError) {
        exception = tableError;
        return tableStatus;
    }

    {
        PRecursiveMutexLocker guard(&d->lock);
        // The object may have gone while a table member ran.
        target = d->object.data();
        if (!target)
            return 1;
        bool served = false;
        switch (flags & proxyCallKindMask) {
        case proxyMethod: served = d->callMethod(target, name, arguments, result); break;
        case proxyGet: served = d->getProperty(target, name, result); break;
        case proxyPut: served = d->putProperty(target, name, arguments); break;
        default: break;
        }
        if (served) {
            exception.clear();
            return 0;
        }
    }
    // Nothing fits: the member dispatcher names the failure, unless the
    // caller only asked whether the member exists.
    result.clear();
    if (flags & proxyCallQuiet)
        return tableStatus;
    return proxyObjectC::invokeByName(name, flags, arguments, result, exception);
}

int64_t prxQObjectBaseC::boundThreadId() const
{
    QObject *target = getObject();
    if (!target || isThreadSafeClass(target))
        return 0;
    // Registers the calling thread, so that calls can be carried to it too.
    const quint64 id = mzComQueueManagerC::instance()->registerThread(target->thread());
    return int64_t(id ? id : kUnknownThread);
}

const proxyClassInfoS *prxQObjectBaseC::classTable() const
{
    return &s_classInfo;
}

QObject *prxQObjectBaseC::getObject() const
{
    PRecursiveMutexLocker guard(&d->lock);
    return d->object.data();
}

void prxQObjectBaseC::setObject(QObject *object)
{
    PRecursiveMutexLocker guard(&d->lock);
    d->dispose();
    d->object = object;
    // Tables of another class would reach its methods and properties by
    // index on this object.
    d->buildNameTables();
}

void prxQObjectBaseC::setOwnership(int mode)
{
    PRecursiveMutexLocker guard(&d->lock);
    d->ownership = mode;
}

int prxQObjectBaseC::ownership() const
{
    PRecursiveMutexLocker guard(&d->lock);
    return d->ownership;
}

QString prxQObjectBaseC::methodDump() const
{
    QString text = QStringLiteral("********** METHOD DUMP BEGIN **********\n");
    QObject *target = getObject();
    if (target) {
        const QMetaObject *meta = target->metaObject();
        text += QStringLiteral("Method dump for QObject=[%1],name=[%2]\n")
                    .arg(QLatin1String(meta->className()), target->objectName());
        const struct {
            QMetaMethod::MethodType type;
            const char *heading;
        } sections[] = {
            {QMetaMethod::Signal, "\nSIGNALS:\n"},
            {QMetaMethod::Slot, "\nSLOTS:\n"},
            {QMetaMethod::Method, "\nMETHODS:\n"},
            {QMetaMethod::Constructor, "\nCONSTRUCTORS:\n"},
        };
        for (const auto &section : sections) {
            text += QLatin1String(section.heading);
            // Overloads show once, with the signature of the highest index.
            QMap<QString, QString> byName;
            for (int i = 0; i < meta->methodCount(); ++i) {
                const QMetaMethod method = meta->method(i);
                if (method.methodType() == section.type)
                    byName.insert(QString::fromLatin1(method.name()), QString::fromLatin1(method.methodSignature()));
            }
            for (const QString &signature : qAsConst(byName))
                text += signature + QLatin1Char('\n');
        }
        text += QStringLiteral("\nPROPERTIES:\n");
        for (int i = 0; i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            text += QStringLiteral("name=%1, type=%2,value=%3\n")
                        .arg(QLatin1String(property.name()), QLatin1String(property.typeName()),
                             property.read(target).toString());
        }
        text += QStringLiteral("\nDYNAMIC PROPERTIES:\n");
        const QList<QByteArray> names = target->dynamicPropertyNames();
        for (const QByteArray &name : names)
            text += QStringLiteral("name=%1, value=%2\n")
                        .arg(QString::fromLatin1(name), target->property(name.constData()).toString());
    }
    text += QStringLiteral("********** METHOD DUMP END **********\n");
    return text;
}

mzComPtrT<mzIQObjectHolder> toQObjectHolder(const mzComVariantC &value, bool)
{
    mzComPtrC object;
    if (value.getExt(object) != 0 || !object)
        throwProxyAutoTypeCastException();
    mzComPtrT<mzIQObjectHolder> holder(object);
    if (!holder)
        throwProxyAutoTypeCastException();
    return holder;
}

QObject *toQObject(const mzComVariantC &value, bool lenient)
{
    const mzComVariantC resolved = value.derefSymbols();
    const QVariant &held = resolved.constQVariant();
    QObject *object = nullptr;
    if (holdsQObject(held)) {
        object = heldQObject(held);
    } else {
        mzComPtrT<mzIQObjectHolder> holder = toQObjectHolder(resolved, lenient);
        if (holder->getObject(object) != 0)
            throwProxyAutoTypeCastException();
    }
    if (object && !object->qt_metacast("QObject"))
        throwProxyAutoTypeCastException();
    return object;
}
