#include "TavoCore/qt/PSyncedFileEngine.h"

#include "TavoCore/mzcom/mzComLog.h"
#include "TavoCore/qt/PGlobalCache.h"

#include <QDir>
#include <QThreadPool>

#include <memory>

MZCOM_LOG_CATEGORY(s_log, "tessaro.libs.TavoCore.qt");

namespace {

std::unique_ptr<QAbstractFileEngine> platformEngine(const QString &path)
{
    return std::unique_ptr<QAbstractFileEngine>(PAbstractFileEngine::createPlatformEngine(path));
}

bool fileExists(const QString &path)
{
    return platformEngine(path)->fileFlags(QAbstractFileEngine::ExistsFlag) & QAbstractFileEngine::ExistsFlag;
}

} // namespace

// ---------------------------------------------------------------------------
// PSyncedFileEngine

PSyncedFileEngine::PSyncedFileEngine(QAbstractFileEngine *platformEngine)
    : PFileEngineDelegate(platformEngine),
      m_cache(PGlobalCache::instance()),
      m_serverPath(QDir::fromNativeSeparators(platformEngine->fileName(DefaultName)))
{
    m_cache->registerSyncedEngine(m_serverPath, this);
}

PSyncedFileEngine::~PSyncedFileEngine()
{
    // The registry first, as markOpenEngines takes it before the engine lock.
    m_cache->lockRegistry();
    {
        PRecursiveMutexLocker locker(&m_engineLock);
        delete m_localEngine;
        m_localEngine = nullptr;
        m_cache->unregisterSyncedEngine(m_serverPath, this);
    }
    m_cache->unlockRegistry();
}

PAbstractFileEngine *PSyncedFileEngine::clone() const
{
    return new PSyncedFileEngine(cloneEngine(engine()));
}

QString PSyncedFileEngine::localPath() const
{
    PRecursiveMutexLocker locker(&m_engineLock);
    return m_localPath;
}

bool PSyncedFileEngine::readsLocalCopy() const
{
    PRecursiveMutexLocker locker(&m_engineLock);
    return m_localEngine != nullptr;
}

bool PSyncedFileEngine::open(QIODevice::OpenMode openMode, std::optional<QFile::Permissions> permissions)
{
    PRecursiveMutexLocker locker(&m_engineLock);
    return openLocked(openMode, permissions);
}

bool PSyncedFileEngine::openLocked(QIODevice::OpenMode openMode, std::optional<QFile::Permissions> permissions)
{
    m_openMode = openMode;
    m_isOpen = false;
    setError(QFile::NoError, QString());

    if (!(openMode & QIODevice::WriteOnly)) {
        // The server decides what exists, whatever copies there are.
        const FileFlags flags = fileFlags(FileFlags(ExistsFlag | FileType));
        if (!(flags & ExistsFlag)) {
            setError(QFile::OpenError,
                     QStringLiteral("cannot open the specified file %1 - does not exists").arg(m_serverPath));
            return false;
        }
        if (!(flags & FileType)) {
            setError(QFile::OpenError, QStringLiteral("cannot open the specified file %1 - is no file").arg(m_serverPath));
            return false;
        }

        const std::unique_ptr<QAbstractFileEngine> server = platformEngine(m_serverPath);
        QString local;
        if (m_cache->syncFileName(m_serverPath, server->fileTime(ModificationTime), server->size(), local)) {
            m_localPath = local;
            MZCOM_LOG(s_log, mzComLogTrace, QStringLiteral("should sync %1 to %2").arg(m_serverPath, local));
            if (fileExists(local)) {
                MZCOM_LOG(s_log, mzComLogTrace, QStringLiteral("opening cached file %1").arg(local));
                m_localEngine = PAbstractFileEngine::createPlatformEngine(local);
                if (m_localEngine->open(openMode, permissions)) {
                    m_isOpen = true;
                    return true;
                }
                // A copy that cannot be opened is passed over, and no new
                // copy is started.
                delete m_localEngine;
                m_localEngine = nullptr;
            } else {
                PSyncCopyAction::startUnlessRunning(m_cache, m_serverPath, local);
            }
        }
    }

    MZCOM_LOG(s_log, mzComLogDebug, QStringLiteral("sync: opening default for: %1").arg(m_serverPath));
    m_isOpen = PFileEngineDelegate::open(openMode, permissions);
    return m_isOpen;
}

bool PSyncedFileEngine::close()
{
    PRecursiveMutexLocker locker(&m_engineLock);
    return closeLocked();
}

bool PSyncedFileEngine::closeLocked()
{
    if (!m_isOpen)
        return false;
    m_isOpen = false;
    if (m_localEngine) {
        const bool closed = m_localEngine->close();
        delete m_localEngine;
        m_localEngine = nullptr;
        return closed;
    }
    return PFileEngineDelegate::close();
}

