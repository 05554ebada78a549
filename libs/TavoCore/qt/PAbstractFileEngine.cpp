#include "TavoCore/qt/PAbstractFileEngine.h"

#include "TavoCore/qt/PEngineHandler.h"

#include <QtCore/private/qfiledevice_p.h>
#include <QtCore/private/qfsfileengine_p.h>

#include <QVariant>

#include <cstring>

namespace {

// Passes the result of a folder operation on, telling the engine handler
// when the operation succeeded.
bool folderChangedIf(bool ok)
{
    if (ok)
        PEngineHandler::folderChanged();
    return ok;
}

// Depth of platform-only sections (PlatformScope) on this thread.
thread_local int t_platformEngineDepth = 0;

// Reaches the protected engine accessor of a file device's private part.
// Qt exports no type information of its private classes, so the sanitizer's
// dynamic type check cannot run on this one call.
struct FileDeviceAccess : QFileDevicePrivate
{
    __attribute__((no_sanitize("vptr"))) static QAbstractFileEngine *engineOf(QFileDevice *file)
    {
        const auto *d = static_cast<const QFileDevicePrivate *>(QObjectPrivate::get(file));
        const auto accessor = &FileDeviceAccess::engine;
        return (d->*accessor)();
    }
};

} // namespace

// ---------------------------------------------------------------------------
// PAbstractFileEngine

PAbstractFileEngine::PAbstractFileEngine() = default;
PAbstractFileEngine::~PAbstractFileEngine() = default;

PAbstractFileEngine *PAbstractFileEngine::clone() const
{
    return nullptr;
}

QList<QAbstractFileEngine *> PAbstractFileEngine::entryEngineList(QDir::Filters filters,
                                                                  const QStringList &nameFilters)
{
    QList<QAbstractFileEngine *> engines;
    QString folder = fileName(DefaultName);
    if (!folder.endsWith(u'/'))
        folder += u'/';
    const QStringList names = entryList(filters, nameFilters);
    engines.reserve(names.size());
    for (const QString &name : names)
        engines.append(QAbstractFileEngine::create(folder + name));
    return engines;
}

bool PAbstractFileEngine::hasAccess(int kind) const
{
    FileFlags wanted;
    if (kind & ReadAccess)
        wanted |= ReadUserPerm;
    if (kind & WriteAccess)
        wanted |= WriteUserPerm;
    if (kind & ExecuteAccess)
        wanted |= ExeUserPerm;
    return wanted && (fileFlags(wanted) & wanted) == wanted;
}

void PAbstractFileEngine::setFile(QObject *file)
{
    m_file = file;
}

QAbstractFileEngine *PAbstractFileEngine::createPlatformEngine(const QString &path)
{
    if (!path.startsWith(u':'))
        return new QFSFileEngine(path);
    // Qt's resource engine is not exported: let Qt make it while the engine
    // handler stands aside on this thread.
    const PlatformScope platformOnly;
    return QAbstractFileEngine::create(path);
}

PAbstractFileEngine::PlatformScope::PlatformScope()
{
    ++t_platformEngineDepth;
}

PAbstractFileEngine::PlatformScope::~PlatformScope()
{
    --t_platformEngineDepth;
}

bool PAbstractFileEngine::creatingPlatformEngine()
{
    return t_platformEngineDepth > 0;
}

QAbstractFileEngine *PAbstractFileEngine::engineOf(QFileDevice *file)
{
    if (!file)
        return nullptr;
    return FileDeviceAccess::engineOf(file);
}

QAbstractFileEngine *PAbstractFileEngine::cloneEngine(const QAbstractFileEngine *engine)
{
    if (!engine)
        return nullptr;
    if (auto *own = dynamic_cast<const PAbstractFileEngine *>(engine))
        return own->clone();
    return createPlatformEngine(engine->fileName(DefaultName));
}

void PAbstractFileEngine::copyError(const QAbstractFileEngine *from)
{
    setError(from->error(), from->errorString());
}

template <class Result>
Result PFileEngineDelegate::keepError(Result result) const
{
    if (m_engine->error() != QFile::NoError)
        const_cast<PFileEngineDelegate *>(this)->copyError(m_engine);
    return result;
}

// ---------------------------------------------------------------------------
// PFileEngineDelegate

PFileEngineDelegate::PFileEngineDelegate(QAbstractFileEngine *engine) : m_engine(engine) { }

