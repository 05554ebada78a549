#pragma once
// Reading zip archives entry by entry, from a path of the virtual file system
// or from any open, seekable Qt device (a QBuffer over bytes included), with
// the result codes that the zip classes and their scripts share.
//
// The model loader's use:
//     PZipReader reader;
//     reader.open(&device);            // 1
//     reader.goToFirstFile();          // 1
//     reader.openCurrentFile(0);       // 1
//     reader.readCurrentFile(&buffer, 0, 1);
//     reader.closeCurrentFile();       // -5 when the CRC-32 differs
//     reader.close();

#include "TavoCore/qt/PUnzipArchive.h"
#include "TavoCore/qt/reference.h"

#include <QByteArray>
#include <QString>

class QIODevice;

// Result codes of the zip classes.
enum PZipResult {
    PZipOk = 1,
    PZipErrIo = -1,         // input/output error or any other failure
    PZipErrParam = -2,      // no archive or entry open, or not allowed in this mode
    PZipErrInternal = -3,
    PZipErrBadArchive = -4, // not a valid archive or entry
    PZipErrCrc = -5,        // CRC-32 of the data read differs from the entry's
    PZipErrNotFound = -6,
    PZipEndOfList = -7,
    PZipEndOfData = -8,     // the data ended inside a 32-bit value
};

// The result code for a code of the unzip core.
int zipResultOf(int unzipCode);

class PZipFileInfoPrivate;

// What the central directory says about one entry.
class PZipFileInfo
{
public:
    PZipFileInfo();
    PZipFileInfo(const PZipFileInfo &other);
    PZipFileInfo &operator=(const PZipFileInfo &other);
    ~PZipFileInfo();

    const PUnzipFileInfo &info() const;
    // The name bytes as stored.
    QByteArray rawName() const;
    // The name as text (UTF-8 where it is, else Latin-1).
    QString fileName() const;
    QByteArray extra() const;
    QByteArray comment() const;
    quint64 localHeaderOffset() const;
    PUnzipFilePos position() const;
    bool isDirectory() const { return rawName().endsWith('/'); }

    // The entry's central directory file header rebuilt from the fields.
    QByteArray centralDirectoryRecord() const;

private:
    friend class PZipReader;
    PZipFileInfoPrivate *d;
};

class PZipReaderPrivate;

class PZipReader
{
public:
    static constexpr qint64 defaultChunkSize = 256000;

    PZipReader();
    ~PZipReader();

    int open(const QString &path);
    // The device stays open and belongs to the caller.
    int open(QIODevice *device);
    int close();
    bool isOpen() const;

    int goToFirstFile();
    // 1, or -7 at the end of the list.
    int goToNextFile();
    // Compares the UTF-8 form of the name, ASCII letters without regard to
    // case; -6 leaves the current entry.
    int locateFile(const QString &name);
    int getCurrentFileInfo(PZipFileInfo *info);

    int openCurrentFile(int raw = 0);
    int openFile(const QString &name, int raw = 0);
    int closeCurrentFile();
    // Up to length bytes of the open entry; 0 at its end, a negative result
    // code on error.
    qint64 read(char *data, qint64 length);
    // Copies the rest of the open entry to target in chunks.
    int readCurrentFile(QIODevice *target, qint64 chunkSize = 0, int checkInfo = 0);
    // Copies the open entry into a file (created or truncated).
    int extractCurrentFile(const QString &diskPath, qint64 chunkSize = 0);

    qint64 chunkSize() const;

private:
    Q_DISABLE_COPY(PZipReader)
    PZipReaderPrivate *d;
};
