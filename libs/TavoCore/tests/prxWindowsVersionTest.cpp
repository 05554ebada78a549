#include "TavoCore/win/prxWindowsVersion.h"

#include "TavoCore/mzcom/mzComEngine.h"
#include "TavoCore/mzcom/mzComObject.h"
#include "TavoCore/mzcom/proxyFactory.h"

#include <gtest/gtest.h>

namespace {

mzComVariantC call(const mzComPtrT<mzIDispatch> &proxy, const char *name, const QVariantList &args = {})
{
    mzComVariantC result;
    mzComPtrT<mzIException> exception;
    EXPECT_EQ(proxy->invokeByName(mzComStringC(name), proxyMethod, mzComVariantArrayC(args), result, exception), 0u)
        << name;
    return result;
}

TEST(prxWindowsVersion, ScriptsAskTheVersionQueries)
{
    mzComPtrT<mzIComEngine> engine;
    mzComGetEngine(engine); // the server starts, the registrars register
    EXPECT_EQ(proxyFactoryC::instance()->findClass(mzComStringC("prxWindowsVersion")), &prxWindowsVersion::s_classInfo);

    mzComPtrT<mzIDispatch> proxy;
    ASSERT_EQ(mzComCreateObject(mzIIDS("prxWindowsVersion"), proxy), 0u);
    ASSERT_TRUE(proxy);
    EXPECT_EQ(call(proxy, "IsOSNT").toQVariant(), QVariant(true));
    EXPECT_EQ(call(proxy, "IsOSNT64").toQVariant(), QVariant(false));
    EXPECT_EQ(call(proxy, "GetWindowsVersion_Local").toQVariant(), QVariant(12));
    EXPECT_EQ(call(proxy, "getwindowsversion_remote", {"server"}).toQVariant(), QVariant(12));

    // The remote query needs its machine name.
    mzComVariantC result;
    mzComPtrT<mzIException> exception;
    EXPECT_NE(proxy->invokeByName(mzComStringC("GetWindowsVersion_Remote"), proxyMethod, mzComVariantArrayC(),
                                  result, exception),
              0u);
}

} // namespace
