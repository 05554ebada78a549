#include "TavoCore/qt/PCachedFileEngine.h"

#include "TavoCore/qt/PGlobalCache.h"

#include <QDir>

#include <cstring>

PCachedFileEngine::PCachedFileEngine(QAbstractFileEngine *platformEngine)
    : PFileEngineDelegate(platformEngine),
      m_cache(PGlobalCache::instance()),
      m_path(QDir::fromNativeSeparators(platformEngine->fileName(DefaultName)))
{
}

PCachedFileEngine::~PCachedFileEngine() = default;

PAbstractFileEngine *PCachedFileEngine::clone() const
{
    return new PCachedFileEngine(cloneEngine(engine()));
}

void PCachedFileEngine::invalidate() const
{
    m_cache->invalidate(m_path, true);
}

bool PCachedFileEngine::open(QIODevice::OpenMode openMode, std::optional<QFile::Permissions> permissions)
{
    m_mode = PassThrough;
    m_position = 0;
    m_data.clear();
    setError(QFile::NoError, QString());
    if (openMode & QIODevice::WriteOnly) {
        invalidate();
        return PFileEngineDelegate::open(openMode, permissions);
    }

    // Reading goes through the cache. QFile asks every engine for unbuffered
    // access, since QIODevice buffers itself, so that flag does not count.
    const FileFlags flags = fileFlags(FileFlags(ExistsFlag | FileType));
    if (m_cache->isMissing(m_path) || !(flags & ExistsFlag)) {
        setError(QFile::OpenError, QStringLiteral("cannot open the specified file %1 - does not exists").arg(m_path));
        return false;
    }
    if (!(flags & FileType)) {
        setError(QFile::OpenError, QStringLiteral("cannot open the specified file %1 - is no file").arg(m_path));
        return false;
    }
    if (m_cache->isSmallFile(m_path) && m_cache->getSmallFile(m_path, engine(), m_data)) {
        m_mode = WholeFile;
        return true;
    }
    m_data.clear();
    if (!PFileEngineDelegate::open(openMode, permissions))
        return false;
    m_mode = Blocks;
    m_blockStart = 0;
    return true;
}

bool PCachedFileEngine::close()
{
    if (m_mode == WholeFile)
        return true; // the platform engine was closed after the file was read
    return PFileEngineDelegate::close();
}

qint64 PCachedFileEngine::size() const
{
    return m_cache->fileSize(m_path);
}

qint64 PCachedFileEngine::pos() const
{
    if (m_mode == PassThrough)
        return PFileEngineDelegate::pos();
    return m_position;
}

bool PCachedFileEngine::seek(qint64 pos)
{
    if (m_mode == PassThrough)
        return PFileEngineDelegate::seek(pos);
    // Past the end is allowed (reads return nothing), before the start not.
    if (pos < 0)
        return false;
    m_position = pos;
    return true;
}

bool PCachedFileEngine::isSequential() const
{
    return m_mode == PassThrough && PFileEngineDelegate::isSequential();
}

bool PCachedFileEngine::remove()
{
    invalidate();
    return engine() && engine()->remove();
}

bool PCachedFileEngine::rename(const QString &newName)
{
    invalidate();
    return engine() && engine()->rename(newName);
}

bool PCachedFileEngine::renameOverwrite(const QString &newName)
{
    invalidate();
    return engine() && engine()->renameOverwrite(newName);
}

bool PCachedFileEngine::link(const QString &newName)
{
    invalidate();
    return engine() && engine()->link(newName);
}

bool PCachedFileEngine::mkdir(const QString &dirName, bool createParentDirectories,
                              std::optional<QFile::Permissions> permissions) const
{
    invalidate();
    return engine() && engine()->mkdir(dirName, createParentDirectories, permissions);
}

bool PCachedFileEngine::setSize(qint64 size)
{
    invalidate();
    return engine() && engine()->setSize(size);
}

bool PCachedFileEngine::setPermissions(uint perms)
{
    invalidate();
    return engine() && engine()->setPermissions(perms);
}

bool PCachedFileEngine::setFileTime(const QDateTime &newDate, FileTime time)
{
    invalidate();
    return engine() && engine()->setFileTime(newDate, time);
}

qint64 PCachedFileEngine::write(const char *data, qint64 len)
{
    invalidate();
    return PFileEngineDelegate::write(data, len);
}

QAbstractFileEngine::FileFlags PCachedFileEngine::fileFlags(FileFlags type) const
{
    if (type == Refresh)
        return PFileEngineDelegate::fileFlags(type);
    FileFlags flags = m_cache->fileFlags(m_path);
    // Permissions are not remembered: the platform engine answers them.
    if ((type & PermsMask) && engine())
        flags |= engine()->fileFlags(type & PermsMask) & PermsMask;
    return flags;
}

bool PCachedFileEngine::hasAccess(int kind) const
{
    return m_cache->hasAccess(m_path, kind);
}

QDateTime PCachedFileEngine::fileTime(FileTime time) const
{
    if (time == ModificationTime)
        return m_cache->fileTime(m_path, time);
    return PFileEngineDelegate::fileTime(time);
}

qint64 PCachedFileEngine::available(const char **bytes)
{
    if (m_mode == WholeFile) {
        const qint64 n = m_data.size() - m_position;
        *bytes = m_data.constData() + m_position;
        return qMax<qint64>(n, 0);
    }
    // Blocks: asked of the cache on every pass, so that a block dropped by a
    // write or a notice is read again.
    QAbstractFileEngine *platform = engine();
    QAbstractFileEngine *current = platform;
    const bool ok = m_cache->getBlock(m_path, current, m_position, m_blockStart, m_data);
    if (current != platform) {
        // The cache reopened the file and deleted the old engine.
        takeEngine();
        setEngine(current);
    }
    if (!ok) {
        m_data.clear();
        return 0;
    }
    const qint64 n = m_blockStart + m_data.size() - m_position;
    *bytes = m_data.constData() + (m_position - m_blockStart);
    return qMax<qint64>(n, 0);
}

qint64 PCachedFileEngine::readData(char *data, qint64 maxlen)
{
    if (m_mode == PassThrough)
        return PFileEngineDelegate::readData(data, maxlen);
    qint64 total = 0;
    while (total < maxlen) {
        const char *bytes = nullptr;
        const qint64 n = qMin(available(&bytes), maxlen - total);
        if (n <= 0)
            break;
        std::memcpy(data + total, bytes, size_t(n));
        m_position += n;
        total += n;
    }
    return total;
}

qint64 PCachedFileEngine::readLineData(char *data, qint64 maxlen)
{
    if (m_mode == PassThrough)
        return PFileEngineDelegate::readLineData(data, maxlen);
    qint64 total = 0;
    while (total < maxlen) {
        const char *bytes = nullptr;
        qint64 n = qMin(available(&bytes), maxlen - total);
        if (n <= 0)
            break;
        const void *newline = std::memchr(bytes, '\n', size_t(n));
        if (newline)
            n = static_cast<const char *>(newline) - bytes + 1;
        std::memcpy(data + total, bytes, size_t(n));
        m_position += n;
        total += n;
        if (newline)
            break;
    }
    return total;
}
