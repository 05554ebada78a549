#pragma once
// The variable tables of definitions. While an assembly file is read, its
// formulas are checked against them: a part-like definition answers every
// variable of its part table with a dummy value, an assembly answers the
// names component@variable through the tables of its components.

#include "TavoGeomCore/generic2d/VarTab.h"

#include <QList>
#include <QString>

class AssItemAssemblyC;
class AssItemC;
class TavoTab;

// One variable of a definition's part table as the dummy table offers it.
struct AssDummyVarEntryS {
    QString name;
    QString description;
    bool numeric = false;
};

class AssItemDummyVarTabC : public VarTab
{
public:
    // One entry per variable of the part table, in table order.
    AssItemDummyVarTabC(AssItemC *definition, const TavoTab &table);
    ~AssItemDummyVarTabC() override;

    AssItemC *definition() const { return m_definition; }
    const QList<AssDummyVarEntryS> &entries() const { return m_entries; }

    // A new variable for every lookup of an entry's name (compared exactly):
    // 1 for numbers, "A" for texts; null for other names.
    VariableI *getVariable(const QString &name, bool flag = false) override;
    // What the lookup answers: names that do not resolve are not made up,
    // so that a formula naming them is refused.
    VariableI *getOrCreateVariable(const QString &name, const QString &description) override;

private:
    AssItemC *m_definition;
    QList<AssDummyVarEntryS> m_entries;
};

class AssItemAssemblyDummyVarTabC : public VarTab
{
public:
    explicit AssItemAssemblyDummyVarTabC(AssItemAssemblyC *assembly);
    ~AssItemAssemblyDummyVarTabC() override;

    AssItemAssemblyC *assembly() const { return m_assembly; }

    // component@variable: a new variable with a copy of the expression that
    // the component's own table gives for the variable (for a sub-assembly:
    // for the name it publishes the variable under); null when the name has
    // no "@" or does not resolve.
    VariableI *getVariable(const QString &name, bool flag = false) override;
    VariableI *getOrCreateVariable(const QString &name, const QString &description) override;

private:
    AssItemAssemblyC *m_assembly;
};
