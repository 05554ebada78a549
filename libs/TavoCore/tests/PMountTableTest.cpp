#include "TavoCore/qt/PEngineHandler.h"
#include "TavoCore/qt/PMountTable.h"

#include "TavoCore/mzcom/mzComResolver.h"

#include "PFileTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QResource>
#include <QTemporaryDir>

namespace {

// Records what the link target's prefix handler is asked for.
class LinkTargetHandler : public PAbstractFileEngineHandler
{
public:
    explicit LinkTargetHandler(QString served) : m_served(std::move(served)) { }
    QStringList prefixes() const override { return {s("tstlink")}; }
    PAbstractFileEngine *createEngine(PAbstractFileEngine *inner, const QString &prefix, const QString &path,
                                      const QString &innerPath) override
    {
        paths.append(path);
        PAbstractFileEngineHandler::createEngine(inner, prefix, path, innerPath);
        return PEngineHandler::instance()->createStandardEngine(m_served);
    }
    QStringList paths;

private:
    QString m_served;
};

class PMountTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        base = dir.path();
    }

    QString path(const char *rest) const { return base + u'/' + s(rest); }

    QTemporaryDir dir;
    QString base;
};

} // namespace

TEST_F(PMountTableTest, TheLongestMountPointAtASeparatorWins)
{
    PMountTable table;
    table.mount(PMountKind::Overlay, path("a"), path("ta"));
    table.mount(PMountKind::Mapped, path("a/b"), path("tb"));
    struct
    {
        const char *path;
        const char *mountPoint; // null: not covered
    } cases[] = {
        {"a/b/c", "a/b"}, {"a/bc", "a"}, {"a", "a"}, {"a/b", "a/b"}, {"ab", nullptr}, {"A/x", nullptr}, {"", nullptr},
    };
    for (const auto &c : cases) {
        PMountInfo info;
        bool children = false;
        const bool found = table.find(path(c.path), &info, &children);
        EXPECT_EQ(found, c.mountPoint != nullptr) << c.path;
        if (found && c.mountPoint) {
            EXPECT_EQ(info.mountPoint, path(c.mountPoint)) << c.path;
        }
    }
    PMountInfo info;
    bool children = false;
    ASSERT_TRUE(table.find(path("a/b/c"), &info, &children));
    EXPECT_EQ(info.kind, PMountKind::Mapped);
    EXPECT_EQ(info.target, path("tb"));
    EXPECT_FALSE(children);
    table.find(path("a"), &info, &children);
    EXPECT_TRUE(children) << "a holds the mount point b";
    EXPECT_EQ(table.childNames(path("a")), QStringList({s("b")}));
    EXPECT_EQ(table.childNames(base), QStringList({s("a")}));

    // A mount point given again, with a trailing separator, is redefined in place.
    table.mount(PMountKind::Link, path("a/"), path("other"));
    const QList<PMountDefinition> defs = table.mounts();
    ASSERT_EQ(defs.size(), 2);
    EXPECT_EQ(defs[0].mountPoint, path("a"));
    EXPECT_EQ(defs[0].kind, PMountKind::Link);
    EXPECT_EQ(defs[0].target, path("other"));

    PMountTable rootLevel;
    rootLevel.mount(PMountKind::Overlay, s("/vfstest-libs"), path("x"));
    EXPECT_TRUE(rootLevel.childNames(QString()).isEmpty()) << "a mount below the root names no listing";
    EXPECT_TRUE(rootLevel.childNames(s("/")).isEmpty());
}

TEST_F(PMountTableTest, MountPointsAndTargetsHaveTheirVariablesExpanded)
{
    mzComSetResolverVariable(mzComStringC(s("NPO_MOUNT_BASE")), mzComStringC(base));
    PMountTable table;
    table.mount(PMountKind::Mapped, s("$NPO_MOUNT_BASE/v/"), s("%NPO_MOUNT_BASE%/w"));
    ASSERT_EQ(table.mounts().size(), 1);
    EXPECT_EQ(table.mounts()[0].mountPoint, path("v"));
    EXPECT_EQ(table.mounts()[0].target, path("w"));
    PMountInfo info;
    bool children = false;
    EXPECT_TRUE(table.find(path("v/x"), &info, &children));
}

TEST_F(PMountTableTest, OverlayServesLocalFilesOverTheTarget)
{
    writeFile(path("src/both.txt"), "target twin");
    writeFile(path("src/only-src.txt"), "from target");
    writeFile(path("src/b"), "B");
    writeFile(path("src/c"), "C");
    writeFile(path("ovl/both.txt"), "local twin");
    writeFile(path("ovl/a"), "A");
    writeFile(path("ovl/b"), "b");
    PEngineHandler::instance()->mount(PMountKind::Overlay, path("ovl"), path("src"));

    EXPECT_EQ(readFile(path("ovl/both.txt")), QByteArray("local twin"));
    EXPECT_EQ(readFile(path("ovl/only-src.txt")), QByteArray("from target"));
    EXPECT_EQ(QFileInfo(path("ovl/only-src.txt")).absoluteFilePath(), path("ovl/only-src.txt"));
    EXPECT_EQ(QFileInfo(path("ovl/only-src.txt")).size(), 11);

    const QStringList listed = QDir(path("ovl")).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(listed, QStringList({s("a"), s("b"), s("both.txt"), s("c"), s("only-src.txt")}));
    EXPECT_EQ(readFile(path("ovl/b")), QByteArray("b")) << "the local entry hides the target's";

    // Changes act on the local folder only.
    EXPECT_FALSE(QFile::remove(path("ovl/c")));
    EXPECT_TRUE(QFileInfo::exists(path("src/c")));

    // A writable target takes the write itself.
    {
        QFile out(path("ovl/only-src.txt"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Append));
        out.write("!");
    }
    EXPECT_EQ(readFile(path("src/only-src.txt")), QByteArray("from target!"));

    // Missing in both places: reading fails and leaves nothing behind;
    // writing creates the local folders and the file.
    QFile missing(path("ovl/new/deep.txt"));
    EXPECT_FALSE(missing.open(QIODevice::ReadOnly));
    EXPECT_FALSE(QFileInfo::exists(path("ovl/new")));
    ASSERT_TRUE(missing.open(QIODevice::WriteOnly));
    missing.write("made");
    missing.close();
    EXPECT_TRUE(QFileInfo(path("ovl/new")).isDir());
    EXPECT_EQ(readFile(path("ovl/new/deep.txt")), QByteArray("made"));
    EXPECT_FALSE(QFileInfo::exists(path("src/new")));
}