PFileEngineDelegate::~PFileEngineDelegate()
{
    delete m_engine;
}

void PFileEngineDelegate::setEngine(QAbstractFileEngine *engine)
{
    if (engine == m_engine)
        return;
    delete m_engine;
    m_engine = engine;
}

QAbstractFileEngine *PFileEngineDelegate::takeEngine()
{
    QAbstractFileEngine *engine = m_engine;
    m_engine = nullptr;
    return engine;
}

PAbstractFileEngine *PFileEngineDelegate::clone() const
{
    return new PFileEngineDelegate(cloneEngine(m_engine));
}

// Forwarding. The wrapped engine is set for every engine in a working chain;
// the fallbacks for a missing one answer as an absent file does.

bool PFileEngineDelegate::open(QIODevice::OpenMode openMode, std::optional<QFile::Permissions> permissions)
{
    m_unreadBuffer.clear(); // bytes of an earlier open are no part of this one
    if (!m_engine)
        return false;
    return keepError(m_engine->open(openMode, permissions));
}

bool PFileEngineDelegate::close()
{
    if (!m_engine)
        return false;
    return keepError(m_engine->close());
}

bool PFileEngineDelegate::flush()
{
    if (!m_engine)
        return false;
    return keepError(m_engine->flush());
}

bool PFileEngineDelegate::syncToDisk()
{
    return m_engine && m_engine->syncToDisk();
}

qint64 PFileEngineDelegate::size() const
{
    if (!m_engine)
        return 0;
    return keepError(m_engine->size());
}

qint64 PFileEngineDelegate::pos() const
{
    return m_engine ? m_engine->pos() - m_unreadBuffer.size() : 0;
}

bool PFileEngineDelegate::seek(qint64 pos)
{
    // The pushed-back bytes have no place in the wrapped file.
    if (!m_unreadBuffer.isEmpty() || !m_engine)
        return false;
    return keepError(m_engine->seek(pos));
}

bool PFileEngineDelegate::isSequential() const
{
    return m_engine && m_engine->isSequential();
}

bool PFileEngineDelegate::remove()
{
    return m_engine && m_engine->remove();
}

bool PFileEngineDelegate::copy(const QString &newName)
{
    return m_engine && m_engine->copy(newName);
}

bool PFileEngineDelegate::rename(const QString &newName)
{
    return m_engine && m_engine->rename(newName);
}

bool PFileEngineDelegate::renameOverwrite(const QString &newName)
{
    return m_engine && m_engine->renameOverwrite(newName);
}

bool PFileEngineDelegate::link(const QString &newName)
{
    return m_engine && m_engine->link(newName);
}

bool PFileEngineDelegate::mkdir(const QString &dirName, bool createParentDirectories,
                                std::optional<QFile::Permissions> permissions) const
{
    return m_engine && m_engine->mkdir(dirName, createParentDirectories, permissions);
}

bool PFileEngineDelegate::rmdir(const QString &dirName, bool recurseParentDirectories) const
{
    return m_engine && m_engine->rmdir(dirName, recurseParentDirectories);
}

bool PFileEngineDelegate::setSize(qint64 size)
{
    return m_engine && m_engine->setSize(size);
}

bool PFileEngineDelegate::caseSensitive() const
{
    return m_engine ? m_engine->caseSensitive() : true;
}

bool PFileEngineDelegate::isRelativePath() const
{
    return m_engine ? m_engine->isRelativePath() : QAbstractFileEngine::isRelativePath();
}

QStringList PFileEngineDelegate::entryList(QDir::Filters filters, const QStringList &filterNames) const
{
    return m_engine ? m_engine->entryList(filters, filterNames) : QAbstractFileEngine::entryList(filters, filterNames);
}

QList<QAbstractFileEngine *> PFileEngineDelegate::entryEngineList(QDir::Filters filters,
                                                                  const QStringList &nameFilters)
{
    if (auto *own = dynamic_cast<PAbstractFileEngine *>(m_engine))
        return own->entryEngineList(filters, nameFilters);
    return PAbstractFileEngine::entryEngineList(filters, nameFilters);
}

QAbstractFileEngine::FileFlags PFileEngineDelegate::fileFlags(FileFlags type) const
{
    if (!m_engine)
        return type == Refresh ? FileFlags(Refresh) : FileFlags();
    if (type == Refresh) {
        // The answer needs nothing from the chain, but the request drops what
        // the engines below remember about the file, so that a refreshed
        // QFileInfo sees the disk again.
        m_engine->fileFlags(Refresh);
        return Refresh;
    }
    return m_engine->fileFlags(type);
}

