#pragma once
// The root of every engine chain of the virtual file system:
//  - PAbstractFileEngine, the base of the library's file engines: Qt's engine
//    interface plus an owning file object and bytes pushed back into it;
//  - PFileEngineDelegate, an engine that owns and forwards to another one,
//    with the pushed-back bytes served before its reads;
//  - PFileEngine, the outermost engine of each chain, which caches the size
//    of a file open for reading and applies the open modes that its file
//    names in the property "mode".
//
// Qt's file-engine interface is private API of Qt 6. This header and its
// source are the only places of the library that include Qt's private
// headers; everything else reaches the engines through these classes.

#include "TavoCore/qt/reference.h"

#include <QtCore/private/qabstractfileengine_p.h>

#include <QByteArray>
#include <QList>
#include <QObject>

class PAbstractFileEngine : public QAbstractFileEngine, public PMemManager
{
public:
    // Kinds of hasAccess; values of the file-engine interface.
    enum AccessKind { ReadAccess = 1, WriteAccess = 2, ExecuteAccess = 4 };

    PAbstractFileEngine();
    ~PAbstractFileEngine() override;

    // A new engine for the same file, without owner and state; null when the
    // engine cannot be copied.
    virtual PAbstractFileEngine *clone() const;
    // Engines for the entries of the folder; the caller owns them.
    virtual QList<QAbstractFileEngine *> entryEngineList(QDir::Filters filters, const QStringList &nameFilters);
    // Whether the file may be accessed in the given way (an AccessKind).
    virtual bool hasAccess(int kind) const;

    // The file object that opens through this engine; not owned.
    virtual void setFile(QObject *file);
    QObject *file() const { return m_file; }

    // Gives back bytes that a reader took too early: the next reads return
    // them first.
    virtual bool unread(const char *data, qint64 count) = 0;

    // Qt's own engine for a path, never one of the library's: the resource
    // engine for ":" paths, else the local file engine.
    static QAbstractFileEngine *createPlatformEngine(const QString &path);
    // True on a thread that is inside createPlatformEngine or a
    // PlatformScope; the engine handler then leaves every path to Qt.
    static bool creatingPlatformEngine();
    // While one exists, Qt's file classes on this thread see only Qt's own
    // engines: the local disk and the resources.
    class PlatformScope
    {
    public:
        PlatformScope();
        ~PlatformScope();

    private:
        Q_DISABLE_COPY(PlatformScope)
    };
    // The engine of a file object, made through the engine handler when the
    // file has none yet (Qt 6 keeps it private).
    static QAbstractFileEngine *engineOf(QFileDevice *file);
    // A copy of any engine: clone() of the library's, a fresh platform
    // engine for the same name of Qt's.
    static QAbstractFileEngine *cloneEngine(const QAbstractFileEngine *engine);

protected:
    void copyError(const QAbstractFileEngine *from);

private:
    QObject *m_file = nullptr;
};

class PFileEngineDelegate : public PAbstractFileEngine
{
public:
    // Takes over the engine; subclasses may pass null and set it later.
    explicit PFileEngineDelegate(QAbstractFileEngine *engine);
    ~PFileEngineDelegate() override;

    QAbstractFileEngine *engine() const { return m_engine; }

    PAbstractFileEngine *clone() const override;
    bool open(QIODevice::OpenMode openMode, std::optional<QFile::Permissions> permissions = std::nullopt) override;
    bool close() override;
    bool flush() override;
    bool syncToDisk() override;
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
    QStringList entryList(QDir::Filters filters, const QStringList &filterNames) const override;
    QList<QAbstractFileEngine *> entryEngineList(QDir::Filters filters, const QStringList &nameFilters) override;
    FileFlags fileFlags(FileFlags type = FileInfoAll) const override;
    bool hasAccess(int kind) const override;
    bool setPermissions(uint perms) override;
    QByteArray id() const override;
    QString fileName(FileName file = DefaultName) const override;
    uint ownerId(FileOwner owner) const override;
    QString owner(FileOwner owner) const override;
    bool setFileTime(const QDateTime &newDate, FileTime time) override;
    QDateTime fileTime(FileTime time) const override;
    void setFileName(const QString &file) override;
    int handle() const override;
    bool cloneTo(QAbstractFileEngine *target) override;
    Iterator *beginEntryList(QDir::Filters filters, const QStringList &filterNames) override;
    Iterator *endEntryList() override;
    qint64 read(char *data, qint64 maxlen) override;
    qint64 readLine(char *data, qint64 maxlen) override;
    qint64 write(const char *data, qint64 len) override;
    bool extension(Extension extension, const ExtensionOption *option = nullptr,
                   ExtensionReturn *output = nullptr) override;
    bool supportsExtension(Extension extension) const override;

    bool unread(const char *data, qint64 count) override;

protected:
    // The raw reads of the wrapped engine; engines that transform the data
    // override them.
    virtual qint64 readData(char *data, qint64 maxlen);
    virtual qint64 readLineData(char *data, qint64 maxlen);

    // Replaces the wrapped engine; the old one is deleted.
    void setEngine(QAbstractFileEngine *engine);
    // Hands the wrapped engine over to the caller.
    QAbstractFileEngine *takeEngine();
    // Takes over the wrapped engine's error, when it has one, and passes the
    // result on.
    template <class Result>
    Result keepError(Result result) const;

private:
    friend class PFileEngine;

    // Copies up to maxlen pushed-back bytes, at most through the first line
    // end when lineEnd is set; returns the count and whether a line ended.
    qint64 takeUnread(char *data, qint64 maxlen, bool lineEnd, bool *lineEnded);

    QByteArray m_unreadBuffer;
    QAbstractFileEngine *m_engine;
};

class PFileEngine : public PFileEngineDelegate
{
public:
    explicit PFileEngine(QAbstractFileEngine *engine);

    PAbstractFileEngine *clone() const override;
    bool open(QIODevice::OpenMode openMode, std::optional<QFile::Permissions> permissions = std::nullopt) override;
    qint64 size() const override;

    // Operations that change folders: the engine handler's folder listings
    // are dropped after each one.
    bool remove() override;
    bool copy(const QString &newName) override;
    bool rename(const QString &newName) override;
    bool renameOverwrite(const QString &newName) override;
    bool link(const QString &newName) override;
    bool mkdir(const QString &dirName, bool createParentDirectories,
               std::optional<QFile::Permissions> permissions = std::nullopt) const override;
    bool rmdir(const QString &dirName, bool recurseParentDirectories) const override;

private:
    // The names in the file's property "mode", empty ones dropped.
    QStringList modeNames() const;
    // Takes off the mode engines of an earlier open: their state (a cipher
    // position) belongs to that open.
    void unwrapModes();

    QAbstractFileEngine *m_base = nullptr; // the chain below the mode engines

    bool m_sizeCacheable = false;
    mutable bool m_sizeCached = false;
    mutable qint64 m_cachedSize = 0;
};
