#include "TavoCore/mzcom/proxy/prxQObjectBaseC.h"

#include "TavoCore/mzcom/proxy/proxyqtevbase.h"
#include "scriptProxyTestSupport.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

// A Qt object with something of every kind a script reaches by name.
class ScriptTarget : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int count READ count WRITE setCount)
    Q_PROPERTY(QString label READ label WRITE setLabel)
    Q_PROPERTY(int fixed READ fixed)

public:
    int count() const { return m_count; }
    void setCount(int value) { m_count = value; }
    QString label() const { return m_label; }
    int fixed() const { return 42; }

    Q_INVOKABLE int add(int a, int b) { return a + b; }
    // Overloads of one count: the earlier one wins when the value converts.
    Q_INVOKABLE QString describe(int) { return QStringLiteral("int"); }
    Q_INVOKABLE QString describe(const QString &) { return QStringLiteral("text"); }
    Q_INVOKABLE double scale(double value, double factor = 2.0) { return value * factor; }
    Q_INVOKABLE QObject *makeChild()
    {
        QObject *child = new QObject(this);
        child->setObjectName(QStringLiteral("child"));
        return child;
    }
    Q_INVOKABLE bool isObject(QObject *object) { return object != nullptr; }
    Q_INVOKABLE bool isWidget(QWidget *widget) { return widget != nullptr; }
    Q_INVOKABLE QString targetName(ScriptTarget *other) { return other->objectName(); }
    Q_INVOKABLE int dispatchCalls(mzComPtrT<mzIDispatch> handler)
    {
        mzComVariantC result;
        mzComPtrT<mzIException> exception;
        return handler->invokeByName(mzComStringC("called"), mzComCallMethod, mzComVariantArrayC(), result,
                                     exception) == 0
                   ? 1
                   : 0;
    }
    Q_INVOKABLE bool holdsObject(mzComPtrT<mzIQObjectHolder> holder)
    {
        QObject *object = nullptr;
        return holder->getObject(object) == 0 && object;
    }
    Q_INVOKABLE QVariant echo(const QVariant &value) { return value; }
    Q_INVOKABLE int *rawPointer() { return &m_count; }
    Q_INVOKABLE QString *textPointer() { return &m_label; }
    // Same name as a member of the proxy's own table.
    Q_INVOKABLE int hasProperty(const QString &) { return 99; }

public slots:
    void setLabel(const QString &value) { m_label = value; }
    void reset()
    {
        ++resets;
        resetIn = QThread::currentThread();
    }
    void destroySelf() { delete this; }

signals:
    void pinged(int value);
    void handed(QObject *object, const QString &text);

public:
    int resets = 0;
    QThread *resetIn = nullptr;

private:
    int m_count = 0;
    QString m_label;
};

// Its one property has the index of ScriptTarget's "count".
class WeightTarget : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int weight READ weight CONSTANT)
public:
    int weight() const { return 77; }
};

class ThreadSafeTarget : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("threadSafe", "1")
public:
    Q_INVOKABLE int twice(int v) { return 2 * v; }
};

namespace {

struct Outcome {
    unsigned status;
    mzComVariantC result;
    QString error;
};

Outcome call(const mzComPtrT<mzIDispatch> &proxy, const QString &name, unsigned kind, const QVariantList &args = {})
{
    Outcome o{1, mzComVariantC(), QString()};
    mzComPtrT<mzIException> exception;
    o.status = proxy->invokeByName(mzComStringC(name), kind, mzComVariantArrayC(args), o.result, exception);
    if (exception)
        o.error = mzComExceptionText(exception.get(), mzComStringC("\n")).toQString();
    return o;
}

mzComPtrT<mzIDispatch> proxyFor(QObject *object, prxQObjectBaseC **made = nullptr)
{
    prxQObjectBaseC *proxy = new prxQObjectBaseC(object);
    proxy->setOwnership(prxQObjectBaseC::ownNever);
    if (made)
        *made = proxy;
    return mzComPtrT<mzIDispatch>(proxy->getControllingUnknown());
}

QVariant plain(const mzComVariantC &value)
{
    return value.defaultValue().toQVariant();
}

} // namespace

