#pragma once
// The variable table of an assembly pool item: formulas of an assembly name
// the variables of its components as component@variable. A name resolves
// to a variable of the component's pool item (for a sub-assembly, to the
// variable it publishes under that name) and is answered by a variable that
// mirrors it.

#include "TavoGeomCore/asskernel/AssPoolItemVarTabC.h"

#include <QSet>

class AssPoolItemAssemblyC;

class AssPoolItemAssemblyVarTabC : public AssPoolItemVarTabBaseC
{
public:
    explicit AssPoolItemAssemblyVarTabC(AssPoolItemAssemblyC *poolItem);
    ~AssPoolItemAssemblyVarTabC() override;

    // The variable that component@variable names, and the component's pool
    // item; null (component possibly set) when the name does not resolve.
    VariableI *resolve(const QString &name, AssPoolItemC *&component);

    // The existing variable of the name, else a new mirror of what resolve
    // finds. When a component's table was asked and had no such variable,
    // "Variable %1 in Bauteil %2 nicht vorhanden" is shown; names that reach
    // no table give no variable silently.
    VariableI *getVariable(const QString &name, bool flag = false) override;
    // Only variables that exist: a name that did not resolve is not made up.
    VariableI *getOrCreateVariable(const QString &name, const QString &description) override;

private:
    VariableI *resolve(const QString &name, AssPoolItemC *&component, bool &askedTable);

    // Names being resolved through this table's own published names; a map
    // that leads back to itself resolves to nothing.
    QSet<QString> m_resolving;
};

// A variable of an assembly's scope that mirrors a variable of one of its
// components. It reads 0 while the component is not in use.
class AssPoolItemAssemblyVariableC : public Variable
{
public:
    AssPoolItemAssemblyVariableC(AssPoolItemAssemblyVarTabC *table, const QString &name, AssPoolItemC *component,
                                 VariableI *target);
    ~AssPoolItemAssemblyVariableC() override;

    // Null once the table is gone.
    AssPoolItemAssemblyVarTabC *table() const { return m_table; }
    void forgetTable() { m_table = nullptr; }
    // Null once the component's pool item is gone.
    AssPoolItemC *component() const;

    QVariant value() override;
    bool isRealVar() const override;
    bool isTextVar() const override;
    bool dependsOnFreeVariable() const override { return false; }

    // When the mirrored variable dies, the mirror unlinks and, when nobody
    // names it, deletes itself. It watches the component's table too.
    void receive(NotificationEvent *event, void *cookie) override;

private:
    QString m_relinkName;
    // The component's table, whose pool item is the component; null once
    // the table is gone.
    AssPoolItemVarTabBaseC *m_componentTable;
    AssPoolItemAssemblyVarTabC *m_table;
};
