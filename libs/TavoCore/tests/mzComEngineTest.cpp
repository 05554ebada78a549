#include "TavoCore/mzcom/mzComClassFactory.h"
#include "TavoCore/mzcom/mzComEngine.h"
#include "TavoCore/mzcom/mzComModule.h"
#include "TavoCore/mzcom/mzComObject.h"
#include "TavoCore/mzcom/mzComROT.h"
#include "TavoCore/mzcom/mzComServerState.h"
#include "TavoCore/mzcom/mzComVariantArray.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

namespace {

// An engine of its own beside the process's, which it leaves alone.
mzComPtrT<mzIComEngine> freshEngine(mzComServerState *home = nullptr)
{
    return mzComPtrT<mzIComEngine>(createComEngine(home));
}

template <class T> mzComPtrT<T> as(const mzComPtrT<mzIComEngine> &engine)
{
    return mzComPtrT<T>(engine);
}

// Counts the server's start and stop calls that reach it.
class CountingListener : public mzComServerStateEventC
{
public:
    CountingListener() : mzComServerStateEventC(-5) {}
    unsigned onServerStart() override
    {
        ++starts;
        return 0;
    }
    unsigned onServerStop() override
    {
        ++stops;
        return 0;
    }
    int starts = 0;
    int stops = 0;
};

// Stands in for the application framework of the GUI proxies.
class FrameworkObject : public mzComBaseC
{
public:
    FrameworkObject() { ++alive; }
    ~FrameworkObject() override { --alive; }
    unsigned queryInterface(const mzIIDS &id, mzComPtrC &out) override
    {
        if (id == mzIIDS("mzIComAppFramework")) {
            out = static_cast<mzComBaseC *>(this);
            return 0;
        }
        return mzComBaseC::queryInterface(id, out);
    }
    static int alive;
};
int FrameworkObject::alive = 0;

// The network object manager as another module of the installation brings
// it: it records the call and answers with an object, or with nothing.
class NetObjMgr : public mzComDispatchBaseC
{
public:
    unsigned invokeByName(const mzComStringC &name, unsigned kind, const mzComVariantArrayC &args,
                          mzComVariantC &result, mzComPtrT<mzIException> &) override
    {
        calls << QStringLiteral("%1/%2").arg(name.qString()).arg(kind);
        for (int i = 0; i < args.count(); ++i)
            calls << QStringLiteral("%1:%2").arg(QString::fromLatin1(args.at(i).constQVariant().typeName()),
                                                 args.at(i).constQVariant().toString());
        if (answer)
            result = mzComPtrC(unknownInterface());
        return 0;
    }
    static QStringList calls;
    static bool answer;
    static int made;
};
QStringList NetObjMgr::calls;
bool NetObjMgr::answer = true;
int NetObjMgr::made = 0;

class SupportFactory : public mzComDefaultClassFactory
{
public:
    SupportFactory()
    {
        registerCreator(mzIIDS("mzcom.app.framework"), [](mzComDefaultClassFactory *, mzIUnknown *, mzComPtrC &out) {
            out = static_cast<mzComBaseC *>(new FrameworkObject);
            return 0u;
        });
        registerCreator(mzIIDS("MZCOM.NETOBJMGR"), [](mzComDefaultClassFactory *, mzIUnknown *, mzComPtrC &out) {
            ++NetObjMgr::made;
            out = static_cast<mzComBaseC *>(new NetObjMgr);
            return 0u;
        });
    }
};

// The support classes registered with the process's engine for one test.
struct SupportClasses {
    SupportClasses()
    {
        mzComPtrC factory(static_cast<mzComBaseC *>(new SupportFactory));
        mzComRegisterClassFactory(factory.get(), cookie);
    }
    ~SupportClasses() { mzComRevokeClassFactory(cookie); }
    int32_t cookie = -1;
};

} // namespace

