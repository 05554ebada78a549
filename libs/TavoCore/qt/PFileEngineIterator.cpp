#include "TavoCore/qt/PFileEngineIterator.h"

#include <QDirIterator>
#include <QSet>

PSimpleFileEngineIterator::PSimpleFileEngineIterator(const QStringList &names, QDir::Filters filters,
                                                     const QStringList &nameFilters)
    : QAbstractFileEngineIterator(filters, nameFilters), m_entries(names)
{
}

PSimpleFileEngineIterator::~PSimpleFileEngineIterator() = default;

bool PSimpleFileEngineIterator::hasNext() const
{
    return m_index + 1 < m_entries.size();
}

QString PSimpleFileEngineIterator::next()
{
    if (m_index < m_entries.size())
        ++m_index;
    return m_index < m_entries.size() ? currentFilePath() : QString();
}

QString PSimpleFileEngineIterator::currentFileName() const
{
    return m_index >= 0 && m_index < m_entries.size() ? m_entries.at(m_index) : QString();
}

PMergedFileEngineIterator::PMergedFileEngineIterator(const QStringList &primary, const QStringList &secondary,
                                                     QDir::Filters filters, const QStringList &nameFilters)
    : PSimpleFileEngineIterator(merge(primary, secondary), filters, nameFilters)
{
}

QStringList PMergedFileEngineIterator::merge(const QStringList &primary, const QStringList &secondary)
{
    QStringList names = primary;
    QSet<QString> listed(primary.cbegin(), primary.cend());
    for (const QString &name : secondary) {
        if (!listed.contains(name)) {
            listed.insert(name);
            names.append(name);
        }
    }
    return names;
}

QStringList folderEntryNames(const QString &folder, QDir::Filters filters, const QStringList &nameFilters)
{
    QStringList names;
    QDirIterator it(folder, nameFilters, filters);
    while (it.hasNext()) {
        it.next();
        names.append(it.fileName());
    }
    return names;
}

QStringList platformEntryNames(const QString &folder, QDir::Filters filters, const QStringList &nameFilters)
{
    const PAbstractFileEngine::PlatformScope platformOnly;
    return folderEntryNames(folder, filters, nameFilters);
}
