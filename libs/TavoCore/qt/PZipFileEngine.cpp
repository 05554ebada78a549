#include "TavoCore/qt/PZipFileEngine.h"

#include "TavoCore/mzcom/mzComLog.h"
#include "TavoCore/qt/PPathName.h"

#include <QAbstractEventDispatcher>
#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <QTimerEvent>

#include <algorithm>
#include <chrono>
#include <limits>

MZCOM_LOG_CATEGORY(s_engineLog, "tessaro.libs.TavoCore.qt.zipfile.engine");
MZCOM_LOG_CATEGORY(s_ioLog, "tessaro.libs.TavoCore.qt.zipfile.io");

namespace {

qint64 monotonicMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

QString parentOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash);
}

QString lastPartOf(const QString &path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QDateTime fromDosDate(quint32 t)
{
    const QDate date(int(t >> 25) + 1980, int((t >> 21) & 0x0F), int((t >> 16) & 0x1F));
    const QTime time(int((t >> 11) & 0x1F), int((t >> 5) & 0x3F), int(t & 0x1F) * 2);
    return QDateTime(date, time, Qt::LocalTime);
}

// Created during the library's start-up, in the thread that loads it.
PZipFileEngineHandler *const s_handler = PZipFileEngineHandler::instance();

} // namespace

// ---------------------------------------------------------------------------
// PZipFileDir

PZipFileDir::PZipFileDir(PZipFileEngineHandler *handler, const QString &archivePath)
    : m_archivePath(archivePath), m_handler(handler)
{
}

PZipFileDir::~PZipFileDir() = default;

QString PZipFileDir::normalizeInnerPath(const QString &innerPath)
{
    QString path = innerPath;
    path.replace(u'\\', u'/');
    if (path.endsWith(u'/'))
        path.chop(1);
    if (path.startsWith(u'/'))
        path.remove(0, 1);
    return path;
}

void PZipFileDir::updateContens()
{
    PRecursiveMutexLocker locker(&m_lock);
    if (m_loaded)
        return;
    m_loaded = true;
    MZCOM_LOG(s_engineLog, mzComLogInfo, QStringLiteral("open file %1").arg(m_archivePath));
    if (!m_archive)
        m_archive.reset(PUnzipArchive::open(m_archivePath));
    if (!m_archive)
        return;
    if (m_archive->goToFirstFile() != PUnzipArchive::Ok) {
        const QString message = QStringLiteral("goto first file failed for %1").arg(m_archivePath);
        MZCOM_LOG(g_mzComCodeTrack, mzComLogTrace, message);
        MZCOM_LOG(s_engineLog, mzComLogError, message);
        return;
    }

    // Folders already entered, so that each is listed once without a search.
    QSet<QString> knownDirs;
    const auto enterDir = [&](QString dir) {
        while (!dir.isEmpty() && !knownDirs.contains(dir)) {
            knownDirs.insert(dir);
            const QString parent = parentOf(dir);
            m_subdirsByDir[parent].append(dir);
            dir = parent;
        }
    };

    int code = PUnzipArchive::Ok;
    while (code == PUnzipArchive::Ok) {
        PUnzipFileInfo info;
        QByteArray rawName;
        Entry entry;
        if (m_archive->currentFileInfo(&info, &rawName) != PUnzipArchive::Ok
            || m_archive->filePos(&entry.position) != PUnzipArchive::Ok)
            break;
        entry.size = info.uncompressedSize64;
        entry.compressedSize = info.compressedSize64;
        entry.dosDate = info.dosDate;
        const QString name = decodeZipEntryName(rawName, info.flags);
        m_positions.insert(name, entry);
        if (name.endsWith(u'/')) {
            // An explicit folder entry makes the folder known, also when it
            // is empty.
            enterDir(name.chopped(1));
        } else {
            const QString dir = parentOf(name);
            m_filesByDir[dir].append(name);
            enterDir(dir);
        }
        code = m_archive->goToNextFile();
    }
}

const PZipFileDir::Entry *PZipFileDir::fileEntry(const QString &innerPath)
{
    const auto it = m_positions.constFind(normalizeInnerPath(innerPath));
    return it == m_positions.constEnd() ? nullptr : &it.value();
}

