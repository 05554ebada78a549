#include "TavoCore/qt/PFSFallbackEngine.h"

#include "TavoCore/qt/PFileEngineIterator.h"

#include <QDir>

namespace {

constexpr QAbstractFileEngine::FileFlags kPresent =
        QAbstractFileEngine::ExistsFlag | QAbstractFileEngine::DirectoryType | QAbstractFileEngine::FileType;
constexpr qint64 kCopyBufferSize = 0x8000;

bool isPresent(const QAbstractFileEngine *engine)
{
    const auto flags = engine->fileFlags(QAbstractFileEngine::TypesMask | QAbstractFileEngine::FlagsMask);
    return bool(flags & kPresent);
}

} // namespace

PFSFallbackEngine::PFSFallbackEngine(const QString &localPath, const QString &mountPoint, const QString &target)
    : PFileEngineDelegate(nullptr), m_target(target), m_mountPoint(mountPoint), m_localPath(localPath)
{
}

PFSFallbackEngine::~PFSFallbackEngine() = default;

QString PFSFallbackEngine::fallbackPath() const
{
    return m_target + m_localPath.mid(m_mountPoint.size());
}

std::unique_ptr<QAbstractFileEngine> PFSFallbackEngine::local() const
{
    return std::unique_ptr<QAbstractFileEngine>(createPlatformEngine(m_localPath));
}

QAbstractFileEngine *PFSFallbackEngine::resolveEngine() const
{
    if (engine())
        return engine();
    auto *self = const_cast<PFSFallbackEngine *>(this);
    std::unique_ptr<QAbstractFileEngine> localFile = local();
    if (isPresent(localFile.get())) {
        self->setEngine(new PFileEngineDelegate(localFile.release()));
        return engine();
    }
    std::unique_ptr<QAbstractFileEngine> fallback(QAbstractFileEngine::create(fallbackPath()));
    if (fallback && isPresent(fallback.get())) {
        self->setEngine(fallback.release());
        m_usesFallback = true;
    } else {
        self->setEngine(localFile.release());
    }
    return engine();
}

PAbstractFileEngine *PFSFallbackEngine::clone() const
{
    return new PFSFallbackEngine(m_localPath, m_mountPoint, m_target);
}