bool PFileEngineDelegate::hasAccess(int kind) const
{
    if (auto *own = dynamic_cast<const PAbstractFileEngine *>(m_engine))
        return own->hasAccess(kind);
    return PAbstractFileEngine::hasAccess(kind);
}

bool PFileEngineDelegate::setPermissions(uint perms)
{
    return m_engine && m_engine->setPermissions(perms);
}

QByteArray PFileEngineDelegate::id() const
{
    return m_engine ? m_engine->id() : QByteArray();
}

QString PFileEngineDelegate::fileName(FileName file) const
{
    return m_engine ? m_engine->fileName(file) : QString();
}

uint PFileEngineDelegate::ownerId(FileOwner owner) const
{
    return m_engine ? m_engine->ownerId(owner) : uint(-2);
}

QString PFileEngineDelegate::owner(FileOwner owner) const
{
    return m_engine ? m_engine->owner(owner) : QString();
}

bool PFileEngineDelegate::setFileTime(const QDateTime &newDate, FileTime time)
{
    return m_engine && m_engine->setFileTime(newDate, time);
}

QDateTime PFileEngineDelegate::fileTime(FileTime time) const
{
    return m_engine ? m_engine->fileTime(time) : QDateTime();
}

void PFileEngineDelegate::setFileName(const QString &file)
{
    if (m_engine)
        m_engine->setFileName(file);
}

int PFileEngineDelegate::handle() const
{
    return m_engine ? m_engine->handle() : -1;
}

bool PFileEngineDelegate::cloneTo(QAbstractFileEngine *target)
{
    return m_engine && m_engine->cloneTo(target);
}

QAbstractFileEngine::Iterator *PFileEngineDelegate::beginEntryList(QDir::Filters filters,
                                                                    const QStringList &filterNames)
{
    return m_engine ? m_engine->beginEntryList(filters, filterNames) : nullptr;
}

QAbstractFileEngine::Iterator *PFileEngineDelegate::endEntryList()
{
    return m_engine ? m_engine->endEntryList() : nullptr;
}

qint64 PFileEngineDelegate::takeUnread(char *data, qint64 maxlen, bool lineEnd, bool *lineEnded)
{
    *lineEnded = false;
    if (m_unreadBuffer.isEmpty() || maxlen <= 0)
        return 0;
    qint64 n = qMin<qint64>(m_unreadBuffer.size(), maxlen);
    if (lineEnd) {
        const qsizetype newline = m_unreadBuffer.indexOf('\n');
        if (newline >= 0) {
            *lineEnded = true;
            n = qMin<qint64>(n, newline + 1);
        }
    }
    std::memcpy(data, m_unreadBuffer.constData(), size_t(n));
    m_unreadBuffer.remove(0, n);
    return n;
}

qint64 PFileEngineDelegate::read(char *data, qint64 maxlen)
{
    bool lineEnded;
    const qint64 n = takeUnread(data, maxlen, false, &lineEnded);
    if (n >= maxlen)
        return n;
    const qint64 more = readData(data + n, maxlen - n);
    if (more < 0)
        return n > 0 ? n : -1;
    return n + more;
}

qint64 PFileEngineDelegate::readLine(char *data, qint64 maxlen)
{
    bool lineEnded;
    const qint64 n = takeUnread(data, maxlen, true, &lineEnded);
    if (lineEnded || n >= maxlen)
        return n;
    const qint64 more = readLineData(data + n, maxlen - n);
    if (more < 0)
        return n > 0 ? n : -1;
    return n + more;
}

qint64 PFileEngineDelegate::write(const char *data, qint64 len)
{
    if (!m_engine)
        return -1;
    const qint64 result = m_engine->write(data, len);
    // Also a success is copied: it clears an error of an earlier operation.
    copyError(m_engine);
    return result;
}

bool PFileEngineDelegate::extension(Extension extension, const ExtensionOption *option, ExtensionReturn *output)
{
    return m_engine && m_engine->extension(extension, option, output);
}

bool PFileEngineDelegate::supportsExtension(Extension extension) const
{
    return m_engine && m_engine->supportsExtension(extension);
}

