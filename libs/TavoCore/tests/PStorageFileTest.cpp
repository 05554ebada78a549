#include "TavoCore/qt/PStorageFile.h"

#include "PFileTestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

namespace {

template <class T>
T valueAt(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<T>(bytes.constData() + at);
}

template <class T>
void patch(QByteArray &bytes, qsizetype at, T value)
{
    qToLittleEndian(value, bytes.data() + at);
}

// The free-space node at a position, as the file holds it.
struct Node {
    int magic = 0;
    QList<QPair<qint64, int>> extents;
    qint64 next = 0;
};

Node readNode(PStorageFile &file, qint64 position)
{
    const int w = file.offsetSize();
    QByteArray bytes(4 + 33 * w + 132, '\0');
    file.seek(position);
    file.readRaw(bytes.data(), int(bytes.size()));
    Node node;
    node.magic = valueAt<qint32>(bytes, 0);
    const int count = valueAt<qint32>(bytes, 132 + 32 * w);
    for (int i = 0; i < count; ++i) {
        const qint64 offset = w == 8 ? valueAt<qint64>(bytes, 4 + i * 8) : valueAt<qint32>(bytes, 4 + i * 4);
        node.extents.append({offset, valueAt<qint32>(bytes, 4 + 32 * w + i * 4)});
    }
    node.next = w == 8 ? valueAt<qint64>(bytes, 136 + 32 * w) : valueAt<qint32>(bytes, 136 + 32 * w);
    return node;
}

int blockSize(PStorageFile &file, qint64 offset)
{
    qint32 size = 0;
    file.seek(offset - 4);
    file.readInt32(size);
    return size;
}

class PStorageFileTest : public ::testing::Test
{
protected:
    QString path(const char *name = "storage.bin") const { return m_dir.filePath(QLatin1String(name)); }
    PRefPtr<PStorageFile> open(const char *name = "storage.bin", QIODevice::OpenMode mode = QIODevice::ReadWrite,
                               int pageSize = 0)
    {
        return PRefPtr<PStorageFile>(new PStorageFile(path(name), mode, pageSize, 4));
    }
    QTemporaryDir m_dir;
};

TEST_F(PStorageFileTest, NewFileHeaderAndFirstAllocations)
{
    {
        PRefPtr<PStorageFile> file = open();
        ASSERT_TRUE(file->isOpen());
        EXPECT_EQ(file->offsetSize(), 8);
        EXPECT_EQ(file->rootOffset(), -1);
        EXPECT_EQ(file->endOffset(), 428);
        file->flush();
        const QByteArray bytes = readFile(path());
        EXPECT_EQ(valueAt<quint32>(bytes, 0), 0x7BED7281u);
        EXPECT_EQ(valueAt<qint64>(bytes, 4), -1);
        EXPECT_EQ(valueAt<qint64>(bytes, 12), 428);
        EXPECT_EQ(valueAt<qint32>(bytes, 20), 404);
        const Node first = readNode(*file, 24);
        EXPECT_EQ(first.magic, 4662);
        EXPECT_TRUE(first.extents.isEmpty());
        EXPECT_EQ(first.next, 24);

        EXPECT_EQ(file->allocate(10), 432);
        EXPECT_EQ(blockSize(*file, 432), 16);
        EXPECT_EQ(file->rootOffset(), 432);
        EXPECT_EQ(file->endOffset(), 444);
        const qint64 second = file->allocate(0);
        EXPECT_EQ(blockSize(*file, second), 4);
        EXPECT_EQ(blockSize(*file, file->allocate(4)), 8);
        EXPECT_EQ(blockSize(*file, file->allocate(5)), 12);
        EXPECT_EQ(file->rootOffset(), 432) << "only the first block becomes the root";
    }
    const QByteArray bytes = readFile(path());
    EXPECT_EQ(valueAt<qint64>(bytes, 4), 432);
    EXPECT_EQ(valueAt<qint64>(bytes, 12), 444 + 4 + 8 + 12);
    PRefPtr<PStorageFile> file = open();
    EXPECT_EQ(file->rootOffset(), 432);
    EXPECT_EQ(file->endOffset(), 468);
}

TEST_F(PStorageFileTest, BlocksAreFreedCoalescedAndReused)
{
    PRefPtr<PStorageFile> file = open();
    file->allocate(0); // the root, never released
    qint64 b[5];
    for (qint64 &offset : b)
        offset = file->allocate(12); // 16-byte blocks, one after the other
    const qint64 end = file->endOffset();

    // The last block moves the end back and leaves no extent.
    file->deallocate(b[4]);
    EXPECT_EQ(file->endOffset(), end - 16);
    EXPECT_TRUE(readNode(*file, 24).extents.isEmpty());

    // Neighbours in either order, then the block between: one extent.
    file->deallocate(b[1]);
    file->deallocate(b[0]);
    EXPECT_EQ(readNode(*file, 24).extents, (QList<QPair<qint64, int>>{{b[0] - 4, 32}}));
    file->deallocate(b[2] + 0); // joins from the right
    EXPECT_EQ(readNode(*file, 24).extents, (QList<QPair<qint64, int>>{{b[0] - 4, 48}}));

    // A fitting extent with 8 bytes or more to spare shrinks from its front.
    EXPECT_EQ(file->allocate(28), b[0]); // a 32-byte block
    EXPECT_EQ(readNode(*file, 24).extents, (QList<QPair<qint64, int>>{{b[0] - 4 + 32, 16}}));
    // With 4 to spare the whole extent goes, and the block records it.
    const qint64 whole = file->allocate(8); // a 12-byte block
    EXPECT_EQ(whole, b[0] + 32);
    EXPECT_EQ(blockSize(*file, whole), 16);
    EXPECT_TRUE(readNode(*file, 24).extents.isEmpty());

    // -1 and the root are ignored.
    const qint64 before = file->endOffset();
    file->deallocate(-1);
    file->deallocate(file->rootOffset());
    EXPECT_EQ(file->endOffset(), before);
    EXPECT_TRUE(readNode(*file, 24).extents.isEmpty());
}

TEST_F(PStorageFileTest, FullNodesGrowTheRingAndEmptyNodesLeaveIt)
{
    PRefPtr<PStorageFile> file = open();
    file->allocate(0);
    // 32 blocks of 16 bytes and one of 8, each followed by a spacer, so
    // that no two freed blocks touch.
    QList<qint64> big;
    for (int i = 0; i < 32; ++i) {
        big.append(file->allocate(12));
        file->allocate(0);
    }
    const qint64 small = file->allocate(4);
    file->allocate(0);
    for (qint64 offset : std::as_const(big))
        file->deallocate(offset);
    Node first = readNode(*file, 24);
    EXPECT_EQ(first.extents.size(), 32);
    EXPECT_EQ(first.next, 24);

    // The 33rd extent goes into a new node of 404 bytes behind the first.
    const qint64 endBefore = file->endOffset();
    file->deallocate(small);
    first = readNode(*file, 24);
    EXPECT_EQ(first.extents.size(), 32);
    ASSERT_EQ(first.next, endBefore) << "the new node was taken at the end";
    EXPECT_EQ(file->endOffset(), endBefore + 404);
    const Node second = readNode(*file, first.next);
    EXPECT_EQ(second.magic, 4662);
    EXPECT_EQ(second.extents, (QList<QPair<qint64, int>>{{small - 4, 8}}));
    EXPECT_EQ(second.next, 24);

    // 16-byte blocks come from the first node; when it empties, the second
    // node's content moves into the first slot and its block is released.
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(file->allocate(12), big.at(i));
    first = readNode(*file, 24);
    EXPECT_EQ(first.extents, (QList<QPair<qint64, int>>{{small - 4, 8}}));
    EXPECT_EQ(first.next, 24);
    EXPECT_EQ(file->endOffset(), endBefore);
}

TEST_F(PStorageFileTest, PagedFileWriteCloseReopenReadBack)
{
    qint64 blocks[3];
    {
        PRefPtr<PStorageFile> file = open("paged.bin", QIODevice::ReadWrite, 128);
        ASSERT_TRUE(file->isOpen());
        for (int i = 0; i < 3; ++i) {
            blocks[i] = file->allocate(300);
            ASSERT_TRUE(file->seek(blocks[i]));
            ASSERT_TRUE(file->writeBytes(QByteArray(300, char('a' + i))));
        }
        ASSERT_TRUE(file->seek(blocks[0]));
        ASSERT_TRUE(file->writeOffset(blocks[2]));
        file->deallocate(blocks[1]);
    }
    PRefPtr<PStorageFile> file = open("paged.bin", QIODevice::ReadWrite, 128);
    ASSERT_TRUE(file->isOpen());
    EXPECT_EQ(file->rootOffset(), blocks[0]);
    qint64 link = 0;
    ASSERT_TRUE(file->seek(blocks[0]));
    ASSERT_TRUE(file->readOffset(link));
    EXPECT_EQ(link, blocks[2]);
    QByteArray back;
    ASSERT_TRUE(file->seek(blocks[2]));
    ASSERT_TRUE(file->readBytes(back, 300));
    EXPECT_EQ(back, QByteArray(300, 'c'));
    EXPECT_EQ(file->allocate(300), blocks[1]) << "the released block is found again";
}

TEST_F(PStorageFileTest, NarrowFilesKeepFourByteOffsets)
{
    // An old file: no magic, root and end as 4 bytes, a 272-byte node.
    QByteArray bytes(12 + 272 + 8, '\0');
    patch<qint32>(bytes, 0, 288);     // root
    patch<qint32>(bytes, 4, 292);     // end: one 8-byte block at 284
    patch<qint32>(bytes, 8, 272);     // node size
    patch<qint32>(bytes, 12, 4662);   // node magic
    patch<qint32>(bytes, 12 + 264, 12); // next: itself
    patch<qint32>(bytes, 284, 8);
    patch<qint32>(bytes, 288, -1); // the root block holds 0xFFFFFFFF
    writeFile(path("narrow.bin"), bytes);
    {
        PRefPtr<PStorageFile> file = open("narrow.bin");
        ASSERT_TRUE(file->isOpen());
        EXPECT_EQ(file->offsetSize(), 4);
        EXPECT_EQ(file->rootOffset(), 288);
        qint64 value = 0;
        file->seek(288);
        EXPECT_TRUE(file->readOffset(value));
        EXPECT_EQ(value, -1);
        const qint64 block = file->allocate(8);
        EXPECT_EQ(block, 296);
        file->deallocate(block);
    }
    EXPECT_EQ(valueAt<qint32>(readFile(path("narrow.bin")), 4), 292);

    patch<qint32>(bytes, 8, 404);
    writeFile(path("narrow.bin"), bytes);
    PRefPtr<PStorageFile> file = open("narrow.bin");
    EXPECT_FALSE(file->isOpen()) << "Invalid node size";
}

TEST_F(PStorageFileTest, DamagedFilesAreRefusedAndLeftAsTheyWere)
{
    {
        PRefPtr<PStorageFile> file = open();
        for (int i = 0; i < 4; ++i)
            file->allocate(20);
    }
    const QByteArray good = readFile(path());
    QByteArray badNodeMagic = good;
    patch<qint32>(badNodeMagic, 24, 1);
    QByteArray badEnd = good;
    patch<qint64>(badEnd, 12, 7);
    QByteArray badCount = good;
    patch<qint32>(badCount, 24 + 132 + 256, 99);
    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"node magic", badNodeMagic},
        {"end before the first node", badEnd},
        {"extent count above 32", badCount},
        {"cut in the header", good.left(15)},
        {"cut in the first node", good.left(100)},
    };
    for (const auto &c : cases) {
        for (QIODevice::OpenMode mode : {QIODevice::ReadOnly, QIODevice::ReadWrite, QIODevice::WriteOnly}) {
            writeFile(path("bad.bin"), c.bytes);
            {
                PRefPtr<PStorageFile> file = open("bad.bin", mode);
                EXPECT_FALSE(file->isOpen()) << c.what;
                EXPECT_EQ(file->allocate(4), -1) << c.what;
                EXPECT_FALSE(file->seek(0)) << c.what;
            }
            EXPECT_EQ(readFile(path("bad.bin")), c.bytes) << c.what << " must not be changed";
        }
    }
}

