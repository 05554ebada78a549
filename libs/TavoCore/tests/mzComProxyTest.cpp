#include "mzComTestObjects.h"

#include "TavoCore/mzcom/mzComDispatch.h"
#include "TavoCore/mzcom/mzComObject.h"
#include "TavoCore/mzcom/mzComServerState.h"
#include "TavoCore/mzcom/proxyFactory.h"
#include "TavoCore/mzcom/proxyObject.h"
#include "platform/com/comError.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// The default method of this object reports the arguments it got.
class ArgumentEcho : public mzComDispatchBaseC
{
public:
    unsigned invokeByName(const mzComStringC &name, unsigned kind, const mzComVariantArrayC &args,
                          mzComVariantC &result, mzComPtrT<mzIException> &) override
    {
        if (!name.isEmpty())
            return 1;
        if (kind == 4) {
            put = args.toStringList();
            return 0;
        }
        result = mzComVariantC(args.toStringList().join(QLatin1Char('|')));
        return 0;
    }
    QStringList put;
};
// The last echo made, kept so that a test can look at what it received.
ArgumentEcho *g_lastEcho = nullptr;
mzComPtrC g_lastEchoHolder;

mzComPtrC makeEcho()
{
    g_lastEcho = new ArgumentEcho;
    g_lastEchoHolder = g_lastEcho->unknownInterface();
    return g_lastEchoHolder;
}

template <class... T> void describe(const std::type_info *const **types)
{
    *types = proxyTypeList<T...>();
}

#define HANDLER(fn) \
    void fn(void *object, [[maybe_unused]] proxyAutoParaListC *args, [[maybe_unused]] mzComVariantC *result, \
            const std::type_info *const **types, [[maybe_unused]] bool lenient)

class prxTestC;
prxTestC *self(void *object);

HANDLER(fooInt)
{
    describe<mzComStringC, int>(types);
    if (!object)
        return;
    *result = mzComVariantC(QStringLiteral("int:%1").arg(variantToInt(args->at(0), lenient)));
}
HANDLER(fooString)
{
    describe<mzComStringC, mzComStringC>(types);
    if (!object)
        return;
    *result = mzComVariantC(QStringLiteral("string:") + variantToString(args->at(0), lenient).toQString());
}
HANDLER(addInts)
{
    describe<int, int, int>(types);
    if (!object)
        return;
    *result = mzComVariantC(variantToInt(args->at(0), lenient) + variantToInt(args->at(1), lenient));
}
HANDLER(nameGet);
HANDLER(namePut);
HANDLER(itemMethod)
{
    describe<mzComPtrC, int>(types);
    if (!object)
        return;
    variantToInt(args->at(0), lenient);
    *result = mzComVariantC(makeEcho());
}
HANDLER(subGet)
{
    describe<mzComPtrC>(types);
    if (!object)
        return;
    *result = mzComVariantC(makeEcho());
}
HANDLER(fail)
{
    describe<void>(types);
    if (!object)
        return;
    throwProxyExecuteException(mzComStringC("disk full"), mzComStringC("Writer"), 1);
}
HANDLER(failRaw)
{
    describe<void>(types);
    if (!object)
        return;
    throwProxyExecuteException(mzComStringC("as is"), mzComStringC("Raw"), 0);
}
HANDLER(failCom)
{
    describe<void>(types);
    if (!object)
        return;
    throw comErrorC(0x80040205u);
}
HANDLER(anyArgs)
{
    describe<int, proxyAutoParaListC>(types);
    if (!object)
        return;
    *result = mzComVariantC(variantToInt(args->at(2), lenient));
}
HANDLER(swapRef)
{
    describe<void, QString>(types);
    if (!object)
        return;
    QString &text = proxyAutoCastRef<QString>(*args, 0);
    text = QStringLiteral("[") + text + QStringLiteral("]");
    if (text == QLatin1String("[boom]"))
        throwProxyExecuteException(mzComStringC("after the write"), mzComStringC("Swap"), 1);
}
HANDLER(threadIdSafe)
{
    describe<int>(types);
    if (!object)
        return;
    *result = mzComVariantC(int(mzComCurrentThreadId()));
}
HANDLER(threadIdBound)
{
    threadIdSafe(object, args, result, types, lenient);
}
HANDLER(defaultGet)
{
    describe<mzComStringC>(types);
    if (!object)
        return;
    *result = mzComVariantC("default");
}

