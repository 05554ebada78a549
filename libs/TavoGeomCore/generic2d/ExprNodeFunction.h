#pragma once
// Calls of built-in functions in a formula tree. Both nodes keep a reference
// on their descriptor, so a descriptor lives as long as a formula uses it;
// copies share the descriptor and deep-copy the arguments.

#include "TavoGeomCore/generic2d/Expr.h"

// A numeric function of one number, as «SIN(a)». The argument is read as a
// number (0 when it is none) and the result is always a double.
class ExprNodeFunction : public ExprNodeSingle
{
public:
    // Empty, to be filled by copyFrom.
    ExprNodeFunction() = default;
    ExprNodeFunction(UnFunction *function, const Expr &argument);
    ~ExprNodeFunction() override;

    UnFunction *function() const { return m_function.data(); }

    ExprNode *createEmpty() const override;
    void copyFrom(const ExprNode *source, CopyTableI *mapper) override;
    int precedence() const override;
    QVariant evaluate() const override;
    QString toString() const override;
    bool isEqual(const ExprNode *other) const override;
    // The trigonometric functions take an angle, whose lengths are not
    // rescaled; their inverses take a ratio of lengths.
    void scaleLengths(const Expr &factor, const QSet<QString> &names, int mode) override;
    int valueType() const override;

private:
    refHandle<UnFunction> m_function;
};

// A call of any built-in function with its arguments in order, as
// «LEFT(a,3)» or «F()». The arguments are evaluated and handed to the
// descriptor as they are; it converts them itself.
class ExprNodeGenFunction : public ExprNodeMultiple
{
public:
    ExprNodeGenFunction() = default;
    explicit ExprNodeGenFunction(GenFunctionDescC *function);
    ~ExprNodeGenFunction() override;

    GenFunctionDescC *function() const { return m_function.data(); }
    void setFunction(GenFunctionDescC *function);
    // Whether the arguments fit the descriptor: as many as it declares, and
    // a text exactly where it declares a text (an empty argument has no type).
    bool argumentTypesMatch(const GenFunctionDescC *function) const;

    ExprNode *createEmpty() const override;
    void copyFrom(const ExprNode *source, CopyTableI *mapper) override;
    int precedence() const override;
    QVariant evaluate() const override;
    QString toString() const override;
    bool isEqual(const ExprNode *other) const override;
    int valueType() const override;

private:
    refHandle<GenFunctionDescC> m_function;
};