TEST_F(PStorageFileTest, AFailureClosesTheFileForGood)
{
    PRefPtr<PStorageFile> file = open();
    file->allocate(4);
    const qint64 block = file->allocate(8);
    file->close();
    EXPECT_FALSE(file->isOpen());
    EXPECT_EQ(file->allocate(4), -1);
    EXPECT_FALSE(file->seek(block));
    qint64 offset = 0;
    EXPECT_FALSE(file->readOffset(offset));
    EXPECT_EQ(offset, -1);
    EXPECT_FALSE(file->writeInt32(1));
}

TEST_F(PStorageFileTest, ReadOnlyOpeningWritesNothing)
{
    {
        PRefPtr<PStorageFile> file = open();
        file->allocate(4);
    }
    const QByteArray before = readFile(path());
    {
        PRefPtr<PStorageFile> file = open("storage.bin", QIODevice::ReadOnly);
        ASSERT_TRUE(file->isOpen());
        EXPECT_EQ(file->allocate(16), -1) << "the end field cannot be written";
    }
    EXPECT_EQ(readFile(path()), before);
    PRefPtr<PStorageFile> missing = open("missing.bin", QIODevice::ReadOnly);
    EXPECT_FALSE(missing->isOpen());
    EXPECT_FALSE(QFile::exists(path("missing.bin")));
}

