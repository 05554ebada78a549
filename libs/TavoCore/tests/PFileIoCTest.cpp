#include "TavoCore/qt/PFileIoC.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

namespace {

struct BufferStream {
    BufferStream()
    {
        buffer.open(QIODevice::ReadWrite);
        io = new PFileIoC(&buffer, false);
        bin = new PFileBinaryC(io);
    }
    QBuffer buffer;
    PRefPtr<PFileIoBaseC> io;
    PRefPtr<PFileBinaryC> bin;
};

TEST(PFileIoC, IntegersAreLittleEndianWhateverTheirWidth)
{
    BufferStream s;
    EXPECT_TRUE(s.bin->writeInt32(311008));
    EXPECT_TRUE(s.bin->writeInt16(0x12345));
    EXPECT_TRUE(s.bin->writeInt64(-2));
    EXPECT_TRUE(s.bin->writeInt32(-1));
    EXPECT_EQ(s.buffer.data().toHex(), QByteArray("e0be0400"
                                                  "4523"
                                                  "feffffffffffffff"
                                                  "ffffffff"));

    s.io->seekTo(0);
    quint32 u32 = 0;
    quint16 u16 = 0;
    qint64 i64 = 0;
    int i32 = 0;
    EXPECT_TRUE(s.bin->readUInt32(u32));
    EXPECT_TRUE(s.bin->readUInt16(u16));
    EXPECT_TRUE(s.bin->readInt64(i64));
    EXPECT_TRUE(s.bin->readInt32(i32));
    EXPECT_EQ(u32, 311008u);
    EXPECT_EQ(u16, 0x2345);
    EXPECT_EQ(i64, -2);
    EXPECT_EQ(i32, -1);
}

TEST(PFileIoC, ReadsAtTheEndFailAsEachWidthSays)
{
    BufferStream s;
    s.bin->writeInt16(7);
    s.io->seekTo(0);
    int i32 = 99;
    EXPECT_FALSE(s.bin->readInt32(i32));
    EXPECT_EQ(i32, 0) << "readInt32 yields 0 on failure";
    s.io->seekTo(0);
    quint32 u32 = 99;
    EXPECT_FALSE(s.bin->readUInt32(u32));
    EXPECT_EQ(u32, 99u) << "readUInt32 leaves its target";
    qint64 i64 = 5;
    s.io->seekTo(0);
    EXPECT_FALSE(s.bin->readInt64(i64));
    EXPECT_EQ(i64, 5);
}

TEST(PFileIoC, BufferStreamBehaviour)
{
    BufferStream s;
    EXPECT_TRUE(s.io->isEmpty());
    EXPECT_TRUE(s.io->fileName().isEmpty());
    EXPECT_EQ(s.io->write(QByteArray(140, 'x')), 140);
    EXPECT_FALSE(s.io->isEmpty());

    // A short read returns the count and leaves the array at the full length.
    EXPECT_TRUE(s.io->seekTo(100));
    QByteArray data;
    EXPECT_EQ(s.io->read(data, 100), 40);
    EXPECT_EQ(data.size(), 100);
    EXPECT_EQ(data.left(40), QByteArray(40, 'x'));

    // -1 is refused without moving the device.
    EXPECT_FALSE(s.io->seekTo(-1));
    EXPECT_EQ(s.io->pos(), 140);
    EXPECT_TRUE(s.io->isValid());
    EXPECT_FALSE(s.io->hasPageIdErrors());
}

TEST(PFileIoC, FileStreamsReportErrorsAndRecover)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("io.bin"));
    auto *file = new QFile(path);
    ASSERT_TRUE(file->open(QIODevice::ReadWrite));
    PRefPtr<PFileIoBaseC> io(new PFileIoC(file, true));
    EXPECT_TRUE(io->isEmpty()) << "a new file has no bytes on disk";
    EXPECT_EQ(io->fileName(), path);
    EXPECT_EQ(io->write(QByteArrayLiteral("abc")), 3);
    EXPECT_TRUE(io->flush());
    EXPECT_FALSE(io->isEmpty());

    // Seeking before the start makes QFile report an error; a later
    // operation without one makes the stream valid again.
    EXPECT_FALSE(io->seekTo(-5));
    EXPECT_FALSE(io->isValid());
    EXPECT_FALSE(io->isEmpty()) << "an invalid stream is never empty";
    EXPECT_TRUE(io->seekTo(0));
    EXPECT_TRUE(io->isValid());
    EXPECT_TRUE(io->close());
    EXPECT_FALSE(file->isOpen());
}

} // namespace
