#include "TavoCore/qt/PZipReader.h"

#include "zipTestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QTemporaryDir>

using namespace ziptest;

namespace {

// Counts the writes it receives.
class CountingBuffer : public QBuffer
{
public:
    int writes = 0;

protected:
    qint64 writeData(const char *data, qint64 len) override
    {
        ++writes;
        return QBuffer::writeData(data, len);
    }
};

Archive sampleArchive()
{
    Archive archive;
    archive.entries = {
        {"models/", ""},
        {"readme.txt", "read me first\n", 8},
        {"part.txt", QByteArray(3000, 'p'), 8},
        {"a.txt", "abc", 0},
    };
    return archive;
}

// The model loader's sequence on a device: the first entry's data.
int loadFirstEntry(QIODevice *device, QByteArray *out)
{
    PZipReader reader;
    if (reader.open(device) != PZipOk || reader.goToFirstFile() != PZipOk || reader.openCurrentFile(0) != PZipOk)
        return PZipErrIo;
    QBuffer target(out);
    target.open(QIODevice::ReadWrite);
    const int result = reader.readCurrentFile(&target, 0, 1);
    reader.closeCurrentFile();
    reader.close();
    return result;
}

} // namespace

TEST(PZipReaderTest, ArchiveInMemoryReadsLikeOneOnDisk)
{
    QTemporaryDir dir;
    ASSERT_TRUE(writeBytes(dir.filePath("tree/model.txt"), "solid 1\nsolid 2\n"));
    ASSERT_TRUE(writeBytes(dir.filePath("tree/other.txt"), "other"));
    ASSERT_EQ(runTool("zip", {"-q", "../m.vxm", "model.txt", "other.txt"}, dir.filePath("tree")), 0);

    QFile file(dir.filePath("m.vxm"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray fromFile;
    EXPECT_EQ(loadFirstEntry(&file, &fromFile), PZipOk);
    EXPECT_TRUE(file.isOpen()); // the caller's device stays open

    QByteArray bytes = readBytes(dir.filePath("m.vxm"));
    QBuffer memory(&bytes);
    memory.open(QIODevice::ReadOnly);
    QByteArray fromMemory;
    EXPECT_EQ(loadFirstEntry(&memory, &fromMemory), PZipOk);
    EXPECT_EQ(fromFile, "solid 1\nsolid 2\n");
    EXPECT_EQ(fromMemory, fromFile);

    PZipReader byPath;
    ASSERT_EQ(byPath.open(dir.filePath("m.vxm")), PZipOk);
    EXPECT_EQ(byPath.openFile("OTHER.TXT"), PZipOk);
    QBuffer target;
    target.open(QIODevice::WriteOnly);
    EXPECT_EQ(byPath.readCurrentFile(&target), PZipOk);
    EXPECT_EQ(target.data(), "other");
    EXPECT_EQ(byPath.closeCurrentFile(), PZipOk);
    EXPECT_EQ(byPath.close(), PZipOk);
    EXPECT_EQ(byPath.close(), PZipErrParam);
}

TEST(PZipReaderTest, ResultCodesOfTheOperations)
{
    PZipReader reader;
    EXPECT_EQ(reader.goToFirstFile(), PZipErrParam);
    EXPECT_EQ(reader.openCurrentFile(), PZipErrParam);
    EXPECT_EQ(reader.close(), PZipErrParam);
    EXPECT_EQ(reader.open(QStringLiteral("/nonexistent/x.zip")), PZipErrIo);
    QBuffer notAnArchive;
    notAnArchive.setData("just some text, no archive");
    notAnArchive.open(QIODevice::ReadOnly);
    EXPECT_EQ(reader.open(&notAnArchive), PZipErrIo);

    QByteArray bytes = sampleArchive().build();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    ASSERT_EQ(reader.open(&buffer), PZipOk);
    QBuffer target;
    target.open(QIODevice::WriteOnly);
    EXPECT_EQ(reader.readCurrentFile(&target), PZipErrIo); // no entry open
    EXPECT_EQ(reader.closeCurrentFile(), PZipErrParam);

    // Letters compare without case; a miss keeps the current entry.
    ASSERT_EQ(reader.locateFile("README.TXT"), PZipOk);
    EXPECT_EQ(reader.locateFile("missing.txt"), PZipErrNotFound);
    PZipFileInfo info;
    ASSERT_EQ(reader.getCurrentFileInfo(&info), PZipOk);
    EXPECT_EQ(info.fileName(), QStringLiteral("readme.txt"));

    EXPECT_EQ(reader.goToFirstFile(), PZipOk);
    int entries = 1;
    int code;
    while ((code = reader.goToNextFile()) == PZipOk)
        ++entries;
    EXPECT_EQ(code, PZipEndOfList);
    EXPECT_EQ(entries, 4);
}

TEST(PZipReaderTest, DirectoryEntryCopiesNothing)
{
    QByteArray bytes = sampleArchive().build();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QByteArray out;
    EXPECT_EQ(loadFirstEntry(&buffer, &out), PZipOk);
    EXPECT_TRUE(out.isEmpty());
}

TEST(PZipReaderTest, ChunkSizes)
{
    QByteArray bytes = sampleArchive().build();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    PZipReader reader;
    ASSERT_EQ(reader.open(&buffer), PZipOk);
    EXPECT_EQ(reader.chunkSize(), 256000);

    for (qint64 chunk : {qint64(0), qint64(10), qint64(-5)}) {
        ASSERT_EQ(reader.openFile("part.txt"), PZipOk);
        CountingBuffer target;
        target.open(QIODevice::WriteOnly);
        EXPECT_EQ(reader.readCurrentFile(&target, chunk), PZipOk);
        EXPECT_EQ(target.data(), QByteArray(3000, 'p'));
        EXPECT_EQ(target.writes, chunk == 0 ? 1 : 300) << chunk; // -5 keeps the size of 10
        EXPECT_EQ(reader.closeCurrentFile(), PZipOk);
    }
    EXPECT_EQ(reader.chunkSize(), 10); // kept by later calls without a size
}

TEST(PZipReaderTest, WrongChecksumShowsWhenTheEntryCloses)
{
    Archive archive;
    archive.entries = {{"bad.txt", "payload", 8}};
    archive.entries[0].crc = 1;
    QByteArray bytes = archive.build();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    PZipReader reader;
    ASSERT_EQ(reader.open(&buffer), PZipOk);
    ASSERT_EQ(reader.openCurrentFile(), PZipOk);
    QBuffer target;
    target.open(QIODevice::WriteOnly);
    EXPECT_EQ(reader.readCurrentFile(&target), PZipOk);
    EXPECT_EQ(target.data(), "payload");
    EXPECT_EQ(reader.closeCurrentFile(), PZipErrCrc);
}

TEST(PZipReaderTest, ExtractToDisk)
{
    QTemporaryDir dir;
    Archive archive = sampleArchive();
    archive.entries.append(Entry("cut.txt", "abcdef", 0));
    archive.entries.last().compressedSize = 3; // claims more than it holds
    QByteArray bytes = archive.build();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    PZipReader reader;
    ASSERT_EQ(reader.open(&buffer), PZipOk);
    ASSERT_EQ(reader.openFile("part.txt"), PZipOk);
    EXPECT_EQ(reader.extractCurrentFile(dir.filePath("part.txt")), PZipOk);
    EXPECT_EQ(readBytes(dir.filePath("part.txt")), QByteArray(3000, 'p'));

    ASSERT_EQ(reader.openFile("cut.txt"), PZipOk);
    EXPECT_EQ(reader.extractCurrentFile(dir.filePath("cut.txt")), PZipErrIo);
    EXPECT_FALSE(QFile::exists(dir.filePath("cut.txt"))); // nothing half-written stays

    ASSERT_EQ(reader.openFile("a.txt"), PZipOk);
    EXPECT_EQ(reader.extractCurrentFile(dir.filePath("missing/folder/a.txt")), PZipErrIo);
}

TEST(PZipReaderTest, CentralDirectoryRecordRebuildsTheStoredOne)
{
    Archive archive;
    archive.entries = {{"a.txt", "abc", 8}};
    QByteArray bytes = archive.build();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    PZipReader reader;
    ASSERT_EQ(reader.open(&buffer), PZipOk);
    PZipFileInfo info;
    ASSERT_EQ(reader.getCurrentFileInfo(&info), PZipOk);
    const QByteArray record = info.centralDirectoryRecord();
    EXPECT_EQ(record.size(), 51);
    EXPECT_TRUE(record.startsWith("PK\x01\x02"));
    EXPECT_EQ(record, bytes.mid(bytes.indexOf("PK\x01\x02"), 51));
    EXPECT_EQ(info.info().date.year, 2014u);
    EXPECT_EQ(info.info().date.month, 10u);
    EXPECT_EQ(info.info().date.day, 4u);
}
