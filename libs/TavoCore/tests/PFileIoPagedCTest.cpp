#include "TavoCore/qt/PFileIoPagedC.h"

#include "PFileTestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

namespace {

PRefPtr<PFileIoPagedC> openPaged(const QString &path, QIODevice::OpenMode mode, int pageSize, int cache = 10)
{
    auto *file = new QFile(path);
    file->open(mode | QIODevice::Unbuffered);
    return PRefPtr<PFileIoPagedC>(new PFileIoPagedC(file, true, pageSize, cache));
}

qint32 int32At(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<qint32>(bytes.constData() + at);
}

QByteArray le32(qint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

QByteArray pattern(int size, char seed)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char(seed + i * 7);
    return b;
}

class PFileIoPagedCTest : public ::testing::Test
{
protected:
    QString path(const char *name = "paged.bin") const { return m_dir.filePath(QLatin1String(name)); }
    QTemporaryDir m_dir;
};

TEST_F(PFileIoPagedCTest, FirstFlushWritesThePageThenTheHeader)
{
    constexpr int P = 64;
    {
        PRefPtr<PFileIoPagedC> io = openPaged(path(), QIODevice::ReadWrite, P);
        ASSERT_TRUE(io->isValid());
        EXPECT_TRUE(io->isEmpty());
        EXPECT_EQ(io->dataStart(), 216);
        EXPECT_EQ(io->write(QByteArrayLiteral("hello")), 5);
        ASSERT_EQ(io->offsetTable().size(), 1);
        EXPECT_EQ(io->offsetTable().at(0).pageNo, 0);
        EXPECT_TRUE(io->pageTable().at(0).dirty);
        EXPECT_EQ(readFile(path()).size(), 0) << "nothing reaches the disk before the first flush";
        EXPECT_TRUE(io->flush());
    }
    const QByteArray bytes = readFile(path());
    QByteArray page = QByteArrayLiteral("hello");
    page.append(QByteArray(P - 5, '\0'));
    const int pageId = qChecksum(QByteArrayView(page));
    // 311008, version 1, counter 1, P, no info page, N 10, one offset entry
    // (page 0), M 10, one page entry (0, id, flags 0, 0).
    QByteArray header;
    for (qint32 v : {311008, 1, 1, P, -1, 10, 1, 0, 10, 1, 0, pageId})
        header.append(le32(v));
    header.append(QByteArray(2, '\0')).append(le32(0));
    ASSERT_EQ(header.size(), 54);
    EXPECT_EQ(bytes.left(54), header);
    EXPECT_EQ(int32At(bytes, 216), pageId);
    EXPECT_EQ(bytes.mid(220, P), page);
}

TEST_F(PFileIoPagedCTest, WriteCloseReopenReadBack)
{
    constexpr int P = 100;
    const QByteArray data = pattern(2000, 3); // 20 logical pages: the tables spill into info pages
    {
        PRefPtr<PFileIoPagedC> io = openPaged(path(), QIODevice::ReadWrite, P, 4);
        io->seekTo(50);
        EXPECT_EQ(io->write(data), data.size());
        EXPECT_TRUE(io->close());
    }
    int counter = 0;
    {
        PRefPtr<PFileIoPagedC> io = openPaged(path(), QIODevice::ReadOnly, 4000, 4);
        ASSERT_TRUE(io->isValid());
        EXPECT_EQ(io->pageSize(), P) << "the header's page size wins";
        EXPECT_EQ(io->offsetTable().size(), 21);
        counter = io->counter();
        io->seekTo(50);
        QByteArray back;
        EXPECT_EQ(io->read(back, data.size()), data.size());
        EXPECT_EQ(back, data);
        EXPECT_FALSE(io->hasPageIdErrors());
    }
    {
        PRefPtr<PFileIoPagedC> io = openPaged(path(), QIODevice::ReadWrite, P, 4);
        EXPECT_EQ(io->counter(), counter + 1) << "opened for writing";
        io->seekTo(1990);
        io->write(QByteArrayLiteral("tail"));
        EXPECT_TRUE(io->flush());
    }
    PRefPtr<PFileIoPagedC> io = openPaged(path(), QIODevice::ReadOnly, P, 4);
    EXPECT_EQ(io->counter(), counter + 1) << "the stored counter grew by one";
    io->seekTo(1990);
    QByteArray back;
    io->read(back, 4);
    EXPECT_EQ(back, QByteArrayLiteral("tail"));
}

TEST_F(PFileIoPagedCTest, SavedPagesAreCopiedBeforeTheyChangeAndFreedByTheNextFlush)
{
    PRefPtr<PFileIoPagedC> io = openPaged(path(), QIODevice::ReadWrite, 64);
    io->write(QByteArrayLiteral("one"));
    ASSERT_TRUE(io->flush());
    const int counter = io->counter();

    io->seekTo(1);
    io->write(QByteArrayLiteral("X"));
    EXPECT_EQ(io->offsetTable().at(0).pageNo, 1) << "the saved page stays as the header on disk has it";
    EXPECT_TRUE(io->pageTable().at(0).requestFree);
    EXPECT_TRUE(io->freePages().isEmpty()) << "not reusable before the next flush";
    EXPECT_TRUE(io->flush());
    EXPECT_EQ(io->counter(), counter + 1);
    EXPECT_EQ(io->freePages(), QList<int>{0});

    // A flush with nothing to save writes nothing and keeps the counter.
    const QByteArray before = readFile(path());
    EXPECT_TRUE(io->flush());
    EXPECT_EQ(io->counter(), counter + 1);
    EXPECT_EQ(readFile(path()), before);

    // The freed page is taken again by the next copy.
    io->seekTo(0);
    io->write(QByteArrayLiteral("Z"));
    EXPECT_EQ(io->offsetTable().at(0).pageNo, 0);
    EXPECT_TRUE(io->flush());
    io->seekTo(0);
    QByteArray back;
    io->read(back, 3);
    EXPECT_EQ(back, QByteArrayLiteral("ZXe"));
}

TEST_F(PFileIoPagedCTest, PageCacheLimits)
{
    {
        PRefPtr<PFileIoPagedC> io = openPaged(path(), QIODevice::ReadWrite, 64, 1);
        io->write(QByteArray(64, 'a'));
        EXPECT_EQ(readFile(path()).size(), 0);
        io->write(QByteArray(64, 'b')); // the second page evicts and saves the first
        EXPECT_EQ(readFile(path()).mid(220, 64), QByteArray(64, 'a'));
        EXPECT_EQ(io->pagesInCache(), 1);
        io->seekTo(0);
        QByteArray back;
        EXPECT_EQ(io->read(back, 128), 128);
        EXPECT_EQ(back, QByteArray(64, 'a') + QByteArray(64, 'b'));
        EXPECT_TRUE(io->isValid());
    }
    PRefPtr<PFileIoPagedC> io = openPaged(path("none.bin"), QIODevice::ReadWrite, 64, 0);
    EXPECT_EQ(io->write(QByteArrayLiteral("x")), -1);
    EXPECT_FALSE(io->isValid());
}

TEST_F(PFileIoPagedCTest, OffsetBounds)
{
    PRefPtr<PFileIoPagedC> io = openPaged(path(), QIODevice::ReadWrite, 1 << 24, 2);
    io->seekTo(PFileIoPagedC::maxOffset);
    EXPECT_EQ(io->write(QByteArrayLiteral("e")), 1) << "10^12 itself is allowed";
    EXPECT_TRUE(io->isValid());
    for (qint64 bad : {PFileIoPagedC::maxOffset + 1, qint64(-1)}) {
        PRefPtr<PFileIoPagedC> other = openPaged(path("bad.bin"), QIODevice::ReadWrite, 64, 2);
        other->seekTo(bad);
        EXPECT_EQ(other->write(QByteArrayLiteral("e")), -1) << bad;
        EXPECT_FALSE(other->isValid());
        QByteArray back;
        EXPECT_EQ(other->read(back, 1), -1);
    }
}

TEST_F(PFileIoPagedCTest, ReadingAPageNeverWrittenDoesNotFail)
{
    PRefPtr<PFileIoPagedC> io = openPaged(path(), QIODevice::ReadWrite, 64);
    io->seekTo(640);
    QByteArray back;
    EXPECT_EQ(io->read(back, 10), 10);
    EXPECT_TRUE(io->isValid());
    EXPECT_EQ(io->offsetTable().size(), 11);
    EXPECT_FALSE(io->pageTable().at(io->offsetTable().at(10).pageNo).dirty);
}

TEST_F(PFileIoPagedCTest, DamagedHeadersAreRefusedWithoutWriting)
{
    QByteArray good;
    {
        PRefPtr<PFileIoPagedC> io = openPaged(path(), QIODevice::ReadWrite, 64);
        io->write(pattern(200, 1));
        io->close();
        good = readFile(path());
    }
    auto patched = [&good](qsizetype at, qint32 value) {
        QByteArray b = good;
        qToLittleEndian(value, b.data() + at);
        return b;
    };
    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"header write interrupted", patched(0, 311009)},
        {"unknown magic", patched(0, 12345)},
        {"version 2", patched(4, 2)},
        {"page size too small", patched(12, 10)},
        {"offset count beyond the file", patched(24, 0x7fffffff)},
        {"three bytes", good.left(3)},
        {"header cut short", good.left(40)},
    };
    for (const auto &c : cases) {
        writeFile(path("bad.bin"), c.bytes);
        for (QIODevice::OpenMode mode : {QIODevice::ReadOnly, QIODevice::ReadWrite}) {
            {
                PRefPtr<PFileIoPagedC> io = openPaged(path("bad.bin"), mode, 64);
                EXPECT_FALSE(io->isValid()) << c.what;
                QByteArray back;
                EXPECT_EQ(io->read(back, 4), -1) << c.what;
                EXPECT_EQ(io->write(QByteArrayLiteral("x")), -1) << c.what;
            }
            EXPECT_EQ(readFile(path("bad.bin")), c.bytes) << c.what << " must stay as it was";
        }
    }
}

