#include "TavoCore/mzcom/proxy/proxyqtevbase.h"

#include "TavoCore/mzcom/mzComLog.h"
#include "TavoCore/mzcom/proxy/QObjectFactory.h"
#include "TavoCore/translate/ptranslate.h"

#include <QCoreApplication>
#include <QMetaMethod>
#include <QThread>

#include <private/qmetaobjectbuilder_p.h>

#include <cstdlib>

MZCOM_LOG_CATEGORY(s_log, "tessaro.libs.TavoCore.scriptmapper");

namespace {

QString describe(QObject *object)
{
    return QStringLiteral("%1 (%2)").arg(QLatin1String(object->metaObject()->className()), object->objectName());
}

// The user sees handler failures through the log of the script bridge.
void reportFailure(const QString &text, mzIException *exception)
{
    const QString message =
        text + mzComExceptionText(exception, mzComStringC(QStringLiteral("\n"))).toQString();
    MZCOM_LOG(g_mzComCodeTrack, mzComLogTrace, message);
    MZCOM_LOG(s_log, mzComLogError, message);
}

void clearAllOnExit()
{
    prxguiEventMapperC::instance()->clearAll();
}

} // namespace

// prxguiEventHandlerC

prxguiEventHandlerC::prxguiEventHandlerC(const mzComPtrT<mzIDispatch> &handler, const QString &method,
                                         const mzComVariantArrayC &args, QObject *slotObject)
    : handler(handler), method(method), args(args), object(slotObject)
{
}

void prxguiEventHandlerC::clear()
{
    QObject *slotObject = object.data();
    if (!slotObject)
        return;
    MZCOM_LOG(s_log, mzComLogTrace, QStringLiteral("clearing slot object"));
    object.clear();
    // Deleting it ends its connection; one living in another thread may be
    // running its slot right now.
    if (slotObject->thread() == QThread::currentThread())
        delete slotObject;
    else
        slotObject->deleteLater();
}

unsigned prxguiEventHandlerC::call(mzComVariantC &result, const mzComVariantArrayC &given,
                                   mzComPtrT<mzIException> &exception) const
{
    MZCOM_LOG(s_log, mzComLogTrace, QStringLiteral("method=%1").arg(method));
    if (!handler)
        return 1;
    mzComVariantArrayC callArgs = given;
    if (given.isEmpty()) {
        callArgs = args;
    } else {
        for (int i = 0; i < args.count(); ++i)
            callArgs.append(args.at(i));
    }
    const mzComStringC name(method);
    unsigned status = handler->invokeByName(name, mzComCallMethod, callArgs, result, exception);
    // A loaded script module names its Subs and Functions by method name; a
    // missing one gets an exception of its own.
    mzComPtrC module;
    if (status == 4 && !exception && handler->queryInterface(mzIIDS("mzScriptModulI"), module) == 0 && module)
        exception = mzComCreateException(mzComStringC("ExecuteFunction"),
                                         mzComStringC(QStringLiteral("Method '%1' not found").arg(method)));
    if (status != 0 && exception)
        reportFailure(QString(), exception.get());
    MZCOM_LOG(s_log, mzComLogTrace, QStringLiteral("method=%1 done").arg(method));
    return status;
}

// prxguiEventHandlerList

void prxguiEventHandlerList::removeHandlers(const mzComPtrT<mzIDispatch> &handler, const QString &methodFilter)
{
    for (int i = size() - 1; i >= 0; --i) {
        const prxguiEventHandlerC &entry = at(i);
        if (entry.handler.get() != handler.get())
            continue;
        if (methodFilter.isEmpty() || QString::compare(methodFilter, entry.method, Qt::CaseInsensitive) == 0) {
            (*this)[i].clear();
            removeAt(i);
        }
    }
}

void prxguiEventHandlerList::clearHandlers()
{
    for (prxguiEventHandlerC &entry : *this)
        entry.clear();
    clear();
}

// prxguiEventMapperC

prxguiEventMapperC::prxguiEventMapperC() = default;

prxguiEventMapperC *prxguiEventMapperC::instance()
{
    static prxguiEventMapperC *mapper = [] {
        qAddPostRoutine(&clearAllOnExit);
        return new prxguiEventMapperC;
    }();
    return mapper;
}

void prxguiEventMapperC::watch(QObject *object)
{
    connect(object, &QObject::destroyed, this, &prxguiEventMapperC::objDestroyed,
            Qt::ConnectionType(Qt::DirectConnection | Qt::UniqueConnection));
}

