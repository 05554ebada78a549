#pragma once
// The byte streams under the storage layer. A storage file never touches a
// QIODevice itself: it reads and writes through a PFileIoBaseC, either a
// plain PFileIoC over an open device or the paged stream PFileIoPagedC, and
// all of its typed reads and writes go through one PFileBinaryC, which
// encodes integers little-endian whatever the machine.

#include "TavoCore/qt/PRecursiveMutex.h"
#include "TavoCore/qt/reference.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

// A reference-counted byte stream with a current position. Implementations
// take `m_lock` around their device operations; a sequence of operations
// (seek, then read) is not atomic at this level.
class PFileIoBaseC : public PRefObject
{
public:
    PFileIoBaseC() = default;
    ~PFileIoBaseC() override = default;

    // All bytes at the current position; the number written, or -1.
    virtual int write(const QByteArray &data) = 0;
    // Up to len bytes at the current position into data; the number read,
    // or -1.
    virtual int read(QByteArray &data, int len) = 0;
    virtual bool flush() = 0;
    virtual bool close() = 0;
    virtual bool seekTo(qint64 pos) = 0;
    virtual qint64 pos() = 0;
    // Whether the stream holds no data yet (a new file).
    virtual bool isEmpty() = 0;
    virtual QIODevice::OpenMode openMode() = 0;
    virtual bool isValid() = 0;
    // Whether a page was met whose stored id did not match its table entry.
    virtual bool hasPageIdErrors() = 0;
    // Writes the stream's state to the log.
    virtual void debug() = 0;
    // The underlying file's name, empty when there is none.
    virtual QString fileName() = 0;

protected:
    PRecursiveMutex m_lock;

private:
    Q_DISABLE_COPY(PFileIoBaseC)
};

// The plain stream over a device the creator has opened. Only QFile devices
// are checked for errors; `valid` describes the most recent checked
// operation, so a later operation without error makes the stream valid again.
class PFileIoC : public PFileIoBaseC
{
public:
    PFileIoC(QIODevice *device, bool ownsDevice);
    ~PFileIoC() override;

    int write(const QByteArray &data) override;
    int read(QByteArray &data, int len) override;
    bool flush() override;
    bool close() override;
    // -1 is refused at once without touching the device.
    bool seekTo(qint64 pos) override;
    qint64 pos() override;
    bool isEmpty() override;
    QIODevice::OpenMode openMode() override;
    bool isValid() override { return m_valid != 0; }
    bool hasPageIdErrors() override { return false; }
    void debug() override;
    QString fileName() override;

    QIODevice *device() const { return m_device; }

private:
    void checkError(const char *operation);

    int m_valid = 1;
    QIODevice *m_device;
    bool m_ownsDevice;
};

// Fixed-width little-endian integers through a stream. Each operation is one
// read or write call at the current position and succeeds only when the full
// width was transferred.
class PFileBinaryC : public PRefObject
{
public:
    explicit PFileBinaryC(const PRefPtr<PFileIoBaseC> &io);
    ~PFileBinaryC() override;

    bool writeInt32(int value);
    // Leaves value unchanged on failure.
    bool readUInt32(quint32 &value);
    // Sets value to 0 on failure.
    bool readInt32(int &value);
    // The low 16 bits of value.
    bool writeInt16(int value);
    // Leaves value unchanged on failure.
    bool readUInt16(quint16 &value);
    bool writeInt64(qint64 value);
    // Leaves value unchanged on failure.
    bool readInt64(qint64 &value);
    QString fileName();

    PFileIoBaseC *io() const { return m_io.data(); }

private:
    bool writeLittleEndian(quint64 value, int width);
    bool readLittleEndian(quint64 &value, int width);

    PRefPtr<PFileIoBaseC> m_io;
};
