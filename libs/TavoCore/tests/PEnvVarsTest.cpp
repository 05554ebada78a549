#include "TavoCore/mzcom/mzComModule.h"
#include "TavoCore/mzcom/mzComResolver.h"
#include "TavoCore/qt/PEnvVars.h"

#include <gtest/gtest.h>

#include <QStandardPaths>

#include <cstdlib>
#include <thread>

TEST(PEnvVars, CustomSetIgnoresCaseOfNamesAndKeepsValues)
{
    PCustomEnvVars set(QStringLiteral("ThreadLanguage"));
    EXPECT_EQ(set.name(), QStringLiteral("ThreadLanguage"));
    set.set(QStringLiteral("tessaro_user"), QStringLiteral("/home/Mixed Case"));
    set.set(QStringLiteral("ALPHA"), QStringLiteral("1"));
    QString value;
    EXPECT_TRUE(set.get(QStringLiteral("TESSARO_USER"), value));
    EXPECT_EQ(value, QStringLiteral("/home/Mixed Case"));
    EXPECT_FALSE(set.get(QStringLiteral("missing"), value));
    EXPECT_EQ(set.names(), (QStringList{QStringLiteral("ALPHA"), QStringLiteral("TESSARO_USER")}));
    // Not entered into the registry: the resolver does not see it.
    EXPECT_EQ(mzComResolve(mzComStringC("$ALPHA"), 0).toQString(), QStringLiteral("$ALPHA"));
}

TEST(PEnvVars, GlobalSetIsASnapshotThatWinsOverTheLiveEnvironment)
{
    PEnvVarsRegistry::instance();
    const QByteArray home = qgetenv("HOME");
    ASSERT_FALSE(home.isEmpty());
    QString value;
    EXPECT_TRUE(lookupCustomVariable(QStringLiteral("home"), value));
    EXPECT_EQ(value, QString::fromLocal8Bit(home));

    ::setenv("HOME", "/elsewhere", 1);
    EXPECT_EQ(mzComResolve(mzComStringC("$HOME/x")).toQString(), QString::fromLocal8Bit(home) + QStringLiteral("/x"));
    ::setenv("HOME", home.constData(), 1);

    // Set after the snapshot: found through the resolver's live environment.
    ::setenv("PENV_LATE_VAR", "late", 1);
    EXPECT_FALSE(lookupCustomVariable(QStringLiteral("PENV_LATE_VAR"), value));
    EXPECT_EQ(mzComResolve(mzComStringC("$PENV_LATE_VAR")).toQString(), QStringLiteral("late"));
    ::unsetenv("PENV_LATE_VAR");
}

TEST(PEnvVars, LookupOrderThreadSetsExtraSetsGlobalSets)
{
    PEnvVarsRegistry *registry = PEnvVarsRegistry::instance();
    PCustomEnvVars extra(QStringLiteral("EXTRA")), mine(QStringLiteral("MINE"));
    extra.set(QStringLiteral("PENV_ORDER"), QStringLiteral("extra"));
    mine.set(QStringLiteral("PENV_ORDER"), QStringLiteral("thread"));
    registry->addExtraSet(&extra);
    QString value;
    EXPECT_FALSE(lookupCustomVariable(QStringLiteral("PENV_ORDER"), value)); // extras are not the resolver's
    EXPECT_TRUE(findCustomVariable(QStringLiteral("PENV_ORDER"), value));
    EXPECT_EQ(value, QStringLiteral("extra"));
    registry->addThreadSet(&mine);
    EXPECT_TRUE(findCustomVariable(QStringLiteral("PENV_ORDER"), value));
    EXPECT_EQ(value, QStringLiteral("thread"));
    bool otherThreadSees = true;
    std::thread([&] {
        QString v;
        otherThreadSees = lookupCustomVariable(QStringLiteral("PENV_ORDER"), v);
    }).join();
    EXPECT_FALSE(otherThreadSees);

    const QStringList names = customVariableNames();
    EXPECT_EQ(names.count(QStringLiteral("PENV_ORDER")), 2); // once per set
    const QMap<QString, QString> map = environmentMap();
    EXPECT_EQ(map.value(QStringLiteral("PENV_ORDER")), QStringLiteral("thread"));
    // Sets leave the registry when they are destroyed (the destructors here).
}

TEST(PEnvVars, DefaultsFollowTheInstallationFolder)
{
    EXPECT_EQ(defaultInstallationFolder(QStringLiteral("/opt/tessaro/bin/x64/release/libnpordoscope.so")),
              QStringLiteral("/opt/tessaro"));
    EXPECT_EQ(defaultInstallationFolder(QStringLiteral("/a/b.so")), QStringLiteral("/"));

    QString value;
    if (qEnvironmentVariableIsSet("TESSARO") || qEnvironmentVariableIsSet("TESSARO_SETUP")
        || lookupCustomVariable(QStringLiteral("TESSARO"), value))
        GTEST_SKIP() << "the environment names the installation";
    const QString install = defaultInstallationFolder(ownModulePath());
    EXPECT_EQ(mzComResolve(mzComStringC("$TESSARO_SETUP/ordomain.cfg")).toQString(),
              install + QStringLiteral("/setup/ordomain.cfg"));
    EXPECT_EQ(mzComResolve(mzComStringC("%TESSARO_DEFAULTUSER%")).toQString(),
              install + QStringLiteral("/setup/user/default_user"));
    // A later TESSARO moves the setup folder too.
    mzComSetResolverVariable(mzComStringC("TESSARO"), mzComStringC("/moved"));
    EXPECT_EQ(mzComResolve(mzComStringC("$TESSARO_SETUP")).toQString(), QStringLiteral("/moved/setup"));
    mzComSetResolverVariable(mzComStringC("TESSARO"), mzComStringC(install));
    if (!qEnvironmentVariableIsSet("TESSARO_USER")) {
        EXPECT_TRUE(mzComResolve(mzComStringC("$TESSARO_USER")).toQString().startsWith(
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)));
    }
}

TEST(PEnvVars, EnvironmentListResolvesEveryVariable)
{
    ::setenv("PENV_LIST_VAR", "v1", 1);
    mzComSetResolverVariable(mzComStringC("PENV_LIST_SET"), mzComStringC("$PENV_LIST_VAR/x"));
    const QStringList list = environmentList();
    EXPECT_TRUE(list.contains(QStringLiteral("PENV_LIST_VAR=v1")));
    EXPECT_TRUE(list.contains(QStringLiteral("PENV_LIST_SET=v1/x")));
    const QString homeEntry = QStringLiteral("HOME=") + qEnvironmentVariable("HOME");
    EXPECT_EQ(list.count(homeEntry), 2); // in "GLOBALENV" and in the live environment
    ::unsetenv("PENV_LIST_VAR");
}