TEST(prxQObjectBaseC, MethodsAreCalledByNameWithConvertedArguments)
{
    ensureValueHolders();
    ScriptTarget target;
    ScriptTarget other;
    other.setObjectName(QStringLiteral("other"));
    QObject plainObject;
    mzComPtrT<mzIDispatch> proxy = proxyFor(&target);
    mzComPtrT<mzIDispatch> handlerHolder;
    ScriptHandler *handler = ScriptHandler::make(handlerHolder);

    const QVariant otherProxy = objectArgument(proxyFor(&other));
    const QVariant plainProxy = objectArgument(proxyFor(&plainObject));
    struct Case {
        const char *name;
        QVariantList args;
        QVariant expected;
    } cases[] = {
        {"add", {2, 3}, 5},
        {"Add", {2, 3}, QVariant()}, // found without case, but Qt calls by the written name
        {"add", {QStringLiteral("4"), 1.0}, 5},
        {"describe", {7}, QStringLiteral("int")},
        {"describe", {QStringLiteral("seven")}, QStringLiteral("text")},
        {"scale", {3.0}, 6.0},
        {"scale", {3.0, 3.0}, 9.0},
        {"isObject", {plainProxy}, true},
        {"isObject", {QVariant::fromValue<QObject *>(&plainObject)}, true},
        {"targetName", {otherProxy}, QStringLiteral("other")},
        {"targetName", {plainProxy}, QVariant()}, // not a ScriptTarget
        {"isWidget", {plainProxy}, QVariant()},   // not a widget
        {"isObject", {5}, QVariant()},
        {"dispatchCalls", {objectArgument(handlerHolder)}, 1},
        {"dispatchCalls", {QVariant()}, QVariant()},
        {"holdsObject", {otherProxy}, true},
        {"holdsObject", {objectArgument(handlerHolder)}, QVariant()}, // no such interface
        {"echo", {QStringLiteral("same")}, QStringLiteral("same")},
        {"add", {1}, QVariant()},                          // no overload of that count
        {"add", {QStringLiteral("four"), 1}, QVariant()}, // not a number
        {"missing", {}, QVariant()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(QLatin1String(c.name)).arg(c.args.size()).toStdString());
        const Outcome o = call(proxy, QLatin1String(c.name), mzComCallMethod, c.args);
        if (c.expected.isValid()) {
            EXPECT_EQ(o.status, 0u) << o.error.toStdString();
            EXPECT_EQ(o.result.toQVariant(), c.expected);
        } else {
            EXPECT_NE(o.status, 0u);
            EXPECT_TRUE(o.error.contains(QStringLiteral("' is not member of object 'prxQObjectBaseC'")))
                << o.error.toStdString();
        }
    }
    EXPECT_EQ(handler->methods().count(QStringLiteral("called")), 1);

    // An object comes back as the object itself; a pointer that is no
    // object leaves the result empty.
    const Outcome child = call(proxy, QStringLiteral("makeChild"), mzComCallMethod);
    ASSERT_EQ(child.status, 0u);
    QObject *made = child.result.toQVariant().value<QObject *>();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->parent(), &target);
    for (const char *name : {"rawPointer", "textPointer"}) {
        const Outcome pointer = call(proxy, QLatin1String(name), mzComCallMethod);
        EXPECT_EQ(pointer.status, 0u);
        EXPECT_TRUE(pointer.result.isEmpty()) << name;
    }

    // Slots and signals are methods too; the table's own member goes first.
    EXPECT_EQ(call(proxy, QStringLiteral("reset"), mzComCallMethod).status, 0u);
    EXPECT_EQ(target.resets, 1);
    int pinged = 0;
    QObject::connect(&target, &ScriptTarget::pinged, [&](int v) { pinged = v; });
    EXPECT_EQ(call(proxy, QStringLiteral("pinged"), mzComCallMethod, {8}).status, 0u);
    EXPECT_EQ(pinged, 8);
    const Outcome tableFirst = call(proxy, QStringLiteral("hasProperty"), mzComCallMethod, {QStringLiteral("count")});
    EXPECT_EQ(tableFirst.result.toQVariant(), QVariant(true));
}

