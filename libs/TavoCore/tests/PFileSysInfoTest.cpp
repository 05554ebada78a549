#include "TavoCore/qt/PFileSysInfo.h"

#include "TavoCore/mzcom/mzComResolver.h"
#include "TavoCore/qt/PCachedFileEngine.h"
#include "TavoCore/qt/PMountTable.h"
#include "TavoCore/qt/PPathName.h"

#include "PGlobalCacheTestSupport.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaClassInfo>

#include <memory>

namespace {

class PFileSysInfoTest : public GlobalCacheFixture
{
protected:
    void SetUp() override
    {
        GlobalCacheFixture::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        base = m_dir.path();
    }

    // Writes the configuration and reads it like the start-up does.
    bool load(const QByteArray &text)
    {
        const QString path = base + QStringLiteral("/filesystems.cfg");
        writeFile(path, text);
        return loadFileSystemConfig(path);
    }

    // The mounts defined below the test's folder.
    QStringList mountsHere() const
    {
        QStringList lines;
        for (const PMountDefinition &mount : PEngineHandler::instance()->mounts()) {
            if (mount.mountPoint.startsWith(base))
                lines.append(QStringLiteral("%1 %2 %3").arg(int(mount.kind)).arg(mount.mountPoint, mount.target));
        }
        lines.sort();
        return lines;
    }

    static QByteArray programBlock()
    {
        const QString name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        return "CACHEFS(" + name.left(name.indexOf(u'.')).toUtf8() + ")";
    }

