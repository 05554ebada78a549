#include "TavoCore/qt/PUnzipArchive.h"

#include "zipTestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QMap>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <memory>

using namespace ziptest;

namespace {

using ArchivePtr = std::unique_ptr<PUnzipArchive>;

ArchivePtr openBytes(QBuffer &buffer, const QByteArray &bytes)
{
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return ArchivePtr(PUnzipArchive::open(QString(), &buffer));
}

// The current entry's data read in pieces of the given size; a negative
// result ends the read and is reported through code.
QByteArray readEntry(PUnzipArchive *archive, qint64 piece, qint64 *code = nullptr)
{
    QByteArray data;
    QByteArray chunk(int(piece), '\0');
    for (;;) {
        const qint64 n = archive->readCurrentFile(chunk.data(), piece);
        if (n <= 0) {
            if (code)
                *code = n;
            return data;
        }
        data.append(chunk.constData(), n);
    }
}

// Name -> data of every entry, walked in archive order.
QMap<QByteArray, QByteArray> readAll(PUnzipArchive *archive, QList<QByteArray> *order = nullptr)
{
    QMap<QByteArray, QByteArray> result;
    int code = archive->goToFirstFile();
    while (code == PUnzipArchive::Ok) {
        QByteArray name;
        EXPECT_EQ(archive->currentFileInfo(nullptr, &name), 0);
        EXPECT_EQ(archive->openCurrentFile(), 0) << name.constData();
        result.insert(name, readEntry(archive, 65536));
        EXPECT_EQ(archive->closeCurrentFile(), 0) << name.constData();
        if (order)
            order->append(name);
        code = archive->goToNextFile();
    }
    EXPECT_EQ(code, PUnzipArchive::EndOfList);
    return result;
}

// A folder of files zipped by Info-ZIP, deflated and stored.
class UnzipInfoZipTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QByteArray text;
        for (int i = 0; i < 5000; ++i)
            text += "line " + QByteArray::number(i) + " of a text that packs well\n";
        QByteArray noise(100000, '\0');
        QRandomGenerator rng(7);
        for (char &c : noise)
            c = char(rng.bounded(256));
        files = {
            {"a.txt", "hello zip\n"},
            {"docs/b.txt", text},
            {"docs/sub/noise.bin", noise},
            {"empty.txt", QByteArray()},
            {QString::fromUtf8("docs/grüße.txt").toUtf8(), "utf-8 name\n"},
        };
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            ASSERT_TRUE(writeBytes(dir.filePath("tree/" + QString::fromUtf8(it.key())), it.value()));
        ASSERT_EQ(runTool("zip", {"-q", "-r", "-9", "../deflated.zip", "."}, dir.filePath("tree")), 0);
        ASSERT_EQ(runTool("zip", {"-q", "-r", "-0", "../stored.zip", "."}, dir.filePath("tree")), 0);
    }

    QTemporaryDir dir;
    QMap<QByteArray, QByteArray> files;
};

} // namespace

TEST_F(UnzipInfoZipTest, EveryEntryReadsBackFromDeflatedAndStoredArchives)
{
    for (const char *name : {"deflated.zip", "stored.zip"}) {
        ArchivePtr archive(PUnzipArchive::open(dir.filePath(name)));
        ASSERT_TRUE(archive) << name;
        const QMap<QByteArray, QByteArray> read = readAll(archive.get());
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            EXPECT_EQ(read.value(it.key(), "<missing>"), it.value()) << name << " " << it.key().constData();
        // Info-ZIP lists the folders as entries of their own, empty.
        EXPECT_EQ(read.value("docs/", "<missing>"), QByteArray()) << name;
        EXPECT_EQ(read.value("docs/sub/", "<missing>"), QByteArray()) << name;
        EXPECT_EQ(read.size(), files.size() + 2) << name;
    }
}

TEST_F(UnzipInfoZipTest, EntryDataInSmallPiecesAndRaw)
{
    ArchivePtr stored(PUnzipArchive::open(dir.filePath("stored.zip")));
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->locateFile("a.txt", PUnzipArchive::CaseSensitive), 0);
    ASSERT_EQ(stored->openCurrentFile(), 0);
    EXPECT_EQ(readEntry(stored.get(), 1), files.value("a.txt"));
    EXPECT_EQ(stored->closeCurrentFile(), 0);

    ArchivePtr deflated(PUnzipArchive::open(dir.filePath("deflated.zip")));
    ASSERT_TRUE(deflated);
    ASSERT_EQ(deflated->locateFile("docs/b.txt", PUnzipArchive::CaseSensitive), 0);
    PUnzipFileInfo info;
    ASSERT_EQ(deflated->currentFileInfo(&info), 0);
    EXPECT_EQ(info.compressionMethod, 8u);
    int method = -1, level = -1;
    ASSERT_EQ(deflated->openCurrentFile(&method, &level, true), 0);
    EXPECT_EQ(method, 8);
    EXPECT_EQ(level, 9);
    const QByteArray raw = readEntry(deflated.get(), 3000);
    EXPECT_EQ(quint64(raw.size()), info.compressedSize64);
    EXPECT_EQ(deflated->closeCurrentFile(), 0);
    // The raw bytes are the stored deflate stream.
    EXPECT_GE(readBytes(dir.filePath("deflated.zip")).indexOf(raw), 0);
}

