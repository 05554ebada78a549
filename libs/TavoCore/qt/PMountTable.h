#pragma once
// Mounts redirect every path at or below a mount point:
//   overlay  a local folder laid over the target (PFSFallbackEngine)
//   mapped   the tree below the mount point moved under the target, names
//            translated both ways (PMappedFilesystemEngine)
//   link     the tree moved under the target, which only a prefix or
//            container handler may serve
// The last name of every mount point also appears in the listing of its
// parent folder (PFSMountInjectionEngine), whether or not the disk has it.

#include "TavoCore/qt/PSpinLock.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

enum class PMountKind : int32_t { Overlay = 1, Mapped = 2, Link = 3 };

struct PMountDefinition
{
    PMountKind kind;
    QString mountPoint; // normalised
    QString target;     // normalised
};

struct PMountInfo
{
    PMountKind kind = PMountKind::Overlay;
    QString mountPoint; // the leading part of the path that matched
    QString target;
};

// The definitions and the structures that find the longest mount point of a
// path quickly; most paths are turned away by their first two characters.
class PMountTable
{
public:
    PMountTable();
    ~PMountTable();

    // Defines or, for a mount point already defined, redefines a mount and
    // rebuilds the lookup structures.
    void mount(PMountKind kind, const QString &mountPoint, const QString &target);
    QList<PMountDefinition> mounts() const;
    void rebuild();

    // The mount covering the normalised path; whether it holds mount points
    // directly below it.
    bool find(const QString &path, PMountInfo *info, bool *hasChildren) const;
    // The last names of the mount points directly below the folder.
    QStringList childNames(const QString &folder) const;

    // While one exists, the folder's engine made on this thread lists only
    // its own entries: the injection engine lists the folder through it.
    class InjectionPause
    {
    public:
        explicit InjectionPause(const QString &folder);
        ~InjectionPause();

    private:
        Q_DISABLE_COPY(InjectionPause)
        const QString *m_previous;
    };
    static bool injectionPaused(const QString &folder);

private:
    Q_DISABLE_COPY(PMountTable)

    struct Entry
    {
        int definition;
        QString form;
    };
    struct Group
    {
        qsizetype length;
        QString lastChars;
        QList<Entry> entries;
    };

    void enter(const QString &form, int definition);
    bool findLocked(const QString &path, PMountInfo *info) const;

    mutable PReadWriteSpinLock m_lock;
    QList<PMountDefinition> m_definitions;
    QSet<QChar> m_firstChars;
    QSet<QChar> m_secondChars;
    QList<Group> m_groups; // longest forms first
    QHash<QString, QStringList> m_childNames;
};

// The mounts of the process's engine handler, in definition order.
QList<PMountDefinition> fileSystemMounts();