TEST_F(PFileIoPagedCTest, VersionZeroIsAccepted)
{
    {
        PRefPtr<PFileIoPagedC> io = openPaged(path(), QIODevice::ReadWrite, 64);
        io->write(QByteArrayLiteral("v0"));
    }
    QByteArray bytes = readFile(path());
    qToLittleEndian(qint32(0), bytes.data() + 4);
    writeFile(path(), bytes);
    PRefPtr<PFileIoPagedC> io = openPaged(path(), QIODevice::ReadOnly, 64);
    EXPECT_TRUE(io->isValid());
    EXPECT_EQ(io->version(), 0);
}

TEST_F(PFileIoPagedCTest, DamagedPagesFailTheReadThatNeedsThem)
{
    {
        PRefPtr<PFileIoPagedC> io = openPaged(path(), QIODevice::ReadWrite, 64);
        io->write(pattern(64 * 3, 9));
    }
    const QByteArray good = readFile(path());

    // The id in front of page 1 no longer matches its table entry.
    QByteArray changed = good;
    changed[216 + 68] = char(changed[216 + 68] ^ 0x55);
    writeFile(path(), changed);
    {
        PRefPtr<PFileIoPagedC> io = openPaged(path(), QIODevice::ReadOnly, 64);
        ASSERT_TRUE(io->isValid());
        QByteArray back;
        EXPECT_EQ(io->read(back, 64), 64) << "page 0 is intact";
        EXPECT_EQ(io->read(back, 64), -1);
        EXPECT_TRUE(io->hasPageIdErrors());
        EXPECT_FALSE(io->isValid());
    }
    // A file cut before its last page.
    writeFile(path(), good.left(216 + 68 * 2));
    PRefPtr<PFileIoPagedC> io = openPaged(path(), QIODevice::ReadOnly, 64);
    QByteArray back;
    io->seekTo(128);
    EXPECT_EQ(io->read(back, 64), -1);
    EXPECT_FALSE(io->isValid());
}