TEST(prxQObjectBaseC, PropertiesAreReadAndWrittenByName)
{
    ensureValueHolders();
    ScriptTarget target;
    target.setCount(3);
    target.setProperty("note", QStringLiteral("dynamic"));
    mzComPtrT<mzIDispatch> proxy = proxyFor(&target);

    // Declared properties are found without regard to case and stay bound.
    const Outcome count = call(proxy, QStringLiteral("COUNT"), mzComCallGet);
    ASSERT_EQ(count.status, 0u);
    EXPECT_EQ(plain(count.result), QVariant(3));
    target.setCount(4);
    EXPECT_EQ(plain(count.result), QVariant(4));

    EXPECT_EQ(call(proxy, QStringLiteral("count"), mzComCallPut, {QStringLiteral("9")}).status, 0u);
    EXPECT_EQ(target.count(), 9);
    EXPECT_EQ(call(proxy, QStringLiteral("Label"), mzComCallPut, {QStringLiteral("put")}).status, 0u);
    EXPECT_EQ(target.label(), QStringLiteral("put"));
    EXPECT_EQ(plain(call(proxy, QStringLiteral("fixed"), mzComCallGet).result), QVariant(42));

    // Dynamic properties keep their case and are never created by a put.
    EXPECT_EQ(call(proxy, QStringLiteral("note"), mzComCallGet).result.toQVariant(),
              QVariant(QStringLiteral("dynamic")));
    EXPECT_EQ(call(proxy, QStringLiteral("note"), mzComCallPut, {5}).status, 0u);
    EXPECT_EQ(target.property("note"), QVariant(5));

    struct Failure {
        const char *name;
        unsigned kind;
        QVariantList args;
        const char *text;
    } failures[] = {
        {"fixed", mzComCallPut, {1}, "set 'fixed(int=1)' is not member of object 'prxQObjectBaseC'"},
        {"NOTE", mzComCallGet, {}, "get 'NOTE' is not member of object 'prxQObjectBaseC'"},
        {"absent", mzComCallPut, {1}, "set 'absent(int=1)' is not member of object 'prxQObjectBaseC'"},
        {"count", mzComCallPut, {QStringLiteral("many")}, "is not member of object"},
        {"count", 8, {}, "is not member of object"},
    };
    for (const Failure &f : failures) {
        SCOPED_TRACE(f.name);
        const Outcome o = call(proxy, QLatin1String(f.name), f.kind, f.args);
        EXPECT_NE(o.status, 0u);
        EXPECT_TRUE(o.error.contains(QLatin1String(f.text))) << o.error.toStdString();
    }
    EXPECT_FALSE(target.dynamicPropertyNames().contains("absent"));
    EXPECT_EQ(target.count(), 9);

    // A proxy that takes another object describes that object from then on.
    WeightTarget other;
    prxQObjectBaseC *raw = nullptr;
    mzComPtrT<mzIDispatch> replaced = proxyFor(&target, &raw);
    raw->setObject(&other);
    EXPECT_NE(call(replaced, QStringLiteral("count"), mzComCallGet).status, 0u);
    EXPECT_EQ(plain(call(replaced, QStringLiteral("weight"), mzComCallGet).result), QVariant(77));

    // A quiet caller learns only that there is no such member.
    const Outcome quiet = call(proxy, QStringLiteral("absent"), mzComCallGet | 0x100);
    EXPECT_NE(quiet.status, 0u);
    EXPECT_TRUE(quiet.error.isEmpty());
}