QStringList PZipFileDir::entryList(const QString &dirPath, QDir::Filters filters, const QStringList &nameFilters)
{
    const QString key = normalizeInnerPath(dirPath);
    updateContens();
    PRecursiveMutexLocker locker(&m_lock);

    QList<QRegularExpression> patterns;
    for (const QString &filter : nameFilters) {
        patterns.append(QRegularExpression(QRegularExpression::wildcardToRegularExpression(
                                                   filter, QRegularExpression::UnanchoredWildcardConversion),
                                           QRegularExpression::CaseInsensitiveOption));
    }
    const auto matches = [&patterns](const QString &name) {
        if (patterns.isEmpty())
            return true;
        return std::any_of(patterns.cbegin(), patterns.cend(), [&name](const QRegularExpression &pattern) {
            const QRegularExpressionMatch match = pattern.match(name);
            return match.hasMatch() && match.capturedStart() == 0 && match.capturedLength() == name.size();
        });
    };

    QStringList names;
    const auto collect = [&](const QHash<QString, QStringList> &byDir) {
        for (const QString &full : byDir.value(key)) {
            const QString name = lastPartOf(full);
            if (!name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && matches(name))
                names.append(name);
        }
    };
    if (filters & QDir::Files)
        collect(m_filesByDir);
    if (filters & QDir::Dirs)
        collect(m_subdirsByDir);
    return names;
}

qint64 PZipFileDir::entrySize(const QString &innerPath)
{
    updateContens();
    PRecursiveMutexLocker locker(&m_lock);
    const Entry *entry = fileEntry(innerPath);
    return entry ? qint64(entry->size) : 0;
}

QAbstractFileEngine::FileFlags PZipFileDir::entryFlags(const QString &innerPath)
{
    using Flags = QAbstractFileEngine::FileFlags;
    constexpr Flags readable = Flags(QAbstractFileEngine::ReadOwnerPerm | QAbstractFileEngine::ReadUserPerm
                                     | QAbstractFileEngine::ReadGroupPerm | QAbstractFileEngine::ReadOtherPerm);
    updateContens();
    PRecursiveMutexLocker locker(&m_lock);
    const QString key = normalizeInnerPath(innerPath);
    if (m_positions.contains(key) && !key.isEmpty())
        return QAbstractFileEngine::ExistsFlag | QAbstractFileEngine::FileType | readable;
    if (m_subdirsByDir.contains(key) || m_filesByDir.contains(key) || m_positions.contains(key + u'/'))
        return QAbstractFileEngine::ExistsFlag | QAbstractFileEngine::DirectoryType | readable;
    return Flags();
}

QDateTime PZipFileDir::entryTime(const QString &innerPath)
{
    updateContens();
    PRecursiveMutexLocker locker(&m_lock);
    const Entry *entry = fileEntry(innerPath);
    return entry ? fromDosDate(entry->dosDate) : QDateTime();
}

bool PZipFileDir::readEntry(const QString &innerPath, QByteArray *data)
{
    updateContens();
    PRecursiveMutexLocker locker(&m_lock);
    const Entry *entry = fileEntry(innerPath);
    if (!entry || !m_archive)
        return false;
    if (m_archive->goToFilePos(entry->position) != PUnzipArchive::Ok
        || m_archive->openCurrentFile() != PUnzipArchive::Ok)
        return false;
    // Deflate packs at most about 1:1032; a larger size in the header is a
    // lie that must not decide how much memory is taken up front.
    const quint64 expected = entry->size;
    const quint64 plausible = entry->compressedSize < expected / 1032 ? entry->compressedSize * 1032 + 65536 : expected;
    if (expected > quint64(std::numeric_limits<qsizetype>::max() / 2)) {
        m_archive->closeCurrentFile();
        return false;
    }
    QByteArray content;
    content.resize(qsizetype(std::min(expected, plausible)));
    qsizetype filled = 0;
    bool ok = true;
    while (quint64(filled) < expected) {
        if (filled == content.size())
            content.resize(qsizetype(std::min<quint64>(expected, quint64(content.size()) * 2 + 65536)));
        const qint64 n = m_archive->readCurrentFile(content.data() + filled, content.size() - filled);
        if (n <= 0) {
            ok = false;
            break;
        }
        filled += qsizetype(n);
    }
    // The whole entry must come out, with its checksum.
    if (m_archive->closeCurrentFile() != PUnzipArchive::Ok || !ok)
        return false;
    content.resize(filled);
    *data = content;
    return true;
}

// ---------------------------------------------------------------------------
// PZipFileEngineHandler

PZipFileEngineHandler::PZipFileEngineHandler() = default;

PZipFileEngineHandler::~PZipFileEngineHandler()
{
    PRecursiveMutexLocker locker(&m_lock);
    for (PZipFileDir *dir : std::as_const(m_cache))
        dir->deref();
    m_cache.clear();
}

