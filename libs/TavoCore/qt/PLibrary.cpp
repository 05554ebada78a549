#include "TavoCore/qt/PLibrary.h"

#include "TavoCore/mzcom/mzComLog.h"
#include "TavoCore/qt/PConfig.h"
#include "TavoCore/qt/PPluginLoader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>

#include <cstring>
#include <dlfcn.h>
#include <elf.h>

MZCOM_LOG_CATEGORY(s_log, "tessaro.libs.TavoCore.qt.PLibrary");

namespace {

const QString kOptionsBlock = QStringLiteral("Options");
const QString kAddLibPath = QStringLiteral("AddLibPath");
const QString kPreLoadLib = QStringLiteral("PreLoadLib");

// Folders searched for the libraries a module needs: those of "AddLibPath"
// options, newest first, then the dependent-library folder.
struct SearchFolders {
    QMutex lock;
    QStringList added;
    QString dependent;
};

SearchFolders &searchFolders()
{
    static SearchFolders folders;
    return folders;
}

QStringList dependencyFolders()
{
    SearchFolders &f = searchFolders();
    QMutexLocker locker(&f.lock);
    QStringList folders = f.added;
    if (!f.dependent.isEmpty() && !folders.contains(f.dependent))
        folders << f.dependent;
    return folders;
}

// Libraries on their way in on this thread; a library that (through options
// or dependencies) asks for itself again is not prepared twice.
thread_local QSet<QString> t_preparing;

template <class T>
bool readAt(const uchar *data, qint64 size, quint64 offset, T &out)
{
    if (offset > quint64(size) || quint64(size) - offset < sizeof(T))
        return false;
    memcpy(&out, data + offset, sizeof(T));
    return true;
}

// What the loader will meet in a file: whether it is a shared object of this
// machine's kind, whether it is damaged, and the names of the libraries it
// needs. The system loader maps segments without checking them against the
// file's length, so a truncated module would fault instead of failing.
struct ElfInfo {
    bool native = false;
    bool damaged = false;
    QStringList needed;
};

ElfInfo inspectElf(const QString &fileName)
{
    ElfInfo result;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return result;
    const qint64 size = file.size();
    const uchar *data = size > 0 ? file.map(0, size) : nullptr;
    Elf64_Ehdr header;
    if (!data || !readAt(data, size, 0, header) || memcmp(header.e_ident, ELFMAG, SELFMAG) != 0
        || header.e_ident[EI_CLASS] != ELFCLASS64
        || header.e_ident[EI_DATA] != (Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? ELFDATA2LSB : ELFDATA2MSB))
        return result; // not ours to judge: the loader refuses it cleanly
    result.native = true;
    result.damaged = true;

    if (header.e_phentsize != sizeof(Elf64_Phdr))
        return result;
    QList<Elf64_Phdr> loads;
    Elf64_Phdr dynamic{};
    bool hasDynamic = false;
    for (quint64 i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr ph;
        if (!readAt(data, size, header.e_phoff + i * sizeof(Elf64_Phdr), ph))
            return result;
        const bool inside = ph.p_offset <= quint64(size) && quint64(size) - ph.p_offset >= ph.p_filesz;
        if ((ph.p_type == PT_LOAD || ph.p_type == PT_DYNAMIC) && !inside)
            return result;
        if (ph.p_type == PT_LOAD)
            loads << ph;
        else if (ph.p_type == PT_DYNAMIC) {
            dynamic = ph;
            hasDynamic = true;
        }
    }
    if (loads.isEmpty())
        return result;
    result.damaged = false;
    if (!hasDynamic)
        return result;

    quint64 strtabAddress = 0;
    quint64 strtabSize = 0;
    QList<quint64> needed;
    for (quint64 at = 0; at + sizeof(Elf64_Dyn) <= dynamic.p_filesz; at += sizeof(Elf64_Dyn)) {
        Elf64_Dyn entry;
        if (!readAt(data, size, dynamic.p_offset + at, entry) || entry.d_tag == DT_NULL)
            break;
        if (entry.d_tag == DT_NEEDED)
            needed << entry.d_un.d_val;
        else if (entry.d_tag == DT_STRTAB)
            strtabAddress = entry.d_un.d_ptr;
        else if (entry.d_tag == DT_STRSZ)
            strtabSize = entry.d_un.d_val;
    }
    // The string table is given by address: find its file offset through the
    // segment that maps it.
    const Elf64_Phdr *segment = nullptr;
    for (const Elf64_Phdr &ph : qAsConst(loads)) {
        if (strtabAddress >= ph.p_vaddr && strtabAddress - ph.p_vaddr < ph.p_filesz) {
            segment = &ph;
            break;
        }
    }
    if (!segment)
        return result;
    const quint64 strtabOffset = strtabAddress - segment->p_vaddr + segment->p_offset;
    strtabSize = qMin(strtabSize, quint64(size) - strtabOffset);
    const char *strtab = reinterpret_cast<const char *>(data + strtabOffset);
    for (quint64 offset : qAsConst(needed)) {
        if (offset >= strtabSize)
            continue;
        const size_t length = strnlen(strtab + offset, strtabSize - offset);
        if (offset + length < strtabSize) // terminated inside the table
            result.needed << QFile::decodeName(QByteArray(strtab + offset, qsizetype(length)));
    }
    return result;
}

bool isLoadedAlready(const QString &name)
{
    void *handle = dlopen(QFile::encodeName(name).constData(), RTLD_LAZY | RTLD_NOLOAD);
    if (!handle)
        return false;
    dlclose(handle);
    return true;
}

// Loads what the library needs from the search folders, so the system loader
// finds it in memory. What the folders lack is left to the system loader.
void loadDependencies(const QStringList &needed)
{
    if (needed.isEmpty())
        return;
    const QStringList folders = dependencyFolders();
    for (const QString &name : needed) {
        if (name.contains(QLatin1Char('/')) || isLoadedAlready(name))
            continue;
        for (const QString &folder : folders) {
            const QString candidate = QDir(folder).filePath(name);
            if (QFileInfo::exists(candidate)) {
                PLibrary(candidate).load();
                break;
            }
        }
    }
}

void prependToPath(const QString &folder)
{
    const QByteArray current = qgetenv("PATH");
    QByteArray path = QFile::encodeName(QDir::toNativeSeparators(folder));
    if (!current.isEmpty())
        path += QDir::listSeparator().toLatin1() + current;
    qputenv("PATH", path);
}

void applyLibraryOptions(const QString &fileName)
{
    PRefPtr<PConfig> config = PPluginLoader::instance()->getModuleConfig(fileName, false);
    if (!config)
        return;
    PRefPtr<PConfigBlock> block = config->getBlock(kOptionsBlock);
    if (!block)
        return;
    for (const PRefPtr<PConfigItem> &item : block->entries()) {
        if (item->testFlag(PConfigItem::CommentedOut | PConfigItem::Inactive))
            continue;
        const QString key = item->key();
        if (key == kAddLibPath) {
            for (int i = 0; i < item->valueCount(); ++i) {
                const QString folder = item->value(i)->toPathString();
                if (folder.isEmpty())
                    continue;
                prependToPath(folder);
                SearchFolders &f = searchFolders();
                QMutexLocker locker(&f.lock);
                f.added.removeAll(folder);
                f.added.prepend(folder);
            }
        } else if (key == kPreLoadLib) {
            for (int i = 0; i < item->valueCount(); ++i) {
                const QString library = item->value(i)->toPathString();
                if (!library.isEmpty())
                    PLibrary(library).load(); // stays loaded; the result does not matter
            }
        }
    }
}

void logFailure(const QString &error)
{
    MZCOM_LOG(g_mzComCodeTrack, mzComLogTrace, error);
    MZCOM_LOG(s_log, mzComLogError, error);
}

} // namespace

