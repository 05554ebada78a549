#include "TavoCore/translate/prxzTRMgrC.h"

#include "TavoCore/mzcom/scrvbs/vbsmodul.h"

#include "scriptProxyTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// A loaded script module with its properties and nothing else.
class ScriptModule : public mzComBaseC, public mzScriptModul2I
{
public:
    unsigned queryInterface(const mzIIDS &id, mzComPtrC &out) override
    {
        if (id == mzIDispatch::interfaceId() || id == mzScriptModulI::interfaceId()
            || id == mzScriptModul2I::interfaceId()) {
            out = static_cast<mzScriptModul2I *>(this);
            return 0;
        }
        return mzComBaseC::queryInterface(id, out);
    }
    unsigned addRef() override { return mzComBaseC::addRef(); }
    unsigned release() override { return mzComBaseC::release(); }
    unsigned invokeByName(const mzComStringC &, unsigned, const mzComVariantArrayC &, mzComVariantC &,
                          mzComPtrT<mzIException> &) override
    {
        return 4;
    }
    unsigned init(const mzComVariantArrayC &, mzComPtrT<mzIException> &) override { return 0; }
    unsigned done(mzComPtrT<mzIException> &) override { return 0; }
    unsigned copy(mzComPtrT<mzScriptModulI> &, bool) override { return 1; }
    unsigned getSymbolTable(mzComPtrT<mzScriptSymbolTableI> &) override { return 0; }
    unsigned getParentModul(mzComPtrT<mzScriptModulI> &) override { return 1; }
    unsigned setParentModul(const mzComPtrT<mzScriptModulI> &, bool) override { return 1; }
    unsigned getModulProperty(const mzComStringC &key, mzComVariantC &out) override
    {
        return properties.get(key, out);
    }
    unsigned setModulProperty(const mzComStringC &key, const mzComVariantC &value) override
    {
        return properties.set(key, value);
    }

    static QVariant make(const char *scriptPath)
    {
        ScriptModule *m = new ScriptModule;
        mzComPtrC holder(static_cast<mzComBaseC *>(m));
        if (scriptPath)
            m->setModulProperty(mzComStringC("ScriptFullName"), mzComVariantC(scriptPath));
        return mzComMakeObjectVariant(holder);
    }

    mzScriptModulPropertiesC properties;
};

struct Handle {
    mzComPtrT<mzIDispatch> object;
    prxzTRC *native = nullptr;
};

Handle load(const mzComPtrT<mzIDispatch> &manager, const QVariantList &args)
{
    Handle h;
    ScriptCall c = callMethod(manager, "load", args);
    EXPECT_EQ(c.status, 0u);
    h.object = mzComPtrT<mzIDispatch>(mzComObjectFromQVariant(c.result.toQVariant()));
    mzComPtrT<mzIComNativePointer> native(h.object);
    void *pointer = nullptr;
    if (native && native->getNativePointer(mzComStringC("prxzTRC"), proxyModuleToken(), pointer) == 0)
        h.native = static_cast<prxzTRC *>(static_cast<proxyObjectC *>(pointer));
    return h;
}

mzComPtrT<mzIDispatch> manager()
{
    mzComPtrT<mzIComEngine> engine;
    mzComGetEngine(engine);
    mzComPtrT<mzIDispatch> m;
    mzComCreateObject(mzIIDS("prxzTRMgrC"), m);
    return m;
}

} // namespace

TEST(prxzTRMgrC, LoadNamesTheModuleAfterTheScriptFile)
{
    mzComPtrT<mzIDispatch> m = manager();
    ASSERT_TRUE(m);
    mzComPtrT<mzIDispatch> refused;
    EXPECT_NE(mzComCreateObject(mzIIDS("prxzTRC"), refused), 0u); // handles come only from load

    struct Case {
        QVariantList args;
        const char *module, *language;
    } cases[] = {
        {{}, "", ""},
        {{ScriptModule::make("C:\\scripts\\report.vbs")}, "report", ""},
        {{ScriptModule::make("/home/u/scripts/report.final.vbs")}, "report.final", ""},
        {{ScriptModule::make(nullptr)}, "", ""},
        {{QStringLiteral("mymodule")}, "mymodule", ""},
        {{QStringLiteral("mymodule"), QStringLiteral("french")}, "mymodule", "french"},
        {{ScriptModule::make("a/b/tool.vbs"), QStringLiteral("english")}, "tool", "english"},
        {{42}, "42", ""},
    };
    for (const Case &c : cases) {
        const Handle h = load(m, c.args);
        ASSERT_TRUE(h.native);
        EXPECT_EQ(h.native->module, QLatin1String(c.module));
        EXPECT_EQ(h.native->language, QLatin1String(c.language));
    }
}

TEST(prxzTRMgrC, HandlesTranslateByTrAndAsDefaultMember)
{
    mzComPtrT<mzIDispatch> m = manager();
    ASSERT_TRUE(m);
    const Handle file = load(m, {QStringLiteral(NPO_TEST_DATA "/prxzTRMgrC.nls")});
    EXPECT_EQ(callMethod(file.object, "tr", {QStringLiteral("Datei")}).result.toQVariant(),
              QVariant(QStringLiteral("File")));
    EXPECT_EQ(callMethod(file.object, "", {QStringLiteral("Ordner")}).result.toQVariant(),
              QVariant(QStringLiteral("Folder")));
    EXPECT_EQ(callMethod(file.object, "TR", {QStringLiteral("Unbekannt")}).result.toQVariant(),
              QVariant(QStringLiteral("Unbekannt")));
    EXPECT_NE(callMethod(file.object, "tr", {objectArgument(m)}).status, 0u);

    const Handle none = load(m, {QStringLiteral("prxzTRMgrCNoSuchModule"), QStringLiteral("german")});
    EXPECT_EQ(callMethod(none.object, "tr", {QStringLiteral("Datei")}).result.toQVariant(),
              QVariant(QStringLiteral("Datei")));

    // Handles and the manager serve any thread.
    QVariant fromThread;
    std::thread([&] {
        fromThread = callMethod(file.object, "tr", {QStringLiteral("Datei")}).result.toQVariant();
        load(m, {});
    }).join();
    EXPECT_EQ(fromThread, QVariant(QStringLiteral("File")));
}

TEST(mzScriptModulPropertiesC, KeysAreExactAndValuesReplaced)
{
    mzScriptModulPropertiesC properties;
    mzComVariantC out;
    EXPECT_EQ(properties.get(mzComStringC("ScriptName"), out), 1u);
    properties.set(mzComStringC("ScriptName"), mzComVariantC("a.vbs"));
    properties.set(mzComStringC("ScriptName"), mzComVariantC("b.vbs"));
    EXPECT_EQ(properties.get(mzComStringC("ScriptName"), out), 0u);
    EXPECT_EQ(out.toQVariant(), QVariant(QStringLiteral("b.vbs")));
    EXPECT_EQ(properties.get(mzComStringC("scriptname"), out), 1u);
}
