#include "TavoCore/qt/PMappedFilesystemEngine.h"

#include "TavoCore/mzcom/mzComLog.h"
#include "TavoCore/qt/PFileEngineIterator.h"

#include <QDir>

MZCOM_LOG_CATEGORY(s_log, "tessaro.libs.TavoCore.qt");

namespace {

// Replaces a leading from by to; from is compared in native form.
QString replacePrefix(const QString &path, const QString &from, const QString &to, const QString &mountPoint,
                      const QString &target)
{
    if (!QDir::toNativeSeparators(path).startsWith(QDir::toNativeSeparators(from), Qt::CaseSensitive))
        return path;
    const QString result = to + path.mid(from.size());
    MZCOM_LOG(s_log, mzComLogTrace,
              QStringLiteral("mapping %1=>%4 with %2=>%3").arg(path, mountPoint, target, result));
    return result;
}

} // namespace

PMappedFilesystemEngine::PMappedFilesystemEngine(const QString &mountPoint, const QString &target,
                                                 QAbstractFileEngine *engine)
    : PFileEngineDelegate(engine), m_mountPoint(mountPoint), m_target(target)
{
}

PMappedFilesystemEngine::~PMappedFilesystemEngine() = default;

QString PMappedFilesystemEngine::mapTo(const QString &path) const
{
    return replacePrefix(path, m_mountPoint, m_target, m_mountPoint, m_target);
}

QString PMappedFilesystemEngine::mapFrom(const QString &path) const
{
    return replacePrefix(path, m_target, m_mountPoint, m_mountPoint, m_target);
}

bool PMappedFilesystemEngine::copy(const QString &newName)
{
    return PFileEngineDelegate::copy(mapTo(newName));
}

bool PMappedFilesystemEngine::rename(const QString &newName)
{
    return PFileEngineDelegate::rename(mapTo(newName));
}

bool PMappedFilesystemEngine::renameOverwrite(const QString &newName)
{
    return PFileEngineDelegate::renameOverwrite(mapTo(newName));
}

bool PMappedFilesystemEngine::link(const QString &newName)
{
    return PFileEngineDelegate::link(mapTo(newName));
}

bool PMappedFilesystemEngine::mkdir(const QString &dirName, bool createParentDirectories,
                                    std::optional<QFile::Permissions> permissions) const
{
    return PFileEngineDelegate::mkdir(mapTo(dirName), createParentDirectories, permissions);
}

bool PMappedFilesystemEngine::rmdir(const QString &dirName, bool recurseParentDirectories) const
{
    return PFileEngineDelegate::rmdir(mapTo(dirName), recurseParentDirectories);
}

QString PMappedFilesystemEngine::fileName(FileName file) const
{
    const QString name = PFileEngineDelegate::fileName(file);
    MZCOM_LOG(s_log, mzComLogTrace, QStringLiteral("filename: %1 , %2").arg(name).arg(int(file)));
    switch (file) {
    case DefaultName:
    case PathName:
    case AbsoluteName:
    case AbsolutePathName:
    case AbsoluteLinkTarget:
    case CanonicalName:
    case CanonicalPathName:
        return mapFrom(name);
    default:
        return name;
    }
}

void PMappedFilesystemEngine::setFileName(const QString &file)
{
    PFileEngineDelegate::setFileName(mapTo(file));
}

QAbstractFileEngine::Iterator *PMappedFilesystemEngine::beginEntryList(QDir::Filters filters,
                                                                      const QStringList &filterNames)
{
    if (!engine())
        return nullptr;
    const QStringList names = folderEntryNames(engine()->fileName(DefaultName), filters, filterNames);
    return new PSimpleFileEngineIterator(names, filters, filterNames);
}
