#pragma once
// The operator nodes of formula trees and the builders that combine handles.
//
// Numeric operators take their operands through Expr::getValue, so anything
// that is not a number enters the arithmetic as 1e300. Logical operators and
// comparisons evaluate to bools but announce numbers, as the formula
// language has no boolean type of its own.

#include "TavoGeomCore/generic2d/Expr.h"

// Unary minus: "-a", precedence 89.
class ExprNodeSign : public ExprNodeSingle
{
public:
    ExprNodeSign() = default;
    explicit ExprNodeSign(const Expr &operand) : ExprNodeSingle(operand) {}

    ExprNode *createEmpty() const override;
    int precedence() const override;
    QVariant evaluate() const override;
    QString toString() const override;
    int valueType() const override;
};

// Logical not: "!a", precedence 80; true when the operand is 0.
class ExprNodeNot : public ExprNodeSingle
{
public:
    ExprNodeNot() = default;
    explicit ExprNodeNot(const Expr &operand) : ExprNodeSingle(operand) {}

    ExprNode *createEmpty() const override;
    int precedence() const override;
    QVariant evaluate() const override;
    QString toString() const override;
    int valueType() const override;
};

// "a+b", precedence 40: joins texts when either value is a text, else adds.
class ExprNodePlus : public ExprNodeBinary
{
public:
    ExprNodePlus() = default;
    ExprNodePlus(const Expr &left, const Expr &right) : ExprNodeBinary(left, right) {}

    ExprNode *createEmpty() const override;
    int precedence() const override;
    QVariant evaluate() const override;
    QString toString() const override;
    int valueType() const override;
};

// "a-b", precedence 40.
class ExprNodeMinus : public ExprNodeBinary
{
public:
    ExprNodeMinus() = default;
    ExprNodeMinus(const Expr &left, const Expr &right) : ExprNodeBinary(left, right) {}

    ExprNode *createEmpty() const override;
    int precedence() const override;
    QVariant evaluate() const override;
    QString toString() const override;
    int valueType() const override;
};

// "a*b", precedence 70.
class ExprNodeProduct : public ExprNodeBinary
{
public:
    ExprNodeProduct() = default;
    ExprNodeProduct(const Expr &left, const Expr &right) : ExprNodeBinary(left, right) {}

    ExprNode *createEmpty() const override;
    int precedence() const override;
    QVariant evaluate() const override;
    QString toString() const override;
    int valueType() const override;
};

// "a/b", precedence 70; a division by zero gives 1e300 for a positive
// dividend and -1e300 otherwise.
class ExprNodeDivide : public ExprNodeBinary
{
public:
    ExprNodeDivide() = default;
    ExprNodeDivide(const Expr &left, const Expr &right) : ExprNodeBinary(left, right) {}

    ExprNode *createEmpty() const override;
    int precedence() const override;
    QVariant evaluate() const override;
    QString toString() const override;
    int valueType() const override;
};

// "a^b", precedence 90.
class ExprNodePower : public ExprNodeBinary
{
public:
    ExprNodePower() = default;
    ExprNodePower(const Expr &left, const Expr &right) : ExprNodeBinary(left, right) {}

    ExprNode *createEmpty() const override;
    int precedence() const override;
    QVariant evaluate() const override;
    QString toString() const override;
    int valueType() const override;
};

// "a & b", precedence 70; the right operand is evaluated only when needed.
class ExprNodeAnd : public ExprNodeBinary
{
public:
    ExprNodeAnd() = default;
    ExprNodeAnd(const Expr &left, const Expr &right) : ExprNodeBinary(left, right) {}

    ExprNode *createEmpty() const override;
    int precedence() const override;
    QVariant evaluate() const override;
    QString toString() const override;
    int valueType() const override;
};

// "a | b", precedence 20; the right operand is evaluated only when needed.
class ExprNodeOr : public ExprNodeBinary
{
public:
    ExprNodeOr() = default;
    ExprNodeOr(const Expr &left, const Expr &right) : ExprNodeBinary(left, right) {}

    ExprNode *createEmpty() const override;
    int precedence() const override;
    QVariant evaluate() const override;
    QString toString() const override;
    int valueType() const override;
};

// What the six comparisons share: precedence 91, a numeric announcement and
// operands that are rescaled as parts of lengths whatever the mode.
class ExprNodeComparison : public ExprNodeBinary
{
public:
    int precedence() const override;
    int valueType() const override;
    void scaleLengths(const Expr &factor, const QSet<QString> &names, int mode) override;

protected:
    ExprNodeComparison() = default;
    ExprNodeComparison(const Expr &left, const Expr &right) : ExprNodeBinary(left, right) {}
};