bool PFileEngineDelegate::unread(const char *data, qint64 count)
{
    if (count > 0)
        m_unreadBuffer.prepend(data, count);
    return true;
}

qint64 PFileEngineDelegate::readData(char *data, qint64 maxlen)
{
    if (!m_engine)
        return -1;
    return keepError(m_engine->read(data, maxlen));
}

qint64 PFileEngineDelegate::readLineData(char *data, qint64 maxlen)
{
    if (!m_engine)
        return -1;
    return keepError(m_engine->readLine(data, maxlen));
}

// ---------------------------------------------------------------------------
// PFileEngine

PFileEngine::PFileEngine(QAbstractFileEngine *engine) : PFileEngineDelegate(engine) { }

PAbstractFileEngine *PFileEngine::clone() const
{
    return new PFileEngine(cloneEngine(engine()));
}

QStringList PFileEngine::modeNames() const
{
    if (!file())
        return QStringList();
    return file()->property("mode").toString().split(u',', Qt::SkipEmptyParts);
}

void PFileEngine::unwrapModes()
{
    if (!m_base || engine() == m_base)
        return;
    auto *layer = dynamic_cast<PFileEngineDelegate *>(engine());
    while (layer && layer->engine() != m_base)
        layer = dynamic_cast<PFileEngineDelegate *>(layer->engine());
    if (!layer)
        return; // a mode engine that cannot be taken apart keeps its chain
    layer->takeEngine();
    setEngine(m_base);
}

bool PFileEngine::open(QIODevice::OpenMode openMode, std::optional<QFile::Permissions> permissions)
{
    unwrapModes();
    m_base = engine();
    m_sizeCached = false;
    m_sizeCacheable = !(openMode & QIODevice::WriteOnly);
    if (!PFileEngineDelegate::open(openMode, permissions))
        return false;

    if (openMode & QIODevice::WriteOnly)
        PEngineHandler::folderChanged(); // the open may have made the file

    PEngineHandler *handler = PEngineHandler::instance();
    if (openMode & QIODevice::ReadOnly) {
        const QStringList names = modeNames();
        auto *current = dynamic_cast<PAbstractFileEngine *>(engine());
        if (current && !names.isEmpty() && handler->largestModeHeader(names) > 0) {
            takeEngine();
            setEngine(handler->wrapForReading(names, current, file()));
        }
    } else if ((openMode & QIODevice::WriteOnly) && !(openMode & QIODevice::Append) && file()) {
        const QStringList names = modeNames();
        for (qsizetype n = names.size() - 1; n >= 0; --n) {
            auto *current = dynamic_cast<PAbstractFileEngine *>(engine());
            PAbstractFileEngine *wrapped = current ? handler->wrapForWriting(names.at(n), current, file()) : nullptr;
            if (!wrapped) {
                PFileEngineDelegate::close();
                setError(QFile::OpenError,
                         QStringLiteral("No encoding \"%1\" for writing the file").arg(names.at(n)));
                return false;
            }
            takeEngine();
            setEngine(wrapped);
        }
    }
    return true;
}

qint64 PFileEngine::size() const
{
    if (!m_sizeCached) {
        m_sizeCached = true;
        m_cachedSize = PFileEngineDelegate::size();
    }
    const qint64 result = m_cachedSize;
    if (!m_sizeCacheable)
        m_sizeCached = false;
    return result;
}

bool PFileEngine::remove()
{
    return folderChangedIf(PFileEngineDelegate::remove());
}

bool PFileEngine::copy(const QString &newName)
{
    return folderChangedIf(PFileEngineDelegate::copy(newName));
}

bool PFileEngine::rename(const QString &newName)
{
    return folderChangedIf(PFileEngineDelegate::rename(newName));
}

bool PFileEngine::renameOverwrite(const QString &newName)
{
    return folderChangedIf(PFileEngineDelegate::renameOverwrite(newName));
}

bool PFileEngine::link(const QString &newName)
{
    return folderChangedIf(PFileEngineDelegate::link(newName));
}

bool PFileEngine::mkdir(const QString &dirName, bool createParentDirectories,
                        std::optional<QFile::Permissions> permissions) const
{
    return folderChangedIf(PFileEngineDelegate::mkdir(dirName, createParentDirectories, permissions));
}

bool PFileEngine::rmdir(const QString &dirName, bool recurseParentDirectories) const
{
    return folderChangedIf(PFileEngineDelegate::rmdir(dirName, recurseParentDirectories));
}
