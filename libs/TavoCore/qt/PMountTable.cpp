#include "TavoCore/qt/PMountTable.h"

#include "TavoCore/qt/PEngineHandler.h"
#include "TavoCore/qt/PPathName.h"
#include "TavoCore/qt/PString.h"

#include <QDir>

#include <algorithm>

namespace {

thread_local const QString *t_pausedFolder = nullptr;

bool isSeparator(QChar c)
{
    return c == u'/' || c == u'\\';
}

} // namespace

PMountTable::PMountTable() = default;
PMountTable::~PMountTable() = default;

void PMountTable::mount(PMountKind kind, const QString &mountPoint, const QString &target)
{
    const QString point = normalizePathText(expandVariables(mountPoint), false);
    const QString to = normalizePathText(expandVariables(target), false);
    {
        PWriteSpinLocker locker(&m_lock);
        auto existing = std::find_if(m_definitions.begin(), m_definitions.end(),
                                     [&point](const PMountDefinition &d) { return d.mountPoint == point; });
        if (existing != m_definitions.end())
            *existing = {kind, point, to};
        else
            m_definitions.append({kind, point, to});
    }
    rebuild();
}

QList<PMountDefinition> PMountTable::mounts() const
{
    PReadSpinLocker locker(&m_lock);
    return m_definitions;
}

void PMountTable::rebuild()
{
    PWriteSpinLocker locker(&m_lock);
    m_firstChars.clear();
    m_secondChars.clear();
    m_groups.clear();
    m_childNames.clear();
    for (int i = 0; i < m_definitions.size(); ++i) {
        const QString raw = QDir::fromNativeSeparators(expandVariables(m_definitions.at(i).mountPoint));
        for (const QString &form : {raw, normalizePathText(raw, false)}) {
            enter(form, i);
            const qsizetype slash = form.lastIndexOf(u'/');
            if (slash > 0) {
                QStringList &names = m_childNames[form.left(slash)];
                const QString name = form.mid(slash + 1);
                if (!names.contains(name))
                    names.append(name);
            }
        }
    }
    std::stable_sort(m_groups.begin(), m_groups.end(),
                     [](const Group &a, const Group &b) { return a.length > b.length; });
}

void PMountTable::enter(const QString &form, int definition)
{
    if (form.isEmpty())
        return;
    m_firstChars.insert(form.at(0));
    if (form.size() > 1)
        m_secondChars.insert(form.at(1));
    auto group = std::find_if(m_groups.begin(), m_groups.end(),
                              [&form](const Group &g) { return g.length == form.size(); });
    if (group == m_groups.end())
        group = m_groups.insert(m_groups.end(), Group{form.size(), QString(), {}});
    group->lastChars.append(form.back());
    group->entries.append({definition, form});
}

bool PMountTable::findLocked(const QString &path, PMountInfo *info) const
{
    const qsizetype p = path.size();
    if (p == 0 || !m_firstChars.contains(path.at(0)) || (p > 1 && !m_secondChars.contains(path.at(1))))
        return false;
    for (const Group &group : m_groups) {
        const qsizetype length = group.length;
        // The mount point ends at the path's end or at one of its separators.
        if (!(length == p || (length < p && isSeparator(path.at(length)))))
            continue;
        if (!group.lastChars.contains(path.at(length - 1)))
            continue;
        for (const Entry &entry : group.entries) {
            // Paths differ at their ends first.
            qsizetype i = length - 1;
            while (i >= 0 && path.at(i) == entry.form.at(i))
                --i;
            if (i < 0) {
                const PMountDefinition &definition = m_definitions.at(entry.definition);
                info->kind = definition.kind;
                info->mountPoint = path.left(length);
                info->target = definition.target;
                return true;
            }
        }
    }
    return false;
}

bool PMountTable::find(const QString &path, PMountInfo *info, bool *hasChildren) const
{
    PReadSpinLocker locker(&m_lock);
    *hasChildren = !m_childNames.isEmpty() && m_childNames.contains(path);
    return !m_groups.isEmpty() && findLocked(path, info);
}

QStringList PMountTable::childNames(const QString &folder) const
{
    PReadSpinLocker locker(&m_lock);
    return m_childNames.value(folder);
}

PMountTable::InjectionPause::InjectionPause(const QString &folder) : m_previous(t_pausedFolder)
{
    t_pausedFolder = &folder;
}

PMountTable::InjectionPause::~InjectionPause()
{
    t_pausedFolder = m_previous;
}

bool PMountTable::injectionPaused(const QString &folder)
{
    return t_pausedFolder && *t_pausedFolder == folder;
}

QList<PMountDefinition> fileSystemMounts()
{
    return PEngineHandler::instance()->mounts();
}