bool PSyncedFileEngine::flush()
{
    PRecursiveMutexLocker locker(&m_engineLock);
    // Closed underneath its file: nothing to flush, and the reason stays.
    if (!m_isOpen)
        return true;
    return m_localEngine ? m_localEngine->flush() : PFileEngineDelegate::flush();
}

qint64 PSyncedFileEngine::pos() const
{
    PRecursiveMutexLocker locker(&m_engineLock);
    return m_localEngine ? m_localEngine->pos() : PFileEngineDelegate::pos();
}

bool PSyncedFileEngine::seek(qint64 pos)
{
    PRecursiveMutexLocker locker(&m_engineLock);
    return m_localEngine ? m_localEngine->seek(pos) : PFileEngineDelegate::seek(pos);
}

bool PSyncedFileEngine::isSequential() const
{
    return false;
}

qint64 PSyncedFileEngine::readData(char *data, qint64 maxlen)
{
    PRecursiveMutexLocker locker(&m_engineLock);
    if (!m_isOpen) {
        // Closed underneath the reader by a changed server file.
        return -1;
    }
    return m_localEngine ? m_localEngine->read(data, maxlen) : PFileEngineDelegate::readData(data, maxlen);
}

qint64 PSyncedFileEngine::readLineData(char *data, qint64 maxlen)
{
    PRecursiveMutexLocker locker(&m_engineLock);
    if (!m_isOpen)
        return -1;
    return m_localEngine ? m_localEngine->readLine(data, maxlen) : PFileEngineDelegate::readLineData(data, maxlen);
}

void PSyncedFileEngine::setReopen(const QString &cachePath, uint kind)
{
    PRecursiveMutexLocker locker(&m_engineLock);
    // A writer works on the server file itself: neither a copy nor a change
    // of the server file makes what it does stale.
    if (!m_isOpen || (m_openMode & QIODevice::WriteOnly))
        return;
    if (m_localPath != cachePath) {
        MZCOM_LOG(s_log, mzComLogInfo,
                  QStringLiteral("cache paths differ: %1 -> %2 , closing engine").arg(m_localPath, cachePath));
    } else if (kind == PGlobalCache::CopyCompleted) {
        MZCOM_LOG(s_log, mzComLogDebug, QStringLiteral("reopen synced file for %1").arg(m_serverPath));
        const qint64 position = pos();
        closeLocked();
        if (openLocked(m_openMode, std::nullopt))
            seek(position);
        else
            MZCOM_LOG(s_log, mzComLogError, QStringLiteral("reopen failed for %1").arg(m_serverPath));
        return;
    } else if (kind != PGlobalCache::ServerFileChanged) {
        return;
    }
    MZCOM_LOG(s_log, mzComLogInfo, QStringLiteral("%1 is invalid -> closing and setting errno...").arg(m_serverPath));
    closeLocked();
    setError(QFile::ReadError, QStringLiteral("cached file out of date."));
}

// ---------------------------------------------------------------------------
// PSyncCopyAction

PSyncCopyAction::PSyncCopyAction(PGlobalCache *cache, const QString &serverPath, const QString &localPath)
    : m_cache(cache), m_serverPath(serverPath), m_localPath(localPath)
{
}

void PSyncCopyAction::startUnlessRunning(PGlobalCache *cache, const QString &serverPath, const QString &localPath)
{
    if (cache->setCopyRunning(serverPath, true)) {
        MZCOM_LOG(s_log, mzComLogDebug, QStringLiteral("doing copy in parallel: %1 -> %2").arg(serverPath, localPath));
        cache->copyPool()->start(new PSyncCopyAction(cache, serverPath, localPath));
    } else {
        MZCOM_LOG(s_log, mzComLogDebug,
                  QStringLiteral("parallel copy already in progress, skipping: %1 -> %2").arg(serverPath, localPath));
    }
}

void PSyncCopyAction::run()
{
    MZCOM_LOG(s_log, mzComLogDebug, QStringLiteral("start copy in parallel: %1 -> %2").arg(m_serverPath, m_localPath));
    const QString temporary = m_localPath + QLatin1String(".tmp");
    bool completed = false;
    if (!fileExists(temporary)) {
        // Both ends are plain files: no engine of the cache may serve them.
        const PAbstractFileEngine::PlatformScope platformOnly;
        // QFile::copy refuses an existing target and leaves nothing behind
        // when it fails.
        if (QFile::copy(m_serverPath, temporary)) {
            if (platformEngine(temporary)->rename(m_localPath))
                completed = true;
            else
                QFile::remove(temporary);
        }
    }
    if (completed) {
        MZCOM_LOG(s_log, mzComLogInfo, QStringLiteral("parallel copy of %1 finished").arg(m_serverPath));
        m_cache->markOpenEngines(m_serverPath, m_localPath, PGlobalCache::CopyCompleted);
    }
    m_cache->setCopyRunning(m_serverPath, false);
}
