#include "marshalTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// A marshaller of its own for each test, made through the factory as the
// component model would.
mzComPtrT<mzISystemMarshallerV3> freshMarshaller(mzComPtrC &factoryHolder)
{
    factoryHolder = mzComMarshalFactoryCreate();
    mzComPtrT<mzIClassFactory> factory(factoryHolder);
    mzComPtrC made;
    factory->createInstance(nullptr, mzISystemMarshaller::interfaceId(), made);
    return mzComPtrT<mzISystemMarshallerV3>(made);
}

mzComVariantArrayC texts(std::initializer_list<const char *> items)
{
    mzComVariantArrayC args;
    for (const char *item : items)
        args.append(mzComVariantC(item));
    return args;
}

} // namespace

TEST(mzISystemMarshallerImplC, FactoryHandsOutOneMarshallerWithItsInterfaces)
{
    mzComPtrC factoryHolder = mzComMarshalFactoryCreate();
    mzComPtrT<mzIClassFactory> factory(factoryHolder);
    ASSERT_TRUE(factory);
    mzComPtrC first, second, refused;
    // The marshaller is never aggregated into another object.
    EXPECT_EQ(factory->createInstance(factoryHolder.get(), mzISystemMarshaller::interfaceId(), refused), 1u);
    EXPECT_FALSE(refused);
    EXPECT_EQ(factory->createInstance(nullptr, mzISystemMarshaller::interfaceId(), first), 0u);
    EXPECT_EQ(factory->createInstance(nullptr, mzISystemMarshaller::interfaceId(), second), 0u);
    ASSERT_TRUE(first);
    EXPECT_EQ(first.get(), second.get());

    mzComPtrT<mzISystemMarshallerV3> v3(first);
    mzComPtrT<mzISystemMarshaller> v1(first);
    mzComPtrT<mzIExtInvokeRegistry> registry(first);
    ASSERT_TRUE(v3);
    EXPECT_TRUE(registry);
    EXPECT_EQ(static_cast<mzISystemMarshaller *>(v3.get()), v1.get());
    mzComPtrC v2, other;
    EXPECT_EQ(first->queryInterface(mzIIDS("mzISystemMarshallerV2"), v2), 0u);
    EXPECT_EQ(first->queryInterface(mzIIDS("mzIExternalConStateV2"), other), 0u);
    EXPECT_EQ(first->queryInterface(mzIIDS("mzIComObjectStub"), other), 1u);

    // Registrations are kept, and answered with 1 as callers expect.
    mzISystemMarshallerImplC *impl = static_cast<mzISystemMarshallerImplC *>(v3.get());
    EXPECT_EQ(v3->registerStubClass(mzIIDS("mzIFoo"), mzIIDS("fooStubC"), nullptr), 1u);
    EXPECT_EQ(v3->registerProxyClass(mzIIDS("mzIFoo"), mzIIDS("fooProxyC"), nullptr), 1u);
    mzIIDS cls;
    ASSERT_TRUE(impl->stubClassFor(mzIIDS("MZIFOO"), cls));
    EXPECT_EQ(cls, mzIIDS("fooStubC"));
    ASSERT_TRUE(impl->proxyClassFor(mzIIDS("mzIFoo"), cls));
    EXPECT_EQ(cls, mzIIDS("fooProxyC"));
    EXPECT_FALSE(impl->stubClassFor(mzIIDS("mzIBar"), cls));
}

TEST(mzISystemMarshallerImplC, ExternalInvokeReachesTheInterceptorOfTheInterfaceInThisProcess)
{
    mzComPtrC factory;
    mzComPtrT<mzISystemMarshallerV3> m = freshMarshaller(factory);
    mzComPtrT<mzIExtInvokeRegistry> registry(m);
    mzComPtrC holder;
    RecordingInterceptor *rec = RecordingInterceptor::make(holder);
    registry->registerExtInvoke(mzIIDS("ITest"), rec->interceptor());

    const int pid = mzComCurrentProcessId();
    const mzObjectId anyThread(pid, 0, 0x1234, 0);
    rec->status = 7;
    EXPECT_EQ(m->externalInvoke(anyThread, mzIIDS("ITest"), mzComStringC("ping"), texts({"a", "b"})), 7u);
    const QVector<RecordingInterceptor::Call> calls = rec->take();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].event, QStringLiteral("ping"));
    EXPECT_EQ(calls[0].target, anyThread);
    EXPECT_EQ(calls[0].args, (QStringList{"a", "b"}));
    EXPECT_EQ(calls[0].thread, mzComCurrentThreadId());

    // This thread's objects too; nothing can be sent anywhere else.
    EXPECT_EQ(m->externalInvoke(mzObjectId(pid, mzComCurrentThreadId(), 1, 0), mzIIDS("ITest"),
                                mzComStringC("mine"), mzComVariantArrayC()),
              7u);
    struct Case {
        mzObjectId target;
        const char *iid;
    } unreachable[] = {
        {mzObjectId(pid, mzComCurrentThreadId() + 1, 1, 0), "ITest"}, // another thread
        {mzObjectId(pid + 1, 0, 0, 0), "ITest"},                      // another process
        {mzObjectId(pid, 0, 0, mzComLocalNodeId() ^ 1), "ITest"},     // another machine
        {mzObjectId(), "ITest"},                                      // no id at all
        {anyThread, "IOther"},                                        // nobody intercepts it
    };
    for (const Case &c : unreachable)
        EXPECT_EQ(m->externalInvoke(c.target, mzIIDS(c.iid), mzComStringC("lost"), mzComVariantArrayC()), 1u)
            << c.target.toText().toStdString() << " " << c.iid;
    EXPECT_EQ(rec->takeEvents(), QStringList{QStringLiteral("mine")});

    registry->unregisterExtInvoke(mzIIDS("ITest"));
    EXPECT_EQ(m->externalInvoke(anyThread, mzIIDS("ITest"), mzComStringC("gone"), mzComVariantArrayC()), 1u);
    EXPECT_TRUE(rec->take().isEmpty());
}