TEST_F(UnzipInfoZipTest, LocateByNameWithAndWithoutCase)
{
    ArchivePtr archive(PUnzipArchive::open(dir.filePath("deflated.zip")));
    ASSERT_TRUE(archive);
    ASSERT_EQ(archive->locateFile("docs/b.txt", PUnzipArchive::CaseSensitive), 0);
    PUnzipFilePos before;
    ASSERT_EQ(archive->filePos(&before), 0);

    EXPECT_EQ(archive->locateFile("A.TXT", PUnzipArchive::CaseDefault), 0);
    QByteArray name;
    archive->currentFileInfo(nullptr, &name);
    EXPECT_EQ(name, "a.txt");

    ASSERT_EQ(archive->goToFilePos(before), 0);
    EXPECT_EQ(archive->locateFile("A.TXT", PUnzipArchive::CaseSensitive), PUnzipArchive::EndOfList);
    PUnzipFilePos after;
    ASSERT_EQ(archive->filePos(&after), 0);
    EXPECT_EQ(after, before); // a failed search leaves the entry current
    // Non-ASCII letters are never folded.
    EXPECT_EQ(archive->locateFile(QString::fromUtf8("DOCS/GRÜßE.TXT").toUtf8(), 0), PUnzipArchive::EndOfList);
    EXPECT_EQ(archive->locateFile(QString::fromUtf8("DOCS/GRüßE.TXT").toUtf8(), 0), 0);
}

TEST_F(UnzipInfoZipTest, EncipheredEntriesNeedTheirPassword)
{
    ASSERT_EQ(runTool("zip", {"-q", "-P", "secret", "../crypt.zip", "a.txt", "docs/b.txt"}, dir.filePath("tree")),
              0);
    ArchivePtr archive(PUnzipArchive::open(dir.filePath("crypt.zip")));
    ASSERT_TRUE(archive);
    for (const char *name : {"a.txt", "docs/b.txt"}) {
        ASSERT_EQ(archive->locateFile(name, 1), 0);
        ASSERT_EQ(archive->openCurrentFile(nullptr, nullptr, false, "secret"), 0);
        EXPECT_EQ(readEntry(archive.get(), 4096), files.value(name)) << name;
        EXPECT_EQ(archive->closeCurrentFile(), 0) << name;
    }
    // A wrong password is noticed by the checksum or by the inflater.
    ASSERT_EQ(archive->locateFile("docs/b.txt", 1), 0);
    ASSERT_EQ(archive->openCurrentFile(nullptr, nullptr, false, "wrong"), 0);
    qint64 code = 0;
    readEntry(archive.get(), 4096, &code);
    EXPECT_TRUE(code < 0 || archive->closeCurrentFile() == PUnzipArchive::ErrCrc);
}

TEST_F(UnzipInfoZipTest, Zip64RecordsOfInfoZip)
{
    // -fz forces ZIP64 end records and extra fields on small entries.
    ASSERT_EQ(runTool("zip", {"-q", "-r", "-fz", "../zip64.zip", "."}, dir.filePath("tree")), 0);
    ArchivePtr archive(PUnzipArchive::open(dir.filePath("zip64.zip")));
    ASSERT_TRUE(archive);
    const QMap<QByteArray, QByteArray> read = readAll(archive.get());
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        EXPECT_EQ(read.value(it.key(), "<missing>"), it.value()) << it.key().constData();
}

TEST(PUnzipArchiveTest, EndRecordSearchBoundaries)
{
    QBuffer buffer;
    // Only the end record: it starts at position 0 and counts as missing.
    EXPECT_FALSE(openBytes(buffer, Archive().build()));
    buffer.close();

    Archive one;
    one.entries.append(Entry("a.txt", "abc"));
    one.comment = QByteArray(65513, 'c');
    EXPECT_TRUE(openBytes(buffer, one.build())); // the comment just fits
    buffer.close();
    one.comment += 'c';
    EXPECT_FALSE(openBytes(buffer, one.build()));
    buffer.close();

    EXPECT_FALSE(openBytes(buffer, QByteArray()));
    buffer.close();
    EXPECT_FALSE(openBytes(buffer, "PK\x05\x06"));
    buffer.close();
    EXPECT_FALSE(PUnzipArchive::open("/nonexistent/archive.zip"));
}