    QString base;

private:
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(PFileSysInfoTest, FilesystemsDefineMounts)
{
    mzComSetResolverVariable(mzComStringC(s("NPO_FS_TEST")), mzComStringC(base));
    const QByteArray b = base.toUtf8();
    ASSERT_TRUE(load("[FILESYSTEMS]\n"
                     + b + "/libs=m,$NPO_FS_TEST/data//libs/\n"
                     + b + "/Over=overlay,\"" + b + "/with,comma\"\n"
                     + b + "/link=l," + b + "/x.zip!/inner\n"
                     + b + "/other=x," + b + "/ignored\n"
                     + b + "/short=m\n"
                     + b + "/empty=\n"));
    EXPECT_EQ(mountsHere(), (QStringList{QStringLiteral("1 %1/Over %1/with,comma").arg(base),
                                         QStringLiteral("2 %1/libs %1/data/libs").arg(base),
                                         QStringLiteral("3 %1/link %1/x.zip!/inner").arg(base)}));
}

TEST_F(PFileSysInfoTest, AutomountDefinesOneOverlayPerMatchingEntry)
{
    const QString folder = base + QStringLiteral("/archives");
    for (const char *name : {"a.zip", "b.v2.zip", "c.txt"})
        writeFile(folder + u'/' + s(name), "x");
    const QByteArray f = folder.toUtf8();
    ASSERT_TRUE(load("[AUTOMOUNT]\n"
                     "OVERLAY1=" + f + ",*.zip,%f," + base.toUtf8() + "/cat/%b\n"
                     "overlay2=" + base.toUtf8() + "/nothing-here,*.zip,%f,/never/%b\n"
                     "OTHER=" + f + ",*.txt,%f," + base.toUtf8() + "/other/%b\n"
                     "OVERLAY3=" + f + ",*.zip\n"));
    EXPECT_EQ(mountsHere(), (QStringList{QStringLiteral("1 %1/cat/a %2/a.zip").arg(base, folder),
                                         QStringLiteral("1 %1/cat/b %2/b.v2.zip").arg(base, folder)}));
}

TEST_F(PFileSysInfoTest, UnreadableFileMountsNothingAndLeavesTheCacheOff)
{
    EXPECT_TRUE(loadFileSystemConfig(base + QStringLiteral("/missing.cfg")));
    EXPECT_TRUE(mountsHere().isEmpty());
    EXPECT_FALSE(PEngineHandler::instance()->useCacheFs());
    EXPECT_FALSE(cache->cleanupRunning());
}

TEST_F(PFileSysInfoTest, CacheStaysOffWithoutUseCacheFs)
{
    ASSERT_TRUE(load("[CACHEFS]\nLRUBLOCKSIZE=100\nCACHE=.*\n"));
    EXPECT_FALSE(PEngineHandler::instance()->useCacheFs());
    EXPECT_EQ(cache->settings().blockSize, 16384);
    EXPECT_FALSE(cache->settings().enabled);
}

TEST_F(PFileSysInfoTest, CacheBlockConfiguresAndStartsTheCache)
{
    const QByteArray r = root.toUtf8();
    ASSERT_TRUE(load("[CACHEFS]\nUSECACHEFS=yes\nLRUBLOCKSIZE=100\n"
                     "[" + programBlock() + "]\n"
                     "USECACHEFS=1\n"
                     "CACHEROOT=" + r + "//\n"
                     "SMALLFILESIZE=10\n"
                     "DATAFLUSHSECONDS=2\n"
                     "SYNCCHECKSECONDS=99999999\n"
                     "NUMRETRIES=0\n"
                     "CACHE=.*\\.txt\n"
                     "SYNCDIR=" + base.toUtf8() + "/copies/here\n"));
    const PGlobalCache::Settings settings = cache->settings();
    EXPECT_TRUE(PEngineHandler::instance()->useCacheFs());
    EXPECT_TRUE(settings.enabled);
    EXPECT_EQ(settings.cacheRoot, QDir::toNativeSeparators(root));
    EXPECT_EQ(settings.blockSize, 16384); // the program's block alone counts
    EXPECT_EQ(settings.smallFileSize, 10);
    EXPECT_EQ(settings.dataFlushMs, 2000);
    EXPECT_EQ(settings.cacheFlushMs, 60000);
    EXPECT_EQ(settings.syncCheckMs, INT_MAX);
    EXPECT_EQ(settings.numRetries, 0);
    EXPECT_EQ(settings.notifyPort, 9011);
    EXPECT_FALSE(settings.useNotify);
    EXPECT_EQ(settings.cachePattern, QStringLiteral(".*\\.txt"));
    EXPECT_EQ(settings.syncDir, base + QStringLiteral("/copies/here"));
    EXPECT_TRUE(QFileInfo(settings.syncDir).isDir());
    EXPECT_TRUE(cache->cleanupRunning());

    // Files below the root are served by the cache from here on.
    writeFile(serverFile(QStringLiteral("a.txt")), "cached");
    QFile file(serverFile(QStringLiteral("a.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_NE(engineIn<PCachedFileEngine>(&file), nullptr);
    writeBehindCache(serverFile(QStringLiteral("a.txt")), "changed");
    EXPECT_EQ(file.readAll(), QByteArray("cached"));
}

TEST_F(PFileSysInfoTest, PageListsTheMounts)
{
    PFileSysInfo page;
    EXPECT_EQ(page.title(), QStringLiteral("Filesystem-Mounts"));
    EXPECT_EQ(page.property("detailed"), QVariant(true));
    EXPECT_EQ(page.object(), &page);

    const QStringList before = page.information();
    ASSERT_FALSE(before.isEmpty());
    EXPECT_EQ(before.first(), QStringLiteral("<b><font size=+3>Installierte Filesysteme:</font></b>"));
    EXPECT_EQ(before.size(), fileSystemMounts().size() + 1);

    PEngineHandler::instance()->mount(PMountKind::Mapped, base + QStringLiteral("/m<1>"), base + QStringLiteral("/t&u"));
    const QStringList after = page.information();
    EXPECT_EQ(after.size(), before.size() + 1);
    EXPECT_TRUE(after.contains(QStringLiteral("%1/m&lt;1&gt; => %1/t&amp;u").arg(base)));
}

TEST_F(PFileSysInfoTest, PageIsMadeAsSystemInformationPlugin)
{
    // What the plug-in registry does with the class: read its interfaces,
    // make it through its invokable constructor, cast it to the interface.
    const QMetaObject &meta = PFileSysInfo::staticMetaObject;
    const int info = meta.indexOfClassInfo("Interfaces");
    ASSERT_GE(info, 0);
    EXPECT_STREQ(meta.classInfo(info).value(), "PSysInfoInterface");
    std::unique_ptr<QObject> page(meta.newInstance());
    ASSERT_NE(page, nullptr);
    auto *sysInfo = qobject_cast<PSysInfoInterface *>(page.get());
    ASSERT_NE(sysInfo, nullptr);
    EXPECT_EQ(sysInfo->title(), QStringLiteral("Filesystem-Mounts"));
    EXPECT_EQ(sysInfo->object(), page.get());
    EXPECT_EQ(page->qt_metacast("PSysInfoInterface"), page->qt_metacast(PSysInfoInterface_iid));
}