TEST(mzComEngine, OffersItsRegistriesAndItsInnerObjects)
{
    mzComPtrT<mzIComEngine> engine = freshEngine();
    ASSERT_TRUE(engine);
    EXPECT_TRUE(as<mzIResourceRegistry>(engine));
    EXPECT_TRUE(as<mzITranslationRegistry>(engine));
    EXPECT_TRUE(as<mzIModuleRegistry>(engine));
    EXPECT_FALSE(as<mzIComObjectCollection>(engine));

    // The factory and the table are aggregated: they answer for the engine.
    mzComPtrT<mzIComEngineFactory> factory = as<mzIComEngineFactory>(engine);
    mzComPtrT<mzIComEngineROT> table = as<mzIComEngineROT>(engine);
    ASSERT_TRUE(factory && table);
    EXPECT_EQ(mzComPtrT<mzIComEngine>(factory).get(), engine.get());
    EXPECT_EQ(mzComPtrT<mzIComEngine>(table).get(), engine.get());
    EXPECT_EQ(mzComPtrC(table).get(), mzComPtrC(engine).get());

    EXPECT_EQ(as<mzIResourceRegistry>(engine)->reserved(), 1u);
    EXPECT_EQ(as<mzIComRemoteApi>(engine)->reserved(), 1u);
    mzComPtrC none;
    EXPECT_EQ(engine->appFramework(none), 1u);
    EXPECT_FALSE(none);
}

TEST(mzComEngine, SleepKeepsTheThreadsEventsFlowing)
{
    mzComPtrT<mzIComEngine> engine = freshEngine();
    bool timerFired = false, queuedRan = false;
    QTimer::singleShot(5, [&] { timerFired = true; });
    QMetaObject::invokeMethod(QCoreApplication::instance(), [&] { queuedRan = true; }, Qt::QueuedConnection);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(engine->sleep(60), 0u);
    EXPECT_GE(clock.elapsed(), 55);
    EXPECT_TRUE(timerFired);
    EXPECT_TRUE(queuedRan);

    clock.restart();
    EXPECT_EQ(engine->sleep(-10), 0u);
    EXPECT_LT(clock.elapsed(), 1000);
}

TEST(mzComEngine, ClientsAndTheFrameworkObject)
{
    mzComPtrT<mzIComEngine> engine = freshEngine();
    int key1 = 0, key2 = 0;
    // Nobody serves the framework yet.
    EXPECT_EQ(engine->attachClient(&key1, mzComAttachFramework), 1u);
    engine->detachClient(&key1);

    SupportClasses support;
    QCoreApplication *application = QCoreApplication::instance();
    EXPECT_EQ(engine->attachClient(&key1, 0), 0u);
    EXPECT_EQ(QCoreApplication::instance(), application);
    EXPECT_EQ(engine->attachClient(&key1, mzComAttachFramework), 0u);
    EXPECT_EQ(FrameworkObject::alive, 1);
    mzComPtrC framework;
    EXPECT_EQ(engine->appFramework(framework), 0u);
    EXPECT_TRUE(framework);
    framework.clear();

    // Attached twice, it is still one client: one detach lets it go.
    EXPECT_EQ(engine->attachClient(&key2, mzComAttachFrameworkService), 0u);
    engine->detachClient(&key2);
    EXPECT_EQ(FrameworkObject::alive, 1);
    engine->detachClient(&key1);
    EXPECT_EQ(FrameworkObject::alive, 0);
    // Detaching a stranger changes nothing.
    EXPECT_EQ(engine->detachClient(&key2), 0u);
}

