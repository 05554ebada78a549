#pragma once
// The event mapper: script handlers bound to named events of Qt objects.
//
// A handler is a script object, the name of one of its methods and optional
// bound arguments. The name is a Qt signal of the object ("clicked(bool)",
// delivered through a slot object), a window event ("close", "size", "move",
// "killfocus", "setfocus", delivered by the mapper as the object's event
// filter) or a user event the program raises itself (prxguiCallUserEvent,
// prxguiPostUserEvent). Whatever raises the event runs the handlers bound to
// that object and name, in binding order, on the raising thread; the first
// handler that returns a non-zero integer ends the run and its value is the
// result. An object leaves the registry when it is destroyed. One
// process-wide mapper serves the free functions below.

#include "TavoCore/mzcom/mzComException.h"
#include "TavoCore/mzcom/mzComVariantArray.h"
#include "TavoCore/qt/PRecursiveMutex.h"

#include <QEvent>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

// One bound handler.
class prxguiEventHandlerC
{
public:
    prxguiEventHandlerC(const mzComPtrT<mzIDispatch> &handler, const QString &method,
                        const mzComVariantArrayC &args, QObject *slotObject = nullptr);

    // Calls the method with the given arguments followed by the bound ones;
    // a failure is reported to the user. 0 on success.
    unsigned call(mzComVariantC &result, const mzComVariantArrayC &args, mzComPtrT<mzIException> &exception) const;
    // Deletes the entry's slot object; copies of the entry share it.
    void clear();

    mzComPtrT<mzIDispatch> handler;
    QString method;
    mzComVariantArrayC args;
    // The slot object of a signal binding; null for window and user events.
    QPointer<QObject> object;
};

class prxguiEventHandlerList : public QList<prxguiEventHandlerC>
{
public:
    // Removes (and clears) the entries of that handler object (the same
    // pointer) whose method equals the filter without regard to case; an
    // empty filter matches every method.
    void removeHandlers(const mzComPtrT<mzIDispatch> &handler, const QString &methodFilter);
    void clearHandlers();
};

// True when the hook's owner delivers the object's window events itself.
typedef bool (*prxguiEventFilterHook)(QObject *object);

// The Qt event type of posted user events, registered on first use.
int prxguiScriptEventType();

// A posted user event: the mapper's event filter raises it on the target.
class QScriptEvent : public QEvent
{
public:
    explicit QScriptEvent(const QString &name) : QEvent(QEvent::Type(prxguiScriptEventType())), name(name) {}
    QString name;
};

// The receiver of one signal binding: a QObject whose meta object is built at
// run time and gains a slot with exactly the signal's signature before the
// connection is made. When the signal fires, it raises the user event named
// by its property "_p_event" on the object in "_p_object", with the signal's
// arguments as script values.
class QSlotObject : public QObject
{
public:
    QSlotObject();
    ~QSlotObject() override;

    const QMetaObject *metaObject() const override;
    void *qt_metacast(const char *className) override;
    int qt_metacall(QMetaObject::Call call, int index, void **argv) override;

    // Adds a private slot of that signature (a leading slot code "1" is
    // dropped, the text normalised); a known signature adds nothing.
    void addSlot(const QByteArray &signature);

private:
    void rebuild();

    QList<QByteArray> m_slots;
    QMetaObject *m_meta = nullptr;
};


class prxguiEventMapperC : public QObject
{
    Q_OBJECT
public:
    // The process-wide mapper, made on first use and never deleted.
    static prxguiEventMapperC *instance();

    // Every binding and unbinding returns true.
    // The slot object and its binding stay even when Qt refuses the signal.
    bool connectSignalToScript(QObject *object, const QString &signal, const mzComPtrT<mzIDispatch> &handler,
                               const QString &method, const mzComVariantArrayC &args);
    // Window events; the mapper becomes the object's first event filter
    // unless the hook's owner delivers them.
    bool connectEventToScript(QObject *object, const QString &name, const mzComPtrT<mzIDispatch> &handler,
                              const QString &method, const mzComVariantArrayC &args);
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

    prxguiEventFilterHook setEventFilterHook(prxguiEventFilterHook hook);
    // Raises posted user events and window events; a non-zero result
    // swallows a window event.
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void objDestroyed(QObject *object);

private:
    prxguiEventMapperC();
    // Under the mutex: makes sure that the object's destruction reaches us.
    void watch(QObject *object);

    PRecursiveMutex mutex;
    prxguiEventFilterHook filterHook = nullptr;
    QHash<QObject *, QHash<QString, prxguiEventHandlerList>> objects;
};

// False, with nothing bound, when the text holds no "(".
bool prxguiConnectSignal(QObject *object, const QString &signal, const mzComPtrT<mzIDispatch> &handler,
                         const QString &method, const mzComVariantArrayC &args);
bool prxguiConnectEvent(QObject *object, const QString &name, const mzComPtrT<mzIDispatch> &handler,
                        const QString &method, const mzComVariantArrayC &args);
bool prxguiConnectUserEvent(QObject *object, const QString &name, const mzComPtrT<mzIDispatch> &handler,
                            const QString &method, const mzComVariantArrayC &args);
bool prxguiDisconnectHandler(const mzComPtrT<mzIDispatch> &handler, const QString &method);
bool prxguiDisconnect(QObject *object, const mzComPtrT<mzIDispatch> &handler);
bool prxguiDisconnect(QObject *object, const mzComPtrT<mzIDispatch> &handler, const QString &method);
bool prxguiDisconnectEvent(QObject *object, const QString &name, const mzComPtrT<mzIDispatch> &handler);
long prxguiCallUserEvent(QObject *object, const QString &name, const mzComVariantArrayC &args);
long prxguiCallUserEvent(QObject *object, const QString &name);
prxguiEventFilterHook prxguiSetEventFilterHook(prxguiEventFilterHook hook);
// Raises the event later, in the target's thread, through the event filter.
long prxguiPostUserEvent(QObject *target, const QString &name);
// A plain Qt connection of signal to slot (signatures without code prefix);
// true whatever Qt answers.
bool prxguiConnectObjects(QObject *sender, const QString &signal, QObject *receiver, const QString &slot);
// Raises the slot object's event with the signal's arguments.
long prxguiCallSlotEvent(QObject *slotObject, const mzComVariantArrayC &args);