// ---------------------------------------------------------------------------
// Sizeable buffers

TEST_F(PStorageFileTest, SizeableBufferIsRewrittenUnderOneOffset)
{
    PRefPtr<PStorageFile> file = open();
    file->allocate(0);

    int status = 0;
    const qint64 empty = file->saveSizeableBuffer(-1, QByteArray(), 0, &status);
    EXPECT_EQ(status, 1);
    QByteArray data = QByteArrayLiteral("keep");
    EXPECT_EQ(file->readSizeableBuffer(empty, data), 1);
    EXPECT_EQ(data, QByteArrayLiteral("keep")) << "reading appends";

    const qint64 offset = file->saveSizeableBuffer(-1, QByteArrayLiteral("abc"), 0, &status);
    EXPECT_EQ(blockSize(*file, offset), 28);
    qint32 magic = 0, capacity = 0, used = 0;
    qint64 next = 0;
    file->seek(offset);
    file->readInt32(magic);
    file->readInt32(capacity);
    file->readInt32(used);
    file->readOffset(next);
    EXPECT_EQ(magic, PStorageFile::sizeableBufferMagic());
    EXPECT_EQ(capacity, 3);
    EXPECT_EQ(used, 3);
    EXPECT_EQ(next, -1);

    // Longer: a second segment of capacity 3 behind the first.
    EXPECT_EQ(file->saveSizeableBuffer(offset, QByteArrayLiteral("abcdef"), 0, &status), offset);
    EXPECT_EQ(status, 1);
    file->seek(offset + 12);
    file->readOffset(next);
    ASSERT_NE(next, -1);
    QByteArray back;
    EXPECT_EQ(file->readSizeableBuffer(offset, back), 1);
    EXPECT_EQ(back, QByteArrayLiteral("abcdef"));

    // Shorter: the second segment is released.
    const qint64 endWithTwo = file->endOffset();
    EXPECT_EQ(file->saveSizeableBuffer(offset, QByteArrayLiteral("xyz12"), 3, &status), offset);
    file->seek(offset + 8);
    file->readInt32(used);
    qint64 nextAfter = 0;
    file->readOffset(nextAfter);
    EXPECT_EQ(used, 2);
    EXPECT_EQ(nextAfter, -1);
    EXPECT_EQ(file->endOffset(), endWithTwo - blockSize(*file, next)) << "the last block went back";
    back.clear();
    EXPECT_EQ(file->readSizeableBuffer(offset, back), 1);
    EXPECT_EQ(back, QByteArrayLiteral("12"));

    EXPECT_TRUE(file->deallocateSizeableBuffer(-1));
    EXPECT_FALSE(file->deallocateSizeableBuffer(file->rootOffset())) << "no sizeable buffer there";
    EXPECT_TRUE(file->deallocateSizeableBuffer(offset));
}

