#include "TavoCore/qt/PPluginLoader.h"
#include "TavoCore/qt/PPluginRegistry.h"
#include "TavoCore/qt/PPluginRegistry_p.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <cstdlib>

void qt_call_post_routines();

namespace {

std::atomic<int> g_made{0};
std::atomic<int> g_destroyed{0};

class Counted : public QObject
{
    Q_OBJECT
public:
    Counted() { ++g_made; }
    ~Counted() override { ++g_destroyed; }
};

class TestSysInfo : public Counted
{
    Q_OBJECT
    Q_CLASSINFO("Interfaces", "PTestSysInfoInterface")
public:
    Q_INVOKABLE TestSysInfo() = default;
};

class TestPreferences : public Counted
{
    Q_OBJECT
    Q_CLASSINFO("Interfaces", "PTestPreferenceFactory PTestSettingsInterface")
public:
    Q_INVOKABLE TestPreferences() = default;
};

// Provides its base's interfaces.
class TestMorePreferences : public TestPreferences
{
    Q_OBJECT
public:
    Q_INVOKABLE TestMorePreferences() = default;
};

class TestWithoutConstructor : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("Interfaces", "PTestBrokenInterface")
public:
    explicit TestWithoutConstructor(int) {}
};

std::atomic<int> g_recordCalls{0};

QObject *createWebModule()
{
    ++g_recordCalls;
    return new Counted;
}

QObject *createNothing()
{
    ++g_recordCalls;
    return nullptr;
}

const PluginObjectRecord s_webModule = { "TestWebModule", "PTestWebModuleFactory", &createWebModule };
const PluginObjectRecord s_failingModule = { "TestFailingModule", "PTestBrokenInterface", &createNothing };

P_REGISTER_PLUGIN_CLASS(TestSysInfo);
P_REGISTER_PLUGIN_CLASS(TestPreferences);
P_REGISTER_PLUGIN_CLASS(TestMorePreferences);
P_REGISTER_PLUGIN_CLASS(TestWithoutConstructor);
P_REGISTER_PLUGIN_OBJECT(s_webModule);
P_REGISTER_PLUGIN_OBJECT(s_failingModule);

QStringList classNames(const QList<QObject *> &objects)
{
    QStringList names;
    for (QObject *o : objects)
        names << QLatin1String(o->metaObject()->className());
    return names;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST(PPluginRegistryTest, SharedInstancesByInterface)
{
    PPluginRegistry *registry = PPluginRegistry::instance();
    const QList<QObject *> first = registry->plugins(QStringLiteral("PTestSysInfoInterface"));
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(classNames(first), QStringList{ "TestSysInfo" });
    EXPECT_EQ(registry->plugins(QStringLiteral("PTestSysInfoInterface")), first);
    // By class name, and by any piece of the interfaces text (one that the
    // library's own system-information pages do not share).
    EXPECT_EQ(registry->plugins(QStringLiteral("TestSysInfo")), first);
    EXPECT_EQ(registry->plugins(QStringLiteral("TestSysInfoInter")), first);

    const QList<QObject *> settings = registry->plugins(QStringLiteral("PTestSettingsInterface"));
    EXPECT_EQ(classNames(settings), (QStringList{ "TestMorePreferences", "TestPreferences" }));
    EXPECT_EQ(registry->plugins(QStringLiteral("PTestPreferenceFactory")), settings);

    // Classes come before object records.
    const QList<QObject *> web = registry->plugins(QStringLiteral("PTestWeb"));
    ASSERT_EQ(web.size(), 1);
    EXPECT_EQ(registry->plugins(QStringLiteral("TestWebModule")), web);

    const int made = g_made;
    EXPECT_TRUE(registry->plugins(QStringLiteral("PTestNoSuchInterface")).isEmpty());
    EXPECT_EQ(g_made, made);

    const int destroyed = g_destroyed;
    registry->applicationTerminated();
    EXPECT_EQ(g_destroyed - destroyed, 4);
    const QList<QObject *> again = registry->plugins(QStringLiteral("PTestSysInfoInterface"));
    ASSERT_EQ(again.size(), 1);
    EXPECT_EQ(g_made, made + 1);
    registry->applicationTerminated();
}

TEST(PPluginRegistryTest, LibraryRegistersItsSystemInformationPages)
{
    const QStringList pages = classNames(PPluginRegistry::instance()->plugins(QStringLiteral("PSysInfoInterface")));
    for (const char *page : { "PFileSysInfo", "PNetworkSysInfo", "PGLSysInfo" })
        EXPECT_TRUE(pages.contains(QLatin1String(page))) << page;
}

TEST(PPluginRegistryTest, FailedAndDeletedInstancesStayAway)
{
    PPluginRegistry *registry = PPluginRegistry::instance();
    const int calls = g_recordCalls;
    EXPECT_TRUE(registry->plugins(QStringLiteral("PTestBrokenInterface")).isEmpty());
    EXPECT_TRUE(registry->plugins(QStringLiteral("PTestBrokenInterface")).isEmpty());
    EXPECT_EQ(g_recordCalls - calls, 1) << "a failed creation is not retried";

    QList<QObject *> objects = registry->plugins(QStringLiteral("PTestSysInfoInterface"));
    ASSERT_EQ(objects.size(), 1);
    delete objects.first();
    EXPECT_TRUE(registry->plugins(QStringLiteral("PTestSysInfoInterface")).isEmpty());

    registry->applicationTerminated();
    EXPECT_EQ(registry->plugins(QStringLiteral("PTestSysInfoInterface")).size(), 1);
    EXPECT_TRUE(registry->plugins(QStringLiteral("PTestBrokenInterface")).isEmpty());
    EXPECT_EQ(g_recordCalls - calls, 2);
    registry->applicationTerminated();
}

// Makes a different class than the name says.
void impostorMetacall(QObject *, QMetaObject::Call call, int, void **args)
{
    if (call == QMetaObject::CreateInstance)
        *reinterpret_cast<QObject **>(args[0]) = new TestPreferences;
}

TEST(PPluginRegistryTest, FirstRegistrationOfAClassNameWins)
{
    static QMetaObject impostor = TestSysInfo::staticMetaObject;
    impostor.d.static_metacall = &impostorMetacall;
    PPluginRegistry *registry = PPluginRegistry::instance();
    registry->applicationTerminated();
    registry->registerClass(&impostor);
    PPluginRegistry::rescan();
    const QList<QObject *> objects = registry->plugins(QStringLiteral("PTestSysInfoInterface"));
    ASSERT_EQ(objects.size(), 1);
    EXPECT_EQ(classNames(objects), QStringList{ "TestSysInfo" });
    registry->applicationTerminated();
}

TEST(PPluginRegistryTest, InstancesEndWithTheApplication)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            PPluginRegistry::instance()->plugins(QStringLiteral("PTestSysInfoInterface"));
            const int before = g_destroyed;
            qt_call_post_routines();
            std::fprintf(stderr, "[destroyed %d]\n", g_destroyed - before);
            std::fflush(stderr);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "\\[destroyed 1\\]");
}

