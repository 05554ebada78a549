#include "TavoCore/mzcom/proxy/proxyqtevbase.h"

#include "scriptProxyTestSupport.h"

#include <QCoreApplication>
#include <QMetaMethod>

#include <gtest/gtest.h>

#include <memory>

namespace {

unsigned returnInt(int value, mzComVariantC &result)
{
    result = value;
    return 0;
}

// A loaded script module: a dispatch object that also answers
// "mzScriptModulI" and has no members at all.
class EmptyModule : public mzComDispatchBaseC
{
public:
    unsigned queryInterface(const mzIIDS &id, mzComPtrC &out) override
    {
        if (id == mzIIDS("mzScriptModulI")) {
            out = dispatchInterface();
            return 0;
        }
        return mzComDispatchBaseC::queryInterface(id, out);
    }
    unsigned invokeByName(const mzComStringC &, unsigned, const mzComVariantArrayC &, mzComVariantC &,
                          mzComPtrT<mzIException> &) override
    {
        return 4;
    }
};

} // namespace

TEST(prxguiEventMapperC, HandlersRunInBindingOrderUntilOneReturnsNonZero)
{
    QObject object;
    mzComPtrT<mzIDispatch> h1, h2;
    ScriptHandler *first = ScriptHandler::make(h1);
    ScriptHandler *second = ScriptHandler::make(h2);
    prxguiConnectUserEvent(&object, QStringLiteral("ev"), h1, QStringLiteral("one"), mzComVariantArrayC());
    prxguiConnectUserEvent(&object, QStringLiteral("ev"), h2, QStringLiteral("two"), mzComVariantArrayC());

    struct Case {
        std::function<unsigned(const QString &, mzComVariantC &, mzComPtrT<mzIException> &)> firstReply;
        long result;
        bool secondRuns;
    } cases[] = {
        {[](const QString &, mzComVariantC &r, mzComPtrT<mzIException> &) { return returnInt(5, r); }, 5, false},
        {[](const QString &, mzComVariantC &r, mzComPtrT<mzIException> &) { return returnInt(0, r); }, 0, true},
        {[](const QString &, mzComVariantC &r, mzComPtrT<mzIException> &) {
             r = mzComVariantC(QStringLiteral("not a number"));
             return 0u;
         },
         0, true},
        {[](const QString &, mzComVariantC &r, mzComPtrT<mzIException> &e) {
             e = mzComCreateException(mzComStringC("Script"), mzComStringC("failed"));
             returnInt(9, r);
             return 1u; // a failure never becomes the result
         },
         0, true},
    };
    for (const Case &c : cases) {
        first->calls.clear();
        second->calls.clear();
        first->reply = c.firstReply;
        EXPECT_EQ(prxguiCallUserEvent(&object, QStringLiteral("ev")), c.result);
        EXPECT_EQ(first->methods(), QStringList{QStringLiteral("one")});
        EXPECT_EQ(second->calls.size(), c.secondRuns ? 1 : 0);
    }

    EXPECT_EQ(prxguiCallUserEvent(&object, QStringLiteral("EV")), 0); // names are exact
    QObject unbound;
    EXPECT_EQ(prxguiCallUserEvent(&unbound, QStringLiteral("ev")), 0);
}

TEST(prxguiEventMapperC, GivenArgumentsComeBeforeTheBoundOnes)
{
    QObject object;
    mzComPtrT<mzIDispatch> holder;
    ScriptHandler *h = ScriptHandler::make(holder);
    prxguiConnectUserEvent(&object, QStringLiteral("ev"), holder, QStringLiteral("m"),
                           mzComVariantArrayC(QVariantList{7, QStringLiteral("x")}));
    prxguiCallUserEvent(&object, QStringLiteral("ev"), mzComVariantArrayC(QVariantList{true}));
    prxguiCallUserEvent(&object, QStringLiteral("ev"));
    ASSERT_EQ(h->calls.size(), 2);
    EXPECT_EQ(h->calls[0].args, (QVariantList{true, 7, QStringLiteral("x")}));
    EXPECT_EQ(h->calls[1].args, (QVariantList{7, QStringLiteral("x")}));

    QObject other;
    prxguiConnectUserEvent(&other, QStringLiteral("ev"), holder, QStringLiteral("plain"), mzComVariantArrayC());
    prxguiCallUserEvent(&other, QStringLiteral("ev"), mzComVariantArrayC(QVariantList{1, 2}));
    EXPECT_EQ(h->calls[2].args, (QVariantList{1, 2}));
}

