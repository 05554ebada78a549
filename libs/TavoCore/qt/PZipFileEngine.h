#pragma once
// Entries of zip archives as read-only files of the virtual file system: a
// path archive!inner, whose archive ends in .zip, .jar, .vxm, .ear or .war,
// names the entry inner. The archive may itself be any path the virtual file
// system resolves, an entry of another archive included.
//
// The handler keeps one PZipFileDir per archive path: the open archive, the
// places of its entries and its folder tree. A directory stays cached while
// engines use it; an idle timer frees it some time after the last engine
// went away.

#include "TavoCore/qt/PEngineHandler.h"
#include "TavoCore/qt/PFileEngineIterator.h"
#include "TavoCore/qt/PMemoryFileEngine.h"
#include "TavoCore/qt/PRecursiveMutex.h"
#include "TavoCore/qt/PUnzipArchive.h"
#include "TavoCore/qt/reference.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QStringList>

#include <memory>

class PZipFileEngineHandler;

// One cached archive. Lookups take inner paths; they are normalised first
// ("\" to "/", one trailing and one leading "/" removed) and compared with
// case.
class PZipFileDir : public PRefObject
{
public:
    PZipFileDir(PZipFileEngineHandler *handler, const QString &archivePath);
    // Closes the archive; takes no lock.
    ~PZipFileDir() override;

    QString archivePath() const { return m_archivePath; }

    // Opens the archive and builds the maps on first use; a failure is not
    // retried while the directory lives.
    void updateContens();

    // Names in the folder dirPath: files (QDir::Files) before folders
    // (QDir::Dirs), in archive order, matching a name filter (all names
    // when there is none).
    QStringList entryList(const QString &dirPath, QDir::Filters filters, const QStringList &nameFilters);
    // Uncompressed size of a file entry; 0 for anything else.
    qint64 entrySize(const QString &innerPath);
    QAbstractFileEngine::FileFlags entryFlags(const QString &innerPath);
    // Modification time of a file entry; null for anything else.
    QDateTime entryTime(const QString &innerPath);
    // The whole data of a file entry, checked against its size and CRC-32.
    bool readEntry(const QString &innerPath, QByteArray *data);

    static QString normalizeInnerPath(const QString &innerPath);

private:
    friend class PZipFileEngineHandler;

    struct Entry {
        PUnzipFilePos position;
        quint64 size = 0;
        quint64 compressedSize = 0;
        quint32 dosDate = 0;
    };

    // Under the lock: the entry of a file name, or null.
    const Entry *fileEntry(const QString &innerPath);

    PRecursiveMutex m_lock;
    QHash<QString, Entry> m_positions;
    QHash<QString, QStringList> m_filesByDir;
    QHash<QString, QStringList> m_subdirsByDir;
    QString m_archivePath;
    std::unique_ptr<PUnzipArchive> m_archive;
    qint64 m_lastAccess = -1; // monotonic milliseconds of the last createZip
    bool m_loaded = false;
    PZipFileEngineHandler *m_handler;
};

class PZipFileEngineHandler : public QObject, public PAbstractFileEngineHandler
{
    Q_OBJECT
public:
    PZipFileEngineHandler();
    ~PZipFileEngineHandler() override;

    // The one handler of the library.
    static PZipFileEngineHandler *instance();

    QStringList extensions() const override;
    PAbstractFileEngine *createExtEngine(PAbstractFileEngine *base, const QString &archive,
                                         const QString &extension, const QString &inner) override;

    // The cached directory of the archive, made when needed, with one
    // reference for the caller; give it back with freeZip.
    PZipFileDir *createZip(const QString &path);
    void freeZip(PZipFileDir *dir);

    // Frees every cached archive that no engine uses and that was not asked
    // for during the last idleMs milliseconds; the number freed.
    int releaseIdle(qint64 idleMs);
    bool isCached(const QString &path) const;
    int cachedCount() const;

    // Idle archives are looked at this often, and freed after this long.
    static constexpr int timerInterval = 1200000;
    static constexpr qint64 idleLimit = 10000;

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    static QString cacheKey(const QString &path);
    // Starts the idle timer in the handler's thread when none runs.
    void ensureTimer();

    mutable PRecursiveMutex m_lock;
    QHash<QString, PZipFileDir *> m_cache;
    int m_timerId = 0;
    bool m_timerRequested = false;
};

class PZipFileEngine : public PMemoryFileEngine
{
public:
    // Takes over the caller's reference of dir.
    PZipFileEngine(PZipFileDir *dir, const QString &archivePath, const QString &innerPath);
    ~PZipFileEngine() override;

    PAbstractFileEngine *clone() const override;
    bool open(QIODevice::OpenMode openMode, std::optional<QFile::Permissions> permissions = std::nullopt) override;
    qint64 size() const override;
    bool caseSensitive() const override;
    bool isRelativePath() const override;
    FileFlags fileFlags(FileFlags type = FileInfoAll) const override;
    QString fileName(FileName file = DefaultName) const override;
    QDateTime fileTime(FileTime time) const override;
    // Moves the engine to another path archive!inner.
    void setFileName(const QString &file) override;
    Iterator *beginEntryList(QDir::Filters filters, const QStringList &filterNames) override;

protected:
    QString traceName() const override;

private:
    PZipFileDir *m_dir;
    QString m_archivePath;
    QString m_innerPath;
};

// What the engine handler hands out for an archive path.
class PZipFileEngineDelegateHelper : public PFileEngineDelegate
{
public:
    explicit PZipFileEngineDelegateHelper(PZipFileEngine *engine);
    ~PZipFileEngineDelegateHelper() override;

    PAbstractFileEngine *clone() const override;
};

// All names of a folder, listed when the listing starts; Qt's folder
// iterator applies the filters.
class PZipFileEngineIterator : public PSimpleFileEngineIterator
{
public:
    PZipFileEngineIterator(PZipFileDir *dir, const QString &innerPath, QDir::Filters filters,
                           const QStringList &nameFilters);
};
