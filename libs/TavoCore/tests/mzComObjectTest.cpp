#include "TavoCore/mzcom/mzComClassFactory.h"
#include "TavoCore/mzcom/mzComClassModule.h"
#include "TavoCore/mzcom/mzComDeadline.h"
#include "TavoCore/mzcom/mzComObject.h"
#include "TavoCore/mzcom/mzComString.h"
#include "TavoCore/mzcom/mzISystemMarshaller.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

struct mzITestCounter : mzIUnknown {
    MZCOM_INTERFACE(mzITestCounter)
    virtual int next() = 0;

protected:
    ~mzITestCounter() = default;
};

class TestCounter : public mzComObjectT<mzITestCounter>
{
public:
    int next() override { return ++m_value; }
    static int made;
    TestCounter() { ++made; }

private:
    int m_value = 0;
};
int TestCounter::made = 0;

class TestMoniker : public mzComObjectT<mzIComMoniker>
{
public:
    unsigned bindToObject(const mzComStringC &name, const mzIIDS &iid, mzComPtrC &out) override
    {
        if (!name.endsWith(mzComStringC(".vbs"), 0))
            return 1;
        mzComPtrC made(static_cast<mzComBaseC *>(new TestCounter));
        return made->queryInterface(iid, out);
    }
};

QStringList g_patternRequests;

unsigned createCounter(mzComDefaultClassFactory *, mzIUnknown *outer, mzComPtrC &out)
{
    if (outer) {
        out = static_cast<mzComBaseC *>(new mzComAggObject<TestCounter>(outer));
        return 0;
    }
    out = static_cast<mzComBaseC *>(new TestCounter);
    return 0;
}
unsigned createFailing(mzComDefaultClassFactory *, mzIUnknown *, mzComPtrC &)
{
    return 7;
}
unsigned createMoniker(mzComDefaultClassFactory *, mzIUnknown *, mzComPtrC &out)
{
    out = static_cast<mzComBaseC *>(new TestMoniker);
    return 0;
}

class TestFactory : public mzComDefaultClassFactory
{
public:
    TestFactory()
    {
        registerCreator(mzIIDS("test.Counter"), &createCounter);
        registerCreator(mzIIDS("test.Failing"), &createFailing);
        registerCreator(mzIIDS("test.Moniker"), &createMoniker);
        // The core module's application loader claims "[0-9a-z.]+.Application".
        registerCreator(mzIIDS("[0-9a-z.]+.TestApp"), &createApplication);
        mzComPtrC shared(static_cast<mzComBaseC *>(new TestCounter));
        registerObject(mzIIDS("test.Shared"), shared.get());
    }
    // Ids that the engine matched against the pattern arrive as asked.
    unsigned createInstance(mzIUnknown *outer, const mzIIDS &classId, mzComPtrC &out) override
    {
        const QString id = QString::fromLatin1(classId.body);
        if (id.endsWith(QLatin1String(".TestApp")) && !id.startsWith(QLatin1Char('['))) {
            g_patternRequests << id;
            return createApplication(this, outer, out);
        }
        return mzComDefaultClassFactory::createInstance(outer, classId, out);
    }

private:
    static unsigned createApplication(mzComDefaultClassFactory *f, mzIUnknown *outer, mzComPtrC &out)
    {
        return createCounter(f, outer, out);
    }
};

mzComPtrC makeTestFactory()
{
    return mzComPtrC(static_cast<mzComBaseC *>(new TestFactory));
}

class TestModule : public mzComClassModule
{
public:
    void registerClasses() override
    {
        ++registrations;
        addCreatorCallback(&makeTestFactory);
        addMonikerClass(mzIIDS("test.Moniker"));
        addStartupObject(mzIIDS("test.Counter"));
        addStubClass(mzIIDS("mzITestCounter"), mzIIDS("test.CounterStub"));
    }
    int registrations = 0;
};

class Outer : public mzComBaseC
{
public:
    mzComPtrC inner;
    unsigned queryInterface(const mzIIDS &id, mzComPtrC &out) override
    {
        if (id == mzITestCounter::interfaceId() && inner)
            return inner->queryInterface(id, out);
        return mzComBaseC::queryInterface(id, out);
    }
};

struct Receiver : mzComObjectT<mzIClassFactoryEnumerator> {
    QStringList classes;
    QStringList paths;
    unsigned addClass(mzIUnknown *, const mzIIDS &id, const mzComStringC &path) override
    {
        classes << QString::fromLatin1(id.body);
        paths << path.toQString();
        return 0;
    }
    unsigned addPreferredClass(mzIUnknown *, const mzIIDS &) override { return 0; }
};

} // namespace