bool prxguiEventMapperC::connectUserEventToScript(QObject *object, const QString &name,
                                                  const mzComPtrT<mzIDispatch> &handler, const QString &method,
                                                  const mzComVariantArrayC &args)
{
    if (!object)
        return true;
    MZCOM_LOG(s_log, mzComLogTrace, QStringLiteral("%1,%2 -> %3").arg(object->objectName(), name, method));
    PRecursiveMutexLocker guard(&mutex);
    watch(object);
    objects[object][name].append(prxguiEventHandlerC(handler, method, args));
    return true;
}

bool prxguiEventMapperC::connectSignalToScript(QObject *object, const QString &signal,
                                               const mzComPtrT<mzIDispatch> &handler, const QString &method,
                                               const mzComVariantArrayC &args)
{
    if (!object)
        return true;
    MZCOM_LOG(s_log, mzComLogTrace, QStringLiteral("%1,%2 -> %3").arg(object->objectName(), signal, method));
    PRecursiveMutexLocker guard(&mutex);
    QSlotObject *slotObject = new QSlotObject;
    slotObject->setProperty("_p_event", signal);
    slotObject->setProperty("_p_object", QVariant::fromValue(object));
    const QByteArray text = signal.toLatin1();
    // The slot must exist before Qt resolves the connection.
    slotObject->addSlot(text);
    if (!QObject::connect(object, ("2" + text).constData(), slotObject, ("1" + text).constData(),
                          Qt::DirectConnection)) {
        const QString failure =
            QStringLiteral("FAILED TO CONNECT %1,%2 -> %3").arg(object->objectName(), signal, method);
        MZCOM_LOG(g_mzComCodeTrack, mzComLogTrace, failure);
        MZCOM_LOG(s_log, mzComLogError, failure);
    }
    watch(object);
    objects[object][signal].append(prxguiEventHandlerC(handler, method, args, slotObject));
    return true;
}

bool prxguiEventMapperC::connectEventToScript(QObject *object, const QString &name,
                                              const mzComPtrT<mzIDispatch> &handler, const QString &method,
                                              const mzComVariantArrayC &args)
{
    if (!object)
        return true;
    // One lock over the handler and the filter, so that both come together.
    PRecursiveMutexLocker guard(&mutex);
    connectUserEventToScript(object, name, handler, method, args);
    if (!filterHook || !filterHook(object)) {
        // Installed once, and first in the object's filter chain.
        object->removeEventFilter(this);
        object->installEventFilter(this);
    }
    return true;
}

prxguiEventFilterHook prxguiEventMapperC::setEventFilterHook(prxguiEventFilterHook hook)
{
    PRecursiveMutexLocker guard(&mutex);
    prxguiEventFilterHook previous = filterHook;
    filterHook = hook;
    return previous;
}

bool prxguiEventMapperC::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == prxguiScriptEventType())
        return callUserEvent(watched, static_cast<QScriptEvent *>(event)->name, mzComVariantArrayC()) != 0;
    QString name;
    switch (event->type()) {
    case QEvent::FocusIn: name = QStringLiteral("setfocus"); break;
    case QEvent::FocusOut: name = QStringLiteral("killfocus"); break;
    case QEvent::Move: name = QStringLiteral("move"); break;
    case QEvent::Resize: name = QStringLiteral("size"); break;
    case QEvent::Close: name = QStringLiteral("close"); break;
    default: return false;
    }
    if (callUserEvent(watched, name, mzComVariantArrayC()) == 0)
        return false;
    event->ignore();
    return true;
}

bool prxguiEventMapperC::disconnectHandler(const mzComPtrT<mzIDispatch> &handler, const QString &methodFilter)
{
    PRecursiveMutexLocker guard(&mutex);
    for (auto &names : objects)
        for (prxguiEventHandlerList &list : names)
            list.removeHandlers(handler, methodFilter);
    return true;
}

bool prxguiEventMapperC::disconnectObject(QObject *object, const mzComPtrT<mzIDispatch> &handler,
                                          const QString &methodFilter)
{
    PRecursiveMutexLocker guard(&mutex);
    auto names = objects.find(object);
    if (names != objects.end())
        for (prxguiEventHandlerList &list : *names)
            list.removeHandlers(handler, methodFilter);
    return true;
}

bool prxguiEventMapperC::disconnectEvent(QObject *object, const QString &name, const mzComPtrT<mzIDispatch> &handler,
                                         const QString &methodFilter)
{
    PRecursiveMutexLocker guard(&mutex);
    auto names = objects.find(object);
    if (names != objects.end()) {
        auto list = names->find(name);
        if (list != names->end())
            list->removeHandlers(handler, methodFilter);
    }
    return true;
}

