#include "TavoCore/qt/PFSMountInjectionEngine.h"

#include "TavoCore/qt/PFileEngineIterator.h"
#include "TavoCore/qt/PPathName.h"

#include <QRegularExpression>

#include <algorithm>

PFSMountInjectionEngine::PFSMountInjectionEngine(QAbstractFileEngine *engine, const PMountTable *table)
    : PFileEngineDelegate(engine), m_table(table)
{
}

PFSMountInjectionEngine::~PFSMountInjectionEngine() = default;

QAbstractFileEngine::Iterator *PFSMountInjectionEngine::beginEntryList(QDir::Filters filters,
                                                                      const QStringList &filterNames)
{
    const QString folder = normalizePathText(fileName(DefaultName), false);

    QStringList recorded;
    if (filters & QDir::Dirs) {
        QList<QRegularExpression> patterns;
        for (const QString &filter : filterNames)
            patterns.append(QRegularExpression(QRegularExpression::wildcardToRegularExpression(filter),
                                               QRegularExpression::CaseInsensitiveOption));
        for (const QString &name : m_table->childNames(folder)) {
            const bool passes = patterns.isEmpty()
                    || std::any_of(patterns.cbegin(), patterns.cend(),
                                   [&name](const QRegularExpression &re) { return re.match(name).hasMatch(); });
            if (passes && !recorded.contains(name))
                recorded.append(name);
        }
    }

    QStringList own;
    {
        const PMountTable::InjectionPause pause(folder);
        own = folderEntryNames(folder, filters, filterNames);
    }
    return new PMergedFileEngineIterator(own, recorded, filters, filterNames);
}
