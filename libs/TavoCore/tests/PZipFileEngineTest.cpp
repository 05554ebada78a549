#include "TavoCore/qt/PZipFileEngine.h"

#include "TavoCore/qt/PFile.h"
#include "zipTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

using namespace ziptest;

namespace {

class PZipFileEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        Archive archive;
        archive.entries = {
            {"a.txt", "alpha\nbeta\n", 8},
            {"README", "read me", 0},
            {"docs/", ""},
            {"docs/x.txt", "x data", 8},
            {"docs/y.txt", "y data", 0},
            {"docs/sub/z.txt", QByteArray(70000, 'z'), 8},
            {"empty/", ""},
            {"../escape.txt", "outside", 0},
        };
        zip = dir.filePath("x.zip");
        ASSERT_TRUE(writeBytes(zip, archive.build()));
    }

    void TearDown() override { PZipFileEngineHandler::instance()->releaseIdle(-1); }

    QString inZip(const QString &inner) const { return zip + inner; }

    QTemporaryDir dir;
    QString zip;
};

QByteArray readPath(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return file.readAll();
}

} // namespace

TEST_F(PZipFileEngineTest, InnerPathFormsOpenTheSameEntry)
{
    for (const char *inner : {"!/docs/x.txt", "!docs/x.txt", "!\\docs\\x.txt", "!/docs/x.txt/"})
        EXPECT_EQ(readPath(inZip(inner)), "x data") << inner;
    EXPECT_EQ(readPath(inZip("!/Docs/x.txt")), "<unreadable>"); // names compare with case
    EXPECT_EQ(readPath(inZip("!/docs/sub/z.txt")), QByteArray(70000, 'z'));

    PFile file(inZip("!/a.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.size(), 11);
    EXPECT_EQ(file.readLine(), "alpha\n");
    EXPECT_TRUE(file.seek(2));
    EXPECT_EQ(file.readAll(), "pha\nbeta\n");
}

TEST_F(PZipFileEngineTest, OtherArchiveExtensionsAndNesting)
{
    ASSERT_TRUE(QFile::copy(zip, dir.filePath("model.vxm")));
    EXPECT_EQ(readPath(dir.filePath("model.vxm!/README")), "read me");

    // An archive inside an archive.
    Archive outer;
    outer.entries = {{"inner.zip", readBytes(zip), 8}};
    ASSERT_TRUE(writeBytes(dir.filePath("outer.zip"), outer.build()));
    EXPECT_EQ(readPath(dir.filePath("outer.zip!/inner.zip!/docs/y.txt")), "y data");
    EXPECT_TRUE(QFileInfo(dir.filePath("outer.zip!/inner.zip!/docs")).isDir());
}

TEST_F(PZipFileEngineTest, FlagsSizesAndTimes)
{
    struct Case {
        const char *inner;
        bool exists, isDir;
        qint64 size;
    } cases[] = {
        {"!/a.txt", true, false, 11},   {"!/docs", true, true, 0},        {"!/docs/", true, true, 0},
        {"!/docs/sub", true, true, 0},  {"!/empty", true, true, 0},       {"!/", true, true, 0},
        {"!/missing", false, false, 0}, {"!/docs/x.txt/more", false, false, 0},
    };
    for (const Case &c : cases) {
        QFileInfo info(inZip(c.inner));
        EXPECT_EQ(info.exists(), c.exists) << c.inner;
        EXPECT_EQ(info.isDir(), c.isDir) << c.inner;
        EXPECT_EQ(info.isFile(), c.exists && !c.isDir) << c.inner;
        EXPECT_EQ(info.size(), c.size) << c.inner;
    }
    QFileInfo file(inZip("!/docs/x.txt"));
    EXPECT_TRUE(file.isReadable());
    EXPECT_FALSE(file.isWritable());
    EXPECT_EQ(file.lastModified().date(), QDate(2014, 11, 4));
    EXPECT_FALSE(QFileInfo(inZip("!/docs")).lastModified().isValid());
}

TEST_F(PZipFileEngineTest, ArchiveWithoutFolderEntries)
{
    Archive archive;
    archive.entries = {{"docs/a.txt", "a"}};
    ASSERT_TRUE(writeBytes(dir.filePath("plain.zip"), archive.build()));
    EXPECT_TRUE(QFileInfo(dir.filePath("plain.zip!/docs")).isDir());
    EXPECT_EQ(QDir(dir.filePath("plain.zip!/")).entryList(), QStringList{"docs"});
}

TEST_F(PZipFileEngineTest, Listings)
{
    const auto list = [](const QString &path, QDir::Filters filters, const QStringList &names = {}) {
        return QDir(path).entryList(names, filters, QDir::Unsorted).join(u',');
    };
    EXPECT_EQ(list(inZip("!/"), QDir::AllEntries | QDir::NoDotAndDotDot), "a.txt,README,docs,empty");
    EXPECT_EQ(list(inZip("!/docs"), QDir::AllEntries | QDir::NoDotAndDotDot), "x.txt,y.txt,sub");
    EXPECT_EQ(list(inZip("!/docs"), QDir::Files, {"x*"}), "x.txt");
    EXPECT_EQ(list(inZip("!/docs"), QDir::Dirs | QDir::NoDotAndDotDot, {"*"}), "sub");
    EXPECT_EQ(list(inZip("!/empty"), QDir::AllEntries | QDir::NoDotAndDotDot), "");

    // The directory's own listing applies the filters itself.
    PZipFileDir *zipDir = PZipFileEngineHandler::instance()->createZip(zip);
    EXPECT_EQ(zipDir->entryList("docs", QDir::Files, {"X*", "*.none"}).join(u','), "x.txt");
    EXPECT_EQ(zipDir->entryList("/docs/", QDir::Dirs, {}).join(u','), "sub");
    EXPECT_EQ(zipDir->entryList("", QDir::Files | QDir::Dirs, {"*.*"}).join(u','), "a.txt");
    PZipFileEngineHandler::instance()->freeZip(zipDir);

    QStringList walked;
    QDirIterator it(inZip("!/"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        walked.append(it.next().mid(zip.size()));
    walked.sort();
    EXPECT_EQ(walked.join(u','), "!/README,!/a.txt,!/docs/sub/z.txt,!/docs/x.txt,!/docs/y.txt");
}

TEST_F(PZipFileEngineTest, NamesOfTheEngine)
{
    PZipFileEngineHandler *handler = PZipFileEngineHandler::instance();
    PZipFileEngine engine(handler->createZip(zip), zip, "\\docs\\x.txt");
    using E = QAbstractFileEngine;
    EXPECT_EQ(engine.fileName(E::DefaultName), inZip("!/docs/x.txt"));
    EXPECT_EQ(engine.fileName(E::BaseName), "x.txt");
    EXPECT_EQ(engine.fileName(E::PathName), inZip("!/docs/"));
    EXPECT_EQ(engine.fileName(E::AbsolutePathName), inZip("!/docs/"));
    EXPECT_EQ(engine.fileName(E::CanonicalName), inZip("!/docs/x.txt"));
    EXPECT_EQ(engine.fileName(E::BundleName), QString());
}

TEST_F(PZipFileEngineTest, ReadOnlyAndDamagedEntries)
{
    QFile file(inZip("!/a.txt"));
    EXPECT_FALSE(file.open(QIODevice::WriteOnly));
    EXPECT_FALSE(file.open(QIODevice::ReadWrite));
    EXPECT_FALSE(file.remove());
    EXPECT_FALSE(QFile(inZip("!/docs")).open(QIODevice::ReadOnly));

    Archive damaged;
    damaged.entries = {{"badcrc.txt", QByteArray(5000, 'b'), 8}, {"cut.txt", "abcdef", 0}, {"ok.txt", "fine"}};
    damaged.entries[0].crc = 7;
    damaged.entries[1].compressedSize = 2;
    ASSERT_TRUE(writeBytes(dir.filePath("damaged.zip"), damaged.build()));
    for (const char *name : {"badcrc.txt", "cut.txt"}) {
        QFile entry(dir.filePath("damaged.zip!/") + name);
        EXPECT_FALSE(entry.open(QIODevice::ReadOnly)) << name;
    }
    EXPECT_EQ(readPath(dir.filePath("damaged.zip!/ok.txt")), "fine");

    // A name that climbs out of the archive: the path is resolved before the
    // archive is asked, so it names nothing.
    EXPECT_EQ(readPath(inZip("!/../escape.txt")), "<unreadable>");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("escape.txt")));

    ASSERT_TRUE(writeBytes(dir.filePath("notazip.zip"), "not an archive at all"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("notazip.zip!/a.txt")));
    EXPECT_TRUE(QDir(dir.filePath("notazip.zip!/")).entryList().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("missing.zip!/a.txt")));
}

TEST_F(PZipFileEngineTest, ArchivesOfInfoZipWithUtf8Names)
{
    const QString name = QString::fromUtf8("grüße.txt");
    ASSERT_TRUE(writeBytes(dir.filePath("tree/") + name, "grüße"));
    ASSERT_TRUE(writeBytes(dir.filePath("tree/sub/b.txt"), "b"));
    ASSERT_EQ(runTool("zip", {"-q", "-r", "../info.zip", "."}, dir.filePath("tree")), 0);
    EXPECT_EQ(readPath(dir.filePath("info.zip!/") + name), "grüße");
    EXPECT_EQ(QDir(dir.filePath("info.zip!/")).entryList(QDir::Files), QStringList{name});
    EXPECT_EQ(readPath(dir.filePath("info.zip!/sub/b.txt")), "b");
}

TEST_F(PZipFileEngineTest, PushedBackBytesComeAgain)
{
    PZipFileEngineHandler *handler = PZipFileEngineHandler::instance();
    PZipFileEngine engine(handler->createZip(zip), zip, "a.txt");
    ASSERT_TRUE(engine.open(QIODevice::ReadOnly));
    char head[3];
    ASSERT_EQ(engine.read(head, 3), 3);
    EXPECT_TRUE(engine.unread(head, 3));
    char again[5];
    ASSERT_EQ(engine.read(again, 5), 5);
    EXPECT_EQ(QByteArray(again, 5), "alpha");
    EXPECT_TRUE(engine.unread("xy", 2)); // bytes never read are inserted
    char other[3];
    ASSERT_EQ(engine.read(other, 3), 3);
    EXPECT_EQ(QByteArray(other, 3), "xy\n");
}

TEST_F(PZipFileEngineTest, ArchivesAreSharedAndFreedWhenIdle)
{
    PZipFileEngineHandler *handler = PZipFileEngineHandler::instance();
    handler->releaseIdle(-1);
    const int before = handler->cachedCount();
    {
        QFile first(inZip("!/a.txt"));
        QFile second(inZip("!/docs/y.txt"));
        ASSERT_TRUE(first.open(QIODevice::ReadOnly));
        ASSERT_TRUE(second.open(QIODevice::ReadOnly));
        EXPECT_EQ(handler->cachedCount(), before + 1);
        EXPECT_TRUE(handler->isCached(zip));
        // In use: stays, however idle.
        EXPECT_EQ(handler->releaseIdle(-1), 0);
        EXPECT_TRUE(handler->isCached(zip));
        EXPECT_EQ(second.readAll(), "y data");
    }
    EXPECT_TRUE(handler->isCached(zip)); // kept after use ...
    EXPECT_EQ(handler->releaseIdle(PZipFileEngineHandler::idleLimit), 0); // ... while recently asked for
    EXPECT_EQ(handler->releaseIdle(-1), 1);
    EXPECT_FALSE(handler->isCached(zip));
    EXPECT_EQ(readPath(inZip("!/a.txt")), "alpha\nbeta\n"); // loads again
}
