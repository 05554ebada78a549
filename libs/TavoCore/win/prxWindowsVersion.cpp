#include "TavoCore/win/prxWindowsVersion.h"

#include "TavoCore/mzcom/mzComLog.h"
#include "TavoCore/mzcom/proxyFactory.h"
#include "TavoCore/win/systeminfo.h"

MZCOM_LOG_CATEGORY(s_log, "tessaro.libs.TavoCore.win");

namespace {

PRX_HANDLER(isOsNt)
{
    *types = proxyTypeList<bool>();
    if (object)
        *result = mzComVariantC(isWindowsNT());
}

PRX_HANDLER(isOsNt64)
{
    *types = proxyTypeList<bool>();
    if (object)
        *result = mzComVariantC(isWindowsNT64());
}

PRX_HANDLER(localVersion)
{
    *types = proxyTypeList<int>();
    if (object)
        *result = mzComVariantC(localWindowsVersion());
}

PRX_HANDLER(remoteVersion)
{
    *types = proxyTypeList<int, QString>();
    if (!object)
        return;
    int code = 12;
    remoteWindowsVersion(toQString(args->at(0), lenient), &code);
    *result = mzComVariantC(code);
}

#undef PRX_HANDLER

const proxyMemberInfoS s_members[] = {
    {"IsOSNT", proxyMethod, 0, &isOsNt},
    {"IsOSNT64", proxyMethod, 0, &isOsNt64},
    {"GetWindowsVersion_Local", proxyMethod, 0, &localVersion},
    {"GetWindowsVersion_Remote", proxyMethod, 1, &remoteVersion},
    {nullptr, 0, 0, nullptr},
};

const proxyClassInfoS *const s_bases[] = {&proxyObjectC::s_classInfo, nullptr};

proxyAutoRegisterT<prxWindowsVersion> s_register;

} // namespace

const proxyClassInfoS prxWindowsVersion::s_classInfo = {
    "prxWindowsVersion", &proxyCastSame, s_bases, s_members, "prxWindowsVersion", 0, &prxWindowsVersion::create};

prxWindowsVersion::prxWindowsVersion()
{
    MZCOM_LOG(s_log, mzComLogDebug, QStringLiteral("prxWindowsVersion created"));
}

prxWindowsVersion::~prxWindowsVersion()
{
    MZCOM_LOG(s_log, mzComLogDebug, QStringLiteral("prxWindowsVersion destroyed"));
}

const proxyClassInfoS *prxWindowsVersion::classTable() const
{
    return &s_classInfo;
}

proxyObjectC *prxWindowsVersion::create()
{
    return new prxWindowsVersion;
}