TEST(prxQObjectBaseC, TableMembersWorkOnPropertiesParentAndDump)
{
    ensureValueHolders();
    QObject parent;
    ScriptTarget *target = new ScriptTarget;
    target->setObjectName(QStringLiteral("t"));
    mzComPtrT<mzIDispatch> proxy = proxyFor(target);
    mzComPtrT<mzIDispatch> parentProxy = proxyFor(&parent);

    auto method = [&](const char *name, const QVariantList &args = {}) {
        return call(proxy, QLatin1String(name), mzComCallMethod, args).result.toQVariant();
    };
    EXPECT_EQ(method("setProperty", {QStringLiteral("extra"), 7}), QVariant(true));
    EXPECT_EQ(method("hasProperty", {QStringLiteral("extra")}), QVariant(true));
    EXPECT_EQ(method("hasProperty", {QStringLiteral("EXTRA")}), QVariant(false));
    EXPECT_EQ(method("hasProperty", {QStringLiteral("count")}), QVariant(true));
    EXPECT_EQ(method("getProperty", {QStringLiteral("extra")}), QVariant(7));
    EXPECT_FALSE(method("getProperty", {QStringLiteral("nothing")}).isValid());
    EXPECT_EQ(method("removeProperty", {QStringLiteral("count")}), QVariant(false));
    EXPECT_EQ(method("removeProperty", {QStringLiteral("extra")}), QVariant(true));
    EXPECT_FALSE(target->dynamicPropertyNames().contains("extra"));

    EXPECT_EQ(method("setParent", {objectArgument(parentProxy)}), QVariant(1));
    EXPECT_EQ(target->parent(), &parent);
    EXPECT_NE(call(proxy, QStringLiteral("setParent"), mzComCallMethod, {3}).status, 0u);
    EXPECT_EQ(method("removeFromParent"), QVariant(1));
    EXPECT_EQ(target->parent(), nullptr);
    target->setParent(&parent);

    target->setProperty("_p_marker", 1);
    const QString dump = method("dumpMethods").toString();
    for (const char *line :
         {"********** METHOD DUMP BEGIN **********\nMethod dump for QObject=[ScriptTarget],name=[t]\n",
          "\nSIGNALS:\ndestroyed()\nhanded(QObject*,QString)\nobjectNameChanged(QString)\npinged(int)\n", "\nSLOTS:\n",
          "reset()\n", "\nMETHODS:\n", "add(int,int)\n", "describe(QString)\n", "scale(double)\n",
          "\nCONSTRUCTORS:\n\nPROPERTIES:\nname=objectName, type=QString,value=t\nname=count, type=int,value=0\n",
          "\nDYNAMIC PROPERTIES:\nname=_p_marker, value=1\n********** METHOD DUMP END **********\n"})
        EXPECT_TRUE(dump.contains(QLatin1String(line))) << line << "\n" << dump.toStdString();
    EXPECT_FALSE(dump.contains(QStringLiteral("describe(int)")));

    prxQObjectBaseC empty;
    EXPECT_EQ(empty.methodDump(),
              QStringLiteral("********** METHOD DUMP BEGIN **********\n********** METHOD DUMP END **********\n"));
}

TEST(prxQObjectBaseC, AnObjectDeletedUnderTheProxyFailsEveryCallQuietly)
{
    ensureValueHolders();
    prxQObjectBaseC *raw = nullptr;
    ScriptTarget *target = new ScriptTarget;
    mzComPtrT<mzIDispatch> proxy = proxyFor(target, &raw);
    // Deleted by its own slot while the proxy calls it.
    EXPECT_EQ(call(proxy, QStringLiteral("destroySelf"), mzComCallMethod).status, 0u);
    EXPECT_EQ(raw->getObject(), nullptr);
    for (const char *name : {"dumpMethods", "add", "count", "hasProperty"}) {
        for (unsigned kind : {unsigned(mzComCallMethod), unsigned(mzComCallGet), unsigned(mzComCallPut)}) {
            const Outcome o = call(proxy, QLatin1String(name), kind, {QStringLiteral("count")});
            EXPECT_EQ(o.status, 1u);
            EXPECT_TRUE(o.error.isEmpty());
        }
    }
    EXPECT_EQ(raw->methodDump().count(QLatin1Char('\n')), 2);
}