PZipFileEngineHandler *PZipFileEngineHandler::instance()
{
    static PZipFileEngineHandler handler;
    return &handler;
}

QStringList PZipFileEngineHandler::extensions() const
{
    return {QStringLiteral("zip"), QStringLiteral("jar"), QStringLiteral("vxm"), QStringLiteral("ear"),
            QStringLiteral("war")};
}

PAbstractFileEngine *PZipFileEngineHandler::createExtEngine(PAbstractFileEngine *base, const QString &archive,
                                                            const QString &extension, const QString &inner)
{
    MZCOM_LOG(s_engineLog, mzComLogInfo, QStringLiteral("create %1 %2 %3").arg(archive, extension, inner));
    delete base; // the archive is read through a file of its own
    return new PZipFileEngineDelegateHelper(new PZipFileEngine(createZip(archive), archive, inner));
}

QString PZipFileEngineHandler::cacheKey(const QString &path)
{
    return QDir::toNativeSeparators(normalizePathString(path));
}

PZipFileDir *PZipFileEngineHandler::createZip(const QString &path)
{
    const QString key = cacheKey(path);
    PRecursiveMutexLocker locker(&m_lock);
    PZipFileDir *dir = m_cache.value(key);
    if (!dir) {
        MZCOM_LOG(s_engineLog, mzComLogInfo, QStringLiteral("loading zip file %1").arg(key));
        dir = new PZipFileDir(this, key);
        m_cache.insert(key, dir);
        MZCOM_LOG(s_engineLog, mzComLogInfo, QStringLiteral("loading zip file %1 done").arg(key));
        dir->ref(); // the cache's reference
    }
    dir->m_lastAccess = monotonicMs();
    dir->ref();
    ensureTimer();
    return dir;
}

void PZipFileEngineHandler::freeZip(PZipFileDir *dir)
{
    if (!dir)
        return;
    PRecursiveMutexLocker locker(&m_lock);
    const QString key = dir->archivePath();
    if (dir->deref()) {
        MZCOM_LOG(s_engineLog, mzComLogInfo, QStringLiteral("freeing zip file %1").arg(key));
        const auto it = m_cache.constFind(key);
        if (it != m_cache.constEnd() && it.value() == dir)
            m_cache.erase(it);
    }
}

int PZipFileEngineHandler::releaseIdle(qint64 idleMs)
{
    PRecursiveMutexLocker locker(&m_lock);
    const qint64 now = monotonicMs();
    int freed = 0;
    const QStringList keys = m_cache.keys();
    for (const QString &key : keys) {
        PZipFileDir *dir = m_cache.value(key);
        if (now - dir->m_lastAccess <= idleMs)
            continue;
        MZCOM_LOG(s_engineLog, mzComLogInfo, QStringLiteral("considering %1 for auto free").arg(key));
        if (dir->deref()) {
            MZCOM_LOG(s_engineLog, mzComLogInfo, QStringLiteral("freed zip file %1").arg(key));
            m_cache.remove(key);
            ++freed;
        } else {
            dir->ref(); // an engine still reads the archive
        }
    }
    return freed;
}

bool PZipFileEngineHandler::isCached(const QString &path) const
{
    PRecursiveMutexLocker locker(&m_lock);
    return m_cache.contains(cacheKey(path));
}

int PZipFileEngineHandler::cachedCount() const
{
    PRecursiveMutexLocker locker(&m_lock);
    return int(m_cache.size());
}

void PZipFileEngineHandler::ensureTimer()
{
    if (m_timerId != 0 || m_timerRequested)
        return;
    // Without an event loop in the handler's thread nothing would fire; the
    // next createZip tries again.
    if (!QAbstractEventDispatcher::instance(thread()))
        return;
    if (QThread::currentThread() == thread()) {
        m_timerId = startTimer(timerInterval);
        return;
    }
    m_timerRequested = true;
    QMetaObject::invokeMethod(
            this,
            [this] {
                PRecursiveMutexLocker locker(&m_lock);
                m_timerRequested = false;
                if (m_timerId == 0 && !m_cache.isEmpty())
                    m_timerId = startTimer(timerInterval);
            },
            Qt::QueuedConnection);
}

void PZipFileEngineHandler::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timerId) {
        QObject::timerEvent(event);
        return;
    }
    PRecursiveMutexLocker locker(&m_lock);
    releaseIdle(idleLimit);
    if (m_cache.isEmpty()) {
        MZCOM_LOG(s_engineLog, mzComLogInfo, QStringLiteral("last zip file free'd - killing timer"));
        killTimer(m_timerId);
        m_timerId = 0;
    }
}