TEST_F(PStorageFileTest, LongContentIsCutIntoSegments)
{
    PRefPtr<PStorageFile> file = open();
    file->allocate(0);
    QByteArray big(10000000, 'q');
    big[9999999] = 'z';
    int status = 0;
    const qint64 offset = file->saveSizeableBuffer(-1, big, 0, &status);
    ASSERT_NE(offset, -1);
    qint32 used = 0;
    qint64 next = -1;
    file->seek(offset + 8);
    file->readInt32(used);
    file->readOffset(next);
    EXPECT_EQ(used, 9999999);
    file->seek(next + 8);
    file->readInt32(used);
    EXPECT_EQ(used, 1);
    QByteArray back;
    EXPECT_EQ(file->readSizeableBuffer(offset, back), 1);
    EXPECT_EQ(back, big);
}

TEST_F(PStorageFileTest, DamagedSizeableBuffers)
{
    PRefPtr<PStorageFile> file = open();
    file->allocate(0);
    const qint64 a = file->saveSizeableBuffer(-1, QByteArrayLiteral("aaaa"), 0);
    const qint64 b = file->saveSizeableBuffer(-1, QByteArrayLiteral("bbbb"), 0);
    const qint64 spacer = file->allocate(4);

    // A used count of 10,000,000 is no segment; the file stays open.
    file->seek(b + 8);
    file->writeInt32(10000000);
    QByteArray back;
    EXPECT_EQ(file->readSizeableBuffer(b, back), -2);
    EXPECT_TRUE(file->isOpen());
    int status = 0;
    EXPECT_EQ(file->saveSizeableBuffer(spacer, QByteArrayLiteral("x"), 0, &status), -1);
    EXPECT_EQ(status, -2);

    // A chain that runs in a circle: reading, rewriting and releasing end.
    file->seek(a + 12);
    file->writeOffset(a);
    back.clear();
    EXPECT_EQ(file->readSizeableBuffer(a, back), -2);
    EXPECT_EQ(file->saveSizeableBuffer(a, QByteArray(20, 'c'), 0, &status), a);
    EXPECT_EQ(status, -2);
    file->seek(a + 12);
    file->writeOffset(a);
    EXPECT_TRUE(file->deallocateSizeableBuffer(a));
    EXPECT_TRUE(file->isOpen());
    // The block was released once: two allocations of its size get two blocks.
    const qint64 first = file->allocate(4 + 8 + 12);
    const qint64 second = file->allocate(4 + 8 + 12);
    EXPECT_NE(first, second);
}

} // namespace