TEST(PPluginLoaderTest, ModuleConfigurationBesideTheModule)
{
    PPluginLoader *loader = PPluginLoader::instance();
    EXPECT_TRUE(loader->modules().isEmpty());
    loader->loadAll();
    EXPECT_FALSE(loader->load(QStringLiteral("/usr/lib/anything.so")));
    EXPECT_TRUE(loader->modules().isEmpty());

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString module = dir.filePath(QStringLiteral("libconverter.so"));
    EXPECT_EQ(PPluginLoader::moduleConfigFileName(module), dir.filePath(QStringLiteral("libconverter.cfg")));

    // Without a file and without create: nothing, and nothing remembered.
    EXPECT_FALSE(loader->getModuleConfig(module, false));
    writeFile(dir.filePath(QStringLiteral("libconverter.cfg")),
              "[Options]\nAddLibPath=/opt/a\naddlibpath=/opt/b\n[PluginObjects]\nConverter=PConverter\n");
    PRefPtr<PConfig> config = loader->getModuleConfig(module, false);
    ASSERT_TRUE(config);
    EXPECT_EQ(loader->getModuleConfig(module, false), config) << "one shared configuration per module";
    PRefPtr<PConfigItem> paths = config->getItem(QStringLiteral("ADDLIBPATH"), QStringLiteral("options"));
    ASSERT_TRUE(paths);
    ASSERT_EQ(paths->valueCount(), 2) << "a repeated key adds a value";
    EXPECT_EQ(paths->value(1)->toString(), QStringLiteral("/opt/b"));
    EXPECT_EQ(config->value(QStringLiteral("converter"), QStringLiteral("PLUGINOBJECTS"))->toString(),
              QStringLiteral("PConverter"));

    const QString other = dir.filePath(QStringLiteral("libother.so"));
    PRefPtr<PConfig> created = loader->getModuleConfig(other, true);
    ASSERT_TRUE(created);
    EXPECT_EQ(created->blockCount(), 0);
    EXPECT_EQ(QFileInfo(created->fileName()).absoluteFilePath(), dir.filePath(QStringLiteral("libother.cfg")));
}

TEST(PPluginLoaderTest, PluginRecordsAreWrittenOnlyWhenTheyChange)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString module = dir.filePath(QStringLiteral("libparts.so"));
    const QString cfg = dir.filePath(QStringLiteral("libparts.cfg"));

    EXPECT_TRUE(PPluginRegistryPrivate::recordInModuleConfig(module, QStringLiteral("PGuiPart"),
                                                             QStringLiteral("PFrameworkInterface")));
    EXPECT_TRUE(readFile(cfg).contains("PGuiPart=PFrameworkInterface"));
    EXPECT_TRUE(readFile(cfg).contains("[PLUGINOBJECTS]"));

    // Unchanged: nothing is written (the removed file does not come back).
    QFile::remove(cfg);
    EXPECT_FALSE(PPluginRegistryPrivate::recordInModuleConfig(module, QStringLiteral("pguipart"),
                                                              QStringLiteral("PFrameworkInterface")));
    EXPECT_FALSE(QFileInfo::exists(cfg));

    EXPECT_TRUE(PPluginRegistryPrivate::recordInModuleConfig(module, QStringLiteral("PGuiPart"),
                                                             QStringLiteral("PFrameworkInterface PBaseInterface")));
    EXPECT_TRUE(readFile(cfg).contains("PGuiPart=PFrameworkInterface PBaseInterface"));

    // Classes of the core's own module and of programs are not recorded.
    static int local = 0;
    EXPECT_FALSE(PPluginRegistryPrivate::recordPlugin(&local, QStringLiteral("X"), QStringLiteral("Y")));
}

#include "PPluginRegistryTest.moc"
