#pragma once
// Variable tables: the scopes in which formulas find their names. A table
// keeps its variables in order, creates them on demand, finds them by name
// without regard to case, orders them by dependency and carries the unit in
// which constant values are stored.
//
// A table holds no reference on its variables: it watches them, drops the
// entry of a variable that dies and deletes the unreferenced ones when it is
// cleared. Variables still named by formulas outlive their table.

#include "TavoGeomCore/generic2d/ComponentIterator.h"
#include "TavoGeomCore/generic2d/Variable.h"

#include <QList>
#include <QString>

class Expr;

// The interface of every variable table.
class VarTabI : public CommunicatingObject
{
public:
    VarTabI();
    ~VarTabI() override;

    virtual int count() const = 0;
    // Finds or creates the variable and gives it the expression. Null when
    // the expression is refused; a variable created here stays nevertheless.
    virtual VariableI *setVariable(const QString &name, const QString &description, const Expr &expression,
                                   double unitFactor);
    // The variable of that name, created when missing; a variable found gets
    // the description. Null for "IF" outside an IfVariableNameScope.
    virtual VariableI *getOrCreateVariable(const QString &name, const QString &description);
    // Deletes the variable when nobody references it; true when it was.
    virtual bool deleteVariable(VariableI *variable);
    virtual bool delVariable(const QString &name);
    // Deletes every variable that nobody references.
    virtual void clear();
    // The first variable of that name, compared without case. Tables that
    // delegate to another table pass the flag on.
    virtual VariableI *getVariable(const QString &name, bool flag = false) = 0;
    virtual bool containsVariable(const VariableI *variable) const = 0;
    // A new iterator over the variables, owned by the caller.
    virtual ComponentIterator<VariableI> *variables() const = 0;
    // Orders the variables so that each stands after those it depends on.
    virtual void sortByDependencies();
    // Counted from 1; null out of range.
    virtual VariableI *variableAt(int index) const;
    // Millimetres per unit of the table's constants.
    virtual double getUnitBase() const;
    virtual void setUnitBase(double factor);
    virtual QString getUnitBaseName() const;
    virtual void setUnitBaseName(const QString &name);

private:
    Q_DISABLE_COPY(VarTabI)
};

class VarTabPrivate;

// The standard table: a list of variables and a unit base.
class VarTab : public VarTabI
{
public:
    VarTab();
    ~VarTab() override;

    int count() const override;
    VariableI *setVariable(const QString &name, const QString &description, const Expr &expression,
                           double unitFactor) override;
    VariableI *getOrCreateVariable(const QString &name, const QString &description) override;
    bool deleteVariable(VariableI *variable) override;
    bool delVariable(const QString &name) override;
    void clear() override;
    VariableI *getVariable(const QString &name, bool flag = false) override;
    bool containsVariable(const VariableI *variable) const override;
    ComponentIterator<VariableI> *variables() const override;
    void sortByDependencies() override;
    VariableI *variableAt(int index) const override;
    // -1 while not set.
    double getUnitBase() const override;
    // Ignored once the table has a unit name.
    void setUnitBase(double factor) override;
    QString getUnitBaseName() const override;
    // A name of the unit dictionary also sets the unit base.
    void setUnitBaseName(const QString &name) override;

    // Gives every variable its position, counted from 1.
    virtual void renumber();

    void receive(NotificationEvent *event, void *cookie) override;

protected:
    // Appends a variable made by a derived table and watches it.
    void appendVariable(VariableI *variable);

private:
    Q_DISABLE_COPY(VarTab)
    friend class VarTabPrivate;
    VarTabPrivate *d;
};

// True when nothing but the table and other unused variables of it watch
// the variable, or nobody references it at all.
bool isVariableUnused(VariableI *variable, const VarTabI *table);

// While one lives on a thread, tables of that thread accept "IF" as a name
// (files written before it became a keyword use it).
class IfVariableNameScope
{
public:
    IfVariableNameScope();
    ~IfVariableNameScope();

    static bool isActive();

private:
    Q_DISABLE_COPY(IfVariableNameScope)
};
