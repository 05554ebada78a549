#pragma once
// The one place where a path becomes a file engine. Once it exists, every
// QFile, QDir and QFileInfo of the process (and every PFile) asks it for an
// engine, and it answers every path:
//   prefix:path!inner    a registered prefix handler (two or more letters)
//   outer.ext!inner      a registered container handler opens inner in outer
//   name:relative/path   the first Qt search-path folder of "name" holding it
//   :resource, others    Qt's resource and local file engines
// Paths with "$" or "%" have their variables expanded first. Pluggable
// handlers also serve open modes ("crypt"), which wrap an engine chain in
// encoding and decoding engines when a PFile opens.

#include "TavoCore/mzcom/mzComAtomic.h"
#include "TavoCore/qt/PMountTable.h"
#include "TavoCore/qt/PRecursiveMutex.h"
#include "TavoCore/qt/PSpinLock.h"

#include <QAtomicInt>
#include <QHash>
#include <QStringList>

class PAbstractFileEngine;
class QAbstractFileEngine;
class QObject;

// Interface of the pluggable handlers. The constructor registers the handler
// with the engine handler, which enters its names before the next path is
// resolved; a handler usually is a static object. A name registered again
// replaces the earlier handler.
class PAbstractFileEngineHandler
{
public:
    PAbstractFileEngineHandler();
    // Takes the handler out of the engine handler's tables.
    virtual ~PAbstractFileEngineHandler();

    virtual QStringList modes() const;
    virtual QStringList prefixes() const;
    virtual QStringList extensions() const;

    // The engine for prefix:path!innerPath. inner is the engine of path when
    // that is a prefixed or container path of its own, else null; it belongs
    // to the handler from here on.
    virtual PAbstractFileEngine *createEngine(PAbstractFileEngine *inner, const QString &prefix,
                                              const QString &path, const QString &innerPath);
    // The engine for the entry innerPath of the container at outerPath; the
    // container's engine (may be null) belongs to the handler from here on.
    virtual PAbstractFileEngine *createExtEngine(PAbstractFileEngine *outer, const QString &outerPath,
                                                 const QString &extension, const QString &innerPath);

    // Open modes. headerSize: bytes needed to recognise this mode's files.
    virtual int headerSize() const;
    // An engine that decodes engine (which it then owns), or null when the
    // header is not this mode's; file is the PFile being opened.
    virtual PAbstractFileEngine *createReadEngine(const QByteArray &header, PAbstractFileEngine *engine,
                                                  QObject *file);
    // An engine that encodes into engine (which it then owns), or null.
    virtual PAbstractFileEngine *createWriteEngine(PAbstractFileEngine *engine, QObject *file);

private:
    Q_DISABLE_COPY(PAbstractFileEngineHandler)
};

// Qt's file-engine hook is private API of Qt 6; the handler installs it
// through a member, so that this header needs no private Qt header.
class PEngineHandler
{
public:
    // The process-wide handler, created on first use.
    static PEngineHandler *instance();

    // Qt's entry: a PFileEngine around the chain for the name (Qt owns it);
    // null while a platform engine is being made on this thread.
    QAbstractFileEngine *create(const QString &fileName) const;

    PAbstractFileEngine *resolve(const QString &path) const;
    // The mount step, then createPrefixEngine; may be null.
    PAbstractFileEngine *createEngine(const QString &path) const;
    PAbstractFileEngine *createPrefixEngine(const QString &path) const;
    PAbstractFileEngine *createStandardEngine(const QString &path) const;

    void registerHandler(PAbstractFileEngineHandler *handler);

    int largestModeHeader(const QStringList &modes) const;
    // The outermost decoding engine over engine (which it takes over), or
    // engine itself when no mode recognises the file.
    PAbstractFileEngine *wrapForReading(const QStringList &modes, PAbstractFileEngine *engine, QObject *file) const;
    // The encoding engine over engine, or null when the mode is not served
    // (engine then stays with the caller).
    PAbstractFileEngine *wrapForWriting(const QString &mode, PAbstractFileEngine *engine, QObject *file) const;

    // Mounts. Mount points and targets have their variables expanded and
    // are normalised; mount always succeeds. The longest mount point that
    // ends at a separator of the path (or its end) covers it.
    bool mount(PMountKind kind, const QString &mountPoint, const QString &target);
    QList<PMountDefinition> mounts() const;
    bool findMount(const QString &path, PMountInfo &info) const;
    void rebuildMounts();

    // A folder may have changed: listings remembered for search-path lookups
    // are dropped. Cheap when none are remembered.
    static void folderChanged();

    // Whether files below the cache root are served by the global cache's
    // cached or synced engines; off until the file-system configuration
    // switches it on.
    bool useCacheFs() const;
    void setUseCacheFs(bool on);

    // Reads a file-system configuration: the mounts of its blocks AUTOMOUNT
    // and FILESYSTEMS, then the file cache from the block
    // "CACHEFS(<program name>)" or else CACHEFS. Always true; an unreadable
    // file mounts nothing and leaves the cache off.
    bool readConfig(const QString &path);

private:
    friend class PAbstractFileEngineHandler;
    template <class> friend struct mzComLazyDefaultCreate;
    template <class, int32_t, class, class> friend class mzComLazyInstanceT;

    class QtHook;

    PEngineHandler();
    ~PEngineHandler();
    Q_DISABLE_COPY(PEngineHandler)

    static PEngineHandler *existing();
    void enterPendingHandlers() const;
    void unregisterHandler(PAbstractFileEngineHandler *handler);
    PAbstractFileEngineHandler *handlerFor(const QHash<QString, PAbstractFileEngineHandler *> &table,
                                           const QString &name) const;
    PAbstractFileEngine *lookupSearchPath(const QString &path, bool *searched) const;
    void clearDirectoryCache() const;

    mutable PReadWriteSpinLock m_handlerLock;
    mutable QHash<QString, PAbstractFileEngineHandler *> m_prefixHandlers;
    mutable QHash<QString, PAbstractFileEngineHandler *> m_extensionHandlers;
    mutable QHash<QString, PAbstractFileEngineHandler *> m_modeHandlers;
    mutable QList<PAbstractFileEngineHandler *> m_pendingHandlers;
    mutable QAtomicInt m_handlersPending;

    PMountTable m_mounts;

    mutable PRecursiveMutex m_lookupMutex;
    mutable QHash<QString, QStringList> m_directoryCache;
    mutable QHash<QString, QString> m_lookupCache;
    mutable QAtomicInt m_directoryCacheFilled;

    QAtomicInt m_useCacheFs;

    QtHook *m_hook;
};

// Reads the file-system configuration at start-up, normally
// "$TESSARO_SETUP/filesystems.cfg", into the process's engine handler.
bool loadFileSystemConfig(const QString &path);

// Drops what the global file cache holds for the path (variables expanded,
// separators made '/') and sends a change notice for it to the other
// clients. Nothing is held when no cache exists yet.
void invalidateCachedFile(const QString &path);
