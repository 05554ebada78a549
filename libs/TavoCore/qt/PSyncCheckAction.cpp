#include "TavoCore/qt/PSyncCheckAction.h"

#include "TavoCore/mzcom/mzComLog.h"
#include "TavoCore/qt/PGlobalCache.h"
#include "TavoCore/qt/PSyncedFileEngine.h"

#include <memory>

MZCOM_LOG_CATEGORY(s_log, "tessaro.libs.TavoCore.qt");

PSyncCheckAction::PSyncCheckAction(PGlobalCache *cache, const QString &fileName)
    : m_cache(cache), m_fileName(fileName)
{
}

void PSyncCheckAction::run()
{
    QString serverPath;
    QDateTime recorded;
    qint64 recordedSize = 0;
    // Temporary files and strangers in the folder are no copies.
    if (!m_cache->parseSyncFileName(m_fileName, serverPath, recorded, recordedSize))
        return;
    MZCOM_LOG(s_log, mzComLogTrace,
              QStringLiteral("checking for %1 with date %2").arg(serverPath, recorded.toString(Qt::ISODate)));

    const std::unique_ptr<QAbstractFileEngine> server(PAbstractFileEngine::createPlatformEngine(serverPath));
    const bool exists = server->fileFlags(QAbstractFileEngine::ExistsFlag) & QAbstractFileEngine::ExistsFlag;
    if (!exists) {
        m_cache->flushFileInfo();
        m_cache->flushBlocks();
        MZCOM_LOG(s_log, mzComLogInfo, QStringLiteral("%1 is removed").arg(serverPath));
        m_cache->markOpenEngines(serverPath, m_fileName, PGlobalCache::ServerFileChanged);
        removeLocalCopy();
        return;
    }
    // Older as well as newer times count: the copy is of another version.
    const bool changed = recorded.secsTo(server->fileTime(QAbstractFileEngine::ModificationTime)) != 0
            || server->size() != recordedSize;
    if (!changed)
        return;
    MZCOM_LOG(s_log, mzComLogInfo, QStringLiteral("%1 is changed").arg(serverPath));
    m_cache->flushFileInfo();
    m_cache->flushBlocks();
    m_cache->markOpenEngines(serverPath, m_fileName, PGlobalCache::ServerFileChanged);
    startSync(serverPath);
    removeLocalCopy();
}

void PSyncCheckAction::startSync(QString serverPath)
{
    const std::unique_ptr<QAbstractFileEngine> server(PAbstractFileEngine::createPlatformEngine(serverPath));
    QString localPath;
    if (!m_cache->syncFileName(serverPath, server->fileTime(QAbstractFileEngine::ModificationTime), server->size(),
                               localPath))
        return;
    const std::unique_ptr<QAbstractFileEngine> local(PAbstractFileEngine::createPlatformEngine(localPath));
    if (local->fileFlags(QAbstractFileEngine::ExistsFlag) & QAbstractFileEngine::ExistsFlag)
        return;
    PSyncCopyAction::startUnlessRunning(m_cache, serverPath, localPath);
}

void PSyncCheckAction::removeLocalCopy()
{
    const QString path = m_cache->settings().syncDir + u'/' + m_fileName;
    const std::unique_ptr<QAbstractFileEngine> local(PAbstractFileEngine::createPlatformEngine(path));
    if (!local->remove())
        MZCOM_LOG(s_log, mzComLogWarn, QStringLiteral("%1 could not be deleted...").arg(m_fileName));
}
