#pragma once
// Files of a remote file service: rfs://host[:port]/path reads, writes,
// lists and queries the file path that the service at http://host:port/
// service/fs offers. Every operation is one or more requests with a "mode"
// (info, list, read, write, trunc); they run on the worker pool of
// PFSGlobalState while the caller waits, and attributes, listings and small
// whole files are shared between engines for ten minutes.

#include "TavoCore/qt/PAbstractFileEngine.h"
#include "TavoCore/qt/PFSGlobalState.h"
#include "TavoCore/qt/PFileEngineIterator.h"

#include <QUrl>

// A listing's names, fetched when the listing starts.
typedef PSimpleFileEngineIterator PRFSEngineIterator;

class PRFSEngine : public PAbstractFileEngine
{
public:
    // path: "//host[:port]/file/path" (or without the two slashes).
    explicit PRFSEngine(const QString &path);
    ~PRFSEngine() override;

    PAbstractFileEngine *clone() const override;
    bool open(QIODevice::OpenMode openMode, std::optional<QFile::Permissions> permissions = std::nullopt) override;
    bool close() override;
    bool flush() override;
    qint64 size() const override;
    qint64 pos() const override;
    bool seek(qint64 pos) override;
    bool isSequential() const override;
    bool remove() override;
    bool copy(const QString &newName) override;
    bool rename(const QString &newName) override;
    bool renameOverwrite(const QString &newName) override;
    bool link(const QString &newName) override;
    bool mkdir(const QString &dirName, bool createParentDirectories,
               std::optional<QFile::Permissions> permissions = std::nullopt) const override;
    bool rmdir(const QString &dirName, bool recurseParentDirectories) const override;
    bool setSize(qint64 size) override;
    bool caseSensitive() const override;
    bool isRelativePath() const override;
    FileFlags fileFlags(FileFlags type = FileInfoAll) const override;
    bool hasAccess(int kind) const override;
    bool setPermissions(uint perms) override;
    QString fileName(FileName file = DefaultName) const override;
    uint ownerId(FileOwner owner) const override;
    QString owner(FileOwner owner) const override;
    void setFileName(const QString &file) override;
    int handle() const override;
    Iterator *beginEntryList(QDir::Filters filters, const QStringList &filterNames) override;
    qint64 read(char *data, qint64 maxlen) override;
    // Reads as read does: line ends do not stop it.
    qint64 readLine(char *data, qint64 maxlen) override;
    qint64 write(const char *data, qint64 len) override;
    QDateTime fileTime(FileTime time) const override;
    bool extension(Extension extension, const ExtensionOption *option = nullptr,
                   ExtensionReturn *output = nullptr) override;
    bool supportsExtension(Extension extension) const override;
    bool unread(const char *data, qint64 count) override;

    QString host() const { return m_host; }
    QString path() const { return m_path; }

    // The service address with the "path" item; the caller adds "mode" and
    // the mode's items.
    void setupServiceUrl(QUrl &url) const;
    // One request; data holds the body (empty for a GET) and receives the
    // answer. The network error, 0 on success.
    int request(const QUrl &url, QByteArray &data) const;

    bool loadInfo() const;
    bool loadDir(const QStringList &nameFilters, QDir::Filters filters);
    bool loadData(qint64 pos, qint64 len, QByteArray &out) const;
    bool writeData(qint64 pos, const char *data, qint64 len);
    bool truncate();

    // "key=value|key=value" in UTF-8; items that are not one key and one
    // value are left out.
    static PFSAttributes parseAttributes(const QByteArray &text);
    // The date and time form of the "c" and "m" attributes (local time).
    static QDateTime parseTime(const QString &text);

private:
    void parse(const QString &text);
    QUrl serviceUrl(const char *mode) const;
    // Keys of the shared caches: the host and the path, so that equal paths
    // of two services never meet.
    QString cacheKey(const QString &path) const;
    // After a change of the file: what the caches knew of it is gone.
    void forgetCached() const;

    QString m_host;
    QString m_path;
    mutable PFSAttributes m_info;
    mutable bool m_infoLoaded = false;
    QList<PFSAttributes> m_entries;
    bool m_entriesLoaded = false;
    int m_isOpen = 0;
    qint64 m_position = 0;
    mutable qint64 m_size = 0;
    bool m_blockValid = false;
    QByteArray m_block;
    qint64 m_blockStart = -1;
};