TEST_F(PMountTableTest, OverlayCopiesFromAReadOnlyTargetBeforeWriting)
{
    ASSERT_TRUE(QResource::registerResource(s(NPO_TEST_DATA "/readonly.rcc")));
    PEngineHandler::instance()->mount(PMountKind::Overlay, path("ro"), s(":/vfstest"));
    writeFile(path("ro/both.txt"), "local twin\n");

    EXPECT_EQ(readFile(path("ro/only-here.txt")), QByteArray("archived content\n"));
    EXPECT_EQ(readFile(path("ro/both.txt")), QByteArray("local twin\n"));

    {
        QFile out(path("ro/only-here.txt"));
        ASSERT_TRUE(out.open(QIODevice::ReadWrite));
        EXPECT_EQ(out.readAll(), QByteArray("archived content\n")) << "the copy holds the old content";
        out.write("appended\n");
    }
    EXPECT_EQ(readFile(path("ro/only-here.txt")), QByteArray("archived content\nappended\n"));
    QResource::unregisterResource(s(NPO_TEST_DATA "/readonly.rcc"));
}

TEST_F(PMountTableTest, MappedMountsTranslateNamesBothWays)
{
    writeFile(path("real/m/x/y.txt"), "mapped");
    PEngineHandler::instance()->mount(PMountKind::Mapped, path("m"), path("real/m"));

    EXPECT_EQ(readFile(path("m/x/y.txt")), QByteArray("mapped"));
    const QFileInfo info(path("m/x/y.txt"));
    EXPECT_TRUE(info.isFile());
    EXPECT_EQ(info.absoluteFilePath(), path("m/x/y.txt")) << "callers never see the target";
    EXPECT_EQ(info.absolutePath(), path("m/x"));

    const QFileInfoList entries = QDir(path("m/x")).entryInfoList(QDir::Files);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].filePath(), path("m/x/y.txt"));
    EXPECT_TRUE(entries[0].isFile());

    EXPECT_TRUE(QFile::rename(path("m/x/y.txt"), path("m/x/z.txt")));
    EXPECT_TRUE(QFileInfo::exists(path("real/m/x/z.txt")));
    EXPECT_FALSE(QFileInfo::exists(path("m/z.txt")));
    EXPECT_TRUE(QDir(path("m")).mkdir(s("made")));
    EXPECT_TRUE(QFileInfo(path("real/m/made")).isDir());
}

TEST_F(PMountTableTest, LinkMountsRedirectOnlyToHandledPaths)
{
    writeFile(path("served.txt"), "linked");
    LinkTargetHandler handler(path("served.txt"));
    PEngineHandler *engines = PEngineHandler::instance();
    engines->mount(PMountKind::Link, path("web"), s("tstlink://server/root"));
    engines->mount(PMountKind::Link, path("plain"), path("real"));
    writeFile(path("real/a.txt"), "real");
    writeFile(path("plain/a.txt"), "itself");

    EXPECT_EQ(readFile(path("web/a.txt")), QByteArray("linked"));
    EXPECT_EQ(handler.paths, QStringList({s("//server/root/a.txt")}));
    EXPECT_EQ(readFile(path("plain/a.txt")), QByteArray("itself")) << "a plain target redirects nothing";
}

TEST_F(PMountTableTest, MountPointsShowInTheirParentListing)
{
    writeFile(path("libsrc/lib.txt"), "x");
    QDir().mkpath(path("data/other"));
    PEngineHandler::instance()->mount(PMountKind::Overlay, path("data/libs"), path("libsrc"));
    EXPECT_TRUE(QFileInfo::exists(path("data/libs/lib.txt")));

    const QDir data(path("data"));
    EXPECT_EQ(data.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name), QStringList({s("libs"), s("other")}));
    EXPECT_EQ(data.entryList({s("L*")}, QDir::Dirs | QDir::NoDotAndDotDot), QStringList({s("libs")}));
    EXPECT_TRUE(data.entryList({s("x*")}, QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_TRUE(data.entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(QDir(path("data/other")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_EQ(QDir(path("data/libs")).entryList(QDir::Files), QStringList({s("lib.txt")}));

    const QList<PMountDefinition> all = fileSystemMounts();
    EXPECT_TRUE(std::any_of(all.cbegin(), all.cend(), [this](const PMountDefinition &d) {
        return d.mountPoint == path("data/libs") && d.kind == PMountKind::Overlay;
    }));
}
