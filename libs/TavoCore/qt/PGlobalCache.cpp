#include "TavoCore/qt/PGlobalCache.h"

#include "TavoCore/mzcom/mzComAtomic.h"
#include "TavoCore/mzcom/mzComLog.h"
#include "TavoCore/qt/PGlobalCacheCleanup.h"
#include "TavoCore/qt/PPathName.h"
#include "TavoCore/qt/PPostRoutines.h"
#include "TavoCore/qt/PRecursiveMutex.h"
#include "TavoCore/qt/PSyncedFileEngine.h"

#include <QAtomicInt>
#include <QCache>
#include <QDir>
#include <QHash>
#include <QRegExp>
#include <QSet>
#include <QThread>
#include <QThreadPool>

#include <functional>
#include <memory>

MZCOM_LOG_CATEGORY(s_log, "tessaro.libs.TavoCore.qt");

namespace {

using CacheInstance = mzComLazyInstanceT<PGlobalCache, -9000>;

typedef QPair<QString, qint64> BlockKey;

// Qt's platform engine reads only unbuffered; the file classes buffer above.
const QIODevice::OpenMode ReadOnlyUnbuffered = QIODevice::ReadOnly | QIODevice::Unbuffered;

// All type and state flags, no permission bits; a refresh is no answer.
const QAbstractFileEngine::FileFlags MetadataFlags =
        QAbstractFileEngine::FileFlags(QAbstractFileEngine::TypesMask | QAbstractFileEngine::FlagsMask)
        & ~QAbstractFileEngine::FileFlags(QAbstractFileEngine::Refresh);

std::unique_ptr<QAbstractFileEngine> platformEngine(const QString &path)
{
    return std::unique_ptr<QAbstractFileEngine>(PAbstractFileEngine::createPlatformEngine(path));
}

// Reads up to count bytes, going on after short reads; the count read.
qint64 readFully(QAbstractFileEngine *engine, char *data, qint64 count)
{
    qint64 total = 0;
    while (total < count) {
        const qint64 n = engine->read(data + total, count - total);
        if (n <= 0)
            break;
        total += n;
    }
    return total;
}

// A failure is logged twice: as a trace of the code path and as an error of
// the file system.
void logFailure(const QString &text)
{
    MZCOM_LOG(g_mzComCodeTrack, mzComLogTrace, text);
    MZCOM_LOG(s_log, mzComLogError, text);
}

// The native path lies at or below the root: the root is followed by a
// separator there, so that a folder beside it whose name merely begins with
// the root's name does not count. The text below the root, without its
// leading separator, goes to relative.
bool belowRoot(const QString &native, const QString &root, QString *relative = nullptr)
{
    if (root.isEmpty() || !native.startsWith(root))
        return false;
    const QChar separator = QDir::separator();
    if (native.size() > root.size() && native.at(root.size()) != separator && !root.endsWith(separator))
        return false;
    if (relative) {
        *relative = native.mid(root.size());
        if (relative->startsWith(separator))
            relative->remove(0, 1);
    }
    return true;
}

// Whether stopAtApplicationEnd waits for the end of the application.
QAtomicInt s_stopRegistered;

void stopAtApplicationEnd()
{
    s_stopRegistered.storeRelease(0);
    if (PGlobalCache *cache = PGlobalCache::existing()) {
        cache->stopCleanup();
        cache->checkPool()->waitForDone();
        cache->copyPool()->waitForDone();
    }
}

} // namespace

class PGlobalCachePrivate
{
public:
    PRecursiveMutex registryLock;
    QHash<QString, QSet<PSyncedFileEngine *>> openSyncedEngines;
    QList<PGlobalCache::ChangeListener> changeListeners;

