#pragma once
// Folder listings of the engines that combine or rename folders. Qt's
// iterators learn their folder only from QDirIterator, after the engine has
// handed them out, so these iterators hold names read in advance:
//  - PSimpleFileEngineIterator walks a fixed list of names;
//  - PMergedFileEngineIterator lists a primary listing and then the names of
//    a secondary listing that the primary lacks.

#include "TavoCore/qt/PAbstractFileEngine.h"

class PSimpleFileEngineIterator : public QAbstractFileEngineIterator
{
public:
    PSimpleFileEngineIterator(const QStringList &names, QDir::Filters filters, const QStringList &nameFilters);
    ~PSimpleFileEngineIterator() override;

    bool hasNext() const override;
    QString next() override;
    // The current name; a null text before the first and after the last.
    QString currentFileName() const override;

private:
    QStringList m_entries;
    qsizetype m_index = -1;
};

class PMergedFileEngineIterator : public PSimpleFileEngineIterator
{
public:
    // All primary names in their order (repeats included), then the
    // secondary names not listed yet.
    PMergedFileEngineIterator(const QStringList &primary, const QStringList &secondary, QDir::Filters filters,
                              const QStringList &nameFilters);

    static QStringList merge(const QStringList &primary, const QStringList &secondary);
};

// The names in a folder as Qt's folder classes list them through the engine
// handler (filters and name filters applied; NoFilter lists all entries).
QStringList folderEntryNames(const QString &folder, QDir::Filters filters, const QStringList &nameFilters);
// The same on the local disk or in the resources alone, without the
// library's engines.
QStringList platformEntryNames(const QString &folder, QDir::Filters filters, const QStringList &nameFilters);
