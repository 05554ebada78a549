#include "TavoCore/qt/TavoCoreModule.h"

#include "TavoCore/mzcom/mzComClassFactory.h"
#include "TavoCore/mzcom/mzComObject.h"
#include "TavoCore/mzcom/mzComString.h"
#include "TavoCore/mzcom/mzISystemMarshaller.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QStringList>

namespace {

// A marshaller that only records what the modules register with it.
class RecordingMarshaller : public mzComObjectT<mzISystemMarshaller>
{
public:
    unsigned registerStubClass(const mzIIDS &iid, const mzIIDS &stubClassId, void *) override
    {
        stubs.insert(iid.toString().toQString(), stubClassId.toString().toQString());
        return 0;
    }
    unsigned registerProxyClass(const mzIIDS &iid, const mzIIDS &proxyClassId, void *) override
    {
        proxies.insert(iid.toString().toQString(), proxyClassId.toString().toQString());
        return 0;
    }
    unsigned createThreadProxy(mzIUnknown *, mzComPtrC &) override { return 1; }

    static QMap<QString, QString> stubs;
    static QMap<QString, QString> proxies;
};
QMap<QString, QString> RecordingMarshaller::stubs;
QMap<QString, QString> RecordingMarshaller::proxies;

QStringList g_created;

unsigned createMarshaller(mzComDefaultClassFactory *, mzIUnknown *, mzComPtrC &out)
{
    out = static_cast<mzComBaseC *>(new RecordingMarshaller);
    return 0;
}

unsigned createFileMoniker(mzComDefaultClassFactory *, mzIUnknown *, mzComPtrC &out)
{
    g_created << QStringLiteral("VBSCR.FileMoniker");
    out = static_cast<mzComBaseC *>(new RecordingMarshaller);
    return 0;
}

class HelperFactory : public mzComDefaultClassFactory
{
public:
    HelperFactory()
    {
        registerCreator(mzISystemMarshaller::interfaceId(), &createMarshaller);
        registerCreator(mzIIDS("VBSCR.FileMoniker"), &createFileMoniker);
    }
};

mzComPtrC makeHelperFactory()
{
    return mzComPtrC(static_cast<mzComBaseC *>(new HelperFactory));
}

class HelperModule : public mzComClassModule
{
public:
    void registerClasses() override { addCreatorCallback(&makeHelperFactory); }
};

} // namespace

TEST(TavoCoreModuleTest, RegistersTheCoreMarshallingClassesAndStartupObjects)
{
    mzComPtrT<mzIComEngine> engine;
    ASSERT_EQ(mzComGetEngine(engine), 0u);
    HelperModule helper;
    mzComServerStateEventC::startIfRunning(&helper);

    TavoCoreModule *module = TavoCoreModule::instance();
    module->onServerStop();
    RecordingMarshaller::stubs.clear();
    RecordingMarshaller::proxies.clear();
    g_created.clear();
    module->onServerStart();

    const auto id = [](const char *text) { return mzIIDS(text).toString().toQString(); };
    EXPECT_EQ(RecordingMarshaller::stubs.value(id("mzIDispatch")), id("mzComIDispatchStubC"));
    EXPECT_EQ(RecordingMarshaller::proxies.value(id("mzIDispatch")), id("mzComIDispatchProxyC"));
    EXPECT_EQ(RecordingMarshaller::stubs.value(id("mzIUnknown")), id("mzComIComTypeInfoStubC"));
    EXPECT_EQ(RecordingMarshaller::stubs.value(id("mzScriptSymbolCollectionI")), id("mzScriptCollectionStubC"));
    EXPECT_EQ(RecordingMarshaller::proxies.value(id("mzScriptSymbolRefI")), id("symbolProxyC"));
    EXPECT_EQ(RecordingMarshaller::stubs.size(), 17);
    EXPECT_EQ(RecordingMarshaller::proxies.size(), 17);
    // The binary moniker's class does not exist here: its start-up fails quietly.
    EXPECT_EQ(g_created, QStringList{ QStringLiteral("VBSCR.FileMoniker") });

    helper.onServerStop();
}
