#include "TavoCore/qt/PZipWriter.h"

#include "TavoCore/qt/PZipFileEngine.h"
#include "zipTestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QTemporaryDir>

#include <unistd.h>

using namespace ziptest;

namespace {

// Name -> data of every entry, in archive order.
QList<QPair<QString, QByteArray>> entriesOf(const QString &path, bool *ok = nullptr)
{
    QList<QPair<QString, QByteArray>> entries;
    PZipReader reader;
    bool good = reader.open(path) == PZipOk && reader.goToFirstFile() == PZipOk;
    int code = PZipOk;
    while (good && code == PZipOk) {
        PZipFileInfo info;
        QBuffer data;
        data.open(QIODevice::WriteOnly);
        good = reader.getCurrentFileInfo(&info) == PZipOk && reader.openCurrentFile() == PZipOk
                && reader.readCurrentFile(&data) == PZipOk && reader.closeCurrentFile() == PZipOk;
        entries.append({info.fileName(), data.data()});
        code = reader.goToNextFile();
    }
    if (ok)
        *ok = good && code == PZipEndOfList;
    return entries;
}

QStringList namesOf(const QList<QPair<QString, QByteArray>> &entries)
{
    QStringList names;
    for (const auto &entry : entries)
        names.append(entry.first);
    return names;
}

// Info-ZIP's own check of an archive.
bool unzipTests(const QString &path, QByteArray *output = nullptr)
{
    return runTool("unzip", {"-tq", path}, QFileInfo(path).absolutePath(), output) == 0;
}

int writeEntry(PZipWriter &writer, const QString &name, const QByteArray &data, int level = 9,
               const QDateTime &time = QDateTime())
{
    int result = writer.openNewFile(name, time, level);
    if (result == PZipOk && !data.isEmpty())
        result = writer.write(data.constData(), data.size());
    const int closed = writer.closeFile();
    return result == PZipOk ? closed : result;
}

} // namespace

TEST(PZipWriterTest, WrittenArchivesReadBackEverywhere)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("written.zip");
    QByteArray text;
    for (int i = 0; i < 3000; ++i)
        text += "row " + QByteArray::number(i) + "\n";
    const QString utf8Name = QString::fromUtf8("docs/grüße.txt");

    PZipWriter writer;
    ASSERT_EQ(writer.open(path), PZipOk);
    EXPECT_EQ(writeEntry(writer, "stored.txt", "kept as it is", 0), PZipOk);
    EXPECT_EQ(writeEntry(writer, "docs/", QByteArray()), PZipOk);
    EXPECT_EQ(writeEntry(writer, "docs/deflated.txt", text), PZipOk);
    EXPECT_EQ(writeEntry(writer, utf8Name, "umlauts"), PZipOk);
    EXPECT_EQ(writeEntry(writer, "empty.txt", QByteArray()), PZipOk);
    EXPECT_EQ(writeEntry(writer, "dated.txt", "d", 9, QDateTime(QDate(2014, 11, 4), QTime(10, 20, 30))), PZipOk);
    ASSERT_TRUE(writer.isOpen());
    EXPECT_EQ(writer.close(), PZipOk);
    EXPECT_EQ(writer.close(), PZipErrParam);

    bool ok = false;
    const auto entries = entriesOf(path, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(namesOf(entries).join(u','),
              QStringLiteral("stored.txt,docs/,docs/deflated.txt,%1,empty.txt,dated.txt").arg(utf8Name));
    EXPECT_EQ(entries[0].second, "kept as it is");
    EXPECT_EQ(entries[2].second, text);
    EXPECT_EQ(entries[3].second, "umlauts");
    EXPECT_TRUE(entries[4].second.isEmpty());

    PZipReader reader;
    ASSERT_EQ(reader.open(path), PZipOk);
    PZipFileInfo info;
    ASSERT_EQ(reader.locateFile("stored.txt"), PZipOk);
    reader.getCurrentFileInfo(&info);
    EXPECT_EQ(info.info().compressionMethod, 0u);
    ASSERT_EQ(reader.locateFile("docs/deflated.txt"), PZipOk);
    reader.getCurrentFileInfo(&info);
    EXPECT_EQ(info.info().compressionMethod, 8u);
    EXPECT_LT(info.info().compressedSize, info.info().uncompressedSize);
    ASSERT_EQ(reader.locateFile(utf8Name), PZipOk);
    reader.getCurrentFileInfo(&info);
    EXPECT_TRUE(info.info().hasUtf8Name());
    ASSERT_EQ(reader.locateFile("dated.txt"), PZipOk);
    reader.getCurrentFileInfo(&info);
    EXPECT_EQ(info.info().date.year, 2014u);
    EXPECT_EQ(info.info().date.month, 10u);
    EXPECT_EQ(info.info().date.hour, 10u);
    EXPECT_EQ(info.info().date.second, 30u);
    reader.close();

    // Through the file system, and by Info-ZIP.
    QFile inside(path + "!/" + utf8Name);
    ASSERT_TRUE(inside.open(QIODevice::ReadOnly));
    EXPECT_EQ(inside.readAll(), "umlauts");
    QByteArray output;
    EXPECT_TRUE(unzipTests(path, &output)) << output.constData();
    ASSERT_EQ(runTool("unzip", {"-q", path, "-d", dir.filePath("out")}, dir.path()), 0);
    EXPECT_EQ(readBytes(dir.filePath("out/") + utf8Name), "umlauts");
    EXPECT_EQ(readBytes(dir.filePath("out/docs/deflated.txt")), text);
    PZipFileEngineHandler::instance()->releaseIdle(-1);
}