const proxyMemberInfoS s_testMembers[] = {
    {"Foo", proxyMethod, 1, &fooInt},
    {"Foo", proxyMethod, 1, &fooString},
    {"Add", proxyMethod, 2, &addInts},
    {"Name", proxyGet, 0, &nameGet},
    {"Name", proxyPut, 1, &namePut},
    {"Item", proxyMethod, 1, &itemMethod},
    {"Sub", proxyGet, 0, &subGet},
    {"Fail", proxyMethod, 0, &fail},
    {"FailRaw", proxyMethod, 0, &failRaw},
    {"FailCom", proxyMethod, 0, &failCom},
    {"Any", proxyMethod, -1, &anyArgs},
    {"Swap", proxyMethod, 1, &swapRef},
    {"SafeThread", proxyMethod | proxyThreadSafe, 0, &threadIdSafe},
    {"AsyncThread", proxyMethod | proxyAsync, 0, &threadIdBound},
    {"BoundThread", proxyMethod, 0, &threadIdBound},
    {"", proxyMethod | proxyGet, 0, &defaultGet},
    {nullptr, 0, 0, nullptr},
};

class prxTestC : public proxyObjectC
{
public:
    static const proxyClassInfoS s_classInfo;
    const proxyClassInfoS *classTable() const override { return &s_classInfo; }
    static proxyObjectC *create() { return new prxTestC; }
    QString name = QStringLiteral("initial");
};
const proxyClassInfoS *const s_testBases[] = {&proxyObjectC::s_classInfo, nullptr};
const proxyClassInfoS prxTestC::s_classInfo = {"prxTestC", &proxyCastSame, s_testBases, s_testMembers,
                                               "test.proxy", 0, &prxTestC::create};

prxTestC *self(void *object)
{
    return static_cast<prxTestC *>(object);
}
HANDLER(nameGet)
{
    describe<mzComStringC>(types);
    if (!object)
        return;
    *result = mzComVariantC(self(object)->name);
}
HANDLER(namePut)
{
    describe<void, mzComStringC>(types);
    if (!object)
        return;
    self(object)->name = variantToString(args->at(0), lenient).toQString();
}

HANDLER(extra)
{
    describe<int>(types);
    if (!object)
        return;
    *result = mzComVariantC(99);
}
const proxyMemberInfoS s_derivedMembers[] = {
    {"Extra", proxyMethod, 0, &extra},
    {nullptr, 0, 0, nullptr},
};
class prxTestDerivedC : public prxTestC
{
public:
    static const proxyClassInfoS s_classInfo;
    const proxyClassInfoS *classTable() const override { return &s_classInfo; }
    static proxyObjectC *create() { return new prxTestDerivedC; }
};
const proxyClassInfoS *const s_derivedBases[] = {&prxTestC::s_classInfo, nullptr};
const proxyClassInfoS prxTestDerivedC::s_classInfo = {
    "prxTestDerivedC", &proxyCastSame, s_derivedBases, s_derivedMembers, "test.SharedProxy", 1,
    &prxTestDerivedC::create};

proxyAutoRegisterT<prxTestC> s_registerTest;
proxyAutoRegisterT<prxTestDerivedC> s_registerDerived;

mzComPtrT<mzIDispatch> createTestProxy(const char *oid = "test.proxy")
{
    mzComPtrT<mzIDispatch> proxy;
    mzComCreateObject(mzIIDS(oid), proxy);
    return proxy;
}

struct Call {
    unsigned status;
    mzComVariantC result;
    mzComPtrT<mzIException> exception;
    QString text() const
    {
        return mzComExceptionText(exception.get(), mzComStringC("|")).toQString();
    }
};

Call call(const mzComPtrT<mzIDispatch> &proxy, const char *name, unsigned kind,
          const QVariantList &args = QVariantList())
{
    Call c;
    c.status = proxy->invokeByName(mzComStringC(name), kind, mzComVariantArrayC(args), c.result, c.exception);
    return c;
}

} // namespace

TEST(proxyFactory, StaticRegistrarsFillTheRegistryAtServerStart)
{
    mzComPtrT<mzIComEngine> engine;
    mzComGetEngine(engine); // starts the server and with it the registrars
    proxyFactoryC *factory = proxyFactoryC::instance();
    EXPECT_EQ(factory->findClass(mzComStringC("TEST.PROXY")), &prxTestC::s_classInfo);
    EXPECT_EQ(factory->findClass(mzComStringC("prxTestC")), &prxTestC::s_classInfo);
    EXPECT_EQ(factory->findClass(mzComStringC("PRXTESTC")), nullptr);
    EXPECT_TRUE(factory->hasClass(mzComStringC("proxyObjectC"))); // bases come along
    mzComStringC name;
    EXPECT_TRUE(factory->classNameOf(mzComStringC("test.sharedproxy"), name));
    EXPECT_EQ(name.toQString(), QStringLiteral("prxTestDerivedC"));
    EXPECT_FALSE(factory->classNameOf(mzComStringC("prxTestC"), name));

    struct Dumper : mzComObjectT<mzIProxyClassDumper> {
        QStringList names;
        unsigned dumpClass(const proxyClassInfoS *record) override
        {
            names << QLatin1String(record->name);
            return 0;
        }
    };
    Dumper *dumper = new Dumper;
    mzComPtrC keep(dumper->unknownInterface());
    factory->enumerateClasses(dumper);
    EXPECT_TRUE(dumper->names.contains(QStringLiteral("prxTestDerivedC")));
    EXPECT_TRUE(dumper->names.contains(QStringLiteral("proxyObjectC")));
}