TEST(prxguiEventMapperC, UnbindingByHandlerMethodEventAndObject)
{
    QObject a, b;
    mzComPtrT<mzIDispatch> h1, h2;
    ScriptHandler *first = ScriptHandler::make(h1);
    ScriptHandler *second = ScriptHandler::make(h2);
    for (const char *method : {"onEv", "onEv", "other"})
        prxguiConnectUserEvent(&a, QStringLiteral("ev"), h1, QLatin1String(method), mzComVariantArrayC());
    prxguiConnectUserEvent(&a, QStringLiteral("ev"), h2, QStringLiteral("onEv"), mzComVariantArrayC());
    prxguiConnectUserEvent(&a, QStringLiteral("ev2"), h1, QStringLiteral("onEv"), mzComVariantArrayC());
    prxguiConnectUserEvent(&b, QStringLiteral("ev"), h1, QStringLiteral("onEv"), mzComVariantArrayC());

    auto run = [&](QObject *o, const char *name) {
        first->calls.clear();
        second->calls.clear();
        prxguiCallUserEvent(o, QLatin1String(name));
        return first->methods() + QStringList{QStringLiteral("|")} + second->methods();
    };
    EXPECT_EQ(run(&a, "ev"), (QStringList{"onEv", "onEv", "other", "|", "onEv"}));

    // The filter ignores case and removes every matching entry of that
    // handler only.
    prxguiDisconnect(&a, h1, QStringLiteral("ONEV"));
    EXPECT_EQ(run(&a, "ev"), (QStringList{"other", "|", "onEv"}));
    EXPECT_EQ(run(&a, "ev2"), (QStringList{"|"}));
    EXPECT_EQ(run(&b, "ev"), (QStringList{"onEv", "|"}));

    prxguiDisconnectEvent(&a, QStringLiteral("ev"), h2);
    EXPECT_EQ(run(&a, "ev"), (QStringList{"other", "|"}));
    prxguiDisconnect(&a, h1);
    EXPECT_EQ(run(&a, "ev"), (QStringList{"|"}));

    prxguiDisconnectHandler(h1, QString());
    EXPECT_EQ(run(&b, "ev"), (QStringList{"|"}));
    EXPECT_EQ(first->refCount(), 1); // only the test's own reference is left
}

TEST(prxguiEventMapperC, DestroyedObjectsLeaveTheRegistry)
{
    mzComPtrT<mzIDispatch> holder;
    ScriptHandler *h = ScriptHandler::make(holder);
    auto object = std::make_unique<QObject>();
    prxguiConnectUserEvent(object.get(), QStringLiteral("ev"), holder, QStringLiteral("m"), mzComVariantArrayC());
    prxguiConnectUserEvent(object.get(), QStringLiteral("ev"), holder, QStringLiteral("m"), mzComVariantArrayC());
    EXPECT_EQ(h->refCount(), 3);
    object.reset();
    EXPECT_EQ(h->refCount(), 1);
    QObject fresh;
    EXPECT_EQ(prxguiCallUserEvent(&fresh, QStringLiteral("ev")), 0);
    EXPECT_TRUE(h->calls.isEmpty());
}

TEST(prxguiEventMapperC, HandlersMayBindAndUnbindWhileTheyRun)
{
    QObject object;
    mzComPtrT<mzIDispatch> h1, h2;
    ScriptHandler *first = ScriptHandler::make(h1);
    ScriptHandler *second = ScriptHandler::make(h2);
    first->reply = [&](const QString &, mzComVariantC &, mzComPtrT<mzIException> &) {
        // Unbinds itself, binds another handler and raises a nested event.
        prxguiDisconnect(&object, h1);
        prxguiConnectUserEvent(&object, QStringLiteral("ev"), h2, QStringLiteral("late"), mzComVariantArrayC());
        prxguiCallUserEvent(&object, QStringLiteral("nested"));
        return 0u;
    };
    prxguiConnectUserEvent(&object, QStringLiteral("ev"), h1, QStringLiteral("first"), mzComVariantArrayC());
    prxguiConnectUserEvent(&object, QStringLiteral("nested"), h2, QStringLiteral("inner"), mzComVariantArrayC());

    prxguiCallUserEvent(&object, QStringLiteral("ev"));
    EXPECT_EQ(first->methods(), QStringList{QStringLiteral("first")});
    EXPECT_EQ(second->methods(), QStringList{QStringLiteral("inner")}); // the late binding waits for the next run
    prxguiCallUserEvent(&object, QStringLiteral("ev"));
    EXPECT_EQ(first->calls.size(), 1);
    EXPECT_EQ(second->methods(), (QStringList{"inner", "late"}));
}

TEST(prxguiEventMapperC, MissingFunctionOfAScriptModule)
{
    EmptyModule *module = new EmptyModule;
    mzComPtrT<mzIDispatch> holder(module->dispatchInterface());
    prxguiEventHandlerC entry(holder, QStringLiteral("onTick"), mzComVariantArrayC());
    mzComVariantC result;
    mzComPtrT<mzIException> exception;
    EXPECT_EQ(entry.call(result, mzComVariantArrayC(), exception), 4u);
    EXPECT_EQ(mzComExceptionText(exception.get(), mzComStringC("|")).toQString(),
              QStringLiteral("|ExecuteFunction|Method 'onTick' not found"));

    // The run goes on with the next handler.
    QObject object;
    mzComPtrT<mzIDispatch> next;
    ScriptHandler *h = ScriptHandler::make(next);
    prxguiConnectUserEvent(&object, QStringLiteral("ev"), holder, QStringLiteral("onTick"), mzComVariantArrayC());
    prxguiConnectUserEvent(&object, QStringLiteral("ev"), next, QStringLiteral("m"), mzComVariantArrayC());
    EXPECT_EQ(prxguiCallUserEvent(&object, QStringLiteral("ev")), 0);
    EXPECT_EQ(h->calls.size(), 1);
}