PLibrary::PLibrary(QObject *parent) : QLibrary(parent) {}

PLibrary::PLibrary(const QString &fileName, QObject *parent) : QLibrary(fileName, parent) {}

// The library stays loaded: QLibrary unloads only when asked to.
PLibrary::~PLibrary() = default;

bool PLibrary::prepare()
{
    const QString name = fileName();
    if (isLoaded() || name.isEmpty() || t_preparing.contains(name))
        return true;
    t_preparing.insert(name);
    applyLibraryOptions(name);
    const ElfInfo elf = inspectElf(name);
    if (!elf.damaged)
        loadDependencies(elf.needed);
    t_preparing.remove(name);
    if (elf.damaged) {
        m_error = QStringLiteral("Cannot load library %1: the file is truncated or damaged").arg(name);
        logFailure(m_error);
        return false;
    }
    m_error.clear();
    return true;
}

bool PLibrary::load()
{
    if (!prepare())
        return false;
    if (QLibrary::load())
        return true;
    logFailure(errorString());
    return false;
}

QFunctionPointer PLibrary::resolve(const char *symbol)
{
    if (!prepare())
        return nullptr;
    QFunctionPointer function = QLibrary::resolve(symbol);
    if (!function)
        logFailure(errorString());
    return function;
}

QString PLibrary::errorString() const
{
    return m_error.isEmpty() ? QLibrary::errorString() : m_error;
}

void PLibrary::setDependentLibraryPath(const QString &folder)
{
    SearchFolders &f = searchFolders();
    QMutexLocker locker(&f.lock);
    f.dependent = folder;
}

QString PLibrary::dependentLibraryPath()
{
    SearchFolders &f = searchFolders();
    QMutexLocker locker(&f.lock);
    return f.dependent;
}