TEST(proxyFactory, CreatesByOidSharesFlaggedClassesAndStartsAfresh)
{
    mzComPtrT<mzIDispatch> a = createTestProxy(), b = createTestProxy();
    ASSERT_TRUE(a);
    EXPECT_NE(a.get(), b.get());
    mzComPtrT<mzIDispatch> s1 = createTestProxy("TEST.sharedproxy"), s2 = createTestProxy("test.SharedProxy");
    ASSERT_TRUE(s1);
    EXPECT_EQ(s1.get(), s2.get());
    mzComPtrC refused;
    EXPECT_EQ(mzComCreateObject(a.get(), "test.proxy", mzIUnknown::interfaceId(), refused), 1u);
    EXPECT_EQ(mzComCreateObject("test.none", mzIUnknown::interfaceId(), refused), 1u);

    mzComServerState *state = mzComProcessServerState();
    mzComFireServerStop(state);
    EXPECT_FALSE(createTestProxy());
    mzComFireServerStart(state);
    mzComPtrT<mzIDispatch> s3 = createTestProxy("test.sharedproxy");
    ASSERT_TRUE(s3);
    EXPECT_NE(s3.get(), s1.get());
}

TEST(proxyObject, TearOffsCastsAndThreadBinding)
{
    prxTestDerivedC *proxy = new prxTestDerivedC;
    mzComPtrC holder(proxy->getControllingUnknown());
    EXPECT_EQ(proxy->refCount(), 1);
    {
        mzComPtrT<mzIComNativePointer> n1(holder), n2(holder);
        ASSERT_TRUE(n1);
        EXPECT_NE(n1.get(), n2.get());
        EXPECT_EQ(proxy->refCount(), 3);
        mzComStringC name;
        n1->getClassName(name);
        EXPECT_EQ(name.toQString(), QStringLiteral("prxTestDerivedC"));
        void *native = nullptr;
        EXPECT_EQ(n1->getNativePointer(mzComStringC("prxTestC"), proxyModuleToken(), native), 0u);
        EXPECT_EQ(native, static_cast<void *>(proxy));
        static const char foreign = 0;
        EXPECT_EQ(n1->getNativePointer(mzComStringC("prxTestC"), &foreign, native), 1u);
        EXPECT_EQ(n1->getNativePointer(mzComStringC("prxOther"), proxyModuleToken(), native), 1u);
        mzComPtrT<mzIThreadAffinity> affinity(holder);
        int64_t tid = 0;
        affinity->getThreadId(tid);
        EXPECT_EQ(tid, int64_t(mzComCurrentThreadId()));
    }
    EXPECT_EQ(proxy->refCount(), 1);
    EXPECT_EQ(proxy->castToClass(mzComStringC("proxyObjectC")), static_cast<void *>(proxy));
    EXPECT_EQ(proxy->castToClass(mzComStringC("prxNothing")), nullptr);
    mzComPtrC none;
    EXPECT_EQ(holder->queryInterface(mzIIDS("mzINothing"), none), 1u);

    EXPECT_EQ(proxyMemberIsThreadSafe(&prxTestDerivedC::s_classInfo, "safethread", proxyMethod), 1);
    EXPECT_EQ(proxyMemberIsAsync(&prxTestDerivedC::s_classInfo, "AsyncThread", proxyMethod), 1);
    EXPECT_EQ(proxyMemberIsThreadSafe(&prxTestDerivedC::s_classInfo, "BoundThread", proxyMethod), 0);

    // Another thread's calls: thread-safe members run there; others would
    // have to be carried, and without a marshaller they fail.
    mzComPtrT<mzIDispatch> dispatch(holder);
    unsigned safeStatus = 9, boundStatus = 9;
    int ranOn = 0, caller = 0;
    std::thread([&] {
        caller = int(mzComCurrentThreadId());
        Call safe = call(dispatch, "SafeThread", proxyMethod);
        safeStatus = safe.status;
        safe.result.get(ranOn);
        boundStatus = call(dispatch, "BoundThread", proxyMethod).status;
    }).join();
    EXPECT_EQ(safeStatus, 0u);
    EXPECT_EQ(ranOn, caller);
    EXPECT_EQ(boundStatus, 1u);

    proxy->setFreeThreadedLocked();
    EXPECT_EQ(proxy->boundThreadId(), 0);
    std::thread([&] { boundStatus = call(dispatch, "BoundThread", proxyMethod).status; }).join();
    EXPECT_EQ(boundStatus, 0u);

    // The lock is recursive per thread and excludes other threads.
    proxy->lock();
    proxy->lock();
    bool otherGotIt = false;
    std::thread other([&] {
        proxy->lock();
        otherGotIt = true;
        proxy->unlock();
    });
    mzComThreadSleep(20);
    EXPECT_FALSE(otherGotIt);
    proxy->unlock();
    proxy->unlock();
    other.join();
    EXPECT_TRUE(otherGotIt);
}