TEST(mzComEngine, ServerListsStartAndStopTheirListeners)
{
    // The process's server runs (its engine starts it), then stops.
    mzComPtrT<mzIComEngine> processEngine;
    mzComGetEngine(processEngine);
    mzComServerState *state = mzComProcessServerState();
    CountingListener listener;
    mzComFireServerStop(state);
    ASSERT_EQ(listener.stops, 1);
    {
        mzComPtrT<mzIComEngine> engine = freshEngine(state);
        // Not started by this engine: stopping it calls nobody.
        EXPECT_EQ(engine->stopServerList(state), 0u);
        EXPECT_EQ(listener.stops, 1);
        EXPECT_EQ(engine->startServerList(state), 0u);
        EXPECT_EQ(listener.starts, 1);
        EXPECT_EQ(engine->stopServerList(state), 0u);
        EXPECT_EQ(listener.stops, 2);
        EXPECT_EQ(engine->stopServerList(nullptr), 0u);
    }
    mzComFireServerStart(state);
    EXPECT_EQ(listener.starts, 2);
}

TEST(mzComEngine, RemoteObjectsComeFromTheNetworkObjectManager)
{
    mzComPtrT<mzIComRemoteApi> remote = as<mzIComRemoteApi>(freshEngine());
    ASSERT_TRUE(remote);
    mzComPtrC object;
    // No manager in this installation: no object.
    EXPECT_EQ(remote->connectRemoteObject(mzComStringC("server:9005"), mzComStringC("obj"), 0, object), 1u);

    SupportClasses support;
    struct Case {
        const char *address;
        const char *host;
        int port;
    } cases[] = {{"server:9005", "server", 9005}, {"a:b:9005", "a:b", 9005}, {"host:", "host", 0}, {"host:x1", "host", 0}};
    for (const Case &c : cases) {
        NetObjMgr::calls.clear();
        object.clear();
        EXPECT_EQ(remote->connectRemoteObject(mzComStringC(c.address), mzComStringC("Catalog"), 7, object), 0u)
            << c.address;
        EXPECT_TRUE(object);
        const QStringList expected{QStringLiteral("connectRemoteObject/1"),
                                   QStringLiteral("QString:%1").arg(QLatin1String(c.host)),
                                   QStringLiteral("int:%1").arg(c.port), QStringLiteral("QString:Catalog")};
        EXPECT_EQ(NetObjMgr::calls, expected) << c.address;
    }

    // No colon: refused before any manager is made.
    NetObjMgr::made = 0;
    EXPECT_EQ(remote->connectRemoteObject(mzComStringC("server"), mzComStringC("obj"), 0, object), 1u);
    EXPECT_EQ(NetObjMgr::made, 0);
    EXPECT_FALSE(object);
    // A manager that answers with nothing.
    NetObjMgr::answer = false;
    EXPECT_EQ(remote->connectRemoteObject(mzComStringC("server:1"), mzComStringC("obj"), 0, object), 1u);
    EXPECT_FALSE(object);
    NetObjMgr::answer = true;
}

TEST(mzComEngine, TranslationAndModuleRegistries)
{
    mzComPtrT<mzIComEngine> engine = freshEngine();
    mzComPtrT<mzITranslationRegistry> translations = as<mzITranslationRegistry>(engine);
    mzComStringC before;
    translations->language(before);
    EXPECT_EQ(translations->setLanguage(mzComStringC("english")), 0u);
    mzComStringC now;
    translations->language(now);
    EXPECT_EQ(now.qString(), QStringLiteral("english"));
    translations->setLanguage(before);
    EXPECT_EQ(translations->loadTranslation(mzComStringC("nosuchmodule")), 0u);

    mzComPtrT<mzIModuleRegistry> modules = as<mzIModuleRegistry>(engine);
    EXPECT_EQ(modules->loadModule(mzComStringC("/nonexistent/module.so")), 1u);
    // The library itself is a module that loads.
    EXPECT_EQ(modules->loadModule(mzComStringC(ownModulePath())), 0u);
    EXPECT_EQ(modules->saveModules(), 0u);

    mzComPtrT<mzIResourceRegistry> resources = as<mzIResourceRegistry>(engine);
    EXPECT_EQ(resources->registerResource(mzComStringC("/nonexistent.rcc"), mzComStringC("/x")), 0u);
    EXPECT_EQ(resources->unregisterResource(mzComStringC("/nonexistent.rcc"), mzComStringC("/x")), 0u);
}