    PRecursiveMutex dataLock;
    QHash<QString, QDateTime> fileTimes;
    QHash<QString, qint64> fileSizes;
    QHash<QString, QAbstractFileEngine::FileFlags> fileTypeFlags;
    QHash<QString, QHash<int, bool>> fileAccess;
    PGlobalCache::Settings settings;
    PGlobalCacheCleanup *cleanupThread = nullptr;
    QCache<BlockKey, QByteArray> blocks;
    // The block starts cached per path, so that invalidating a path does not
    // walk the whole block cache. Entries that the cache evicted linger here
    // until the path is invalidated or the index is pruned.
    QHash<QString, QSet<qint64>> blockIndex;
    qsizetype blockIndexEntries = 0;
    QCache<QString, QByteArray> smallFiles;
    QSet<QString> pendingNotify;
    QSet<QString> copiesRunning;

    // A QRegExp keeps match state: the pattern tests take their own lock.
    PRecursiveMutex choiceLock;
    QRegExp noCacheRx, syncLocalRx, cacheRx;

    QThreadPool checkPool;
    QThreadPool copyPool;

    void rememberBlock(const QString &path, qint64 start);
    void pruneBlockIndex();
    bool reopen(const QString &path, QAbstractFileEngine *&engine, bool reading,
                const std::function<bool(QAbstractFileEngine *)> &attempt, PGlobalCache *cache);
};

void PGlobalCachePrivate::rememberBlock(const QString &path, qint64 start)
{
    QSet<qint64> &starts = blockIndex[path];
    const qsizetype before = starts.size();
    starts.insert(start);
    blockIndexEntries += starts.size() - before;
    if (blockIndexEntries > 2 * blocks.size() + 1024)
        pruneBlockIndex();
}

// Rebuilds the index from the cache, dropping what the cache evicted.
void PGlobalCachePrivate::pruneBlockIndex()
{
    blockIndex.clear();
    const QList<BlockKey> keys = blocks.keys();
    for (const BlockKey &key : keys)
        blockIndex[key.first].insert(key.second);
    blockIndexEntries = keys.size();
}

// The reopen loop of a failing server read: each attempt replaces the engine
// by a fresh one for the path, drops what is cached for the path, waits and
// opens it again before it tries once more.
bool PGlobalCachePrivate::reopen(const QString &path, QAbstractFileEngine *&engine, bool reading,
                                 const std::function<bool(QAbstractFileEngine *)> &attempt, PGlobalCache *cache)
{
    int retries;
    quint32 waitMs;
    {
        PRecursiveMutexLocker locker(&dataLock);
        retries = settings.numRetries;
        waitMs = settings.retryWaitMs;
    }
    for (int tried = 0; retries != 1 && (retries <= 0 || tried < retries - 1); ++tried) {
        if (engine)
            engine->close();
        delete engine;
        engine = PAbstractFileEngine::createPlatformEngine(path);
        cache->invalidate(path, true);
        QThread::msleep(waitMs);
        if (!engine->open(ReadOnlyUnbuffered)) {
            MZCOM_LOG(g_mzComCodeTrack, mzComLogTrace,
                      QStringLiteral("reopen failed with error %1").arg(engine->errorString()));
            continue;
        }
        MZCOM_LOG(g_mzComCodeTrack, mzComLogTrace, QStringLiteral("reopen %1 ok").arg(path));
        if (!attempt(engine))
            continue;
        const QString done = QStringLiteral("reopen succeeded on %1 - continue...").arg(path);
        MZCOM_LOG(g_mzComCodeTrack, mzComLogTrace, done);
        if (reading)
            MZCOM_LOG(s_log, mzComLogError, done);
        return true;
    }
    logFailure(QStringLiteral("reopen failed after %1 tries - giving up %2").arg(qMax(retries - 1, 0)).arg(path));
    return false;
}

// ---------------------------------------------------------------------------
// Life

PGlobalCache *PGlobalCache::instance()
{
    return CacheInstance::instance();
}

PGlobalCache *PGlobalCache::existing()
{
    return CacheInstance::existing();
}

PGlobalCache::PGlobalCache() : d(new PGlobalCachePrivate)
{
    d->settings.syncDir = defaultSyncDir();
    d->blocks.setMaxCost(d->settings.blockCacheSize);
    d->smallFiles.setMaxCost(d->settings.smallCacheSize);
    d->checkPool.setMaxThreadCount(d->settings.maxSyncThreads);
}

