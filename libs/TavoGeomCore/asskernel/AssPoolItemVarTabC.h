#pragma once
// The variable tables of pool items: the scopes in which placed references
// evaluate their formulas. A part-like pool item answers every name with a
// variable that reads the value of that column in the current line of the
// pool item's part table.

#include "TavoGeomCore/generic2d/VarTab.h"

#include <QString>

class AssPoolItemC;

// What the tables of pool items share: the pool item they serve. The pool
// item detaches its table when it dies. Variables that formulas elsewhere
// still name outlive the table; it tells them when it goes.
class AssPoolItemVarTabBaseC : public VarTab
{
public:
    explicit AssPoolItemVarTabBaseC(AssPoolItemC *poolItem) : m_poolItem(poolItem) {}
    ~AssPoolItemVarTabBaseC() override;

    // Null once detached.
    AssPoolItemC *poolItem() const { return m_poolItem; }
    void detachPoolItem();

private:
    AssPoolItemC *m_poolItem;
};

class AssPoolItemVarTabC : public AssPoolItemVarTabBaseC
{
public:
    explicit AssPoolItemVarTabC(AssPoolItemC *poolItem);
    ~AssPoolItemVarTabC() override;

    // The recalculation counter: raised whenever a reference of the pool
    // item found a current table line. Variables cache one value per
    // generation.
    int generation() const { return m_generation; }
    // Raises the generation and lets every variable read its value from
    // the current line.
    void raiseGeneration();
    void refreshVariables();

    // The existing variable of the name (compared without case), else a
    // new one: every name is accepted.
    VariableI *getVariable(const QString &name, bool flag = false) override;
    VariableI *getOrCreateVariable(const QString &name, const QString &description) override;

private:
    int m_generation = 0;
};

// A column of the part table of a pool item, as a variable.
class AssPoolItemVariableC : public Variable
{
public:
    AssPoolItemVariableC(const QString &name, AssPoolItemVarTabC *table);
    ~AssPoolItemVariableC() override;

    // Null once the table is gone.
    AssPoolItemVarTabC *table() const { return m_table; }
    void forgetTable() { m_table = nullptr; }

    // Reads the value of the current line when the table's generation
    // changed since the last read. Receivers are told when the value
    // changed.
    void refresh();

    // The number or text of the current line; the integer 0 while there is
    // no value.
    QVariant value() override;
    bool isRealVar() const override;
    bool isTextVar() const override;
    // The value is set by the table, not computed from other variables.
    bool dependsOnFreeVariable() const override { return true; }

    bool hasValue() const { return m_valid; }

private:
    // The variables are asked through const queries too.
    void refreshConst() const { const_cast<AssPoolItemVariableC *>(this)->refresh(); }

    AssPoolItemVarTabC *m_table;
    int m_generationRead = -1;
    bool m_valid = false;
    QString m_text;
    double m_number = 0.0;
    bool m_numeric = false;
};
