#include "TavoCore/qt/PZipArchive.h"

#include "TavoCore/qt/PZipDeleter.h"
#include "TavoCore/qt/PZipReader.h"
#include "TavoCore/qt/PZipWriter.h"
#include "TavoCore/qt/reference.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <memory>

namespace {

// An entry name that stays inside the folder it is extracted to.
bool isSafeEntryName(const QString &name)
{
    QString path = name;
    path.replace(u'\\', u'/');
    if (path.isEmpty() || path.startsWith(u'/') || path.contains(QChar(0))
        || (path.size() >= 2 && path.at(1) == u':'))
        return false;
    const QStringList parts = path.split(u'/');
    return !parts.contains(QStringLiteral(".."));
}

// Whether path lies in (or is) the folder; both canonical.
bool isInside(const QString &path, const QString &folder)
{
    return path == folder || path.startsWith(folder.endsWith(u'/') ? folder : folder + u'/');
}

} // namespace

QString PZipNameNode::fullPath() const
{
    QStringList parts;
    for (const PZipNameNode *node = this; node && node->parent; node = node->parent)
        parts.prepend(node->name);
    return parts.join(u'/');
}

class PZipArchivePrivate : public PPrivateData<PZipArchive>
{
public:
    explicit PZipArchivePrivate(PZipArchive *owner) : PPrivateData(owner) { resetTree(); }
    ~PZipArchivePrivate() override { freeNode(root); }

    QString archiveName;
    int mode = PZipArchive::NoMode;
    PZipReader reader;
    PZipWriter writer;
    PZipDeleter deleter;
    PZipNameNode *root = nullptr;
    // Lower-case full path to node, so that filling the tree needs no
    // search among siblings.
    QHash<QString, PZipNameNode *> index;

    int openIn(int newMode)
    {
        switch (newMode) {
        case PZipArchive::ReadMode:
            return reader.open(archiveName);
        case PZipArchive::WriteMode:
            return writer.open(archiveName, 1);
        case PZipArchive::DeleteMode:
            return deleter.setFileName(archiveName);
        default:
            return PZipOk;
        }
    }

    int closeCurrent()
    {
        switch (mode) {
        case PZipArchive::ReadMode:
            return reader.close();
        case PZipArchive::WriteMode:
            return writer.close();
        case PZipArchive::DeleteMode:
            return deleter.execute();
        default:
            return PZipOk;
        }
    }

    // --- name tree

    void resetTree()
    {
        freeNode(root);
        index.clear();
        root = new PZipNameNode;
        root->name = QStringLiteral("/");
        root->isDirectory = true;
    }

    static void freeNode(PZipNameNode *node)
    {
        while (node) {
            PZipNameNode *next = node->next;
            freeNode(node->child);
            delete node;
            node = next;
        }
    }

    PZipNameNode *child(PZipNameNode *parent, const QString &name, const QString &key, bool isDirectory)
    {
        if (PZipNameNode *found = index.value(key))
            return found;
        auto *node = new PZipNameNode;
        node->name = name;
        node->isDirectory = isDirectory;
        node->parent = parent;
        // Appended, so that siblings keep the archive's order.
        PZipNameNode **slot = &parent->child;
        while (*slot)
            slot = &(*slot)->next;
        *slot = node;
        index.insert(key, node);
        return node;
    }

    void addName(const QString &entryName)
    {
        QString path = entryName;
        path.replace(u'\\', u'/');
        const bool isDirectoryEntry = path.endsWith(u'/');
        const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
        PZipNameNode *node = root;
        QString key;
        for (qsizetype i = 0; i < parts.size(); ++i) {
            key += (i ? QStringLiteral("/") : QString()) + parts.at(i).toLower();
            const bool last = i + 1 == parts.size();
            node = child(node, parts.at(i), key, !last || isDirectoryEntry);
            if (!last)
                node->isDirectory = true; // also when a file of that name came first
        }
        if (node != root)
            node->entryName = entryName;
    }

    void fillTree()
    {
        resetTree();
        PZipReader walker;
        if (walker.open(archiveName) != PZipOk || walker.goToFirstFile() != PZipOk)
            return;
        PZipFileInfo info;
        do {
            if (walker.getCurrentFileInfo(&info) != PZipOk)
                return;
            addName(info.fileName());
        } while (walker.goToNextFile() == PZipOk);
    }

    PZipNameNode *find(const QString &path) const
    {
        QString rest = path;
        if (rest.size() >= 2 && rest.at(1) == u':')
            rest.remove(0, 2);
        while (rest.startsWith(u'/'))
            rest.remove(0, 1);
        while (rest.startsWith(u'\\'))
            rest.remove(0, 1);
        if (rest.isEmpty() || rest.startsWith(u'#'))
            return root;
        rest.replace(u'\\', u'/');
        return index.value(rest.toLower());
    }

    // Queues every entry at or below the node.
    void queueBelow(const PZipNameNode *node)
    {
        if (!node->entryName.isEmpty())
            deleter.add(node->entryName);
        for (const PZipNameNode *c = node->child; c; c = c->next)
            queueBelow(c);
    }

    void forget(const PZipNameNode *node)
    {
        index.remove(node->fullPath().toLower());
        for (const PZipNameNode *c = node->child; c; c = c->next)
            forget(c);
    }

    void removeNode(PZipNameNode *node)
    {
        if (node == root) {
            resetTree();
            return;
        }
        forget(node);
        PZipNameNode **slot = &node->parent->child;
        while (*slot != node)
            slot = &(*slot)->next;
        *slot = node->next;
        node->next = nullptr;
        freeNode(node);
    }

