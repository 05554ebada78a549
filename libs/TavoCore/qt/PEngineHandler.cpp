#include "TavoCore/qt/PEngineHandler.h"

#include "TavoCore/mzcom/mzComAtomic.h"
#include "TavoCore/mzcom/mzComLog.h"
#include "TavoCore/qt/PAbstractFileEngine.h"
#include "TavoCore/qt/PCachedFileEngine.h"
#include "TavoCore/qt/PConfig.h"
#include "TavoCore/qt/PConfigValImpl.h"
#include "TavoCore/qt/PFSFallbackEngine.h"
#include "TavoCore/qt/PFSMountInjectionEngine.h"
#include "TavoCore/qt/PMappedFilesystemEngine.h"
#include "TavoCore/qt/PGlobalCache.h"
#include "TavoCore/qt/PPathName.h"
#include "TavoCore/qt/PSyncedFileEngine.h"

#include <QDir>
#include <QRegularExpression>

#include <climits>

MZCOM_LOG_CATEGORY(s_log, "tessaro.libs.TavoCore.qt");

// The folder below the data folder that the file cache serves unless the
// configuration names another root.
#ifndef NPO_CACHE_ROOT_FOLDER
#define NPO_CACHE_ROOT_FOLDER "libs"
#endif

namespace {

using HandlerInstance = mzComLazyInstanceT<PEngineHandler, -10000>;

// The cheap part of the prefix pattern: two or more ASCII letters, then ':'.
bool mayHavePrefix(const QString &path)
{
    const qsizetype colon = path.indexOf(u':');
    if (colon < 2)
        return false;
    for (qsizetype i = 0; i < colon; ++i) {
        const char16_t c = path.at(i).unicode();
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
            return false;
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// PAbstractFileEngineHandler

PAbstractFileEngineHandler::PAbstractFileEngineHandler()
{
    PEngineHandler::instance()->registerHandler(this);
}

PAbstractFileEngineHandler::~PAbstractFileEngineHandler()
{
    // Static handlers go before the engine handler at exit; the tables must
    // not keep pointers to them.
    if (PEngineHandler *handler = PEngineHandler::existing())
        handler->unregisterHandler(this);
}

QStringList PAbstractFileEngineHandler::modes() const
{
    return QStringList();
}

QStringList PAbstractFileEngineHandler::prefixes() const
{
    return QStringList();
}

QStringList PAbstractFileEngineHandler::extensions() const
{
    return QStringList();
}

PAbstractFileEngine *PAbstractFileEngineHandler::createEngine(PAbstractFileEngine *inner, const QString &,
                                                              const QString &, const QString &)
{
    delete inner;
    return nullptr;
}

PAbstractFileEngine *PAbstractFileEngineHandler::createExtEngine(PAbstractFileEngine *outer, const QString &,
                                                                 const QString &, const QString &)
{
    delete outer;
    return nullptr;
}

int PAbstractFileEngineHandler::headerSize() const
{
    return 0;
}

PAbstractFileEngine *PAbstractFileEngineHandler::createReadEngine(const QByteArray &, PAbstractFileEngine *,
                                                                  QObject *)
{
    return nullptr;
}

PAbstractFileEngine *PAbstractFileEngineHandler::createWriteEngine(PAbstractFileEngine *, QObject *)
{
    return nullptr;
}

// ---------------------------------------------------------------------------
// PEngineHandler: life

PEngineHandler *PEngineHandler::instance()
{
    return HandlerInstance::instance();
}

PEngineHandler *PEngineHandler::existing()
{
    return HandlerInstance::existing();
}

// Qt's list of file-engine handlers holds this; it asks it for every path.
class PEngineHandler::QtHook : public QAbstractFileEngineHandler
{
public:
    explicit QtHook(const PEngineHandler *owner) : m_owner(owner) { }
    QAbstractFileEngine *create(const QString &fileName) const override { return m_owner->create(fileName); }

private:
    const PEngineHandler *m_owner;
};

PEngineHandler::PEngineHandler() : m_hook(new QtHook(this)) { }

PEngineHandler::~PEngineHandler()
{
    delete m_hook;
}

void PEngineHandler::registerHandler(PAbstractFileEngineHandler *handler)
{
    // The handler is still being constructed: its names are asked for later.
    PWriteSpinLocker locker(&m_handlerLock);
    m_pendingHandlers.append(handler);
    m_handlersPending.storeRelease(1);
}

void PEngineHandler::unregisterHandler(PAbstractFileEngineHandler *handler)
{
    PWriteSpinLocker locker(&m_handlerLock);
    m_pendingHandlers.removeAll(handler);
    for (auto *table : {&m_prefixHandlers, &m_extensionHandlers, &m_modeHandlers})
        table->removeIf([handler](const auto &entry) { return entry.value() == handler; });
}

void PEngineHandler::enterPendingHandlers() const
{
    if (m_handlersPending.loadAcquire() != 1 || !m_handlersPending.testAndSetOrdered(1, 0))
        return;
    QList<PAbstractFileEngineHandler *> taken;
    {
        PWriteSpinLocker locker(&m_handlerLock);
        taken.swap(m_pendingHandlers);
    }
    for (PAbstractFileEngineHandler *handler : std::as_const(taken)) {
        // The names are asked for outside the lock: a handler may touch files.
        const QStringList modes = handler->modes();
        const QStringList prefixes = handler->prefixes();
        const QStringList extensions = handler->extensions();
        PWriteSpinLocker locker(&m_handlerLock);
        for (const QString &name : modes)
            m_modeHandlers.insert(name, handler);
        for (const QString &name : prefixes)
            m_prefixHandlers.insert(name, handler);
        for (const QString &name : extensions)
            m_extensionHandlers.insert(name, handler);
    }
}

PAbstractFileEngineHandler *PEngineHandler::handlerFor(const QHash<QString, PAbstractFileEngineHandler *> &table,
                                                       const QString &name) const
{
    PReadSpinLocker locker(&m_handlerLock);
    return table.value(name);
}

// ---------------------------------------------------------------------------
// Resolution

QAbstractFileEngine *PEngineHandler::create(const QString &fileName) const
{
    // A platform engine is being made on this thread: Qt's own choice.
    if (PAbstractFileEngine::creatingPlatformEngine())
        return nullptr;
    QString path = fileName;
    if (path.contains(u'$') || path.contains(u'%'))
        path = normalizePathText(expandVariables(path), false);
    enterPendingHandlers();
    return new PFileEngine(resolve(path));
}

PAbstractFileEngine *PEngineHandler::resolve(const QString &path) const
{
    if (path.isEmpty() || path.startsWith(u':'))
        return createStandardEngine(path);
    const bool plainName = !path.contains(u':') && !path.contains(u'/') && !path.contains(u'\\')
            && !path.contains(u'!');
    if (plainName)
        return createStandardEngine(path);
    if (PAbstractFileEngine *engine = createEngine(path))
        return engine;
    return createStandardEngine(path);
}

PAbstractFileEngine *PEngineHandler::createEngine(const QString &path) const
{
    const QString normalized = normalizePathText(path, false);
    PMountInfo mount;
    bool hasChildren = false;
    PAbstractFileEngine *engine = nullptr;
    if (m_mounts.find(normalized, &mount, &hasChildren)) {
        MZCOM_LOG(s_log, mzComLogTrace,
                  QStringLiteral("mount %1 %2=>%4").arg(normalized).arg(mount.mountPoint).arg(mount.target));
        const QString redirected = mount.target + normalized.mid(mount.mountPoint.size());
        switch (mount.kind) {
        case PMountKind::Overlay:
            engine = new PFSFallbackEngine(normalized, mount.mountPoint, mount.target);
            break;
        case PMountKind::Mapped: {
            PAbstractFileEngine *inner = createPrefixEngine(redirected);
            if (!inner)
                inner = createStandardEngine(redirected);
            engine = new PMappedFilesystemEngine(mount.mountPoint, mount.target, inner);
            break;
        }
        case PMountKind::Link:
            // Only a prefix or container handler serves a link's target.
            engine = createPrefixEngine(redirected);
            break;
        }
    }
    if (!engine)
        engine = createPrefixEngine(normalized);
    if (hasChildren && !PMountTable::injectionPaused(normalized)) {
        if (!engine)
            engine = createStandardEngine(path);
        engine = new PFSMountInjectionEngine(engine, &m_mounts);
    }
    return engine;
}

PAbstractFileEngine *PEngineHandler::createPrefixEngine(const QString &path) const
{
    if (mayHavePrefix(path)) {
        static const QRegularExpression pattern(QStringLiteral("^([a-zA-Z]{2,}):([^!]+)(!?.*)$"));
        const QRegularExpressionMatch match = pattern.match(path);
        if (match.hasMatch()) {
            PAbstractFileEngineHandler *handler = handlerFor(m_prefixHandlers, match.captured(1));
            if (!handler)
                return createStandardEngine(path);
            const QString innerPath = match.captured(2);
            PAbstractFileEngine *inner = createPrefixEngine(innerPath);
            return handler->createEngine(inner, match.captured(1), innerPath, match.captured(3).mid(1));
        }
    }
    const qsizetype bang = path.lastIndexOf(u'!');
    if (bang < 0)
        return nullptr;
    const qsizetype dot = path.lastIndexOf(u'.', bang);
    if (dot < 0)
        return nullptr;
    const QString extension = path.mid(dot + 1, bang - dot - 1);
    PAbstractFileEngineHandler *handler = handlerFor(m_extensionHandlers, extension);
    if (!handler)
        return nullptr;
    const QString outerPath = path.left(bang);
    return handler->createExtEngine(createPrefixEngine(outerPath), outerPath, extension, path.mid(bang + 1));
}

PAbstractFileEngine *PEngineHandler::createStandardEngine(const QString &path) const
{
    if (!path.startsWith(u'/') && path.indexOf(u':') >= 2) {
        bool searched = false;
        PAbstractFileEngine *engine = lookupSearchPath(path, &searched);
        if (searched)
            return engine;
    }
    QAbstractFileEngine *engine = PAbstractFileEngine::createPlatformEngine(path);
    if (m_useCacheFs.loadAcquire() && !path.startsWith(u':')) {
        const QString native = QDir::toNativeSeparators(normalizePathText(path, false));
        switch (PGlobalCache::instance()->engineChoice(native)) {
        case PGlobalCache::SyncedEngine:
            engine = new PSyncedFileEngine(engine);
            break;
        case PGlobalCache::CachedEngine:
            engine = new PCachedFileEngine(engine);
            break;
        case PGlobalCache::PlainEngine:
            break;
        }
    }
    return new PFileEngineDelegate(engine);
}

// The search-path form name:relative/path. Sets searched when the prefix has
// search paths; the engine is then that of the file found, or of a resource
// that does not exist.
PAbstractFileEngine *PEngineHandler::lookupSearchPath(const QString &path, bool *searched) const
{
    PRecursiveMutexLocker locker(&m_lookupMutex);
    const auto hit = m_lookupCache.constFind(path);
    if (hit != m_lookupCache.constEnd()) {
        *searched = true;
        MZCOM_LOG(s_log, mzComLogTrace, QStringLiteral("lookup hit %1 -> %2").arg(path, *hit));
        return resolve(*hit);
    }

    const qsizetype colon = path.indexOf(u':');
    const QStringList folders = QDir::searchPaths(path.left(colon));
    if (folders.isEmpty())
        return nullptr;
    *searched = true;
    const QString rest = u'/' + QDir::fromNativeSeparators(path.mid(colon + 1));
    for (const QString &folder : folders) {
        const QString full = folder + rest;
        const qsizetype slash = full.lastIndexOf(u'/');
        const QString dir = full.left(slash);
        const QString name = full.mid(slash + 1);
        MZCOM_LOG(s_log, mzComLogTrace, QStringLiteral("check dir %2 for %1").arg(path, dir));
        auto listing = m_directoryCache.find(dir);
        if (listing == m_directoryCache.end()) {
            MZCOM_LOG(s_log, mzComLogTrace, QStringLiteral("load dir %2 for %1").arg(path, dir));
            listing = m_directoryCache.insert(dir, QDir(dir).entryList());
            m_directoryCacheFilled.storeRelease(1);
        }
        if (listing->contains(name)) {
            const QString found = dir + u'/' + name;
            m_lookupCache.insert(path, found);
            MZCOM_LOG(s_log, mzComLogTrace, QStringLiteral("lookup found %1 -> %2").arg(path, found));
            return resolve(found);
        }
    }
    // No folder holds the name: a resource that does not exist.
    return createStandardEngine(QStringLiteral(":/nix"));
}

void PEngineHandler::clearDirectoryCache() const
{
    if (m_directoryCacheFilled.loadAcquire() == 0)
        return;
    PRecursiveMutexLocker locker(&m_lookupMutex);
    m_directoryCache.clear();
    m_directoryCacheFilled.storeRelease(0);
}

void PEngineHandler::folderChanged()
{
    if (PEngineHandler *handler = existing())
        handler->clearDirectoryCache();
}

// ---------------------------------------------------------------------------
// Mounts

bool PEngineHandler::mount(PMountKind kind, const QString &mountPoint, const QString &target)
{
    m_mounts.mount(kind, mountPoint, target);
    return true;
}

QList<PMountDefinition> PEngineHandler::mounts() const
{
    return m_mounts.mounts();
}

bool PEngineHandler::findMount(const QString &path, PMountInfo &info) const
{
    bool hasChildren;
    return m_mounts.find(path, &info, &hasChildren);
}

void PEngineHandler::rebuildMounts()
{
    m_mounts.rebuild();
}

// ---------------------------------------------------------------------------
// Configuration

bool PEngineHandler::useCacheFs() const
{
    return m_useCacheFs.loadAcquire();
}

void PEngineHandler::setUseCacheFs(bool on)
{
    m_useCacheFs.storeRelease(on ? 1 : 0);
}

namespace {

const QString AutomountBlock = QStringLiteral("AUTOMOUNT");
const QString FilesystemsBlock = QStringLiteral("FILESYSTEMS");

QStringList fieldsOf(const PRefPtr<PConfig> &config, const QString &key, const QString &block)
{
    return config->value(key, block)->toStringList(u',', u'"');
}

// The host program's name without folder and from its first "." on.
QString programBaseName()
{
    const QString name = fileNameOf(executablePath());
    return name.left(name.indexOf(u'.'));
}

} // namespace

bool PEngineHandler::readConfig(const QString &path)
{
    const PRefPtr<PConfig> config = PConfig::createFromFile(path, true);

    // Families of overlay mounts, one per matching folder entry.
    if (config->hasBlock(AutomountBlock)) {
        QStringList keys;
        config->findKeys(AutomountBlock, QStringLiteral("OVERLAY"), keys);
        for (const QString &key : std::as_const(keys)) {
            const QStringList fields = fieldsOf(config, key, AutomountBlock);
            if (fields.size() < 4) {
                MZCOM_LOG(s_log, mzComLogWarn, QStringLiteral("automount %1 needs four fields").arg(key));
                continue;
            }
            QDir folder(expandVariables(fields.at(0)));
            const QFileInfoList entries = folder.entryInfoList(QStringList{fields.at(1)},
                                                               QDir::AllEntries | QDir::NoDotAndDotDot);
            for (const QFileInfo &entry : entries) {
                QString mountPoint = fields.at(3);
                QString target = fields.at(2);
                for (QString *text : {&mountPoint, &target}) {
                    text->replace(QLatin1String("%f"), entry.absoluteFilePath());
                    text->replace(QLatin1String("%b"), entry.baseName());
                }
                mount(PMountKind::Overlay, mountPoint, target);
            }
        }
    }

    const QStringList mountPoints = config->items(FilesystemsBlock);
    for (const QString &mountPoint : mountPoints) {
        const QStringList fields = fieldsOf(config, mountPoint, FilesystemsBlock);
        if (fields.size() < 2 || fields.at(0).isEmpty()) {
            MZCOM_LOG(s_log, mzComLogWarn, QStringLiteral("file system %1 needs a type and a target").arg(mountPoint));
            continue;
        }
        switch (fields.at(0).at(0).unicode()) {
        case u'o':
            mount(PMountKind::Overlay, mountPoint, fields.at(1));
            break;
        case u'm':
            mount(PMountKind::Mapped, mountPoint, fields.at(1));
            break;
        case u'l':
            mount(PMountKind::Link, mountPoint, fields.at(1));
            break;
        default:
            break;
        }
    }
    rebuildMounts();

    // The program's own block replaces the general one entirely.
    QString block = QStringLiteral("CACHEFS(%1)").arg(programBaseName());
    if (!config->hasBlock(block)) {
        block = QStringLiteral("CACHEFS");
        if (!config->hasBlock(block))
            return true;
    }
    const auto value = [&config, &block](const char *key, const QString &defaultText) {
        return config->value(QLatin1String(key), block, defaultText);
    };
    if (!value("USECACHEFS", QStringLiteral("0"))->toBool()) {
        setUseCacheFs(false);
        return true;
    }

    PGlobalCache *cache = PGlobalCache::instance();
    PGlobalCache::Settings settings = cache->settings();
    const auto number = [&value](const char *key, const char *defaultText) {
        return value(key, QLatin1String(defaultText))->toInt();
    };
    // Seconds to milliseconds without overflow; not positive is refused later.
    const auto milliseconds = [&number](const char *key, const char *defaultText) {
        return int(qBound(qint64(0), qint64(number(key, defaultText)) * 1000, qint64(INT_MAX)));
    };
    settings.enabled = true;
    settings.dataFlushMs = milliseconds("DATAFLUSHSECONDS", "60");
    settings.cacheFlushMs = milliseconds("CACHEFLUSHSECONDS", "60");
    settings.blockCacheSize = number("LRUCACHESIZE", "50000000");
    settings.smallCacheSize = number("SMALLCACHESIZE", "50000000");
    settings.blockSize = number("LRUBLOCKSIZE", "16384");
    settings.smallFileSize = number("SMALLFILESIZE", "16384");
    settings.useNotify = number("USENOTIFY", "0") != 0;
    settings.notifyPort = quint16(number("NOTIFYPORT", "9011"));
    settings.numRetries = number("NUMRETRIES", "20");
    settings.retryWaitMs = quint32(qMax(number("RETRYWAIT", "1000"), 0));
    const QString root = value("CACHEROOT", QStringLiteral("$TESSARO_DATA/" NPO_CACHE_ROOT_FOLDER))->toPathString();
    settings.cacheRoot = QDir::toNativeSeparators(normalizePathText(root, false));
    settings.noCachePattern = value("NOCACHE", QString())->toString();
    settings.syncLocalPattern = value("SYNCLOCAL", QString())->toString();
    settings.cachePattern = value("CACHE", QString())->toString();
    settings.syncCheckMs = milliseconds("SYNCCHECKSECONDS", "600");
    settings.maxSyncThreads = number("MAXSYNCTHREADS", "25");
    const QString syncDir = value("SYNCDIR", settings.syncDir)->toString();
    settings.syncDir = normalizePathText(expandVariables(syncDir), false);
    cache->setSettings(settings);
    setUseCacheFs(true);

    // A folder that cannot be made shows when the first copy fails.
    QDir().mkpath(settings.syncDir);
    cache->startCleanup();
    return true;
}

bool loadFileSystemConfig(const QString &path)
{
    return PEngineHandler::instance()->readConfig(path);
}

void invalidateCachedFile(const QString &path)
{
    if (PGlobalCache *cache = PGlobalCache::existing())
        cache->invalidate(QDir::fromNativeSeparators(expandVariables(path)), true);
}

// ---------------------------------------------------------------------------
// Open modes

int PEngineHandler::largestModeHeader(const QStringList &modes) const
{
    int largest = 0;
    PReadSpinLocker locker(&m_handlerLock);
    for (const QString &mode : modes) {
        if (PAbstractFileEngineHandler *handler = m_modeHandlers.value(mode))
            largest = qMax(largest, handler->headerSize());
    }
    return largest;
}

PAbstractFileEngine *PEngineHandler::wrapForReading(const QStringList &modes, PAbstractFileEngine *engine,
                                                    QObject *file) const
{
    const int headerSize = largestModeHeader(modes);
    if (headerSize <= 0)
        return engine;
    QByteArray header(headerSize, Qt::Uninitialized);
    for (;;) {
        const qint64 got = engine->read(header.data(), headerSize);
        header.resize(qMax<qint64>(got, 0));
        PAbstractFileEngine *decoder = nullptr;
        for (const QString &mode : modes) {
            PAbstractFileEngineHandler *handler = handlerFor(m_modeHandlers, mode);
            if (handler && (decoder = handler->createReadEngine(header, engine, file)))
                break;
        }
        if (!decoder)
            break;
        // One layer is peeled per pass; the next header comes through it.
        engine = decoder;
        header.resize(headerSize);
    }
    engine->unread(header.constData(), header.size());
    return engine;
}

PAbstractFileEngine *PEngineHandler::wrapForWriting(const QString &mode, PAbstractFileEngine *engine,
                                                    QObject *file) const
{
    PAbstractFileEngineHandler *handler = handlerFor(m_modeHandlers, mode);
    return handler ? handler->createWriteEngine(engine, file) : nullptr;
}
