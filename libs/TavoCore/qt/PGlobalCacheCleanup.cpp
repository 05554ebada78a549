#include "TavoCore/qt/PGlobalCacheCleanup.h"

#include "TavoCore/mzcom/mzComLog.h"
#include "TavoCore/qt/PAbstractFileEngine.h"
#include "TavoCore/qt/PGlobalCache.h"
#include "TavoCore/qt/PSyncCheckAction.h"

#include <QDir>
#include <QThreadPool>
#include <QTimerEvent>

#include <memory>

#include <sys/socket.h>

MZCOM_LOG_CATEGORY(s_log, "tessaro.libs.TavoCore.qt");

namespace {

// The limited broadcast address is sent to but not bound: the receiver
// listens on every IPv4 address then.
QHostAddress bindAddressFor(const QHostAddress &notifyAddress)
{
    if (notifyAddress == QHostAddress(QHostAddress::Broadcast))
        return QHostAddress(QHostAddress::AnyIPv4);
    return notifyAddress;
}

} // namespace

// ---------------------------------------------------------------------------
// PGlobalCacheCleanup

PGlobalCacheCleanup::PGlobalCacheCleanup(PGlobalCache *cache) : m_cache(cache) { }

PGlobalCacheCleanup::~PGlobalCacheCleanup() = default;

void PGlobalCacheCleanup::requestStop()
{
    m_stopRequested.storeRelease(1);
    exit(0);
}

void PGlobalCacheCleanup::run()
{
    MZCOM_LOG(s_log, mzComLogInfo, QStringLiteral("cache thread started..."));
    {
        // Made here, so that its socket and timers belong to this thread.
        PCacheProtocol protocol(m_cache);
        while (!m_stopRequested.loadAcquire())
            exec();
        MZCOM_LOG(s_log, mzComLogInfo, QStringLiteral("cache thread done..."));
    }
}

// ---------------------------------------------------------------------------
// PCacheProtocol

PCacheProtocol::PCacheProtocol(PGlobalCache *cache) : m_cache(cache)
{
    const PGlobalCache::Settings settings = cache->settings();
    m_port = settings.notifyPort;
    m_address = settings.notifyAddress;
    m_useNotify = settings.useNotify;
    // A failed bind leaves the process deaf to notices but able to send.
    if (m_useNotify)
        m_socket.bind(bindAddressFor(m_address), m_port,
                      QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint);
    connect(&m_socket, &QUdpSocket::readyRead, this, &PCacheProtocol::onData);

    m_notifyTimer = startTimer(1000);
    m_cacheFlushTimer = startTimer(settings.cacheFlushMs);
    m_dataFlushTimer = startTimer(settings.dataFlushMs);
    m_syncTimer = startTimer(settings.syncCheckMs);

    cache->checkPool()->setMaxThreadCount(settings.maxSyncThreads);
    cache->checkPool()->setExpiryTimeout(settings.syncCheckMs / 4);
}

PCacheProtocol::~PCacheProtocol() = default;

void PCacheProtocol::sendNotify(QUdpSocket &socket, const QString &path, const QHostAddress &address,
                                quint16 port)
{
    MZCOM_LOG(s_log, mzComLogInfo, QStringLiteral("notify %1").arg(path));
    socket.writeDatagram(path.toUtf8(), address, port);
}

void PCacheProtocol::sendPending()
{
    const QStringList paths = m_cache->takePendingNotify();
    if (paths.isEmpty())
        return;
    QUdpSocket socket;
    socket.bind(bindAddressFor(m_address), 0);
    const int on = 1;
    ::setsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_BROADCAST, &on, sizeof(on));
    for (const QString &path : paths)
        sendNotify(socket, path, m_address, m_port);
    socket.close();
}

void PCacheProtocol::timerEvent(QTimerEvent *event)
{
    const int id = event->timerId();
    if (m_useNotify && id == m_notifyTimer)
        sendPending();
    if (id == m_dataFlushTimer)
        m_cache->flushFileInfo();
    if (id == m_cacheFlushTimer)
        m_cache->flushBlocks();
    if (id == m_syncTimer)
        syncUpdate();
}

void PCacheProtocol::onData()
{
    // Every datagram waiting: an unread one would wait for the next arrival.
    while (m_socket.hasPendingDatagrams()) {
        const qint64 size = m_socket.pendingDatagramSize();
        QByteArray buffer(qMax<qint64>(size, 0), Qt::Uninitialized);
        const qint64 got = m_socket.readDatagram(buffer.data(), buffer.size());
        MZCOM_LOG(s_log, mzComLogInfo, QStringLiteral("recv %1").arg(QString::fromUtf8(buffer)));
        if (size < 0 || got != size) {
            MZCOM_LOG(s_log, mzComLogWarn,
                      QStringLiteral("dropping notice of %1 bytes, %2 read").arg(size).arg(got));
            continue;
        }
        const qsizetype zero = buffer.indexOf('\0');
        if (zero >= 0)
            buffer.truncate(zero);
        // Received notices are never passed on.
        m_cache->invalidate(QString::fromUtf8(buffer), false);
    }
}

void PCacheProtocol::syncUpdate()
{
    QThreadPool *pool = m_cache->checkPool();
    if (pool->activeThreadCount() > 0)
        return;
    const PGlobalCache::Settings settings = m_cache->settings();
    const std::unique_ptr<QAbstractFileEngine> root(PAbstractFileEngine::createPlatformEngine(settings.cacheRoot));
    if (settings.cacheRoot.isEmpty() || !(root->fileFlags(QAbstractFileEngine::ExistsFlag) & QAbstractFileEngine::ExistsFlag)) {
        MZCOM_LOG(s_log, mzComLogWarn,
                  QStringLiteral("filer connection lost - skipping check... (%1)").arg(settings.cacheRoot));
        return;
    }
    QStringList names;
    {
        // The copy folder is a local folder: no engine of the cache lists it.
        const PAbstractFileEngine::PlatformScope platformOnly;
        names = QDir(settings.syncDir).entryList(QDir::Files);
    }
    for (const QString &name : std::as_const(names))
        pool->start(new PSyncCheckAction(m_cache, name));
}
