#include "TavoCore/qt/TavoCoreModule.h"

#include "TavoCore/mzcom/marshal/marshal.h"
#include "TavoCore/mzcom/mzComClassFactory.h"
#include "TavoCore/mzcom/mzComObject.h"
#include "TavoCore/mzcom/mzComServerState.h"
#include "TavoCore/mzcom/mzComValueHolder.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <string>

namespace {

QStringList g_monikerEvents;

// Stands in for the script file moniker, whose class is not part of this
// library; it records when the module creates and releases it.
class FileMonikerStandIn : public mzComBaseC
{
public:
    FileMonikerStandIn() { g_monikerEvents << QStringLiteral("created"); }
    ~FileMonikerStandIn() override { g_monikerEvents << QStringLiteral("released"); }
};

unsigned createFileMoniker(mzComDefaultClassFactory *, mzIUnknown *, mzComPtrC &out)
{
    out = static_cast<mzComBaseC *>(new FileMonikerStandIn);
    return 0;
}

class MonikerFactory : public mzComDefaultClassFactory
{
public:
    MonikerFactory() { registerCreator(mzIIDS("VBSCR.FileMoniker"), &createFileMoniker); }
};

// Stops and starts the component-model server, so that every class module
// registers afresh and every listener picks up the new registrations.
void restartServer()
{
    mzComServerState *state = mzComProcessServerState();
    mzComFireServerStop(state);
    mzComFireServerStart(state);
}

std::string idText(const mzIIDS &id)
{
    return id.toString().toQString().toStdString();
}

// The class the marshaller has for the interface id, empty when none.
std::string classFor(bool stub, mzISystemMarshallerImplC *marshaller, const char *iid)
{
    mzIIDS found;
    const bool known = stub ? marshaller->stubClassFor(mzIIDS(iid), found)
                            : marshaller->proxyClassFor(mzIIDS(iid), found);
    return known ? idText(found) : std::string();
}

} // namespace

