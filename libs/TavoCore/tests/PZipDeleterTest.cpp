#include "TavoCore/qt/PZipDeleter.h"

#include "TavoCore/qt/PZipReader.h"
#include "zipTestSupport.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QTemporaryDir>

using namespace ziptest;

namespace {

// Name -> central record of every entry, in order, with the fields that
// the writer sets itself blanked: version needed and offset.
QList<QPair<QString, QByteArray>> recordsOf(const QString &path)
{
    QList<QPair<QString, QByteArray>> records;
    PZipReader reader;
    if (reader.open(path) != PZipOk || reader.goToFirstFile() != PZipOk)
        return records;
    do {
        PZipFileInfo info;
        reader.getCurrentFileInfo(&info);
        QByteArray record = info.centralDirectoryRecord();
        record.replace(42, 4, "....");
        record.replace(6, 2, "..");
        records.append({info.fileName(), record});
    } while (reader.goToNextFile() == PZipOk);
    return records;
}

class PZipDeleterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(writeBytes(dir.filePath("tree/keep.txt"), QByteArray(5000, 'k')));
        ASSERT_TRUE(writeBytes(dir.filePath("tree/drop.txt"), "drop me"));
        ASSERT_TRUE(writeBytes(dir.filePath("tree/also.bin"), "also kept"));
        ASSERT_EQ(runTool("zip", {"-q", "-X0", "../a.zip", "keep.txt"}, dir.filePath("tree")), 0);
        ASSERT_EQ(runTool("zip", {"-q", "../a.zip", "drop.txt", "also.bin"}, dir.filePath("tree")), 0);
        archive = dir.filePath("a.zip");
    }

    QTemporaryDir dir;
    QString archive;
};

} // namespace

TEST_F(PZipDeleterTest, DeletedEntriesGoAndKeptOnesStayAsTheyWere)
{
    const auto before = recordsOf(archive);
    ASSERT_EQ(before.size(), 3);

    PZipDeleter deleter;
    EXPECT_EQ(deleter.setFileName(archive), PZipOk);
    EXPECT_EQ(deleter.backupName(), archive + ".bak");
    deleter.add("drop.txt");
    EXPECT_TRUE(deleter.contains("drop.txt"));
    EXPECT_FALSE(deleter.contains("DROP.TXT"));
    EXPECT_EQ(deleter.execute(), PZipOk);
    EXPECT_TRUE(deleter.queued().isEmpty());
    EXPECT_FALSE(QFile::exists(archive + ".bak"));

    const auto after = recordsOf(archive);
    ASSERT_EQ(after.size(), 2);
    // Data, method, time, attributes and extra fields: all as before.
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[1], before[2]);
    QByteArray output;
    EXPECT_EQ(runTool("unzip", {"-tq", archive}, dir.path(), &output), 0) << output.constData();
    PZipReader reader;
    ASSERT_EQ(reader.open(archive), PZipOk);
    ASSERT_EQ(reader.openFile("keep.txt"), PZipOk);
    char data[6000];
    EXPECT_EQ(reader.read(data, sizeof data), 5000);
    EXPECT_EQ(reader.closeCurrentFile(), PZipOk);

    // A second run deletes only what was queued after the first.
    reader.close();
    deleter.add("also.bin");
    EXPECT_EQ(deleter.execute(), PZipOk);
    const auto last = recordsOf(archive);
    ASSERT_EQ(last.size(), 1);
    EXPECT_EQ(last[0].first, "keep.txt");
}

TEST_F(PZipDeleterTest, FailuresLeaveTheArchiveInPlace)
{
    PZipDeleter deleter;
    EXPECT_EQ(deleter.execute(), PZipErrParam); // no name

    deleter.setFileName(dir.filePath("missing.zip"));
    deleter.add("x");
    EXPECT_EQ(deleter.execute(), PZipErrIo); // the rename fails
    EXPECT_FALSE(QFile::exists(dir.filePath("missing.zip")));

    // A damaged entry in the middle: the earlier archive comes back.
    Archive damaged;
    damaged.entries = {{"a.txt", "a"}, {"b.txt", "bbbb"}, {"c.txt", "c"}};
    damaged.entries[1].localMethod = 8; // the local header does not fit
    const QByteArray bytes = damaged.build();
    const QString path = dir.filePath("damaged.zip");
    ASSERT_TRUE(writeBytes(path, bytes));
    deleter.setFileName(path);
    deleter.add("c.txt");
    EXPECT_EQ(deleter.execute(), PZipErrBadArchive);
    EXPECT_EQ(readBytes(path), bytes);
    EXPECT_FALSE(QFile::exists(path + ".bak"));

    ASSERT_TRUE(writeBytes(path, "no archive"));
    deleter.add("a.txt");
    EXPECT_EQ(deleter.execute(), PZipErrIo);
    EXPECT_EQ(readBytes(path), "no archive");
}

TEST_F(PZipDeleterTest, EncipheredEntriesWithDataDescriptorsAreRefused)
{
    // Info-ZIP writes enciphered entries with data descriptors; their check
    // byte belongs to a layout that the rewrite cannot reproduce, so the
    // rewrite stops and the archive stays as it was.
    ASSERT_EQ(runTool("zip", {"-q", "-P", "pw", "../crypt.zip", "keep.txt", "drop.txt"}, dir.filePath("tree")), 0);
    const QString path = dir.filePath("crypt.zip");
    const QByteArray before = readBytes(path);
    PZipDeleter deleter;
    deleter.setFileName(path);
    deleter.add("drop.txt");
    EXPECT_EQ(deleter.execute(), PZipErrIo);
    EXPECT_EQ(readBytes(path), before);
    EXPECT_FALSE(QFile::exists(path + ".bak"));
}