PGlobalCache::~PGlobalCache()
{
    stopCleanup();
    // The runnables use this object: they end before it does.
    d->checkPool.waitForDone();
    d->copyPool.waitForDone();
    delete d;
}

QString PGlobalCache::defaultSyncDir()
{
    return normalizePathText(expandVariables(QStringLiteral("$TESSARO_USER/fscache")), false);
}

PGlobalCache::Settings PGlobalCache::settings() const
{
    PRecursiveMutexLocker locker(&d->dataLock);
    return d->settings;
}

void PGlobalCache::setSettings(const Settings &settings)
{
    PRecursiveMutexLocker locker(&d->dataLock);
    Settings &s = d->settings;
    const Settings previous = s;
    s = settings;
    // A zero block size would divide by zero, a zero interval would spin the
    // service thread: such values leave the setting as it was.
    if (s.blockSize <= 0)
        s.blockSize = previous.blockSize;
    if (s.smallFileSize < 0)
        s.smallFileSize = previous.smallFileSize;
    if (s.blockCacheSize < 0)
        s.blockCacheSize = previous.blockCacheSize;
    if (s.smallCacheSize < 0)
        s.smallCacheSize = previous.smallCacheSize;
    for (auto [value, old] : {std::pair<int *, int>{&s.cacheFlushMs, previous.cacheFlushMs},
                              {&s.dataFlushMs, previous.dataFlushMs},
                              {&s.syncCheckMs, previous.syncCheckMs},
                              {&s.maxSyncThreads, previous.maxSyncThreads}}) {
        if (*value <= 0)
            *value = old;
    }
    if (s.blockSize != previous.blockSize) {
        // Blocks of another size would answer positions wrongly.
        d->blocks.clear();
        d->blockIndex.clear();
        d->blockIndexEntries = 0;
    }
    d->blocks.setMaxCost(s.blockCacheSize);
    d->smallFiles.setMaxCost(s.smallCacheSize);
    d->pruneBlockIndex();

    PRecursiveMutexLocker choice(&d->choiceLock);
    d->noCacheRx = QRegExp(s.noCachePattern, Qt::CaseSensitive, QRegExp::RegExp);
    d->syncLocalRx = QRegExp(s.syncLocalPattern, Qt::CaseSensitive, QRegExp::RegExp);
    d->cacheRx = QRegExp(s.cachePattern, Qt::CaseSensitive, QRegExp::RegExp);
}

QThreadPool *PGlobalCache::checkPool() const
{
    return &d->checkPool;
}

QThreadPool *PGlobalCache::copyPool() const
{
    return &d->copyPool;
}

// ---------------------------------------------------------------------------
// Metadata

qint64 PGlobalCache::fileSize(const QString &path)
{
    {
        PRecursiveMutexLocker locker(&d->dataLock);
        const auto hit = d->fileSizes.constFind(path);
        if (hit != d->fileSizes.constEnd())
            return *hit;
    }
    const qint64 size = platformEngine(path)->size();
    PRecursiveMutexLocker locker(&d->dataLock);
    d->fileSizes.insert(path, size);
    return size;
}

QDateTime PGlobalCache::fileTime(const QString &path, QAbstractFileEngine::FileTime time)
{
    {
        PRecursiveMutexLocker locker(&d->dataLock);
        const auto hit = d->fileTimes.constFind(path);
        if (hit != d->fileTimes.constEnd())
            return *hit;
    }
    const QDateTime answer = platformEngine(path)->fileTime(time);
    PRecursiveMutexLocker locker(&d->dataLock);
    d->fileTimes.insert(path, answer);
    return answer;
}

QAbstractFileEngine::FileFlags PGlobalCache::fileFlags(const QString &path)
{
    {
        PRecursiveMutexLocker locker(&d->dataLock);
        const auto hit = d->fileTypeFlags.constFind(path);
        if (hit != d->fileTypeFlags.constEnd())
            return *hit;
    }
    const QAbstractFileEngine::FileFlags flags = platformEngine(path)->fileFlags(MetadataFlags) & MetadataFlags;
    PRecursiveMutexLocker locker(&d->dataLock);
    d->fileTypeFlags.insert(path, flags);
    return flags;
}