void PFSFallbackEngine::copyToLocal()
{
    QAbstractFileEngine *source = engine();
    if (!source->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return;
    std::unique_ptr<QAbstractFileEngine> destination = local();
    if (destination->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        QByteArray buffer(kCopyBufferSize, Qt::Uninitialized);
        for (;;) {
            const qint64 n = source->read(buffer.data(), buffer.size());
            if (n <= 0 || destination->write(buffer.constData(), n) != n)
                break;
        }
        destination->close();
    }
    source->close();
}

bool PFSFallbackEngine::open(QIODevice::OpenMode openMode, std::optional<QFile::Permissions> permissions)
{
    resolveEngine();
    if (PFileEngineDelegate::open(openMode, permissions))
        return true;

    // Reading a file that exists nowhere fails; it does not create one.
    const bool writing = openMode & (QIODevice::WriteOnly | QIODevice::Append);
    if (!m_usesFallback && !writing)
        return false;

    {
        const PlatformScope platformOnly;
        QDir().mkpath(QFileInfo(m_localPath).absolutePath());
    }
    if (m_usesFallback) {
        copyToLocal();
    } else {
        std::unique_ptr<QAbstractFileEngine> localFile = local();
        if (!isPresent(localFile.get())
            && localFile->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
            localFile->close();
    }
    setEngine(new PFileEngineDelegate(createPlatformEngine(m_localPath)));
    m_usesFallback = false;
    return PFileEngineDelegate::open(openMode, permissions);
}

// Data and metadata: from the engine that was chosen.

bool PFSFallbackEngine::close()
{
    resolveEngine();
    return PFileEngineDelegate::close();
}

bool PFSFallbackEngine::flush()
{
    resolveEngine();
    return PFileEngineDelegate::flush();
}

qint64 PFSFallbackEngine::size() const
{
    resolveEngine();
    return PFileEngineDelegate::size();
}

qint64 PFSFallbackEngine::pos() const
{
    resolveEngine();
    return PFileEngineDelegate::pos();
}

bool PFSFallbackEngine::seek(qint64 pos)
{
    resolveEngine();
    return PFileEngineDelegate::seek(pos);
}

bool PFSFallbackEngine::isSequential() const
{
    resolveEngine();
    return PFileEngineDelegate::isSequential();
}

bool PFSFallbackEngine::setSize(qint64 size)
{
    resolveEngine();
    return PFileEngineDelegate::setSize(size);
}

QAbstractFileEngine::FileFlags PFSFallbackEngine::fileFlags(FileFlags type) const
{
    resolveEngine();
    return PFileEngineDelegate::fileFlags(type);
}

bool PFSFallbackEngine::hasAccess(int kind) const
{
    resolveEngine();
    return PFileEngineDelegate::hasAccess(kind);
}

QByteArray PFSFallbackEngine::id() const
{
    resolveEngine();
    return PFileEngineDelegate::id();
}

uint PFSFallbackEngine::ownerId(FileOwner owner) const
{
    resolveEngine();
    return PFileEngineDelegate::ownerId(owner);
}

QString PFSFallbackEngine::owner(FileOwner owner) const
{
    resolveEngine();
    return PFileEngineDelegate::owner(owner);
}

int PFSFallbackEngine::handle() const
{
    resolveEngine();
    return PFileEngineDelegate::handle();
}

QDateTime PFSFallbackEngine::fileTime(FileTime time) const
{
    resolveEngine();
    return PFileEngineDelegate::fileTime(time);
}

bool PFSFallbackEngine::extension(Extension extension, const ExtensionOption *option, ExtensionReturn *output)
{
    resolveEngine();
    return PFileEngineDelegate::extension(extension, option, output);
}

bool PFSFallbackEngine::supportsExtension(Extension extension) const
{
    resolveEngine();
    return PFileEngineDelegate::supportsExtension(extension);
}

qint64 PFSFallbackEngine::readData(char *data, qint64 maxlen)
{
    resolveEngine();
    return PFileEngineDelegate::readData(data, maxlen);
}

qint64 PFSFallbackEngine::readLineData(char *data, qint64 maxlen)
{
    resolveEngine();
    return PFileEngineDelegate::readLineData(data, maxlen);
}

// Changes and names: the local file only; the target is never changed.

bool PFSFallbackEngine::remove()
{
    return local()->remove();
}

bool PFSFallbackEngine::copy(const QString &)
{
    return false;
}

bool PFSFallbackEngine::rename(const QString &newName)
{
    return local()->rename(newName);
}

bool PFSFallbackEngine::renameOverwrite(const QString &newName)
{
    return local()->renameOverwrite(newName);
}

bool PFSFallbackEngine::link(const QString &newName)
{
    return local()->link(newName);
}

bool PFSFallbackEngine::mkdir(const QString &dirName, bool createParentDirectories,
                              std::optional<QFile::Permissions> permissions) const
{
    return local()->mkdir(dirName, createParentDirectories, permissions);
}

bool PFSFallbackEngine::rmdir(const QString &dirName, bool recurseParentDirectories) const
{
    return local()->rmdir(dirName, recurseParentDirectories);
}

bool PFSFallbackEngine::caseSensitive() const
{
    return true;
}

bool PFSFallbackEngine::isRelativePath() const
{
    return false;
}

bool PFSFallbackEngine::setPermissions(uint perms)
{
    return local()->setPermissions(perms);
}

QString PFSFallbackEngine::fileName(FileName file) const
{
    return local()->fileName(file);
}

void PFSFallbackEngine::setFileName(const QString &file)
{
    m_localPath = file;
}

bool PFSFallbackEngine::setFileTime(const QDateTime &newDate, FileTime time)
{
    // Qt sets times through an open file: the chosen local one when it is.
    if (engine() && !m_usesFallback)
        return PFileEngineDelegate::setFileTime(newDate, time);
    return local()->setFileTime(newDate, time);
}

QAbstractFileEngine::Iterator *PFSFallbackEngine::beginEntryList(QDir::Filters filters,
                                                                const QStringList &filterNames)
{
    const QStringList localNames = platformEntryNames(m_localPath, filters, filterNames);
    const QStringList fallbackNames = folderEntryNames(fallbackPath(), filters, filterNames);
    return new PMergedFileEngineIterator(localNames, fallbackNames, filters, filterNames);
}