TEST(PZipWriterTest, AppendingKeepsTheOldEntriesOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(writeBytes(dir.filePath("tree/one.txt"), "one"));
    ASSERT_TRUE(writeBytes(dir.filePath("tree/sub/two.txt"), "two"));
    ASSERT_EQ(runTool("zip", {"-q", "-r", "../info.zip", "."}, dir.filePath("tree")), 0);
    const QString path = dir.filePath("info.zip");
    const QStringList before = namesOf(entriesOf(path));
    ASSERT_GE(before.size(), 3);

    QList<QByteArray> records;
    EXPECT_EQ(PZipWriter::readCentralDirectory(path, &records), PZipOk);
    EXPECT_EQ(records.size(), before.size());

    PZipWriter writer;
    ASSERT_EQ(writer.open(path, 1), PZipOk);
    ASSERT_TRUE(writeBytes(dir.filePath("three.txt"), "three"));
    EXPECT_EQ(writer.addFile(dir.filePath("three.txt"), "added/three.txt"), PZipOk);
    EXPECT_EQ(writer.close(), PZipOk);

    bool ok = false;
    const auto after = entriesOf(path, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(namesOf(after), before + QStringList{"added/three.txt"});
    EXPECT_EQ(after.last().second, "three");
    QByteArray output;
    EXPECT_TRUE(unzipTests(path, &output)) << output.constData();
}

TEST(PZipWriterTest, WhatCannotBeAppendedTo)
{
    QTemporaryDir dir;
    PZipWriter writer;
    ASSERT_TRUE(writeBytes(dir.filePath("text.zip"), "this is no archive"));
    EXPECT_EQ(writer.open(dir.filePath("text.zip"), 1), PZipErrBadArchive);
    EXPECT_EQ(readBytes(dir.filePath("text.zip")), "this is no archive");

    // A central directory whose second record is damaged: nothing is written.
    Archive damaged;
    damaged.entries = {{"a.txt", "a"}, {"b.txt", "b"}};
    QByteArray bytes = damaged.build();
    bytes[bytes.lastIndexOf("PK\x01\x02") + 3] = 'X';
    ASSERT_TRUE(writeBytes(dir.filePath("damaged.zip"), bytes));
    EXPECT_EQ(writer.open(dir.filePath("damaged.zip"), 1), PZipErrIo);
    EXPECT_EQ(readBytes(dir.filePath("damaged.zip")), bytes);

    // Without the append flag an existing file is replaced.
    ASSERT_EQ(writer.open(dir.filePath("text.zip"), 0), PZipOk);
    EXPECT_EQ(writeEntry(writer, "fresh.txt", "fresh"), PZipOk);
    EXPECT_EQ(writer.close(), PZipOk);
    EXPECT_EQ(namesOf(entriesOf(dir.filePath("text.zip"))), QStringList{"fresh.txt"});
    // A missing file with the append flag is created.
    ASSERT_EQ(writer.open(dir.filePath("new.zip"), 1), PZipOk);
    EXPECT_EQ(writer.close(), PZipOk);
}

TEST(PZipWriterTest, ResultCodes)
{
    QTemporaryDir dir;
    PZipWriter writer;
    EXPECT_EQ(writer.openNewFile("x"), PZipErrParam);
    EXPECT_EQ(writer.write("x", 1), PZipErrParam);
    EXPECT_EQ(writer.closeFile(), PZipErrParam);
    EXPECT_EQ(writer.open(dir.filePath("missing/folder/x.zip")), PZipErrIo);

    ASSERT_EQ(writer.open(dir.filePath("codes.zip")), PZipOk);
    EXPECT_EQ(writer.open(dir.filePath("other.zip")), PZipErrParam); // one archive at a time
    EXPECT_EQ(writer.write("x", 1), PZipErrParam); // no entry open
    EXPECT_EQ(writer.addFile(dir.filePath("nonexistent.txt"), "n.txt"), PZipErrIo);
    if (geteuid() != 0) {
        ASSERT_TRUE(writeBytes(dir.filePath("locked.txt"), "locked"));
        QFile::setPermissions(dir.filePath("locked.txt"), QFileDevice::Permissions());
        EXPECT_EQ(writer.addFile(dir.filePath("locked.txt"), "locked.txt"), PZipErrIo);
    }
    ASSERT_TRUE(writeBytes(dir.filePath("big.bin"), QByteArray(700000, 'b')));
    EXPECT_EQ(writer.addFile(dir.filePath("big.bin"), "big.bin", 1000, 1), PZipOk);
    EXPECT_EQ(writer.close(), PZipOk);
    const auto entries = entriesOf(dir.filePath("codes.zip"));
    EXPECT_EQ(namesOf(entries), QStringList{"big.bin"}); // nothing of the failed ones
    EXPECT_EQ(entries.value(0).second, QByteArray(700000, 'b'));
}

TEST(PZipWriterTest, ManyEntriesGetZip64EndRecords)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("many.zip");
    PZipWriter writer;
    ASSERT_EQ(writer.open(path), PZipOk);
    const int count = 65546;
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(writeEntry(writer, QStringLiteral("e%1").arg(i), QByteArray::number(i), 0), PZipOk) << i;
    ASSERT_EQ(writer.close(), PZipOk);

    const QByteArray bytes = readBytes(path);
    EXPECT_GE(bytes.lastIndexOf("PK\x06\x06"), 0); // the ZIP64 end record
    PZipReader reader;
    ASSERT_EQ(reader.open(path), PZipOk);
    ASSERT_EQ(reader.goToFirstFile(), PZipOk);
    int seen = 1;
    while (reader.goToNextFile() == PZipOk)
        ++seen;
    EXPECT_EQ(seen, count);
    ASSERT_EQ(reader.openFile("e65545"), PZipOk);
    char data[16];
    EXPECT_EQ(reader.read(data, sizeof data), 5);
    EXPECT_EQ(QByteArray(data, 5), "65545");
    QByteArray output;
    EXPECT_TRUE(unzipTests(path, &output)) << output.right(500).constData();
}