TEST(prxQObjectBaseC, OwnershipDecidesWhetherTheProxyDisposesOfItsObject)
{
    struct Case {
        int mode;
        bool withParent;
        bool deleted;
    } cases[] = {
        {prxQObjectBaseC::ownIfParentless, false, true}, {prxQObjectBaseC::ownIfParentless, true, false},
        {prxQObjectBaseC::ownAlways, true, true},        {prxQObjectBaseC::ownNever, false, false},
    };
    for (const Case &c : cases) {
        QObject parent;
        QPointer<QObject> object = new QObject(c.withParent ? &parent : nullptr);
        prxQObjectBaseC *proxy = new prxQObjectBaseC(object);
        proxy->setOwnership(c.mode);
        mzComPtrT<mzIDispatch> holder(proxy->getControllingUnknown());
        // Replacing the object disposes of the current one, later.
        proxy->setObject(object);
        EXPECT_EQ(proxy->getObject(), object.data());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(object.isNull(), c.deleted) << c.mode << c.withParent;
        delete object.data();
    }
}

TEST(prxQObjectBaseC, TheVariantServiceWrapsAQObjectInTheProxy)
{
    ensureValueHolders();
    QObject parent;
    ScriptTarget *target = new ScriptTarget;
    target->setParent(&parent);
    mzComPtrC object;
    ASSERT_EQ(mzComVariantC(static_cast<QObject *>(target)).getExt(object), 0u);
    mzComPtrT<mzIDispatch> proxy(object);
    ASSERT_TRUE(proxy);
    // Made by class id and handed the object: the name tables exist.
    EXPECT_EQ(call(proxy, QStringLiteral("add"), mzComCallMethod, {1, 2}).result.toQVariant(), QVariant(3));

    mzComPtrT<mzIQObjectHolder> holder(object);
    ASSERT_TRUE(holder);
    QObject *held = nullptr;
    holder->getObject(held);
    EXPECT_EQ(held, target);
    EXPECT_EQ(toQObject(mzComVariantC(objectArgument(proxy)), false), target);
    EXPECT_EQ(toQObject(mzComVariantC(QVariant::fromValue<QObject *>(nullptr)), false), nullptr);
    EXPECT_THROW(toQObject(mzComVariantC(3), true), proxyAutoTypeCastExceptionC);
}