void prxguiEventMapperC::removeObject(QObject *object)
{
    // The handlers are released after the lock: a last release may run
    // script code that calls the mapper.
    QHash<QObject *, QHash<QString, prxguiEventHandlerList>> removed;
    {
        PRecursiveMutexLocker guard(&mutex);
        if (!object)
            removed.swap(objects);
        else if (objects.contains(object))
            removed.insert(object, objects.take(object));
    }
    for (auto &names : removed)
        for (prxguiEventHandlerList &list : names)
            list.clearHandlers();
}

void prxguiEventMapperC::clearAll()
{
    // Released after the lock, as in removeObject.
    QHash<QObject *, QHash<QString, prxguiEventHandlerList>> released;
    PRecursiveMutexLocker guard(&mutex);
    released = objects;
    for (auto &names : objects)
        for (prxguiEventHandlerList &list : names)
            list.clearHandlers();
}

void prxguiEventMapperC::objDestroyed(QObject *object)
{
    removeObject(object);
}

long prxguiEventMapperC::callUserEvent(QObject *object, const QString &name, const mzComVariantArrayC &args)
{
    PRecursiveMutexLocker guard(&mutex);
    auto names = objects.constFind(object);
    if (names == objects.constEnd())
        return 0;
    MZCOM_LOG(s_log, mzComLogTrace, QStringLiteral("%1 on %2").arg(name, describe(object)));
    auto found = names->constFind(name);
    if (found == names->constEnd())
        return 0;
    // A shared copy: handlers that bind or unbind meanwhile neither disturb
    // this run nor are disturbed by it.
    const prxguiEventHandlerList list = found.value();
    guard.unlock();
    MZCOM_LOG(s_log, mzComLogTrace, QStringLiteral("process event %1 on %2").arg(name, describe(object)));
    mzComPtrT<mzIException> exception;
    return processEvent(list, args, exception);
}

long prxguiEventMapperC::processEvent(const prxguiEventHandlerList &list, const mzComVariantArrayC &args,
                                      mzComPtrT<mzIException> &exception)
{
    MZCOM_LOG(s_log, mzComLogTrace, QStringLiteral("list.size=%1").arg(list.size()));
    for (const prxguiEventHandlerC &entry : list) {
        // Each handler starts from an empty result, so that what a failed one
        // left behind never counts for the next.
        mzComVariantC result;
        if (entry.call(result, args, exception) != 0) {
            if (exception)
                reportFailure(translateText(QStringLiteral("Fehler in Ereignis-Callback:"), QStringLiteral("npordoscope"))
                                  + QLatin1Char('\n'),
                              exception.get());
            continue;
        }
        int value = 0;
        if (result.getExt(value) == 0 && value != 0)
            return value;
    }
    return 0;
}

// QSlotObject

QSlotObject::QSlotObject()
{
    rebuild();
}

// QObject's destructor no longer reaches metaObject() through this class.
QSlotObject::~QSlotObject()
{
    free(m_meta);
}

const QMetaObject *QSlotObject::metaObject() const
{
    return m_meta ? m_meta : &QObject::staticMetaObject;
}

void *QSlotObject::qt_metacast(const char *className)
{
    if (className && qstrcmp(className, "QSlotObject") == 0)
        return this;
    return QObject::qt_metacast(className);
}

void QSlotObject::addSlot(const QByteArray &signature)
{
    QByteArray text = signature.startsWith('1') ? signature.mid(1) : signature;
    text = QMetaObject::normalizedSignature(text.constData());
    if (m_slots.contains(text))
        return;
    m_slots.append(text);
    rebuild();
}

void QSlotObject::rebuild()
{
    QMetaObjectBuilder builder;
    builder.setClassName("QSlotObject");
    builder.setSuperClass(&QObject::staticMetaObject);
    for (const QByteArray &slot : qAsConst(m_slots))
        builder.addSlot(slot).setAccess(QMetaMethod::Private);
    QMetaObject *previous = m_meta;
    m_meta = builder.toMetaObject();
    free(previous);
}

