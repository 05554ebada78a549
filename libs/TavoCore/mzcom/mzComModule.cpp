#include "TavoCore/mzcom/mzComModule.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <dlfcn.h>

namespace {

QString resolveModulePath(const void *address)
{
    Dl_info info;
    if (!address || !dladdr(address, &info) || !info.dli_fname || !*info.dli_fname)
        return QString();
    QString path = QFile::decodeName(info.dli_fname);
    // The main program is reported by the name it was started with.
    if (!path.contains(QLatin1Char('/'))) {
        QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
        if (QFileInfo(exe).fileName() == path)
            return exe;
    }
    return QFileInfo(path).absoluteFilePath();
}

struct OwnPath {
    QString path;
    QString fileName;
};

const OwnPath &ownPath()
{
    static const OwnPath own = [] {
        OwnPath p;
        p.path = resolveModulePath(reinterpret_cast<const void *>(&ownModulePath));
        p.fileName = moduleFileNameOf(p.path);
        return p;
    }();
    return own;
}

} // namespace

void modulePathOfAddress(const void *address, char16_t *buffer, int capacity)
{
    if (!buffer || capacity <= 0)
        return;
    const QString path = resolveModulePath(address);
    const int n = qMin(int(path.size()), capacity - 1);
    memcpy(buffer, path.utf16(), size_t(n) * sizeof(char16_t));
    buffer[n] = 0;
}

QString modulePathOfAddress(const void *address)
{
    return resolveModulePath(address);
}

QString ownModulePath()
{
    return ownPath().path;
}

const char16_t *thisModulePath()
{
    return reinterpret_cast<const char16_t *>(ownPath().path.utf16());
}

const char16_t *thisModuleFileName()
{
    return reinterpret_cast<const char16_t *>(ownPath().fileName.utf16());
}

QString moduleFileNameOf(const QString &path)
{
    const qsizetype cut = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return cut < 0 ? path : path.mid(cut + 1);
}