TEST(mzISystemMarshallerImplC, RegistryKeepsOneInterceptorPerInterfaceAndItsReference)
{
    mzComPtrC factory;
    mzComPtrT<mzISystemMarshallerV3> m = freshMarshaller(factory);
    mzComPtrT<mzIExtInvokeRegistry> registry(m);
    mzISystemMarshallerImplC *impl = static_cast<mzISystemMarshallerImplC *>(m.get());

    mzComPtrC h1, h2;
    RecordingInterceptor *first = RecordingInterceptor::make(h1);
    RecordingInterceptor *second = RecordingInterceptor::make(h2);
    EXPECT_EQ(registry->registerExtInvoke(mzIIDS("IOne"), first->interceptor()), 0u);
    EXPECT_EQ(first->refCount(), 2);
    EXPECT_EQ(impl->interceptorFor(mzIIDS("ione")).get(), first->interceptor());

    // A second registration of the id replaces and releases the first.
    EXPECT_EQ(registry->registerExtInvoke(mzIIDS("IOne"), second->interceptor()), 0u);
    EXPECT_EQ(first->refCount(), 1);
    EXPECT_EQ(second->refCount(), 2);
    m->externalInvoke(mzObjectId(mzComCurrentProcessId(), 0, 0, 0), mzIIDS("IOne"), mzComStringC("x"),
                      mzComVariantArrayC());
    EXPECT_TRUE(first->take().isEmpty());
    EXPECT_EQ(second->takeEvents(), QStringList{QStringLiteral("x")});

    EXPECT_EQ(registry->unregisterExtInvoke(mzIIDS("IOne")), 0u);
    EXPECT_EQ(second->refCount(), 1);
    EXPECT_FALSE(impl->interceptorFor(mzIIDS("IOne")));
    EXPECT_EQ(registry->unregisterExtInvoke(mzIIDS("IOne")), 0u);
}

TEST(mzISystemMarshallerImplC, ConnectionEventsReachEveryInterceptor)
{
    mzComPtrC factory;
    mzComPtrT<mzISystemMarshallerV3> m = freshMarshaller(factory);
    mzComPtrT<mzIExtInvokeRegistry> registry(m);
    mzComPtrC h1, h2, h3;
    RecordingInterceptor *a = RecordingInterceptor::make(h1);
    RecordingInterceptor *b = RecordingInterceptor::make(h2);
    RecordingInterceptor *late = RecordingInterceptor::make(h3);
    registry->registerExtInvoke(mzIIDS("IA"), a->interceptor());
    registry->registerExtInvoke(mzIIDS("IB"), b->interceptor());
    // An interceptor may change the registry while it is being told.
    a->hook = [&] {
        registry->registerExtInvoke(mzIIDS("IC"), late->interceptor());
        registry->unregisterExtInvoke(mzIIDS("IB"));
        return 1u;
    };

    const mzChannelId peer(4660);
    EXPECT_EQ(m->notifyConnectionEstablished(peer, mzComStringC("lcom://localhost:4660")), 0u);
    const QVector<RecordingInterceptor::Call> seen = b->take();
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].event, QStringLiteral("established"));
    EXPECT_EQ(seen[0].target, peer);
    EXPECT_EQ(seen[0].args, QStringList{QStringLiteral("lcom://localhost:4660")});
    EXPECT_EQ(a->takeEvents(), QStringList{QStringLiteral("established")});
    EXPECT_TRUE(late->take().isEmpty());

    a->hook = nullptr;
    EXPECT_EQ(m->onChannelClosed(peer, mzComStringC("lcom://localhost:4660")), 0u);
    EXPECT_EQ(a->takeEvents(), QStringList{QStringLiteral("closed")});
    EXPECT_TRUE(b->take().isEmpty());
    EXPECT_EQ(late->takeEvents(), QStringList{QStringLiteral("closed")});
}

TEST(mzISystemMarshallerImplC, RegistryIsSafeAcrossThreads)
{
    mzComPtrC factory;
    mzComPtrT<mzISystemMarshallerV3> m = freshMarshaller(factory);
    mzComPtrT<mzIExtInvokeRegistry> registry(m);
    mzComPtrC holder;
    RecordingInterceptor *rec = RecordingInterceptor::make(holder);
    const mzObjectId here(mzComCurrentProcessId(), 0, 0, 0);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int i = 0; i < 200; ++i) {
            registry->registerExtInvoke(mzIIDS("IRace"), rec->interceptor());
            registry->unregisterExtInvoke(mzIIDS("IRace"));
        }
        stop = true;
    });
    int delivered = 0;
    while (!stop)
        delivered += m->externalInvoke(here, mzIIDS("IRace"), mzComStringC("r"), mzComVariantArrayC()) == 0;
    writer.join();
    EXPECT_EQ(rec->take().size(), delivered);
    EXPECT_EQ(rec->refCount(), 1);
}