TEST(mzComDefaultClassFactory, ObjectsWinFirstRegistrationsStayAndStatusPassesThrough)
{
    mzComPtrC holder = makeTestFactory();
    mzComPtrT<mzIClassFactory> factory(holder);
    ASSERT_TRUE(factory);
    TestFactory *impl = static_cast<TestFactory *>(static_cast<mzComBaseC *>(holder.get()));

    Receiver *receiver = new Receiver;
    mzComPtrC keep(receiver->unknownInterface());
    factory->enumClasses(receiver, nullptr);
    EXPECT_EQ(receiver->classes.size(), 5); // creators in id order, then the shared instance
    EXPECT_EQ(receiver->classes.last(), QStringLiteral("test.Shared"));
    for (const QString &p : qAsConst(receiver->paths))
        EXPECT_TRUE(p.endsWith(QStringLiteral("test_TavoCore"))) << qPrintable(p);

    mzComPtrC a, b;
    EXPECT_EQ(factory->createInstance(nullptr, mzIIDS("test.Shared"), a), 0u);
    EXPECT_EQ(factory->createInstance(nullptr, mzIIDS("TEST.SHARED"), b), 0u);
    EXPECT_EQ(a.get(), b.get());

    impl->registerCreator(mzIIDS("test.Shared"), &createCounter); // the object keeps serving
    mzComPtrC c;
    factory->createInstance(nullptr, mzIIDS("test.Shared"), c);
    EXPECT_EQ(c.get(), a.get());
    impl->registerCreator(mzIIDS("test.Counter"), &createFailing); // first creator stays
    EXPECT_EQ(factory->createInstance(nullptr, mzIIDS("test.Counter"), c), 0u);

    mzComPtrC none;
    EXPECT_EQ(factory->createInstance(nullptr, mzIIDS("test.Failing"), none), 7u);
    EXPECT_EQ(factory->createInstance(nullptr, mzIIDS("test.Unknown"), none), 1u);
    EXPECT_FALSE(none);

}

TEST(mzComClassModule, RegistersAtStartWithdrawsAtStopAndRegistersAfresh)
{
    mzComPtrT<mzIComEngine> engine;
    EXPECT_EQ(mzComGetEngine(engine), 0u);
    ASSERT_TRUE(engine);

    TestModule module;
    TestCounter::made = 0;
    mzComServerStateEventC::startIfRunning(&module);
    EXPECT_EQ(module.registrations, 1);
    EXPECT_GE(TestCounter::made, 1); // the start-up object

    mzComPtrT<mzITestCounter> counter;
    EXPECT_EQ(mzComCreateObject(mzIIDS("test.Counter"), counter), 0u);
    ASSERT_TRUE(counter);
    EXPECT_EQ(counter->next(), 1);

    mzComPtrC shared1, shared2;
    EXPECT_EQ(mzComCreateObject("test.Shared", mzITestCounter::interfaceId(), shared1), 0u);
    EXPECT_EQ(mzComCreateObject("test.Shared", mzITestCounter::interfaceId(), shared2), 0u);
    EXPECT_EQ(shared1.get(), shared2.get());

    mzComPtrC failed;
    EXPECT_EQ(mzComCreateObject("test.Failing", mzIUnknown::interfaceId(), failed), 7u);
    EXPECT_EQ(mzComCreateObject("test.Nothing", mzIUnknown::interfaceId(), failed), 1u);
    EXPECT_EQ(mzComCreateObject("test.Counter", mzIIDS("mzINothing"), failed), 1u);
    EXPECT_FALSE(failed);

    g_patternRequests.clear();
    mzComPtrC app;
    EXPECT_EQ(mzComCreateObject("Sample.TestApp", mzITestCounter::interfaceId(), app), 0u);
    EXPECT_TRUE(app);
    EXPECT_EQ(g_patternRequests, QStringList{QStringLiteral("Sample.TestApp")});
    EXPECT_EQ(mzComCreateObject("Sample.TestApps", mzITestCounter::interfaceId(), app), 1u);

    mzComPtrC bound;
    EXPECT_EQ(mzComBindToObject(mzComStringC("tool.VBS"), mzITestCounter::interfaceId(), bound), 0u);
    EXPECT_TRUE(bound);
    mzComPtrC unbound;
    EXPECT_EQ(mzComBindToObject(mzComStringC("tool.txt"), mzITestCounter::interfaceId(), unbound), 1u);

    module.onServerStop();
    mzComPtrC gone;
    EXPECT_EQ(mzComCreateObject("test.Counter", mzIUnknown::interfaceId(), gone), 1u);
    EXPECT_EQ(mzComBindToObject(mzComStringC("tool.vbs"), mzIUnknown::interfaceId(), gone), 1u);

    module.onServerStart();
    EXPECT_EQ(module.registrations, 2);
    EXPECT_EQ(mzComCreateObject("test.Counter", mzIUnknown::interfaceId(), gone), 0u);
    module.onServerStop();
}

TEST(mzComClassModule, AggregatedCreationAnswersThroughTheOuterObject)
{
    TestModule module;
    mzComServerStateEventC::startIfRunning(&module);
    {
        mzComPtrC outerHolder(static_cast<mzComBaseC *>(new Outer));
        Outer *outer = static_cast<Outer *>(static_cast<mzComBaseC *>(outerHolder.get()));
        ASSERT_EQ(mzComCreateObject(outer, "test.Counter", mzIUnknown::interfaceId(), outer->inner), 0u);
        {
            mzComPtrT<mzITestCounter> counter(outerHolder);
            ASSERT_TRUE(counter);
            EXPECT_EQ(outer->refCount(), 2); // the member's references count on the outer object
            mzComPtrC identity;
            counter->queryInterface(mzIUnknown::interfaceId(), identity);
            EXPECT_EQ(identity.get(), outerHolder.get());
            EXPECT_EQ(counter->next(), 1);
        }
        // The outer object lets its member go once no interface of it is out.
        outer->inner.clear();
    }
    module.onServerStop();
}

TEST(mzComDeadline, NeverZeroAndLater)
{
    mzComDeadlineC never(0xffffffffu);
    EXPECT_TRUE(never.isNever());
    EXPECT_FALSE(never.isReached());
    mzComDeadlineC now(0);
    EXPECT_TRUE(now.isReached());
    mzComDeadlineC later(60000);
    EXPECT_FALSE(later.isReached());
}