TEST(PUnzipArchiveTest, EntryCountsAndDisksAreNotCompared)
{
    Archive archive;
    archive.entries = {{"a.txt", "1"}, {"b.txt", "2"}};
    archive.diskNumber = 3;
    archive.entryCountOverride = 1;
    QBuffer buffer;
    ArchivePtr opened = openBytes(buffer, archive.build());
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->entryCount(), 1u);
    // The end record's count ends the walk.
    QList<QByteArray> order;
    readAll(opened.get(), &order);
    EXPECT_EQ(order, QList<QByteArray>{"a.txt"});
}

TEST(PUnzipArchiveTest, ManyEntriesThroughZip64EndRecords)
{
    Archive archive;
    archive.zip64 = true;
    for (int i = 0; i < 70000; ++i)
        archive.entries.append(Entry("f" + QByteArray::number(i), QByteArray::number(i)));
    QBuffer buffer;
    ArchivePtr opened = openBytes(buffer, archive.build());
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->entryCount(), 70000u);
    int visited = 0;
    int code = opened->goToFirstFile();
    while (code == 0) {
        ++visited;
        code = opened->goToNextFile();
    }
    EXPECT_EQ(code, PUnzipArchive::EndOfList);
    EXPECT_EQ(visited, 70000);
    ASSERT_EQ(opened->openCurrentFile(), 0);
    EXPECT_EQ(readEntry(opened.get(), 100), "69999");
    buffer.close();

    // Saturated counts without a locator: the open fails.
    archive.zip64Locator = false;
    archive.entries.resize(10);
    EXPECT_FALSE(openBytes(buffer, archive.build()));
}

TEST(PUnzipArchiveTest, ExactlySaturatedCountWithoutZip64FailsToOpen)
{
    Archive archive;
    for (int i = 0; i < 65535; ++i)
        archive.entries.append(Entry("f" + QByteArray::number(i), QByteArray()));
    QBuffer buffer;
    EXPECT_FALSE(openBytes(buffer, archive.build()));
}

TEST(PUnzipArchiveTest, DamagedEntriesGiveCodes)
{
    const QByteArray text = QByteArray(5000, 'x') + "tail";
    Archive archive;
    archive.entries = {
        {"badcrc.txt", text, 8},
        {"bzip2.txt", "abc", 12},
        {"mismatch.txt", "abc", 0},
        {"short.txt", "abcdef", 0},
        {"longstream.txt", text, 8},
    };
    archive.entries[0].crc = 0x12345678;
    archive.entries[2].localMethod = 8;
    // Stored entry that claims more bytes than it holds (both headers agree).
    archive.entries[3].compressedSize = 4;
    archive.entries[3].uncompressedSize = 6;
    // Deflate stream that ends before the size the headers promise.
    archive.entries[4].uncompressedSize = text.size() + 10;
    QBuffer buffer;
    ArchivePtr opened = openBytes(buffer, archive.build());
    ASSERT_TRUE(opened);

    ASSERT_EQ(opened->locateFile("badcrc.txt", 1), 0);
    ASSERT_EQ(opened->openCurrentFile(), 0);
    EXPECT_EQ(readEntry(opened.get(), 1000), text); // the copy runs through
    EXPECT_EQ(opened->closeCurrentFile(), PUnzipArchive::ErrCrc);
    // Read raw, the checksum is not asked.
    ASSERT_EQ(opened->openCurrentFile(nullptr, nullptr, true), 0);
    readEntry(opened.get(), 1000);
    EXPECT_EQ(opened->closeCurrentFile(), 0);

    ASSERT_EQ(opened->locateFile("bzip2.txt", 1), 0);
    EXPECT_EQ(opened->openCurrentFile(), PUnzipArchive::ErrBadArchive);
    ASSERT_EQ(opened->locateFile("mismatch.txt", 1), 0);
    EXPECT_EQ(opened->openCurrentFile(), PUnzipArchive::ErrBadArchive);

    for (const char *name : {"short.txt", "longstream.txt"}) {
        ASSERT_EQ(opened->locateFile(name, 1), 0);
        ASSERT_EQ(opened->openCurrentFile(), 0);
        qint64 code = 0;
        readEntry(opened.get(), 100, &code);
        EXPECT_LT(code, 0) << name;
        EXPECT_EQ(opened->closeCurrentFile(), 0) << name; // not all delivered: no checksum verdict
    }
    EXPECT_EQ(opened->readCurrentFile(nullptr, 10), PUnzipArchive::ErrParam);
    EXPECT_EQ(opened->closeCurrentFile(), PUnzipArchive::ErrParam);
}