    // Extracts the reader's current entry below folder (canonical).
    int extractCurrent(const QString &folder)
    {
        PZipFileInfo info;
        int result = reader.getCurrentFileInfo(&info);
        if (result != PZipOk)
            return result;
        const QString name = info.fileName();
        if (!isSafeEntryName(name))
            return PZipErrBadArchive;
        const QString target = folder + u'/' + QString(name).replace(u'\\', u'/');
        if (target.endsWith(u'/'))
            return QDir().mkpath(target) && isInside(QFileInfo(target).canonicalFilePath(), folder) ? PZipOk
                                                                                                   : PZipErrIo;
        const QString parent = QFileInfo(target).absolutePath();
        // A link already in the folder must not carry the data elsewhere.
        if (!QDir().mkpath(parent) || !isInside(QFileInfo(parent).canonicalFilePath(), folder)
            || QFileInfo(target).isSymLink())
            return PZipErrIo;
        result = reader.openCurrentFile(0);
        if (result != PZipOk)
            return result;
        return extractOpenEntry(QDir::toNativeSeparators(target));
    }

    // Extracts the open entry and closes it; a file whose checksum does not
    // match is not kept.
    int extractOpenEntry(const QString &diskPath)
    {
        const int result = reader.extractCurrentFile(diskPath);
        const int closed = reader.closeCurrentFile();
        if (result == PZipOk && closed == PZipErrCrc) {
            QFile::remove(diskPath);
            return PZipErrCrc;
        }
        return result;
    }
};

PZipArchive::PZipArchive() : d(new PZipArchivePrivate(this)) { }

PZipArchive::~PZipArchive()
{
    CloseArchive();
    delete d;
}

int PZipArchive::mode() const
{
    return d->mode;
}

QString PZipArchive::archiveName() const
{
    return d->archiveName;
}

const PZipNameNode *PZipArchive::findNode(const QString &path) const
{
    return d->find(path);
}

int PZipArchive::OpenArchive(const QString &archivePath, int mode)
{
    d->archiveName = archivePath;
    d->mode = mode;
    d->fillTree();
    return d->openIn(mode);
}

int PZipArchive::CloseArchive()
{
    const int result = d->closeCurrent();
    d->mode = NoMode;
    return result;
}

int PZipArchive::OpenFileInArchive(const QString &entryName, int mode)
{
    if (d->archiveName.isEmpty() || d->mode == DeleteMode)
        return PZipErrParam;
    if (mode != d->mode) {
        int result = d->closeCurrent();
        if (result == PZipOk)
            result = d->openIn(mode);
        d->mode = mode;
        if (result != PZipOk)
            return result;
    }
    if (mode == ReadMode)
        return d->reader.openFile(entryName, 0);
    if (mode == WriteMode) {
        const int result = d->writer.openNewFile(entryName, QDateTime::currentDateTime(), 9);
        if (result == PZipOk)
            d->addName(entryName);
        return result;
    }
    return PZipOk;
}

int PZipArchive::CloseFileInArchive()
{
    if (d->mode == ReadMode)
        return d->reader.closeCurrentFile();
    if (d->mode == WriteMode)
        return d->writer.closeFile();
    return PZipErrParam;
}

int PZipArchive::ReadInArchive(char *memory, int length)
{
    if (d->mode != ReadMode)
        return PZipErrParam;
    const qint64 n = d->reader.read(memory, length);
    return n < 0 ? PZipErrIo : int(n);
}

int PZipArchive::WriteInArchive(const char *memory, int length)
{
    if (d->mode != WriteMode)
        return PZipErrParam;
    return d->writer.write(memory, length);
}

int PZipArchive::AddFileToArchive(const QString &diskPath, const QString &entryName)
{
    if (d->mode != WriteMode)
        return PZipErrParam;
    const int result = d->writer.addFile(diskPath, entryName, 0, 9);
    if (result == PZipOk)
        d->addName(entryName);
    return result;
}

int PZipArchive::ExtractFileToDisk(const QString &entryName, const QString &diskPath)
{
    if (d->mode != ReadMode)
        return PZipErrParam;
    const int opened = d->reader.openFile(entryName, 0);
    if (opened != PZipOk)
        return opened;
    return d->extractOpenEntry(diskPath);
}

int PZipArchive::ExtractAllToDisk(const QString &folderPath)
{
    if (d->mode != ReadMode)
        return PZipErrParam;
    if (!QDir().mkpath(folderPath))
        return PZipErrIo;
    const QString folder = QFileInfo(folderPath).canonicalFilePath();
    int code = d->reader.goToFirstFile();
    if (code != PZipOk)
        return code;
    // Every entry is tried; the first failure is the result.
    int result = PZipOk;
    while (code == PZipOk) {
        const int extracted = d->extractCurrent(folder);
        if (result == PZipOk)
            result = extracted;
        code = d->reader.goToNextFile();
    }
    if (code != PZipEndOfList && result == PZipOk)
        result = code;
    return result;
}

int PZipArchive::DeleteFileInArchive(const QString &entryName)
{
    if (d->mode != DeleteMode) {
        int result = PZipOk;
        if (d->mode == ReadMode)
            result = d->reader.close();
        else if (d->mode == WriteMode)
            result = d->writer.close();
        if (result == PZipOk)
            d->deleter.setFileName(d->archiveName);
        d->mode = DeleteMode;
        if (result != PZipOk)
            return result;
    }
    d->deleter.add(entryName);
    if (PZipNameNode *node = d->find(entryName); node && node != d->root)
        d->removeNode(node);
    return PZipOk;
}

int PZipArchive::DeleteDirInArchive(const QString &dirPath)
{
    PZipNameNode *node = d->find(dirPath);
    if (!node || !node->isDirectory)
        return PZipErrNotFound;
    d->queueBelow(node);
    d->removeNode(node);
    return PZipOk;
}