bool PGlobalCache::hasAccess(const QString &path, int kind)
{
    {
        PRecursiveMutexLocker locker(&d->dataLock);
        const auto hit = d->fileAccess.constFind(path);
        if (hit != d->fileAccess.constEnd() && hit->contains(kind))
            return hit->value(kind);
    }
    const bool answer = PFileEngineDelegate(PAbstractFileEngine::createPlatformEngine(path)).hasAccess(kind);
    PRecursiveMutexLocker locker(&d->dataLock);
    d->fileAccess[path].insert(kind, answer);
    return answer;
}

bool PGlobalCache::isSmallFile(const QString &path)
{
    const qint64 size = fileSize(path);
    PRecursiveMutexLocker locker(&d->dataLock);
    return size < d->settings.smallFileSize;
}

bool PGlobalCache::isMissing(const QString &path)
{
    return !(fileFlags(path) & QAbstractFileEngine::ExistsFlag);
}

// ---------------------------------------------------------------------------
// Data

bool PGlobalCache::getBlock(const QString &path, QAbstractFileEngine *&engine, qint64 position, qint64 &blockStart,
                            QByteArray &data)
{
    if (position < 0 || !engine)
        return false;
    qint64 blockSize;
    {
        PRecursiveMutexLocker locker(&d->dataLock);
        blockSize = d->settings.blockSize;
        blockStart = (position / blockSize) * blockSize;
        if (const QByteArray *hit = d->blocks.object(BlockKey(path, blockStart))) {
            data = *hit;
            return true;
        }
    }
    const qint64 length = qMin(blockSize, fileSize(path) - blockStart);
    if (length < 0)
        return false;

    const qint64 start = blockStart;
    if (!engine->seek(start)) {
        logFailure(QStringLiteral("error seeking file %1 - error %2").arg(path, engine->errorString()));
        const auto seekAgain = [&](QAbstractFileEngine *e) {
            if (e->seek(start))
                return true;
            MZCOM_LOG(g_mzComCodeTrack, mzComLogTrace,
                      QStringLiteral("still error seeking file %1 - error %2").arg(path, e->errorString()));
            return false;
        };
        if (!d->reopen(path, engine, false, seekAgain, this))
            return false;
    }

    QByteArray buffer(length, Qt::Uninitialized);
    if (readFully(engine, buffer.data(), length) != length) {
        logFailure(QStringLiteral("error reading file %1 at %3 - error %2 ")
                           .arg(path, engine->errorString())
                           .arg(start));
        const auto readAgain = [&](QAbstractFileEngine *e) {
            if (e->seek(start) && readFully(e, buffer.data(), length) == length)
                return true;
            MZCOM_LOG(g_mzComCodeTrack, mzComLogTrace,
                      QStringLiteral("still error reading file %1 at %3 - error %2 ")
                              .arg(path, e->errorString())
                              .arg(start));
            return false;
        };
        if (!d->reopen(path, engine, true, readAgain, this))
            return false;
    }

    PRecursiveMutexLocker locker(&d->dataLock);
    data = buffer;
    // A block larger than the whole cache is handed out but not kept.
    if (d->blocks.insert(BlockKey(path, start), new QByteArray(buffer), buffer.size()))
        d->rememberBlock(path, start);
    return true;
}

bool PGlobalCache::getSmallFile(const QString &path, QAbstractFileEngine *engine, QByteArray &data)
{
    PRecursiveMutexLocker locker(&d->dataLock);
    if (const QByteArray *hit = d->smallFiles.object(path)) {
        data = *hit;
        return true;
    }
    const qint64 size = fileSize(path);
    if (!engine || size < 0 || !engine->open(ReadOnlyUnbuffered))
        return false;
    QByteArray buffer(size, Qt::Uninitialized);
    const qint64 got = readFully(engine, buffer.data(), size);
    engine->close();
    if (got != size)
        return false;
    data = buffer;
    d->smallFiles.insert(path, new QByteArray(buffer), buffer.size());
    return true;
}

