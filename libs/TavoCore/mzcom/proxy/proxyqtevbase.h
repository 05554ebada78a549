#pragma once
// The event mapper: script handlers bound to named user events of Qt objects.
//
// A handler is a script object, the name of one of its methods and optional
// bound arguments. Whatever raises a user event (prxguiCallUserEvent) runs the
// handlers bound to that object and name, in binding order, on the raising
// thread; the first handler that returns a non-zero integer ends the run and
// its value is the result. An object leaves the registry when it is
// destroyed. One process-wide mapper serves the free functions below.

#include "TavoCore/mzcom/mzComException.h"
#include "TavoCore/mzcom/mzComVariantArray.h"
#include "TavoCore/qt/PRecursiveMutex.h"

#include <QHash>
#include <QList>
#include <QObject>

// One bound handler.
class prxguiEventHandlerC
{
public:
    prxguiEventHandlerC(const mzComPtrT<mzIDispatch> &handler, const QString &method,
                        const mzComVariantArrayC &args);

    // Calls the method with the given arguments followed by the bound ones;
    // a failure is reported to the user. 0 on success.
    unsigned call(mzComVariantC &result, const mzComVariantArrayC &args, mzComPtrT<mzIException> &exception) const;

    mzComPtrT<mzIDispatch> handler;
    QString method;
    mzComVariantArrayC args;
};

class prxguiEventHandlerList : public QList<prxguiEventHandlerC>
{
public:
    // Removes the entries of that handler object (the same pointer) whose
    // method equals the filter without regard to case; an empty filter
    // matches every method.
    void removeHandlers(const mzComPtrT<mzIDispatch> &handler, const QString &methodFilter);
    void clearHandlers() { clear(); }
};

class prxguiEventMapperC : public QObject
{
    Q_OBJECT
public:
    // The process-wide mapper, made on first use and never deleted.
    static prxguiEventMapperC *instance();

    // Every binding and unbinding returns true.
    bool connectUserEventToScript(QObject *object, const QString &name, const mzComPtrT<mzIDispatch> &handler,
                                  const QString &method, const mzComVariantArrayC &args);
    bool disconnectHandler(const mzComPtrT<mzIDispatch> &handler, const QString &methodFilter);
    bool disconnectObject(QObject *object, const mzComPtrT<mzIDispatch> &handler, const QString &methodFilter);
    bool disconnectEvent(QObject *object, const QString &name, const mzComPtrT<mzIDispatch> &handler,
                         const QString &methodFilter);
    // Drops the object's bindings and the object; null drops every object.
    void removeObject(QObject *object);
    // Empties every handler list; the objects stay known.
    void clearAll();

    // Runs the handlers bound to the object and name; 0 when there are none.
    long callUserEvent(QObject *object, const QString &name, const mzComVariantArrayC &args);
    // Runs the handlers of the list in order without the lock; the first
    // non-zero integer result ends the run.
    static long processEvent(const prxguiEventHandlerList &list, const mzComVariantArrayC &args,
                             mzComPtrT<mzIException> &exception);

private slots:
    void objDestroyed(QObject *object);

private:
    prxguiEventMapperC();
    // Under the mutex: makes sure that the object's destruction reaches us.
    void watch(QObject *object);

    PRecursiveMutex mutex;
    QHash<QObject *, QHash<QString, prxguiEventHandlerList>> objects;
};

bool prxguiConnectUserEvent(QObject *object, const QString &name, const mzComPtrT<mzIDispatch> &handler,
                            const QString &method, const mzComVariantArrayC &args);
bool prxguiDisconnectHandler(const mzComPtrT<mzIDispatch> &handler, const QString &method);
bool prxguiDisconnect(QObject *object, const mzComPtrT<mzIDispatch> &handler);
bool prxguiDisconnect(QObject *object, const mzComPtrT<mzIDispatch> &handler, const QString &method);
bool prxguiDisconnectEvent(QObject *object, const QString &name, const mzComPtrT<mzIDispatch> &handler);
long prxguiCallUserEvent(QObject *object, const QString &name, const mzComVariantArrayC &args);
long prxguiCallUserEvent(QObject *object, const QString &name);