TEST(PUnzipArchiveTest, TruncatedEntryDataIsAnError)
{
    // The entry's data runs past the end of the file: its local header and
    // first bytes stand in the archive comment.
    const QByteArray data = QByteArray(40000, 'q');
    QByteArray local = "PK\x03\x04";
    local += QByteArray::fromHex("1400" "0000" "0000" "00006445");
    char le[4];
    qToLittleEndian<quint32>(crcOf(data), le);
    local.append(le, 4);
    qToLittleEndian<quint32>(quint32(data.size()), le);
    local.append(le, 4);
    local.append(le, 4);
    local += QByteArray::fromHex("0500" "0000") + "t.txt" + data.left(20000);

    Archive probe;
    probe.entries = {{"t.txt", data}};
    const QByteArray built = probe.build();
    // Central record of the real entry, offset moved to the comment.
    const qsizetype central = built.indexOf("PK\x01\x02");
    QByteArray record = built.mid(central, 46 + 5);
    const qsizetype end = built.indexOf("PK\x05\x06");
    QByteArray endRecord = built.mid(end, 22);
    const quint32 localOffset = quint32(record.size() + 22);
    qToLittleEndian<quint32>(localOffset, record.data() + 42);
    qToLittleEndian<quint32>(0, endRecord.data() + 16);
    qToLittleEndian<quint16>(quint16(local.size()), endRecord.data() + 20);
    const QByteArray bytes = record + endRecord + local;

    QBuffer buffer;
    ArchivePtr opened = openBytes(buffer, bytes);
    ASSERT_TRUE(opened);
    ASSERT_EQ(opened->openCurrentFile(), 0);
    qint64 code = 0;
    const QByteArray got = readEntry(opened.get(), 16384, &code);
    EXPECT_EQ(code, PUnzipArchive::ErrIo);
    EXPECT_LT(got.size(), data.size());
}

TEST(PUnzipArchiveTest, DamagedCentralDirectory)
{
    Archive archive;
    archive.entries = {{"a.txt", "abc"}, {"b.txt", "def"}};
    QByteArray bytes = archive.build();
    const qsizetype central = bytes.indexOf("PK\x01\x02");
    QByteArray broken = bytes;
    broken[central + 2] = 'X';
    QBuffer buffer;
    ArchivePtr opened = openBytes(buffer, broken);
    ASSERT_TRUE(opened); // the open does not depend on the first record
    EXPECT_EQ(opened->goToFirstFile(), PUnzipArchive::ErrBadArchive);
    EXPECT_FALSE(opened->hasCurrent());
    EXPECT_EQ(opened->goToNextFile(), PUnzipArchive::EndOfList);
    EXPECT_EQ(opened->openCurrentFile(), PUnzipArchive::ErrParam);
    buffer.close();

    // Names that run past the end of the data.
    QByteArray longName = bytes;
    qToLittleEndian<quint16>(0xFFFF, longName.data() + central + 28);
    opened = openBytes(buffer, longName);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->goToFirstFile(), PUnzipArchive::ErrIo);
}

TEST(PUnzipArchiveTest, RandomDamageNeverCrashes)
{
    Archive archive;
    QByteArray text;
    for (int i = 0; i < 400; ++i)
        text += "some text " + QByteArray::number(i);
    archive.entries = {{"a.txt", text, 8}, {"dir/", ""}, {"dir/b.bin", text.left(999), 0}, {"c.txt", text, 8}};
    const QByteArray bytes = archive.build();
    QRandomGenerator rng(42);
    QByteArray chunk(4096, '\0');
    for (int round = 0; round < 400; ++round) {
        QByteArray damaged = bytes;
        const int flips = 1 + int(rng.bounded(8));
        for (int i = 0; i < flips; ++i)
            damaged[qsizetype(rng.bounded(quint32(damaged.size())))] = char(rng.bounded(256));
        if (round % 5 == 0)
            damaged.truncate(qsizetype(rng.bounded(quint32(damaged.size()))));
        QBuffer buffer;
        ArchivePtr opened = openBytes(buffer, damaged);
        if (!opened)
            continue;
        int code = opened->goToFirstFile();
        for (int steps = 0; code == 0 && steps < 10; ++steps) {
            if (opened->openCurrentFile() == 0) {
                while (opened->readCurrentFile(chunk.data(), chunk.size()) > 0) {
                }
                opened->closeCurrentFile();
            }
            code = opened->goToNextFile();
        }
    }
}

TEST(PUnzipArchiveTest, DecodesEntryNames)
{
    EXPECT_EQ(decodeZipEntryName("plain.txt"), QStringLiteral("plain.txt"));
    EXPECT_EQ(decodeZipEntryName(QString::fromUtf8("grüße").toUtf8()), QString::fromUtf8("grüße"));
    EXPECT_EQ(decodeZipEntryName("gr\xfc\xdf" "e"), QString::fromUtf8("grüße")); // not UTF-8: Latin-1
}