bool PGlobalCache::invalidate(const QString &path, bool notify)
{
    PRecursiveMutexLocker locker(&d->dataLock);
    // Without notices nobody would ever empty the set.
    if (notify && d->settings.useNotify)
        d->pendingNotify.insert(path);
    bool removed = false;
    const auto starts = d->blockIndex.constFind(path);
    if (starts != d->blockIndex.constEnd()) {
        for (qint64 start : *starts)
            removed |= d->blocks.remove(BlockKey(path, start));
        d->blockIndexEntries -= starts->size();
        d->blockIndex.erase(starts);
    }
    d->smallFiles.remove(path);
    d->fileTimes.remove(path);
    d->fileSizes.remove(path);
    d->fileTypeFlags.remove(path);
    d->fileAccess.remove(path);
    return removed;
}

void PGlobalCache::flushBlocks()
{
    PRecursiveMutexLocker locker(&d->dataLock);
    d->smallFiles.clear();
    d->blocks.clear();
    d->blockIndex.clear();
    d->blockIndexEntries = 0;
}

void PGlobalCache::flushFileInfo()
{
    PRecursiveMutexLocker locker(&d->dataLock);
    d->fileTimes.clear();
    d->fileSizes.clear();
    d->fileTypeFlags.clear();
    d->fileAccess.clear();
}

QStringList PGlobalCache::takePendingNotify()
{
    PRecursiveMutexLocker locker(&d->dataLock);
    const QStringList paths(d->pendingNotify.cbegin(), d->pendingNotify.cend());
    d->pendingNotify.clear();
    return paths;
}

// ---------------------------------------------------------------------------
// Local copies

bool PGlobalCache::syncFileName(const QString &serverPath, const QDateTime &modified, qint64 size,
                                QString &localPath) const
{
    QString root, syncDir;
    {
        PRecursiveMutexLocker locker(&d->dataLock);
        root = d->settings.cacheRoot;
        syncDir = d->settings.syncDir;
    }
    QString relativePath;
    if (!belowRoot(QDir::toNativeSeparators(serverPath), root, &relativePath) || !modified.isValid() || size < 0)
        return false;
    const QByteArray relative = relativePath.toUtf8().toPercentEncoding(QByteArray(), QByteArray(), '~');
    const QDateTime utc = modified.toUTC();
    const QDate date = utc.date();
    const QTime time = utc.time();
    localPath = syncDir + u'/' + QString::fromLatin1(relative)
            + QString::asprintf(".%04d-%02d-%02d-%02d-%02d-%02d-%lld", date.year(), date.month(), date.day(),
                                time.hour(), time.minute(), time.second(), static_cast<long long>(size));
    return true;
}

bool PGlobalCache::parseSyncFileName(const QString &fileName, QString &serverPath, QDateTime &modified,
                                     qint64 &size) const
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot < 0)
        return false;
    const QStringList fields = fileName.mid(dot + 1).split(u'-');
    if (fields.size() != 7)
        return false;
    int numbers[6];
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        numbers[i] = fields.at(i).toInt(&ok);
        if (!ok)
            return false;
    }
    bool ok = false;
    const qint64 bytes = fields.at(6).toLongLong(&ok);
    const QDateTime time(QDate(numbers[0], numbers[1], numbers[2]), QTime(numbers[3], numbers[4], numbers[5]),
                         Qt::UTC);
    if (!ok || bytes < 0 || !time.isValid())
        return false;

    QString root;
    {
        PRecursiveMutexLocker locker(&d->dataLock);
        root = d->settings.cacheRoot;
    }
    const QByteArray relative = QByteArray::fromPercentEncoding(fileName.left(dot).toLatin1(), '~');
    serverPath = (root.endsWith(QDir::separator()) ? root : root + QDir::separator()) + QString::fromUtf8(relative);
    modified = time;
    size = bytes;
    return true;
}

bool PGlobalCache::setCopyRunning(const QString &serverPath, bool running)
{
    PRecursiveMutexLocker locker(&d->dataLock);
    if (!running) {
        d->copiesRunning.remove(serverPath);
        return true;
    }
    if (d->copiesRunning.contains(serverPath))
        return false;
    d->copiesRunning.insert(serverPath);
    return true;
}

