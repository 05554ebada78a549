#pragma once
// The engine of an overlay mount: a local folder laid over a target location
// that may be any path the file system can open (a server folder, an archive,
// an HTTP location). A file comes from the local folder when it exists there
// and from the same place below the target otherwise. A file that cannot be
// opened as asked where it was found is copied into the local folder and
// opened there. Changes act on the local folder only.

#include "TavoCore/qt/PAbstractFileEngine.h"

class PFSFallbackEngine : public PFileEngineDelegate
{
public:
    PFSFallbackEngine(const QString &localPath, const QString &mountPoint, const QString &target);
    ~PFSFallbackEngine() override;

    // target followed by the part of localPath below the mount point.
    QString fallbackPath() const;

    PAbstractFileEngine *clone() const override;
    bool open(QIODevice::OpenMode openMode, std::optional<QFile::Permissions> permissions = std::nullopt) override;
    bool close() override;
    bool flush() override;
    qint64 size() const override;
    qint64 pos() const override;
    bool seek(qint64 pos) override;
    bool isSequential() const override;
    bool setSize(qint64 size) override;
    bool remove() override;
    bool copy(const QString &newName) override;
    bool rename(const QString &newName) override;
    bool renameOverwrite(const QString &newName) override;
    bool link(const QString &newName) override;
    bool mkdir(const QString &dirName, bool createParentDirectories,
               std::optional<QFile::Permissions> permissions = std::nullopt) const override;
    bool rmdir(const QString &dirName, bool recurseParentDirectories) const override;
    bool caseSensitive() const override;
    bool isRelativePath() const override;
    FileFlags fileFlags(FileFlags type = FileInfoAll) const override;
    bool hasAccess(int kind) const override;
    bool setPermissions(uint perms) override;
    QByteArray id() const override;
    QString fileName(FileName file = DefaultName) const override;
    uint ownerId(FileOwner owner) const override;
    QString owner(FileOwner owner) const override;
    void setFileName(const QString &file) override;
    int handle() const override;
    // The local entries, then the target's entries the local folder lacks.
    Iterator *beginEntryList(QDir::Filters filters, const QStringList &filterNames) override;
    QDateTime fileTime(FileTime time) const override;
    bool setFileTime(const QDateTime &newDate, FileTime time) override;
    bool extension(Extension extension, const ExtensionOption *option = nullptr,
                   ExtensionReturn *output = nullptr) override;
    bool supportsExtension(Extension extension) const override;

protected:
    qint64 readData(char *data, qint64 maxlen) override;
    qint64 readLineData(char *data, qint64 maxlen) override;

private:
    // Chooses the engine once: the local file when it exists, else the
    // target's when that exists, else the local file.
    QAbstractFileEngine *resolveEngine() const;
    // A platform engine for the local file, for one call.
    std::unique_ptr<QAbstractFileEngine> local() const;
    // Copies the file found below the target into the local folder.
    void copyToLocal();

    QString m_target;
    QString m_mountPoint;
    QString m_localPath;
    mutable bool m_usesFallback = false;
};
