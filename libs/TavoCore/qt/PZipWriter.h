#pragma once
// Writing zip archives entry by entry through the minizip library: a new
// archive, or new entries added behind those of an existing one. Entries are
// written from data handed over piece by piece or from a file on disk,
// deflated (stored at level 0). Results are the codes of PZipResult.

#include "TavoCore/qt/PZipReader.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

class PZipWriterPrivate;

class PZipWriter
{
public:
    static constexpr qint64 defaultChunkSize = 256000;

    PZipWriter();
    // Closes an open archive (writing its central directory).
    ~PZipWriter();

    // Creates the archive (an existing file is replaced), or with append
    // set and the file present, reopens it to add entries: -4 when it holds
    // no end record, -1 when its central directory cannot be read through.
    // The path is a file of the operating system.
    int open(const QString &path, int append = 0);
    // Writes the central directory and the end record.
    int close();
    bool isOpen() const;

    // Starts an entry; a null time is the current one. Non-ASCII names are
    // written in UTF-8 and marked so.
    int openNewFile(const QString &entryName, const QDateTime &time = QDateTime(), int level = 9);
    int write(const char *data, qint64 length);
    int closeFile();
    // Adds a file of the virtual file system as a new entry.
    int addFile(const QString &diskPath, const QString &entryName, qint64 chunkSize = 0, int level = 9);

    // Starts an entry that takes the stored (compressed) bytes of source
    // unchanged, with its name, time, attributes, comment and extra field.
    int openRawFile(const PZipFileInfo &source);
    // Finishes a raw entry with the sizes and checksum of its source.
    int closeRawFile(const PZipFileInfo &source);

    // The central directory records of the archive at path, in order; -1
    // when the walk does not reach the end of the entry list.
    static int readCentralDirectory(const QString &path, QList<QByteArray> *records);

private:
    Q_DISABLE_COPY(PZipWriter)
    PZipWriterPrivate *d;
};
