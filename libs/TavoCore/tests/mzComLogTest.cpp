#include "TavoCore/mzcom/mzComLog.h"

#include <gtest/gtest.h>

#include <thread>

MZCOM_LOG_CATEGORY(s_testLog, "tessaro.libs.TavoCore.mzcom.test");

namespace {
int g_built = 0;
QString buildMessage()
{
    ++g_built;
    return QStringLiteral("message");
}
} // namespace

TEST(mzComLog, RecordGoesFromUnregisteredToOffAndNoMessageIsBuilt)
{
    mzComLogCategory record = {mzComLogNotRegistered, "tessaro.libs.TavoCore.mzcom.fresh"};
    EXPECT_EQ(mzComLogReleaseLevel(&record), -2); // untouched, no service needed
    g_built = 0;
    for (int level : {mzComLogTrace, mzComLogError, mzComLogFatal}) {
        MZCOM_LOG(record, level, buildMessage());
        EXPECT_EQ(record.cachedLevel, mzComLogOff);
    }
    EXPECT_EQ(g_built, 0);

    mzComLogResetLevel(&record);
    EXPECT_EQ(record.cachedLevel, mzComLogNotRegistered);
    MZCOM_LOG(record, mzComLogWarn, buildMessage());
    EXPECT_EQ(record.cachedLevel, mzComLogOff);
    EXPECT_EQ(g_built, 0);

    MZCOM_LOG(s_testLog, mzComLogInfo, buildMessage());
    EXPECT_EQ(s_testLog.cachedLevel, mzComLogOff);
}

TEST(mzComLog, ServiceOperations)
{
    mzILogService *svc = mzComLogService();
    mzComLogCategory set = {20000, "x"};
    EXPECT_EQ(svc->registerLevel(&set), 0u);
    EXPECT_EQ(set.cachedLevel, 20000);
    EXPECT_EQ(svc->write(&set, mzComLogFatal, "a.cpp", "void f()", 3, mzComStringC("m")), 0u);
    EXPECT_EQ(svc->traceMessage("here", 1, mzComStringC("t")), 0u);
    EXPECT_EQ(svc->traceEnterLeave("here", 1, 1, mzComStringC("t")), 0u);
    EXPECT_EQ(svc->traceException("here", 1), 0u);
    EXPECT_EQ(g_mzComCodeTrack.cachedLevel, mzComLogOff);
    EXPECT_TRUE(mzComLogCategoryNames().isEmpty());
    EXPECT_EQ(mzComLogCategoryLevel(QStringLiteral("tessaro.codetrack")), 0);
    EXPECT_TRUE(mzComLogActivate(false));
}

TEST(mzComLog, LevelNames)
{
    EXPECT_EQ(mzComLogLevelFromName(QStringLiteral("wArN")), 30000);
    EXPECT_EQ(mzComLogLevelFromName(QStringLiteral("verbose")), 100000);
    EXPECT_EQ(mzComLogLevelName(40000), QStringLiteral("ERROR"));
    EXPECT_TRUE(mzComLogLevelName(15000).isEmpty());
}

TEST(mzComLog, ThreadFlagsAlternatePerThread)
{
    mzILogService *svc = mzComLogService();
    bool v = false;
    // Another test may have toggled this thread's flag: align to a known state.
    svc->toggleThreadFlag(&v);
    if (v)
        svc->toggleThreadFlag(&v);
    svc->toggleThreadFlag(&v);
    EXPECT_TRUE(v);
    svc->toggleThreadFlag(&v);
    EXPECT_FALSE(v);
    svc->toggleThreadFlag(&v);
    EXPECT_TRUE(v);
    bool other = false;
    std::thread([&other] {
        bool first = false;
        mzComLogService()->toggleThreadFlag(&first);
        other = first;
    }).join();
    EXPECT_TRUE(other);

    bool a = false, b = true;
    std::thread([&] {
        a = toggleThreadTraceFlag();
        b = toggleThreadTraceFlag();
    }).join();
    EXPECT_TRUE(a);
    EXPECT_FALSE(b);
}