TEST(proxyObject, LateBoundCallsByKindAndOverload)
{
    mzComPtrT<mzIDispatch> p = createTestProxy();
    ASSERT_TRUE(p);
    EXPECT_EQ(call(p, "Foo", proxyMethod, {QStringLiteral("12")}).result.toString().toQString(),
              QStringLiteral("string:12")); // strict pass prefers the string overload
    EXPECT_EQ(call(p, "foo", proxyMethod, {2.5}).result.toString().toQString(),
              QStringLiteral("int:2")); // converting pass, the first overload
    EXPECT_EQ(call(p, "Add", proxyMethod, {3, QStringLiteral("4")}).result.toString().toQString(),
              QStringLiteral("7"));

    EXPECT_EQ(call(p, "Name", proxyPut, {QStringLiteral("set")}).status, 0u);
    EXPECT_EQ(call(p, "NAME", proxyGet).result.toString().toQString(), QStringLiteral("set"));
    EXPECT_EQ(call(p, "", proxyGet).result.toString().toQString(), QStringLiteral("default"));

    // Sub is a property without arguments: Sub(1) calls its object's default method.
    EXPECT_EQ(call(p, "Sub", proxyMethod, {1}).result.toString().toQString(), QStringLiteral("1"));
    // Item(2) = x puts x into the object that Item(2) gives; with three
    // arguments the default put gets the last two.
    EXPECT_EQ(call(p, "Item", proxyPut, {2, QStringLiteral("x")}).status, 0u);
    EXPECT_EQ(g_lastEcho->put, QStringList{QStringLiteral("x")});
    EXPECT_EQ(call(p, "Item", proxyPut, {2, QStringLiteral("b"), QStringLiteral("v")}).status, 0u);
    EXPECT_EQ(g_lastEcho->put, (QStringList{QStringLiteral("b"), QStringLiteral("v")}));

    mzIDispatchC wrapper(p.get());
    mzComClearLastError();
    mzComVariantArrayC args;
    args.append(mzComVariantC(1));
    args.append(mzComVariantC(2));
    EXPECT_EQ(wrapper._invoke(mzComStringC("Add"), args).toString().toQString(), QStringLiteral("3"));
    EXPECT_FALSE(mzComGetLastError());
    EXPECT_EQ(wrapper.getProperty(mzComStringC("Name")).toString().toQString(), QStringLiteral("set"));
    EXPECT_EQ(wrapper.setProperty(mzComStringC("Name"), mzComVariantC("again")), 0u);
    EXPECT_EQ(wrapper.defValue().toString().toQString(), QStringLiteral("default"));
}

