#pragma once
// Named values of formulas. A variable holds a defining expression (or,
// without one, a plain value), caches the expression's value and tells its
// receivers when that value may have changed. Invalidation is lazy: a
// variable that is told so marks itself dirty and passes the news on once;
// nothing is computed until somebody asks for the value.
//
// Variables are reference counted: expression nodes that name a variable
// hold a reference, its table does not. A table deletes unreferenced
// variables through Destroy().

#include "TavoCore/qt/reference.h"

#include <QString>
#include <QVariant>

class Expr;

// The interface of every variable, with answers of a variable that has
// neither expression nor value.
class VariableI : public CommunicatingObject
{
public:
    explicit VariableI(const QString &name = QString(), const QString &description = QString());
    ~VariableI() override;

    // The current value, computed first when needed.
    virtual QVariant value();
    // A handle sharing the defining expression; empty without one.
    virtual Expr expression() const;
    // Replaces the defining expression. A constant is converted from a unit
    // of the given factor (millimetres per unit) into the unit of the table;
    // a factor of 0 or below switches the conversion off. False, and nothing
    // changes, when the expression would make the variable depend on itself.
    virtual bool setExpression(const Expr &expression, double unitFactor);
    // The variable whose value this one mirrors, or null.
    virtual VariableI *linkedVariable() const;
    // Mirrors other's value from now on (null unlinks). Refused silently when
    // other is this variable or needs this variable's value.
    virtual void linkTo(VariableI *other);
    virtual void unlink();
    // Sets the value of a variable without expression; ignored otherwise.
    virtual void setValue(double value);
    // True when object is this variable or its value is computed from object,
    // through the expression or the mirrored variable.
    virtual bool dependsOn(const NotifyingObject *object) const;
    // Points the expression's references to oldVariable at newVariable.
    virtual bool replaceVariable(VariableI *oldVariable, VariableI *newVariable);
    // True when the value is, in the end, set directly rather than computed.
    virtual bool dependsOnFreeVariable() const;
    // The type the defining expression announces: number or text.
    virtual bool isRealVar() const;
    virtual bool isTextVar() const;

    void receive(NotificationEvent *event, void *cookie) override;

    // Position in the table, counted from 1; -1 until a table numbers it.
    int index() const { return m_index; }
    void setIndex(int index) { m_index = index; }
    QString name() const { return m_name; }
    // Formulas print the new name from now on.
    void setName(const QString &name) { m_name = name; }
    QString description() const { return m_description; }
    void setDescription(const QString &description) { m_description = description; }

private:
    Q_DISABLE_COPY(VariableI)

    int m_index = -1;
    QString m_name;
    QString m_description;
};

// The value as a number or as text (0 and "" for a variable without value).
double variableToDouble(VariableI *variable);
QString variableToString(VariableI *variable);

class VariablePrivate;

// The standard variable: an expression, the cached value with its dirty
// flag, and an optional link to a variable it mirrors.
class Variable : public VariableI
{
public:
    Variable(const QString &name, const QString &description);
    // A unit factor of -1 stores the expression unchanged.
    Variable(const QString &name, const QString &description, const Expr &expression, double unitFactor);
    ~Variable() override;

    QVariant value() override;
    Expr expression() const override;
    bool setExpression(const Expr &expression, double unitFactor) override;
    VariableI *linkedVariable() const override;
    void linkTo(VariableI *other) override;
    void unlink() override;
    void setValue(double value) override;
    bool dependsOn(const NotifyingObject *object) const override;
    bool replaceVariable(VariableI *oldVariable, VariableI *newVariable) override;
    bool dependsOnFreeVariable() const override;
    bool isRealVar() const override;
    bool isTextVar() const override;

    void receive(NotificationEvent *event, void *cookie) override;

    // Whether the cached value must be computed again.
    bool isDirty() const;

protected:
    // Marks the value dirty; a variable that was clean tells its receivers.
    void invalidate();

private:
    Q_DISABLE_COPY(Variable)
    friend class VariablePrivate;
    VariablePrivate *d;
};

// Asks the receivers of a variable (its table) for the factor of the table's
// unit; a table writes its factor, which otherwise stays -1.
class NotificationEventGetUnitBase : public NotificationEvent
{
public:
    explicit NotificationEventGetUnitBase(NotifyingObject *sender) : NotificationEvent(sender) {}
    ~NotificationEventGetUnitBase() override;

    double unitBase = -1.0;
};