int QSlotObject::qt_metacall(QMetaObject::Call call, int index, void **argv)
{
    const int absolute = index;
    const int own = QObject::qt_metacall(call, index, argv);
    if (own < 0)
        return own;
    if (call != QMetaObject::InvokeMetaMethod)
        return -1;
    const QMetaMethod method = metaObject()->method(absolute);
    const QList<QByteArray> typeNames = method.parameterTypes();
    mzComVariantArrayC values;
    for (int i = 0; i < typeNames.size(); ++i) {
        const QByteArray &typeName = typeNames.at(i);
        const QMetaType type = QMetaType::fromName(typeName);
        void *argument = argv[i + 1];
        QVariant value;
        const bool isObject = (type.isValid() && (type.flags() & QMetaType::PointerToQObject))
                              || (typeName.endsWith('*')
                                  && QObjectFactory::instance()->hasClass(QString::fromLatin1(typeName.chopped(1))));
        if (isObject) {
            value = QVariant::fromValue(*static_cast<QObject **>(argument));
        } else if (type.isValid()) {
            value = QVariant(type, argument);
        } else {
            const QString failure =
                QStringLiteral("error in signal handler: cannot create QVariant for type %1 - passing as empty object")
                    .arg(QString::fromLatin1(typeName));
            MZCOM_LOG(g_mzComCodeTrack, mzComLogTrace, failure);
            MZCOM_LOG(s_log, mzComLogError, failure);
        }
        mzComVariantC scriptValue(value);
        mzComPtrC wrapped;
        if (mzComWrapRegisteredValue(scriptValue, wrapped)) {
            if (wrapped)
                scriptValue = wrapped;
            else
                scriptValue.clear();
        }
        values.append(scriptValue);
    }
    prxguiCallSlotEvent(this, values);
    return -1;
}

// Free functions

int prxguiScriptEventType()
{
    static const int type = QEvent::registerEventType();
    return type;
}

bool prxguiConnectSignal(QObject *object, const QString &signal, const mzComPtrT<mzIDispatch> &handler,
                         const QString &method, const mzComVariantArrayC &args)
{
    if (!signal.contains(QLatin1Char('(')))
        return false;
    return prxguiEventMapperC::instance()->connectSignalToScript(object, signal, handler, method, args);
}

bool prxguiConnectEvent(QObject *object, const QString &name, const mzComPtrT<mzIDispatch> &handler,
                        const QString &method, const mzComVariantArrayC &args)
{
    return prxguiEventMapperC::instance()->connectEventToScript(object, name, handler, method, args);
}

prxguiEventFilterHook prxguiSetEventFilterHook(prxguiEventFilterHook hook)
{
    return prxguiEventMapperC::instance()->setEventFilterHook(hook);
}

long prxguiPostUserEvent(QObject *target, const QString &name)
{
    if (target)
        QCoreApplication::postEvent(target, new QScriptEvent(name));
    return 0;
}

bool prxguiConnectObjects(QObject *sender, const QString &signal, QObject *receiver, const QString &slot)
{
    if (sender && receiver)
        QObject::connect(sender, ("2" + signal.toLatin1()).constData(), receiver, ("1" + slot.toLatin1()).constData(),
                         Qt::AutoConnection);
    return true;
}

long prxguiCallSlotEvent(QObject *slotObject, const mzComVariantArrayC &args)
{
    const QVariant sender = slotObject->property("_p_object");
    QObject *object = nullptr;
    if (sender.metaType().flags() & QMetaType::PointerToQObject)
        object = *static_cast<QObject *const *>(sender.constData());
    else if (sender.canConvert<QObject *>())
        object = sender.value<QObject *>();
    const QString name = slotObject->property("_p_event").toString();
    return prxguiCallUserEvent(object, name, args);
}


bool prxguiConnectUserEvent(QObject *object, const QString &name, const mzComPtrT<mzIDispatch> &handler,
                            const QString &method, const mzComVariantArrayC &args)
{
    return prxguiEventMapperC::instance()->connectUserEventToScript(object, name, handler, method, args);
}

bool prxguiDisconnectHandler(const mzComPtrT<mzIDispatch> &handler, const QString &method)
{
    return prxguiEventMapperC::instance()->disconnectHandler(handler, method);
}

bool prxguiDisconnect(QObject *object, const mzComPtrT<mzIDispatch> &handler)
{
    return prxguiEventMapperC::instance()->disconnectObject(object, handler, QString());
}

bool prxguiDisconnect(QObject *object, const mzComPtrT<mzIDispatch> &handler, const QString &method)
{
    return prxguiEventMapperC::instance()->disconnectObject(object, handler, method);
}

bool prxguiDisconnectEvent(QObject *object, const QString &name, const mzComPtrT<mzIDispatch> &handler)
{
    return prxguiEventMapperC::instance()->disconnectEvent(object, name, handler, QString());
}

long prxguiCallUserEvent(QObject *object, const QString &name, const mzComVariantArrayC &args)
{
    return prxguiEventMapperC::instance()->callUserEvent(object, name, args);
}

long prxguiCallUserEvent(QObject *object, const QString &name)
{
    return prxguiCallUserEvent(object, name, mzComVariantArrayC());
}