TEST(prxguiEventMapperC, WindowEventsAndPostedEventsGoThroughTheFilter)
{
    QObject object;
    mzComPtrT<mzIDispatch> holder;
    ScriptHandler *h = ScriptHandler::make(holder);
    int answer = 0;
    h->reply = [&](const QString &, mzComVariantC &r, mzComPtrT<mzIException> &) { return returnInt(answer, r); };
    prxguiConnectEvent(&object, QStringLiteral("close"), holder, QStringLiteral("onClose"), mzComVariantArrayC());
    prxguiConnectEvent(&object, QStringLiteral("later"), holder, QStringLiteral("onLater"), mzComVariantArrayC());

    // A non-zero answer swallows the event and refuses it.
    for (int value : {1, 0}) {
        answer = value;
        QEvent close(QEvent::Close);
        EXPECT_EQ(QCoreApplication::sendEvent(&object, &close), value != 0);
        EXPECT_EQ(close.isAccepted(), value == 0);
    }
    QEvent ignored(QEvent::Timer);
    QCoreApplication::sendEvent(&object, &ignored);
    EXPECT_EQ(h->methods(), (QStringList{"onClose", "onClose"}));

    // Posted events reach only objects that carry the mapper's filter.
    QObject userOnly;
    prxguiConnectUserEvent(&userOnly, QStringLiteral("later"), holder, QStringLiteral("never"), mzComVariantArrayC());
    EXPECT_EQ(prxguiPostUserEvent(&object, QStringLiteral("later")), 0);
    prxguiPostUserEvent(&userOnly, QStringLiteral("later"));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(h->methods().last(), QStringLiteral("onLater"));
    EXPECT_EQ(h->calls.size(), 3);

    // The hook's owner delivers window events of its objects itself.
    QObject hooked;
    prxguiEventFilterHook previous = prxguiSetEventFilterHook([](QObject *) { return true; });
    prxguiConnectEvent(&hooked, QStringLiteral("close"), holder, QStringLiteral("onClose"), mzComVariantArrayC());
    prxguiSetEventFilterHook(previous);
    answer = 1;
    QEvent close(QEvent::Close);
    EXPECT_FALSE(QCoreApplication::sendEvent(&hooked, &close));
    EXPECT_EQ(prxguiCallUserEvent(&hooked, QStringLiteral("close")), 1);
}

TEST(prxguiEventMapperC, SignalsReachHandlersThroughSlotObjects)
{
    QObject object;
    mzComPtrT<mzIDispatch> holder;
    ScriptHandler *h = ScriptHandler::make(holder);
    const QString text = QStringLiteral("objectNameChanged( QString )");
    EXPECT_FALSE(prxguiConnectSignal(&object, QStringLiteral("objectNameChanged"), holder, QStringLiteral("m"),
                                     mzComVariantArrayC()));
    EXPECT_TRUE(prxguiConnectSignal(&object, text, holder, QStringLiteral("onName"),
                                    mzComVariantArrayC(QVariantList{7})));
    object.setObjectName(QStringLiteral("renamed"));
    ASSERT_EQ(h->calls.size(), 1);
    EXPECT_EQ(h->calls[0].args, (QVariantList{QStringLiteral("renamed"), 7}));
    // The event carries the text as the script bound it.
    EXPECT_EQ(prxguiCallUserEvent(&object, text), 0);
    EXPECT_EQ(h->calls.size(), 2);

    // A signal the object lacks is still bound, under its text.
    EXPECT_TRUE(prxguiConnectSignal(&object, QStringLiteral("clicked()"), holder, QStringLiteral("onClick"),
                                    mzComVariantArrayC()));
    prxguiCallUserEvent(&object, QStringLiteral("clicked()"));
    EXPECT_EQ(h->methods().last(), QStringLiteral("onClick"));

    // Unbinding deletes the slot object and ends its connection, also from
    // within the handler that the slot object is running.
    h->reply = [&](const QString &method, mzComVariantC &, mzComPtrT<mzIException> &) {
        if (method == QLatin1String("onName"))
            prxguiDisconnect(&object, holder, QStringLiteral("onName"));
        return 0u;
    };
    object.setObjectName(QStringLiteral("again"));
    object.setObjectName(QStringLiteral("once more"));
    EXPECT_EQ(h->methods(), (QStringList{"onName", "onName", "onClick", "onName"}));

    QSlotObject receiver;
    receiver.addSlot("1valueChanged( int )");
    receiver.addSlot("valueChanged(int)");
    const QMetaObject *meta = receiver.metaObject();
    ASSERT_EQ(meta->methodCount() - meta->methodOffset(), 1);
    EXPECT_EQ(meta->method(meta->methodOffset()).methodSignature(), QByteArray("valueChanged(int)"));
    EXPECT_EQ(meta->method(meta->methodOffset()).access(), QMetaMethod::Private);
    EXPECT_EQ(receiver.qt_metacast("QSlotObject"), &receiver);
}
