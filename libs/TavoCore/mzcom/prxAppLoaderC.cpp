#include "TavoCore/mzcom/prxAppLoaderC.h"

#include "TavoCore/mzcom/mzComAppLoader.h"
#include "TavoCore/mzcom/mzComString.h"
#include "TavoCore/mzcom/proxyFactory.h"

namespace {

void runApp(void *object, proxyAutoParaListC *args, mzComVariantC *result, const std::type_info *const **types,
            bool lenient)
{
    *types = proxyTypeList<mzIDispatch *, mzComStringC, mzComStringC>();
    if (!object)
        return;
    const QString name = toQString(args->at(0), lenient);
    const QString arguments = toQString(args->at(1), lenient);
    mzComPtrT<mzIDispatch> application = GetAppObject(name, arguments, false);
    *result = mzComVariantC(mzComPtrC(static_cast<mzIUnknown *>(application.get())));
}

const proxyMemberInfoS s_members[] = {
    {"RunApp", proxyMethod, 2, &runApp},
    {nullptr, 0, 0, nullptr},
};

const proxyClassInfoS *const s_bases[] = {&proxyObjectC::s_classInfo, nullptr};

proxyAutoRegisterT<prxAppLoaderC> s_register;

} // namespace

// Made only by the loader's class factory: no creation id.
const proxyClassInfoS prxAppLoaderC::s_classInfo = {"prxAppLoaderC", &proxyCastSame, s_bases, s_members,
                                                    nullptr,         0,              nullptr};

const proxyClassInfoS *prxAppLoaderC::classTable() const
{
    return &s_classInfo;
}
