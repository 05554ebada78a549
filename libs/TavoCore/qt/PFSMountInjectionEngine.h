#pragma once

#include "TavoCore/qt/PAbstractFileEngine.h"
#include "TavoCore/qt/PMountTable.h"

// Wraps the engine of a folder that holds mount points and adds their names
// to its listings.
class PFSMountInjectionEngine : public PFileEngineDelegate
{
public:
    PFSMountInjectionEngine(QAbstractFileEngine *engine, const PMountTable *table);
    ~PFSMountInjectionEngine() override;

    Iterator *beginEntryList(QDir::Filters filters, const QStringList &filterNames) override;

private:
    const PMountTable *m_table;
};
