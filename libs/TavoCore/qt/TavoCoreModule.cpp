#include "TavoCore/qt/TavoCoreModule.h"

#include "TavoCore/mzcom/marshal/marshal.h"
#include "TavoCore/mzcom/mzComAppLoader.h"
#include "TavoCore/mzcom/mzComCoreSysFactory.h"
#include "TavoCore/mzcom/mzComValueHolder.h"

namespace {

struct MarshalPair {
    const char *iid;
    const char *stubClass;
    const char *proxyClass;
};

// Marshalling classes of the core interfaces. Stubs and proxies are named by
// class id; they take effect once the marshaller and the classes exist.
const MarshalPair kComPairs[] = {
    { "mzIDispatch", "mzComIDispatchStubC", "mzComIDispatchProxyC" },
    { "mzIWeakRef", "mzComIWeakRefStubC", "mzComIWeakRefProxyC" },
    { "mzIWeakReferable", "mzComIWeakReferableStubC", "mzComIWeakReferableProxyC" },
    { "mzIComNativePointer", "mzComIComNativePointerStubC", "mzComIComNativePointerProxyC" },
    { "mzIException", "mzComIExceptionStubC", "mzComIExceptionProxyC" },
    { "mzIComObjectCollection", "mzComIComObjectCollectionStubC", "mzComIComObjectCollectionProxyC" },
    // The type information travels as plain mzIUnknown objects.
    { "mzIUnknown", "mzComIComTypeInfoStubC", "mzComIComTypeInfoProxyC" },
    { "mzIUnknown", "mzComIComPropertyTypeInfoStubC", "mzComIComPropertyTypeInfoProxyC" },
    { "mzIUnknown", "mzComIComMethodeTypeInfoStubC", "mzComIComMethodeTypeInfoProxyC" },
};

const MarshalPair kScriptPairs[] = {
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

const char *const kStartupObjects[] = { "VBSCR.FileMoniker", "VBSCR.FileMonikerBin" };

// Constructed when the library is loaded; it links itself into the server's
// listeners and so is started with the server.
TavoCoreModule s_module;

} // namespace

TavoCoreModule::TavoCoreModule() : mzComClassModule(this)
{
    startIfRunning(this);
}

TavoCoreModule *TavoCoreModule::instance()
{
    return &s_module;
}

void TavoCoreModule::registerClasses()
{
    for (const MarshalPair &pair : kComPairs) {
        addStubClass(mzIIDS(pair.iid), mzIIDS(pair.stubClass));
        addProxyClass(mzIIDS(pair.iid), mzIIDS(pair.proxyClass));
    }
    for (const MarshalPair &pair : kScriptPairs) {
        addProxyClass(mzIIDS(pair.iid), mzIIDS(pair.proxyClass));
        addStubClass(mzIIDS(pair.iid), mzIIDS(pair.stubClass));
    }
    // The script engine factories take their places between the marshalling
    // and the application-start factory once they are built.
    addCreatorCallback(&mzComCoreServiceFactoryCreate);
    addCreatorCallback(&mzComCoreSysFactoryCreate);
    addCreatorCallback(&mzComMarshalFactoryCreate);
    addCreatorCallback(&createAppLoaderFactory);
    for (const char *classId : kStartupObjects)
        addStartupObject(mzIIDS(classId));
}
