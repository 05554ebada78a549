#pragma once
// A file of variable-sized blocks addressed by byte offset. Blocks are handed
// out by allocate() and taken back by deallocate(); the free space is kept in
// a ring of free-space nodes inside the file. The first block ever allocated
// becomes the file's root record: its offset is kept in the file header, so
// that a user finds its data again after reopening.
//
// Offsets stored in the file are 8 bytes wide in every new file; a file that
// does not begin with the magic number is an old one with 4-byte offsets and
// keeps them. -1 stands for no block wherever an offset is stored. A page
// size above 0 keeps the byte stream in a paged file (PFileIoPagedC).
//
// Sizeable buffers: byte arrays of any length stored under one offset that
// stays the same when they are rewritten, as a chain of segments.
//
// Failures close the file for good; every later operation then fails.

#include "TavoCore/qt/PString.h"
#include "TavoCore/qt/reference.h"

#include <QByteArray>
#include <QIODevice>

class PStorageFilePrivate;

class PStorageFile : public PRefObject
{
public:
    static constexpr quint32 fileMagic = 0x7BED7281;
    static constexpr int nodeMagic = 4662;

    // Opens the file through PFile with the mode and reads (or, when the
    // file is empty, writes) its header. cacheSize is the number of pages a
    // paged file keeps in memory. A failure leaves the object closed.
    PStorageFile(const PString &fileName, QIODevice::OpenMode mode, int pageSize, int cacheSize);
    ~PStorageFile() override;

    bool seek(qint64 position);
    bool writeInt32(int value);
    bool readUInt32(quint32 &value);
    bool readInt32(qint32 &value);
    // The low 16 bits of value, low byte first.
    bool writeInt16(int value);
    bool readUInt16(quint16 &value);
    // offsetSize() bytes; 4-byte offsets are sign-extended when read.
    bool writeOffset(qint64 value);
    bool readOffset(qint64 &value);
    bool writeBytes(const QByteArray &data);
    bool readBytes(QByteArray &data, uint n);
    bool writeRaw(const char *data, uint n);
    // The buffer is left untouched unless all n bytes were read.
    bool readRaw(char *data, int n);

    bool isOpen();
    void close();
    // Closes the device; the open flag is not touched.
    void closeDevice();
    QIODevice::OpenMode openMode();
    bool flush();
    QString fileName();
    int offsetSize() const;
    qint64 rootOffset();
    qint64 endOffset();
    // Offset of a new block of at least size bytes, -1 on failure.
    qint64 allocate(int size);
    // Ignores -1 and the root.
    void deallocate(qint64 offset);

    // Appends the buffer at offset to data. 1 when the whole chain was read,
    // -1 on a read failure (the file is then closed), -2 when a position of
    // the chain holds no segment. On failure data is not to be used.
    int readSizeableBuffer(qint64 offset, QByteArray &data);
    // Stores data from start on in the buffer at offset, or in a new buffer
    // when offset is -1. Returns the buffer's offset (the given one when it
    // was not -1), -1 on failure. status: 1 when every segment was stored,
    // -1 when an allocation or a write failed, -2 when an existing segment
    // was damaged.
    qint64 saveSizeableBuffer(qint64 offset, const QByteArray &data, int start, int *status = nullptr);
    // True for -1 and when the chain was found; false when the block at
    // offset is no sizeable buffer.
    bool deallocateSizeableBuffer(qint64 offset);
    static int sizeableBufferMagic();

private:
    Q_DISABLE_COPY(PStorageFile)
    friend class PStorageFilePrivate;
    PStorageFilePrivate *d;
};