TEST(TavoCoreModuleTest, RegistersTheCoreClassesAndStartupObjectsWithTheServer)
{
    mzComPtrT<mzIComEngine> engine;
    ASSERT_EQ(mzComGetEngine(engine), 0u);
    int32_t monikerCookie = -1;
    {
        mzComPtrC factory(static_cast<mzComBaseC *>(new MonikerFactory));
        ASSERT_EQ(mzComRegisterClassFactory(factory.get(), monikerCookie), 0u);
    }
    // Whatever fails, the moniker stand-in leaves with the test.
    struct Cleanup {
        int32_t cookie;
        ~Cleanup()
        {
            mzComRevokeClassFactory(cookie);
            restartServer();
        }
    } cleanup{monikerCookie};

    g_monikerEvents.clear();
    restartServer();

    // The marshaller comes from the module's own factory and holds the
    // module's stub and proxy classes.
    mzComPtrT<mzISystemMarshallerV3> holder;
    ASSERT_EQ(mzComCreateObject(mzISystemMarshaller::interfaceId(), holder), 0u);
    ASSERT_TRUE(holder);
    mzISystemMarshallerImplC *marshaller = static_cast<mzISystemMarshallerImplC *>(holder.get());
    const struct {
        const char *iid, *stub, *proxy;
    } pairs[] = {
        { "mzIDispatch", "mzComIDispatchStubC", "mzComIDispatchProxyC" },
        { "mzIWeakRef", "mzComIWeakRefStubC", "mzComIWeakRefProxyC" },
        { "mzIWeakReferable", "mzComIWeakReferableStubC", "mzComIWeakReferableProxyC" },
        { "mzIComNativePointer", "mzComIComNativePointerStubC", "mzComIComNativePointerProxyC" },
        { "mzIException", "mzComIExceptionStubC", "mzComIExceptionProxyC" },
        { "mzIComObjectCollection", "mzComIComObjectCollectionStubC", "mzComIComObjectCollectionProxyC" },
        // Of the three type-information pairs under mzIUnknown the first stays.
        { "mzIUnknown", "mzComIComTypeInfoStubC", "mzComIComTypeInfoProxyC" },
        { "mzScriptSymbolRefI", "symbolStubC", "symbolProxyC" },
        { "mzScriptDebuggerI", "debuggerStubC", "debuggerProxyC" },
        { "mzScriptThreadI", "mzScriptThreadStubC", "mzScriptThreadProxyC" },
        { "mzScriptSourceCodeInformationI", "mzScriptSourceInfoStubC", "mzScriptSourceInfoProxyC" },
        { "mzScriptSymbolTableI", "mzScriptSymbolTableStubC", "mzScriptSymbolTableProxyC" },
        { "mzScriptStackFrameI", "mzScriptStackFrameStubC", "mzScriptStackFrameProxyC" },
        { "mzScriptModulI", "mzScriptModulStubC", "mzScriptModulProxyC" },
        { "mzScriptCollectionBaseI", "mzScriptCollectionStubC", "mzScriptCollectionProxyC" },
        { "mzScriptNamespaceCollectionI", "mzScriptCollectionStubC", "mzScriptCollectionProxyC" },
        { "mzScriptSymbolCollectionI", "mzScriptCollectionStubC", "mzScriptCollectionProxyC" },
    };
    for (const auto &pair : pairs) {
        EXPECT_EQ(classFor(true, marshaller, pair.iid), idText(mzIIDS(pair.stub))) << pair.iid;
        EXPECT_EQ(classFor(false, marshaller, pair.iid), idText(mzIIDS(pair.proxy))) << pair.iid;
    }

    // One marshaller per server run, shared by every request.
    mzComPtrT<mzISystemMarshallerV3> again;
    ASSERT_EQ(mzComCreateObject(mzISystemMarshaller::interfaceId(), again), 0u);
    EXPECT_EQ(again.get(), holder.get());

    // The core service factory serves the value holders.
    mzComPtrT<mzIQVariantHolder> value;
    ASSERT_EQ(mzComCreateObject(mzIIDS("QVariant.ValueHolder"), value), 0u);
    ASSERT_TRUE(value);
    EXPECT_EQ(value->setValue(QVariant(42)), 0u);
    QVariant read;
    value->getValue(read);
    EXPECT_EQ(read, QVariant(42));
    mzComPtrT<mzIQPropertyHolder> property;
    EXPECT_EQ(mzComCreateObject(mzIIDS("mzIQPropertyHolderC"), property), 0u);
    EXPECT_TRUE(property);
    // The system factory serves the two managers, the application-start
    // factory the application loader.
    for (const char *classId : {"mzIComMutexMgr", "mzIComSharedMemoryMgr", "qrvtools.apploader"}) {
        mzComPtrC made;
        EXPECT_EQ(mzComCreateObject(mzIIDS(classId), mzIUnknown::interfaceId(), made), 0u) << classId;
        EXPECT_TRUE(made) << classId;
    }

    // The file moniker is made at the start and kept until the stop; the
    // binary moniker's class does not exist here, so its start-up fails
    // quietly.
    EXPECT_EQ(g_monikerEvents, QStringList{ QStringLiteral("created") });
    mzComFireServerStop(mzComProcessServerState());
    EXPECT_EQ(g_monikerEvents, (QStringList{ QStringLiteral("created"), QStringLiteral("released") }));

    // A stopped server withdraws the module's factories; the next start makes
    // a new marshaller with the registrations made afresh.
    mzComPtrT<mzISystemMarshallerV3> stopped;
    EXPECT_NE(mzComCreateObject(mzISystemMarshaller::interfaceId(), stopped), 0u);
    // Without a marshaller, registrations fail quietly.
    EXPECT_EQ(mzComRegisterStubClass(mzIIDS("mzIDispatch"), mzIIDS("mzComIDispatchStubC"), nullptr), 1u);
    mzComFireServerStart(mzComProcessServerState());
    mzComPtrT<mzISystemMarshallerV3> restarted;
    ASSERT_EQ(mzComCreateObject(mzISystemMarshaller::interfaceId(), restarted), 0u);
    EXPECT_NE(restarted.get(), holder.get());
    EXPECT_EQ(classFor(true, static_cast<mzISystemMarshallerImplC *>(restarted.get()), "mzIDispatch"),
              idText(mzIIDS("mzComIDispatchStubC")));
}
