#pragma once
// The engine of a file below the cache root that the global cache serves.
// Opened for reading it serves the file from memory: a small file is read
// once and kept whole, a larger one is read in blocks that all engines of the
// process share; size, type flags, access and modification time come from
// the cache's remembered answers. Opened for writing, everything goes to the
// platform engine, and every changing operation first makes the cache forget
// the path and queue a change notice for the other clients.

#include "TavoCore/qt/PAbstractFileEngine.h"

class PGlobalCache;

class PCachedFileEngine : public PFileEngineDelegate
{
public:
    // Takes over the platform engine of the file.
    explicit PCachedFileEngine(QAbstractFileEngine *platformEngine);
    ~PCachedFileEngine() override;

    PAbstractFileEngine *clone() const override;
    bool open(QIODevice::OpenMode openMode, std::optional<QFile::Permissions> permissions = std::nullopt) override;
    bool close() override;
    qint64 size() const override;
    qint64 pos() const override;
    bool seek(qint64 pos) override;
    bool isSequential() const override;
    bool remove() override;
    bool rename(const QString &newName) override;
    bool renameOverwrite(const QString &newName) override;
    bool link(const QString &newName) override;
    bool mkdir(const QString &dirName, bool createParentDirectories,
               std::optional<QFile::Permissions> permissions = std::nullopt) const override;
    bool setSize(qint64 size) override;
    FileFlags fileFlags(FileFlags type = FileInfoAll) const override;
    bool hasAccess(int kind) const override;
    bool setPermissions(uint perms) override;
    bool setFileTime(const QDateTime &newDate, FileTime time) override;
    QDateTime fileTime(FileTime time) const override;
    qint64 write(const char *data, qint64 len) override;

    // How the open file is served.
    enum Mode {
        PassThrough = 0, // the platform engine
        WholeFile = 1,   // the whole file in memory
        Blocks = 2,      // blocks of the global cache
    };
    Mode mode() const { return m_mode; }

protected:
    qint64 readData(char *data, qint64 maxlen) override;
    qint64 readLineData(char *data, qint64 maxlen) override;

private:
    // Makes the cache forget the path and queues a change notice.
    void invalidate() const;
    // The bytes available at the position without copying: a pointer into
    // the held data and their count; 0 at the end or on a failed block.
    qint64 available(const char **bytes);

    PGlobalCache *m_cache;
    qint64 m_position = 0;
    Mode m_mode = PassThrough;
    QByteArray m_data;   // the whole file, or the last block fetched
    qint64 m_blockStart = 0;
    QString m_path;      // the cache's key: the file name with '/' separators
};