TEST_F(PFileIoPagedCTest, InfoPageChainThatRunsInACircleIsRefused)
{
    {
        PRefPtr<PFileIoPagedC> io = openPaged(path(), QIODevice::ReadWrite, 64);
        io->write(pattern(64 * 12, 2)); // 12 offset entries: one info page
    }
    QByteArray bytes = readFile(path());
    const qint32 infoPage = int32At(bytes, 16);
    ASSERT_GE(infoPage, 0);
    // The info page names itself as the next one; its id is the counter, so
    // the change does not show as a damaged page.
    qToLittleEndian(infoPage, bytes.data() + 216 + infoPage * 68 + 4 + 4);
    writeFile(path(), bytes);
    PRefPtr<PFileIoPagedC> io = openPaged(path(), QIODevice::ReadOnly, 64);
    EXPECT_FALSE(io->isValid());
}

TEST_F(PFileIoPagedCTest, ClosingReadOnlyWritesNothing)
{
    {
        PRefPtr<PFileIoPagedC> io = openPaged(path(), QIODevice::ReadWrite, 64);
        io->write(QByteArrayLiteral("keep"));
    }
    const QByteArray before = readFile(path());
    {
        PRefPtr<PFileIoPagedC> io = openPaged(path(), QIODevice::ReadOnly, 64);
        io->write(QByteArrayLiteral("lost"));
        EXPECT_TRUE(io->close());
    }
    EXPECT_EQ(readFile(path()), before);
}

} // namespace
