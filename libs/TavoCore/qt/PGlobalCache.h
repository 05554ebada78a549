#pragma once
// The process-wide cache between the file engines and a slow file server.
// Files below the cache root that the engine handler serves through a
// PCachedFileEngine are read in fixed-size blocks kept in memory, files below
// the small-file size are held whole, and the answers to the metadata
// questions (size, modification time, type flags, access) are remembered per
// path. A write drops what is held for the path and queues a change notice,
// which the service thread (PGlobalCacheCleanup) sends to the other clients
// of the server; their caches then drop that path too.
//
// The cache also keeps the state of the synchronised local copies that
// PSyncedFileEngine reads: the copy folder and the copy names, the registry
// of synced engines, the change listeners, the copies in progress and the
// thread pools of the copies and of the sync checks.
//
// Cache keys are the paths exactly as the engines write them ('/'
// separators, case-sensitive): two spellings of one file are two entries.
//
// Locks: registryLock (synced engines, change listeners), then a synced
// engine's own lock, then dataLock (everything else). Server input and output
// happens outside dataLock except for whole small files.

#include "TavoCore/qt/PAbstractFileEngine.h"

#include <QDateTime>
#include <QHostAddress>
#include <QString>
#include <QStringList>

class PGlobalCacheCleanup;
class PGlobalCachePrivate;
class PSyncedFileEngine;
class QThreadPool;

class PGlobalCache
{
public:
    typedef void (*ChangeListener)(const QString &serverPath);

    // How the engine handler serves a path below the cache root.
    enum EngineChoice { PlainEngine, CachedEngine, SyncedEngine };

    // What markOpenEngines tells the synced engines of a server file.
    enum ReopenKind : uint {
        CopyCompleted = 1,    // a local copy of the current version is ready
        ServerFileChanged = 2 // the server file changed or is gone
    };

    // Everything the file-system configuration sets. The defaults are the
    // built-in values of a cache that no configuration touched.
    struct Settings
    {
        qint64 blockSize = 16384;           // size of a cached block
        qint64 smallFileSize = 16384;       // files strictly smaller are held whole
        qint64 blockCacheSize = 52428800;   // capacity of the block cache, bytes
        qint64 smallCacheSize = 52428800;   // capacity of the small-file cache, bytes
        int numRetries = 20;                // reopen budget of a failing read; <= 0 retries without end
        quint32 retryWaitMs = 1000;         // pause before each reopen
        bool useNotify = false;             // send and receive change notices
        bool enabled = false;               // the configuration switched the cache on
        QString cacheRoot;                  // native separators
        quint16 notifyPort = 9011;
        // Where notices go; the limited broadcast address by default. Any
        // other address also becomes the address the receiver binds.
        QHostAddress notifyAddress = QHostAddress(QHostAddress::Broadcast);
        int cacheFlushMs = 60000;           // the data caches are emptied at this interval
        int dataFlushMs = 60000;            // the metadata tables are emptied at this interval
        int syncCheckMs = 12000;            // interval of the sync check
        int maxSyncThreads = 25;            // threads of the check pool
        QString syncDir;                    // folder of the local copies
        // Regular expressions (QRegExp syntax, case-sensitive, full match)
        // on the native path.
        QString noCachePattern;
        QString syncLocalPattern;
        QString cachePattern;
    };

    // The single instance, created on first use.
    static PGlobalCache *instance();
    // The instance when it exists; never creates one.
    static PGlobalCache *existing();

    Settings settings() const;
    // Takes the settings; a capacity below the current total evicts at once.
    // Sizes and intervals that are not positive keep their previous values.
    void setSettings(const Settings &settings);
    // The built-in copy folder: "$TESSARO_USER/fscache", expanded.
    static QString defaultSyncDir();

    // The block that holds position: its start and its data. On a miss the
    // block is read from engine; when that fails the file is reopened up to
    // numRetries - 1 times, each time replacing engine (the caller's engine
    // is deleted) and invalidating the path. False when the position lies
    // past the remembered size or the server could not deliver.
    bool getBlock(const QString &path, QAbstractFileEngine *&engine, qint64 position, qint64 &blockStart,
                  QByteArray &data);
    // The whole file from memory, read through engine (which is opened and
    // closed) on a miss. False on a failed open or a short read.
    bool getSmallFile(const QString &path, QAbstractFileEngine *engine, QByteArray &data);

    // Remembered metadata, asked of a fresh platform engine on a miss.
    qint64 fileSize(const QString &path);
    // The key is the path alone: the first question decides the answer.
    QDateTime fileTime(const QString &path, QAbstractFileEngine::FileTime time);
    // All type and state flags, no permission bits.
    QAbstractFileEngine::FileFlags fileFlags(const QString &path);
    bool hasAccess(const QString &path, int kind);
    bool isSmallFile(const QString &path);
    bool isMissing(const QString &path);

    // Forgets everything held for the path; with notify the path is sent to
    // the other clients within a second. True when a block was dropped.
    bool invalidate(const QString &path, bool notify);
    void flushBlocks();
    void flushFileInfo();
    // The paths changed here whose notice is not sent yet; empties the set.
    QStringList takePendingNotify();

    // Local copies. The name of the copy of a server file below the cache
    // root encodes its relative path, modification time (UTC) and size.
    bool syncFileName(const QString &serverPath, const QDateTime &modified, qint64 size,
                      QString &localPath) const;
    // The inverse for a file name without folder; false for other names.
    bool parseSyncFileName(const QString &fileName, QString &serverPath, QDateTime &modified,
                           qint64 &size) const;
    // Running is true: false when a copy of the path already runs, else it
    // is marked; false: the mark is removed.
    bool setCopyRunning(const QString &serverPath, bool running);
    // Tells every synced engine of the server file about a completed copy
    // or a changed server file; for the latter also calls the listeners.
    void markOpenEngines(QString serverPath, QString cachePath, uint kind);
    void addChangeListener(ChangeListener listener);
    void removeChangeListener(ChangeListener listener);

    QThreadPool *checkPool() const;
    QThreadPool *copyPool() const;

    // Which engine serves the native path; PlainEngine outside the root.
    EngineChoice engineChoice(const QString &nativePath) const;

    // The service thread; started only while the cache is enabled.
    void startCleanup();
    // Stops it and clears enabled.
    void stopCleanup();
    bool cleanupRunning() const;

private:
    friend class PSyncedFileEngine;
    template <class> friend struct mzComLazyDefaultCreate;
    template <class, int32_t, class, class> friend class mzComLazyInstanceT;

    PGlobalCache();
    ~PGlobalCache();
    Q_DISABLE_COPY(PGlobalCache)

    // For the synced engines, in the order of the locks.
    void lockRegistry();
    void unlockRegistry();
    void registerSyncedEngine(const QString &serverPath, PSyncedFileEngine *engine);
    // Called with the registry locked.
    void unregisterSyncedEngine(const QString &serverPath, PSyncedFileEngine *engine);

    PGlobalCachePrivate *d;
};

