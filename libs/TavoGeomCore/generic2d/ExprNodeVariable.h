#pragma once
// The leaf of a formula that names a variable. It holds a reference on the
// variable, which keeps it from being deleted by its table, but never
// deletes it: variables belong to their tables.

#include "TavoGeomCore/generic2d/Expr.h"

class ExprNodeVariable : public ExprNode
{
public:
    // Empty only between createEmpty and copyFrom.
    explicit ExprNodeVariable(VariableI *variable = nullptr);
    ~ExprNodeVariable() override;

    VariableI *variable() const { return m_variable; }

    ExprNode *createEmpty() const override;
    void copyFrom(const ExprNode *source, CopyTableI *mapper) override;
    int precedence() const override;
    QVariant evaluate() const override;
    // The variable's current name.
    QString toString() const override;
    // The same variable object, not merely the same name.
    bool isEqual(const ExprNode *other) const override;
    void addReceiver(ReferingObject *receiver, void *cookie) const override;
    void removeReceiverAll(ReferingObject *receiver) const override;
    void removeReceiver(ReferingObject *receiver, void *cookie) const override;
    bool dependsOn(const NotifyingObject *object) const override;
    bool isVariableReference() const override;
    bool refersToVariable(const VariableI *variable) const override;
    bool dependsOnFreeVariable() const override;
    bool replaceReference(NotifyingObject *old, NotifyingObject *replacement) override;
    int valueType() const override;

private:
    void setVariable(VariableI *variable);

    VariableI *m_variable = nullptr;
};