TEST(prxQObjectBaseC, ScriptsBindSignalsEventsAndSlots)
{
    ensureValueHolders();
    ScriptTarget target;
    ScriptTarget receiver;
    mzComPtrT<mzIDispatch> proxy = proxyFor(&target);
    mzComPtrT<mzIDispatch> handlerHolder;
    ScriptHandler *handler = ScriptHandler::make(handlerHolder);
    const QVariant h = objectArgument(handlerHolder);

    auto method = [&](const char *name, const QVariantList &args) {
        return call(proxy, QLatin1String(name), mzComCallMethod, args);
    };
    EXPECT_EQ(method("ConnectSignal", {QStringLiteral("pinged(int)"), h, QStringLiteral("onPing"), 7})
                  .result.toQVariant(),
              QVariant(1));
    EXPECT_EQ(method("ConnectSignal", {QStringLiteral("pinged"), h, QStringLiteral("onPing")}).result.toQVariant(),
              QVariant(0));
    // Without "(" the variadic Connect binds a user event.
    EXPECT_EQ(method("Connect", {QStringLiteral("custom"), h, QStringLiteral("onCustom")}).result.toQVariant(),
              QVariant(1));
    EXPECT_NE(method("Connect", {QStringLiteral("custom"), h}).status, 0u);
    // The error text showed the handler through its default member.
    handler->calls.clear();

    emit target.pinged(3);
    ASSERT_EQ(handler->calls.size(), 1);
    EXPECT_EQ(handler->calls[0].method, QStringLiteral("onPing"));
    EXPECT_EQ(handler->calls[0].args, (QVariantList{3, 7}));
    prxguiCallUserEvent(&target, QStringLiteral("custom"));
    EXPECT_EQ(handler->methods().last(), QStringLiteral("onCustom"));

    // An object argument arrives as the object when no script class is
    // registered for it.
    method("ConnectSignal", {QStringLiteral("handed(QObject*,QString)"), h, QStringLiteral("onHanded")});
    emit target.handed(&receiver, QStringLiteral("t"));
    EXPECT_EQ(handler->calls.last().args,
              (QVariantList{QVariant::fromValue<QObject *>(&receiver), QStringLiteral("t")}));
    handler->calls.removeLast();

    // Three arguments: that method goes under every name.
    method("Disconnect", {QStringLiteral("custom"), h, QStringLiteral("ONPING")});
    emit target.pinged(4);
    prxguiCallUserEvent(&target, QStringLiteral("custom"));
    EXPECT_EQ(handler->methods(),
              (QStringList{QStringLiteral("onPing"), QStringLiteral("onCustom"), QStringLiteral("onCustom")}));
    method("Disconnect", {h});
    prxguiCallUserEvent(&target, QStringLiteral("custom"));
    EXPECT_EQ(handler->calls.size(), 3);

    // Four arguments connect a signal to another object's slot.
    EXPECT_EQ(method("Connect", {QStringLiteral("pinged(int)"), objectArgument(proxyFor(&receiver)),
                                 QStringLiteral("reset()"), QVariant()})
                  .result.toQVariant(),
              QVariant(1));
    emit target.pinged(1);
    EXPECT_EQ(receiver.resets, 1);
}

TEST(prxQObjectBaseC, CallsFromAnotherThreadNeverRunInTheCallersThread)
{
    ensureValueHolders();
    QThread thread;
    thread.start();
    ScriptTarget *target = new ScriptTarget;
    prxQObjectBaseC *raw = nullptr;
    mzComPtrT<mzIDispatch> proxy = proxyFor(target, &raw);
    target->moveToThread(&thread);

    // Whether or not a call can be carried there, it never runs here: it
    // either fails or runs in the object's thread, table members included.
    QThread *ranIn = nullptr;
    QMetaObject::invokeMethod(
        target,
        [&] {
            ranIn = QThread::currentThread();
            raw->boundThreadId(); // the thread makes itself known
        },
        Qt::BlockingQueuedConnection);
    ASSERT_EQ(ranIn, &thread);
    EXPECT_NE(raw->boundThreadId(), 0);
    const Outcome reset = call(proxy, QStringLiteral("reset"), mzComCallMethod);
    EXPECT_EQ(target->resets, reset.status == 0 ? 1 : 0);
    if (reset.status == 0) {
        EXPECT_EQ(target->resetIn, &thread);
    }
    const Outcome set = call(proxy, QStringLiteral("setProperty"), mzComCallMethod, {QStringLiteral("x"), 1});
    EXPECT_EQ(target->property("x").isValid(), set.status == 0);

    // A thread-safe class is called at once, in the caller's thread.
    ThreadSafeTarget *safe = new ThreadSafeTarget;
    prxQObjectBaseC *safeRaw = nullptr;
    mzComPtrT<mzIDispatch> safeProxy = proxyFor(safe, &safeRaw);
    safe->moveToThread(&thread);
    EXPECT_EQ(safeRaw->boundThreadId(), 0);
    EXPECT_EQ(call(safeProxy, QStringLiteral("twice"), mzComCallMethod, {4}).result.toQVariant(), QVariant(8));

    target->deleteLater();
    safe->deleteLater();
    thread.quit();
    thread.wait();
}

#include "prxQObjectBaseCTest.moc"
