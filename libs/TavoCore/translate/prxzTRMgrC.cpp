#include "TavoCore/translate/prxzTRMgrC.h"

#include "TavoCore/mzcom/scrvbs/vbsmodul.h"
#include "TavoCore/translate/ptranslate.h"

#include <QFileInfo>

namespace {

template <class P> P *self(void *object)
{
    return static_cast<P *>(static_cast<proxyObjectC *>(object));
}

void trMember(void *object, proxyAutoParaListC *args, mzComVariantC *result, const std::type_info *const **types,
              bool lenient)
{
    *types = proxyTypeList<QString, QString>();
    if (!object)
        return;
    *result = self<prxzTRC>(object)->tr(toQString(args->at(0), lenient));
}

const proxyMemberInfoS s_trMembers[] = {
    {"", proxyMethod, 1, &trMember},
    {"tr", proxyMethod, 1, &trMember},
    {nullptr, 0, 0, nullptr},
};

void loadDefault(void *object, proxyAutoParaListC *, mzComVariantC *result, const std::type_info *const **types,
                 bool)
{
    *types = proxyTypeList<prxzTRC *>();
    if (!object)
        return;
    *result = new prxzTRC(QString(), QString());
}

void loadModule(void *object, proxyAutoParaListC *args, mzComVariantC *result, const std::type_info *const **types,
                bool)
{
    *types = proxyTypeList<prxzTRC *, proxyAutoTypeCastC>();
    if (!object)
        return;
    *result = new prxzTRC(prxzTRMgrC::scriptModuleName(args->at(0)), QString());
}

void loadModuleLanguage(void *object, proxyAutoParaListC *args, mzComVariantC *result,
                        const std::type_info *const **types, bool lenient)
{
    *types = proxyTypeList<prxzTRC *, proxyAutoTypeCastC, QString>();
    if (!object)
        return;
    const QString module = prxzTRMgrC::scriptModuleName(args->at(0));
    *result = new prxzTRC(module, toQString(args->at(1), lenient));
}

const proxyMemberInfoS s_mgrMembers[] = {
    {"load", proxyMethod, 0, &loadDefault},
    {"load", proxyMethod, 1, &loadModule},
    {"load", proxyMethod, 2, &loadModuleLanguage},
    {nullptr, 0, 0, nullptr},
};

const proxyClassInfoS *const s_bases[] = {&proxyObjectC::s_classInfo, nullptr};

} // namespace

const proxyClassInfoS prxzTRC::s_classInfo = {"prxzTRC", &proxyCastSame, s_bases, s_trMembers, nullptr, 0, nullptr};
// Scripts create the manager by its class name, which the proxy factory
// serves as a creation id.
const proxyClassInfoS prxzTRMgrC::s_classInfo = {"prxzTRMgrC", &proxyCastSame, s_bases, s_mgrMembers,
                                                 "prxzTRMgrC", 0,              &prxzTRMgrC::create};

namespace {
proxyAutoRegisterT<prxzTRC> s_registerTr;
proxyAutoRegisterT<prxzTRMgrC> s_registerMgr;
} // namespace

prxzTRC::prxzTRC(const QString &module, const QString &language) : module(module), language(language)
{
    setFreeThreaded();
}

QString prxzTRC::tr(const QString &text) const
{
    return PTranslateManager::translate(text, module, language);
}

prxzTRMgrC::prxzTRMgrC()
{
    setFreeThreaded();
}

QString prxzTRMgrC::scriptModuleName(const mzComVariantC &source)
{
    mzComPtrC object;
    if (source.get(object) == 0 && object) {
        mzComPtrT<mzScriptModul2I> module(object);
        if (module) {
            mzComVariantC path;
            if (module->getModulProperty(mzComStringC("ScriptFullName"), path) != 0)
                return QString();
            // Script paths may come with either separator.
            QString text;
            path.getExt(text);
            return QFileInfo(text.replace(QLatin1Char('\\'), QLatin1Char('/'))).completeBaseName();
        }
    }
    QString name;
    if (source.getExt(name) != 0)
        name.clear();
    return name;
}
