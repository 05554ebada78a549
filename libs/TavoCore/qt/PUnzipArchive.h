#pragma once
// Reading of zip archives (PKWARE APPNOTE): the end record, ZIP64 end
// records, the central directory, local headers, stored and deflated data
// and the traditional PKWARE encryption. Everything goes through a Qt I/O
// device, either the caller's or a QFile opened on a path, so every path of
// the virtual file system can hold an archive.
//
// Positions and sizes are kept in 64 bits; where a central record saturates
// a 32-bit field, the value comes from its ZIP64 extra field.

#include <QByteArray>
#include <QString>

#include <memory>

class QIODevice;

// What a central record says about an entry, as stored (32-bit fields hold
// 0xFFFFFFFF where the ZIP64 extra field carries the value).
struct PUnzipFileInfo {
    quint32 versionMadeBy = 0;
    quint32 versionNeeded = 0;
    quint32 flags = 0;
    quint32 compressionMethod = 0;
    quint32 dosDate = 0;
    quint32 crc = 0;
    quint32 compressedSize = 0;
    quint32 uncompressedSize = 0;
    quint32 nameLength = 0;
    quint32 extraLength = 0;
    quint32 commentLength = 0;
    quint32 diskNumberStart = 0;
    quint32 internalAttributes = 0;
    quint32 externalAttributes = 0;
    // The DOS date and time broken down; month counts from 0.
    struct {
        quint32 second = 0, minute = 0, hour = 0, day = 0, month = 0, year = 0;
    } date;

    // The sizes with the ZIP64 extra field applied.
    quint64 compressedSize64 = 0;
    quint64 uncompressedSize64 = 0;

    // Bit 11 of the flags: the name and comment are UTF-8.
    bool hasUtf8Name() const { return flags & 0x800; }
};

// The place of an entry's central record, to return to it without a search.
struct PUnzipFilePos {
    quint64 recordPosition = 0;
    quint64 number = 0;

    friend bool operator==(const PUnzipFilePos &a, const PUnzipFilePos &b)
    {
        return a.recordPosition == b.recordPosition && a.number == b.number;
    }
};

// An entry name as text: UTF-8 when flagged or when the bytes are valid
// UTF-8 (what archivers on this platform store), else Latin-1.
QString decodeZipEntryName(const QByteArray &name, quint32 flags = 0);

class PUnzipArchive
{
public:
    // Codes of the core; zlib's own codes pass through from inflate.
    enum Code {
        Ok = 0,
        ErrIo = -1,
        EndOfList = -100,
        ErrParam = -102,
        ErrBadArchive = -103,
        ErrInternal = -104,
        ErrCrc = -105,
    };
    enum CaseMode { CaseDefault = 0, CaseSensitive = 1, CaseInsensitive = 2 };

    // Opens the archive on device (open for reading, seekable, left to the
    // caller) or, without one, on a QFile of the path. Null on failure; the
    // caller owns the state.
    static PUnzipArchive *open(const QString &path, QIODevice *device = nullptr);
    // Closes an open entry and a device the core opened. The destructor
    // closes too.
    int close();
    ~PUnzipArchive();

    // Position of the end-of-central-directory record in the device, found
    // by the bounded backward search; -1 when there is none (or it starts at
    // position 0).
    static qint64 findEndRecord(QIODevice *device);

    int goToFirstFile();
    int goToNextFile();
    // Makes the entry current whose name equals name (up to a zero byte);
    // the current entry stays when none does.
    int locateFile(const QByteArray &name, int caseMode = CaseDefault);

    // The current entry, as read by the last move. Any pointer may be null.
    int currentFileInfo(PUnzipFileInfo *info, QByteArray *name = nullptr, QByteArray *extra = nullptr,
                        QByteArray *comment = nullptr, quint64 *localHeaderOffset = nullptr) const;
    int filePos(PUnzipFilePos *pos) const;
    int goToFilePos(const PUnzipFilePos &pos);

    quint64 entryCount() const { return m_entryCount; }
    bool hasCurrent() const { return m_currentValid; }

    // Opens the current entry for reading; raw delivers the stored bytes.
    int openCurrentFile(int *method = nullptr, int *level = nullptr, bool raw = false,
                        const QByteArray &password = QByteArray());
    // Bytes delivered (0 at the end), or a negative code.
    qint64 readCurrentFile(char *buffer, qint64 length);
    int closeCurrentFile();
    bool isEntryOpen() const { return m_entry != nullptr; }

private:
    struct OpenEntry;

    PUnzipArchive(QIODevice *device, bool ownsDevice);
    Q_DISABLE_COPY(PUnzipArchive)

    bool readEndRecords(qint64 endRecordPosition);
    int readCurrentRecord();
    // A read-ahead block of the archive.
    struct Window {
        QByteArray data;
        quint64 start = 0;
        qint64 size;
    };
    // Reads up to length bytes at position: from the window when it holds
    // them, else through it when they fit, else straight from the device.
    // The count read, or -1 when the seek fails.
    qint64 readAt(Window &window, quint64 position, char *data, qint64 length);

    QIODevice *m_device;
    bool m_ownsDevice;

    quint64 m_entryCount = 0;
    quint32 m_commentLength = 0;
    qint64 m_endRecordPosition = 0;
    quint64 m_centralDirectorySize = 0;
    quint64 m_centralDirectoryOffset = 0;

    quint64 m_currentNumber = 0;
    quint64 m_currentRecordPosition = 0;
    bool m_currentValid = false;
    PUnzipFileInfo m_currentInfo;
    quint64 m_currentLocalHeaderOffset = 0;
    QByteArray m_currentName;
    QByteArray m_currentExtra;
    QByteArray m_currentComment;

    // One window walks the central directory, the other the entries' local
    // headers and first data, so neither displaces the other.
    Window m_directoryWindow{QByteArray(), 0, 65536};
    Window m_entryWindow{QByteArray(), 0, 16384 + 1024};

    std::unique_ptr<OpenEntry> m_entry;
};
