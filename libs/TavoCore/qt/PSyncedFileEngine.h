#pragma once
// The engine of a server file that is read from a synchronised local copy.
// The copy's name in the cache's copy folder encodes the server path, the
// server file's modification time and its size, so a changed server file
// simply has no copy yet. Without a copy the engine reads the server file
// and has a copy made in the background (PSyncCopyAction); when that copy is
// complete, every engine reading the server file is switched to it at its
// current position. When the sync check finds the server file changed or
// gone, the engines reading it are closed with an error.
//
// Size, flags, times and writes always concern the server file.

#include "TavoCore/qt/PAbstractFileEngine.h"
#include "TavoCore/qt/PRecursiveMutex.h"

#include <QRunnable>

class PGlobalCache;

class PSyncedFileEngine : public PFileEngineDelegate
{
public:
    // Takes over the platform engine of the server file and registers with
    // the global cache for its whole life.
    explicit PSyncedFileEngine(QAbstractFileEngine *platformEngine);
    ~PSyncedFileEngine() override;

    PAbstractFileEngine *clone() const override;
    bool open(QIODevice::OpenMode openMode, std::optional<QFile::Permissions> permissions = std::nullopt) override;
    bool close() override;
    bool flush() override;
    qint64 pos() const override;
    bool seek(qint64 pos) override;
    bool isSequential() const override;

    // Called by the cache from its pool threads: reopen on the completed
    // local copy at cachePath (CopyCompleted) or close with the error
    // "cached file out of date." (ServerFileChanged, or a copy under another
    // name). Engines open for writing work on the server file and are left
    // alone.
    void setReopen(const QString &cachePath, uint kind);

    QString serverPath() const { return m_serverPath; }
    QString localPath() const;
    // True while the open file is read from its local copy.
    bool readsLocalCopy() const;

protected:
    qint64 readData(char *data, qint64 maxlen) override;
    qint64 readLineData(char *data, qint64 maxlen) override;

private:
    bool openLocked(QIODevice::OpenMode openMode, std::optional<QFile::Permissions> permissions);
    bool closeLocked();

    PGlobalCache *m_cache;
    const QString m_serverPath;         // '/' separators; the registry's key
    QString m_localPath;                // the copy named by the last read-open
    QAbstractFileEngine *m_localEngine = nullptr; // the open local copy
    QIODevice::OpenMode m_openMode;
    mutable PRecursiveMutex m_engineLock; // against the pool threads
    bool m_isOpen = false;
};

// Copies a server file into its local copy on the cache's copy pool: first
// under the name with ".tmp" appended, renamed when complete. A ".tmp" file
// that exists already means another copy of this version is being written,
// by this or another process.
class PSyncCopyAction : public QRunnable
{
public:
    PSyncCopyAction(PGlobalCache *cache, const QString &serverPath, const QString &localPath);

    void run() override;

    // Starts a copy on the copy pool unless one of the server path runs.
    static void startUnlessRunning(PGlobalCache *cache, const QString &serverPath, const QString &localPath);

private:
    PGlobalCache *m_cache;
    QString m_serverPath;
    QString m_localPath;
};