// ---------------------------------------------------------------------------
// PZipFileEngine

PZipFileEngine::PZipFileEngine(PZipFileDir *dir, const QString &archivePath, const QString &innerPath)
    : PMemoryFileEngine(&s_ioLog),
      m_dir(dir),
      m_archivePath(archivePath),
      m_innerPath(PZipFileDir::normalizeInnerPath(innerPath))
{
}

PZipFileEngine::~PZipFileEngine()
{
    PZipFileEngineHandler::instance()->freeZip(m_dir);
}

PAbstractFileEngine *PZipFileEngine::clone() const
{
    return new PZipFileEngine(PZipFileEngineHandler::instance()->createZip(m_archivePath), m_archivePath,
                              m_innerPath);
}

bool PZipFileEngine::open(QIODevice::OpenMode openMode, std::optional<QFile::Permissions>)
{
    if (openMode & QIODevice::WriteOnly) {
        setError(QFile::OpenError, QStringLiteral("Entries of zip archives are read-only"));
        return false;
    }
    buffer().close();
    MZCOM_LOG(s_ioLog, mzComLogTrace, QStringLiteral("loading file %1").arg(m_innerPath));
    QByteArray data;
    if (!m_dir->readEntry(m_innerPath, &data)) {
        setError(QFile::OpenError, QStringLiteral("No readable entry %1 in %2").arg(m_innerPath, m_archivePath));
        return false;
    }
    MZCOM_LOG(s_ioLog, mzComLogTrace,
              QStringLiteral("loading file %1 done, data=%2").arg(m_innerPath).arg(data.size()));
    return openBuffer(data);
}

qint64 PZipFileEngine::size() const
{
    return m_dir->entrySize(m_innerPath);
}

void PZipFileEngine::setFileName(const QString &file)
{
    // Qt's folder iterator moves one engine from folder to folder.
    const qsizetype bang = file.lastIndexOf(u'!');
    if (bang < 0)
        return;
    const QString archive = file.left(bang);
    if (archive != m_archivePath) {
        PZipFileEngineHandler *handler = PZipFileEngineHandler::instance();
        PZipFileDir *dir = handler->createZip(archive);
        handler->freeZip(m_dir);
        m_dir = dir;
        m_archivePath = archive;
    }
    m_innerPath = PZipFileDir::normalizeInnerPath(file.mid(bang + 1));
    buffer().close();
}

bool PZipFileEngine::caseSensitive() const
{
    return false;
}

bool PZipFileEngine::isRelativePath() const
{
    // An entry's path is relative exactly when its archive's path is.
    return QDir::isRelativePath(m_archivePath);
}

QAbstractFileEngine::FileFlags PZipFileEngine::fileFlags(FileFlags) const
{
    return m_dir->entryFlags(m_innerPath);
}

QString PZipFileEngine::fileName(FileName file) const
{
    return engineFileName(m_archivePath + QStringLiteral("!/") + m_innerPath, file);
}

QDateTime PZipFileEngine::fileTime(FileTime) const
{
    return m_dir->entryTime(m_innerPath);
}

QAbstractFileEngine::Iterator *PZipFileEngine::beginEntryList(QDir::Filters filters, const QStringList &filterNames)
{
    return new PZipFileEngineIterator(m_dir, m_innerPath, filters, filterNames);
}

QString PZipFileEngine::traceName() const
{
    return m_innerPath;
}

// ---------------------------------------------------------------------------
// PZipFileEngineDelegateHelper

PZipFileEngineDelegateHelper::PZipFileEngineDelegateHelper(PZipFileEngine *engine) : PFileEngineDelegate(engine) { }

PZipFileEngineDelegateHelper::~PZipFileEngineDelegateHelper() = default;

PAbstractFileEngine *PZipFileEngineDelegateHelper::clone() const
{
    return new PZipFileEngineDelegateHelper(static_cast<PZipFileEngine *>(cloneEngine(engine())));
}

// ---------------------------------------------------------------------------
// PZipFileEngineIterator

// Qt's folder iterator filters what the engine lists and descends only into
// folders it was given, so the engine lists every name.
PZipFileEngineIterator::PZipFileEngineIterator(PZipFileDir *dir, const QString &innerPath, QDir::Filters filters,
                                               const QStringList &nameFilters)
    : PSimpleFileEngineIterator(dir->entryList(innerPath, QDir::Files | QDir::Dirs, QStringList()), filters,
                                nameFilters)
{
}