void PGlobalCache::lockRegistry()
{
    d->registryLock.lock();
}

void PGlobalCache::unlockRegistry()
{
    d->registryLock.unlock();
}

void PGlobalCache::registerSyncedEngine(const QString &serverPath, PSyncedFileEngine *engine)
{
    PRecursiveMutexLocker locker(&d->registryLock);
    d->openSyncedEngines[serverPath].insert(engine);
}

void PGlobalCache::unregisterSyncedEngine(const QString &serverPath, PSyncedFileEngine *engine)
{
    PRecursiveMutexLocker locker(&d->registryLock);
    const auto it = d->openSyncedEngines.find(serverPath);
    if (it == d->openSyncedEngines.end())
        return;
    it->remove(engine);
    if (it->isEmpty())
        d->openSyncedEngines.erase(it);
}

void PGlobalCache::markOpenEngines(QString serverPath, QString cachePath, uint kind)
{
    PRecursiveMutexLocker locker(&d->registryLock);
    serverPath = QDir::fromNativeSeparators(serverPath);
    cachePath = QDir::fromNativeSeparators(cachePath);
    const QSet<PSyncedFileEngine *> engines = d->openSyncedEngines.value(serverPath);
    for (PSyncedFileEngine *engine : engines) {
        MZCOM_LOG(s_log, mzComLogDebug,
                  QStringLiteral("set reopen to engine %1 for path %2").arg(quintptr(engine)).arg(serverPath));
        engine->setReopen(cachePath, kind);
    }
    const QList<ChangeListener> listeners = d->changeListeners;
    locker.unlock();
    // Outside the lock: a listener may add or remove listeners.
    if (kind != CopyCompleted) {
        for (ChangeListener listener : listeners)
            listener(serverPath);
    }
}

void PGlobalCache::addChangeListener(ChangeListener listener)
{
    PRecursiveMutexLocker locker(&d->registryLock);
    if (listener && !d->changeListeners.contains(listener))
        d->changeListeners.append(listener);
}

void PGlobalCache::removeChangeListener(ChangeListener listener)
{
    PRecursiveMutexLocker locker(&d->registryLock);
    d->changeListeners.removeAll(listener);
}

// ---------------------------------------------------------------------------
// Engine choice and service thread

PGlobalCache::EngineChoice PGlobalCache::engineChoice(const QString &nativePath) const
{
    {
        PRecursiveMutexLocker locker(&d->dataLock);
        if (!belowRoot(nativePath, d->settings.cacheRoot))
            return PlainEngine;
    }
    PRecursiveMutexLocker locker(&d->choiceLock);
    if (d->noCacheRx.exactMatch(nativePath))
        return PlainEngine;
    if (d->syncLocalRx.exactMatch(nativePath))
        return SyncedEngine;
    if (d->cacheRx.exactMatch(nativePath))
        return CachedEngine;
    return PlainEngine;
}

void PGlobalCache::startCleanup()
{
    PRecursiveMutexLocker locker(&d->dataLock);
    if (!d->settings.enabled || d->cleanupThread)
        return;
    d->cleanupThread = new PGlobalCacheCleanup(this);
    d->cleanupThread->start(QThread::InheritPriority);
    if (s_stopRegistered.testAndSetOrdered(0, 1))
        registerPostRoutine(&stopAtApplicationEnd, 0);
}

void PGlobalCache::stopCleanup()
{
    PGlobalCacheCleanup *thread;
    {
        PRecursiveMutexLocker locker(&d->dataLock);
        d->settings.enabled = false;
        thread = d->cleanupThread;
        d->cleanupThread = nullptr;
    }
    // Not under dataLock: the thread may be waiting for it.
    if (thread) {
        thread->requestStop();
        thread->wait();
        delete thread;
    }
}

bool PGlobalCache::cleanupRunning() const
{
    PRecursiveMutexLocker locker(&d->dataLock);
    return d->cleanupThread != nullptr;
}