TEST(proxyObject, FailuresExplainThemselves)
{
    mzComPtrT<mzIDispatch> p = createTestProxy();
    ASSERT_TRUE(p);

    Call missing = call(p, "Move", proxyGet);
    EXPECT_EQ(missing.status, 4u);
    EXPECT_EQ(missing.text(), QStringLiteral("|get 'Move' is not member of object 'prxTestC'|Object call error"));

    Call wrongCount = call(p, "Name", proxyGet, {1});
    EXPECT_EQ(wrongCount.status, 4u);
    EXPECT_EQ(wrongCount.text(),
              QStringLiteral("|get 'Name(int=1)' is not member of object 'prxTestC'|\ncandidates are:\n"
                             "get string Name()\nset void Name(string)"));

    Call mismatch = call(p, "Any", proxyMethod, {1});
    EXPECT_EQ(mismatch.status, 4u);
    EXPECT_TRUE(mismatch.text().startsWith(
        QStringLiteral("|'Any(int=1)' on object 'prxTestC'|type mismatch on parameter 3\ncandidates are:\n"
                       "call int Any(list of any)")))
        << qPrintable(mismatch.text());

    Call defcall = call(p, "", proxyMethod, {QString()});
    EXPECT_TRUE(defcall.text().startsWith(QStringLiteral("|'defcall(string=empty)' is not member")))
        << qPrintable(defcall.text());

    Call failed = call(p, "Fail", proxyMethod);
    EXPECT_EQ(failed.status, 1u);
    EXPECT_EQ(failed.text(), QStringLiteral("|Writer|disk full|'Fail' on object 'prxTestC'|runtime error"));
    Call raw = call(p, "FailRaw", proxyMethod);
    EXPECT_EQ(raw.status, 1u);
    EXPECT_EQ(raw.text(), QStringLiteral("|Raw|as is"));
    Call com = call(p, "FailCom", proxyMethod);
    EXPECT_EQ(com.status, 1u);
    EXPECT_TRUE(com.text().startsWith(QStringLiteral("|_com_error|additional info 'IDispatch error #5'")))
        << qPrintable(com.text());

    mzComPtrT<mzIException> untouched;
    mzComVariantC result(5);
    EXPECT_EQ(p->invokeByName(mzComStringC("Nope"), proxyMethod | proxyCallQuiet, mzComVariantArrayC(), result,
                              untouched),
              4u);
    EXPECT_FALSE(untouched);
    EXPECT_TRUE(result.isEmpty());

    // Through the wrapper the failure lands in the thread's last exception.
    mzIDispatchC wrapper(p.get());
    wrapper._invoke(mzComStringC("Fail"), mzComVariantArrayC());
    mzComStringC last;
    EXPECT_TRUE(mzComGetLastErrorText(last));
    EXPECT_TRUE(last.toQString().startsWith(QStringLiteral("\nWriter\ndisk full")));
    // The default value leaves the last exception alone.
    mzIDispatchC(mzComPtrC(TestPlainObject::make())).defValue();
    EXPECT_TRUE(mzComGetLastError());
}

TEST(proxyObject, ByReferenceArgumentsAreWrittenBack)
{
    mzComPtrT<mzIDispatch> p = createTestProxy();
    ASSERT_TRUE(p);
    Call literal = call(p, "Swap", proxyMethod, {QStringLiteral("x")});
    EXPECT_EQ(literal.status, 4u); // a plain value is no variable

    mzComPtrC variable = TestSymbol::make(mzComVariantC("x"));
    mzComVariantArrayC args;
    args.append(mzComVariantC(variable));
    mzComVariantC result;
    mzComPtrT<mzIException> e;
    EXPECT_EQ(p->invokeByName(mzComStringC("Swap"), proxyMethod, args, result, e), 0u);
    TestSymbol *symbol = static_cast<TestSymbol *>(static_cast<mzComBaseC *>(variable.get()));
    EXPECT_EQ(symbol->value.toString().toQString(), QStringLiteral("[x]"));

    symbol->value = mzComVariantC("boom");
    EXPECT_EQ(p->invokeByName(mzComStringC("Swap"), proxyMethod, args, result, e), 1u);
    EXPECT_EQ(symbol->value.toString().toQString(), QStringLiteral("[boom]")); // written back on failure too
}

TEST(mzIDispatchC, NullWrappersReportWhy)
{
    mzIDispatchC empty;
    mzComVariantC result;
    EXPECT_EQ(empty.invoke(mzComStringC("X"), mzComVariantArrayC(), result), 1u);
    mzComStringC text;
    EXPECT_TRUE(mzComGetLastErrorText(text));
    EXPECT_EQ(text.toQString(), QStringLiteral("\nDispatch Call\nEmpty Object"));
    EXPECT_EQ(empty.invokeByName(mzComStringC("X"), 1, mzComVariantArrayC(), result), 1u);
    mzComGetLastErrorText(text);
    EXPECT_EQ(text.toQString(), QStringLiteral("\nInvoke\nCall on NULL object"));
    EXPECT_TRUE(mzIDispatchC(TestPlainObject::make()).isNull());
    EXPECT_TRUE(empty.defValue().isEmpty());

    mzComPtrT<mzIException> e;
    mzIDispatchC::conversionError(mzComStringC("Count"), &e);
    mzComStringC d;
    e->description(d);
    EXPECT_EQ(d.toQString(), QStringLiteral("Error convert return value in method 'Count'"));
}