// "a < b".
class ExprNodeLessThan : public ExprNodeComparison
{
public:
    ExprNodeLessThan() = default;
    ExprNodeLessThan(const Expr &left, const Expr &right) : ExprNodeComparison(left, right) {}

    ExprNode *createEmpty() const override;
    QVariant evaluate() const override;
    QString toString() const override;
};

// "a > b".
class ExprNodeGreaterThan : public ExprNodeComparison
{
public:
    ExprNodeGreaterThan() = default;
    ExprNodeGreaterThan(const Expr &left, const Expr &right) : ExprNodeComparison(left, right) {}

    ExprNode *createEmpty() const override;
    QVariant evaluate() const override;
    QString toString() const override;
};

// "a >= b".
class ExprNodeGreaterOrEqual : public ExprNodeComparison
{
public:
    ExprNodeGreaterOrEqual() = default;
    ExprNodeGreaterOrEqual(const Expr &left, const Expr &right) : ExprNodeComparison(left, right) {}

    ExprNode *createEmpty() const override;
    QVariant evaluate() const override;
    QString toString() const override;
};

// "a <= b".
class ExprNodeLessOrEqual : public ExprNodeComparison
{
public:
    ExprNodeLessOrEqual() = default;
    ExprNodeLessOrEqual(const Expr &left, const Expr &right) : ExprNodeComparison(left, right) {}

    ExprNode *createEmpty() const override;
    QVariant evaluate() const override;
    QString toString() const override;
};

// "a = b": texts compare exactly, numbers within 1e-4.
class ExprNodeEqual : public ExprNodeComparison
{
public:
    ExprNodeEqual() = default;
    ExprNodeEqual(const Expr &left, const Expr &right) : ExprNodeComparison(left, right) {}

    ExprNode *createEmpty() const override;
    QVariant evaluate() const override;
    QString toString() const override;
};

// "a != b", the negation of "a = b".
class ExprNodeNotEqual : public ExprNodeComparison
{
public:
    ExprNodeNotEqual() = default;
    ExprNodeNotEqual(const Expr &left, const Expr &right) : ExprNodeComparison(left, right) {}

    ExprNode *createEmpty() const override;
    QVariant evaluate() const override;
    QString toString() const override;
};

// "a , b", precedence 0: evaluates a for its effects, gives the value of b.
class ExprNodeKomma : public ExprNodeBinary
{
public:
    ExprNodeKomma() = default;
    ExprNodeKomma(const Expr &left, const Expr &right) : ExprNodeBinary(left, right) {}

    ExprNode *createEmpty() const override;
    int precedence() const override;
    QVariant evaluate() const override;
    QString toString() const override;
    int valueType() const override;
};

// "IF c THEN a ELSE b ENDIF", precedence 100; the else-branch may be empty.
// Only the chosen branch is evaluated.
class ExprNodeIF : public ExprNodeMultiple
{
public:
    ExprNodeIF() = default;
    ExprNodeIF(const Expr &condition, const Expr &thenBranch, const Expr &elseBranch = Expr())
        : ExprNodeMultiple(condition, thenBranch, elseBranch)
    {
    }

    ExprNode *createEmpty() const override;
    int precedence() const override;
    QVariant evaluate() const override;
    QString toString() const override;
    int valueType() const override;
};

// "x:=a", precedence 0: hands the operand's number to the target variable
// (which ignores it when an expression defines it) and gives the variable's
// value afterwards. The node holds a reference on the target but never
// deletes it: variables belong to their tables.
class ExprNodeAssign : public ExprNodeSingle
{
public:
    // Without a target only between createEmpty and copyFrom.
    ExprNodeAssign() = default;
    ExprNodeAssign(VariableI *target, const Expr &value);
    ~ExprNodeAssign() override;

    VariableI *target() const { return m_target; }

    ExprNode *createEmpty() const override;
    void copyFrom(const ExprNode *source, CopyTableI *mapper) override;
    int precedence() const override;
    QVariant evaluate() const override;
    QString toString() const override;
    bool isEqual(const ExprNode *other) const override;
    void addReceiver(ReferingObject *receiver, void *cookie) const override;
    void removeReceiverAll(ReferingObject *receiver) const override;
    void removeReceiver(ReferingObject *receiver, void *cookie) const override;
    bool dependsOn(const NotifyingObject *object) const override;
    bool replaceReference(NotifyingObject *old, NotifyingObject *replacement) override;
    void collectAssignedVariables(QList<VariableI *> &list) override;
    int valueType() const override;

private:
    void setTarget(VariableI *target);

    VariableI *m_target = nullptr;
};

// New operator nodes over the two handles (shared, not copied).
Expr exprSum(const Expr &a, const Expr &b);
Expr exprDifference(const Expr &a, const Expr &b);
Expr exprProduct(const Expr &a, const Expr &b);
