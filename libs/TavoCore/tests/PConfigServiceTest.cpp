// The configuration service: files by name and scope in the installation's folders.

#include "TavoCore/qt/PConfigCache.h"
#include "TavoCore/qt/PConfigService.h"
#include "TavoCore/qt/PEnvVars.h"
#include "TavoCore/qt/PString.h"

#include "PConfigTestUtil.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

using namespace PConfigTest;

class PConfigServiceFolders : public ::testing::Test
{
protected:
    QTemporaryDir m_user, m_setup, m_data;
    ScopedVariables m_variables{
            {"TESSARO_USER", m_user.path()}, {"TESSARO_SETUP", m_setup.path()}, {"TESSARO_DATA", m_data.path()}};
};

TEST_F(PConfigServiceFolders, PathsByScope)
{
    PConfigHandler handler;
    EXPECT_EQ(handler.getConfigPath(PConfigService::User, "debug"), m_user.path() + "/debug.cfg");
    EXPECT_EQ(handler.getConfigPath(PConfigService::AltUser, "debug"), m_user.path() + "/debug.cfg");
    EXPECT_EQ(handler.getConfigPath(PConfigService::Setup, "ordomain"), m_setup.path() + "/ordomain.cfg");
    EXPECT_EQ(handler.getConfigPath(PConfigService::Data, "N"), m_data.path() + "/datasetup/N.cfg");
    EXPECT_TRUE(handler.getConfigPath(PConfigService::Type(7), "x").isNull());
    EXPECT_FALSE(handler.getAppConfig(3, true));

    ASSERT_TRUE(QDir(m_data.path()).mkpath("datasetup"));
    ASSERT_TRUE(writeBytes(m_data.path() + "/datasetup/ordomaindata.cfg", "[b]\nk=data\n"));
    EXPECT_FALSE(handler.getAppConfig(PConfigHandler::ProductData, false)); // not cached yet
    PRefPtr<PConfig> data = handler.getAppConfig(PConfigHandler::ProductData, true);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->value("k", "b")->toString(), "data");
    EXPECT_EQ(handler.getAppConfig(PConfigHandler::ProductData, false).data(), data.data());
}

TEST_F(PConfigServiceFolders, EmptyNameMeansTheApplicationsOwnFile)
{
    ASSERT_TRUE(QCoreApplication::instance());
    ASSERT_TRUE(writeBytes(m_user.filePath("myapp.cfg"), "[b]\nk=mine\n"));
    PConfigHandler handler;
    EXPECT_TRUE(handler.getConfigPath(PConfigService::User, PString()).isNull()); // no name set
    EXPECT_FALSE(handler.getConfig(PConfigService::User, PString(), true));

    qApp->setProperty("applicationConfigName", "MyApp");
    PRefPtr<PConfig> config = handler.getConfig(PConfigService::User, PString(), true);
    qApp->setProperty("applicationConfigName", QVariant());
    ASSERT_TRUE(config);
    EXPECT_EQ(config->fileName(), PConfigCache::fileKey(m_user.filePath("myapp.cfg")));
    EXPECT_EQ(config->value("k", "b")->toString(), "mine");
}

TEST_F(PConfigServiceFolders, DebugOptions)
{
    // The process's service fixes its folders when it is made, so the test
    // runs in a process of its own that makes it with this test's folders.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const bool ownFolder = PConfigHandler::instance()->userFolder() == m_user.path();
            writeBytes(m_user.filePath("debug.cfg"), "[PDebug]\nTraceLoad=1\nTraceSave=0\n");
            const auto active = [] {
                return QStringLiteral("%1 %2 %3")
                        .arg(int(isDebugOptionActive("TraceLoad")))
                        .arg(int(isDebugOptionActive("TraceSave")))
                        .arg(int(isDebugOptionActive("Unknown")));
            };
            const QString single = active();
            PRefPtr<PConfig> debug = PConfigHandler::getConfig(PConfigService::User, "debug");
            debug->value("allDebugOptionsActive", "PDebug")->setValue("yes");
            std::fprintf(stderr, "[folder %d, options %s, all %s]\n", int(ownFolder), qPrintable(single),
                         qPrintable(active()));
            std::fflush(stderr);
            m_user.remove();
            m_setup.remove();
            m_data.remove();
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "\\[folder 1, options 1 0 0, all 1 1 1\\]");
}

TEST(PConfigService, SetupFolderDefaultsToTheInstallation)
{
    QString value;
    if (findCustomVariable(QStringLiteral("TESSARO_SETUP"), value) || qEnvironmentVariableIsSet("TESSARO_SETUP"))
        GTEST_SKIP() << "TESSARO_SETUP is set in the environment";
    PConfigHandler handler;
    const QString installation = expandVariables(QStringLiteral("$TESSARO"));
    ASSERT_FALSE(installation.contains(QLatin1Char('$')));
    EXPECT_EQ(handler.setupFolder(), installation + "/setup");
    EXPECT_EQ(handler.getConfigPath(PConfigService::Setup, "ordomain"), installation + "/setup/ordomain.cfg");
}
