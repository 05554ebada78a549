#include "TavoCore/mzcom/proxy/proxyqtevbase.h"

#include "TavoCore/mzcom/mzComLog.h"
#include "TavoCore/translate/ptranslate.h"

#include <QCoreApplication>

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
                                         const mzComVariantArrayC &args)
    : handler(handler), method(method), args(args)
{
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
        if (methodFilter.isEmpty() || QString::compare(methodFilter, entry.method, Qt::CaseInsensitive) == 0)
            removeAt(i);
    }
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

// Free functions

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
