#pragma once
// Formulas as shared trees of expression nodes.
//
// An Expr is the handle every owner keeps by value; it holds one counted
// reference on its root node. Nodes are immutable once built and may be
// shared by many handles and trees, so copying a handle is cheap and a real
// copy of a tree happens only through Expr::copyFrom.
//
// Values are QVariants: numbers are doubles (type 6), texts QStrings (type
// 10). 1e300 stands for an undefined or infinite magnitude.

#include "TavoCore/qt/reference.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>

class CopyTableI;
class ExprNode;
class GenFunctionDescC;
class NotifyingObject;
class ReferingObject;
class Shape;
class UnFunction;
class VariableI;

// The value type codes a node announces (ExprNode::valueType).
enum ExprValueType {
    ExprTypeUnknown = 0,
    ExprTypeDouble = QMetaType::Double,
    ExprTypeString = QMetaType::QString,
};

// The magnitude that stands for "undefined" or "infinite".
constexpr double ExprUndefinedValue = 1e300;

class Expr
{
public:
    Expr() = default;
    // Takes a reference on node (a new node goes from 0 to 1).
    Expr(ExprNode *node);
    Expr(const Expr &other);
    Expr(Expr &&other) noexcept;
    // A numeric constant. A negative value above -1e300 is held as a sign
    // over its magnitude, so the constant node itself is never negative.
    explicit Expr(double x);
    explicit Expr(const QString &text);
    // A reference to the variable (defined with the variable node).
    explicit Expr(VariableI *variable);
    virtual ~Expr();

    virtual bool dependsOn(const NotifyingObject *object) const;
    // Appends this handle when its root is a variable reference, else the
    // handles of variable references below it.
    virtual void collectVariableExprs(QList<Expr *> &list);

    Expr &operator=(const Expr &other);
    Expr &operator=(Expr &&other) noexcept;
    void setRoot(ExprNode *node);
    void clear();

    ExprNode *root() const { return m_root.data(); }
    bool isValid() const { return !m_root.isNull(); }

    // The same node, or two roots of the same class that are equal node by
    // node. Two empty handles are equal.
    bool isEqual(const Expr &other) const;

    // Invalid for an empty handle.
    QVariant evaluate() const;
    // The value as a double; 1e300 when it is not a number.
    double getValue() const;
    QString valueText() const;
    QString toString() const;

    bool isNumeric() const;
    bool isString() const;
    // A numeric constant; with throughSign also a chain of unary minus
    // nodes over one.
    bool isConstant(bool throughSign = false) const;

    // Handles holding constants (numbers, signed numbers, texts); the walk
    // does not descend into a collected handle.
    void collectConstantExprs(QList<Expr *> &list);

    void addReceiver(ReferingObject *receiver, void *cookie) const;
    void removeReceiver(ReferingObject *receiver, void *cookie) const;
    void removeReceiverAll(ReferingObject *receiver) const;

    // Makes this handle a deep copy of source; referenced objects are passed
    // through the copy table when one is given.
    void copyFrom(const Expr &source, CopyTableI *mapper = nullptr);

    // Replaces every reference to the variable by the variable's defining
    // expression (shared, not copied). A variable without expression stays
    // referenced.
    void substituteVariable(VariableI *variable);

    // Rewrites the tree for a change of length unit: the variables named in
    // names are divided by factor; mode 2 (a length) multiplies the whole
    // expression by factor, mode 1 (made of lengths, not itself one) only
    // rescales its parts, mode 0 (an angle) leaves it as it is apart from
    // lengths inside functions that take lengths.
    void scaleLengths(const Expr &factor, const QSet<QString> &names, int mode);

    // The root becomes a new operator node with the former root on the left.
    Expr &operator+=(const Expr &right);
    Expr &operator*=(const Expr &right);
    Expr &operator/=(const Expr &right);

private:
    refHandle<ExprNode> m_root;
};

// A node of a formula tree. Counted like every ReferencableObject; a node
// lives as long as a handle holds it.
class ExprNode : public ReferencableObject
{
public:
    ExprNode() = default;
    ExprNode(const ExprNode &) = delete;
    ExprNode &operator=(const ExprNode &) = delete;
    ~ExprNode() override;

    // A new node of the same class without children and references, to be
    // filled by copyFrom.
    virtual ExprNode *createEmpty() const = 0;
    // Makes this node (fresh from createEmpty) a deep copy of source, which is
    // of the same class.
    virtual void copyFrom(const ExprNode *source, CopyTableI *mapper) = 0;
    // Binding strength for printing: an operand of lower precedence than its
    // operator is bracketed.
    virtual int precedence() const = 0;
    virtual QVariant evaluate() const = 0;
    virtual QString toString() const = 0;
    // Structural equality with a node of the same class.
    virtual bool isEqual(const ExprNode *other) const = 0;

    // Register and unregister a receiver with every object the tree refers to.
    virtual void addReceiver(ReferingObject *receiver, void *cookie) const;
    virtual void removeReceiverAll(ReferingObject *receiver) const;
    virtual void removeReceiver(ReferingObject *receiver, void *cookie) const;
    virtual bool dependsOn(const NotifyingObject *object) const;

    // Questions about this node itself.
    virtual bool isConstant() const;
    virtual bool isNumericConstant() const;
    virtual bool isStringConstant() const;
    virtual bool isShapeReference() const;
    virtual bool isVariableReference() const;

    // Questions about the whole tree.
    virtual bool isGeometryDependent() const;
    virtual bool containsShapeReference() const;
    virtual bool containsConstant() const;
    virtual bool containsNumericConstant() const;
    virtual bool containsStringConstant() const;
    virtual bool reservedQuery(const NotifyingObject *object) const;
    virtual bool refersToVariable(const VariableI *variable) const;
    // Whether the value rests on a variable that is set rather than computed,
    // or on something missing.
    virtual bool dependsOnFreeVariable() const;

    // Re-points references to old at replacement; true when one changed.
    virtual bool replaceReference(NotifyingObject *old, NotifyingObject *replacement);
    // Appends each assigned variable once.
    virtual void collectAssignedVariables(QList<VariableI *> &list);
    virtual void collectConstantExprs(QList<Expr *> &list);
    virtual void scaleLengths(const Expr &factor, const QSet<QString> &names, int mode);
    // Replaces references to the variable by its defining expression.
    virtual void substituteVariable(VariableI *variable);
    // The type code the value will have, or 0 when it cannot be told.
    virtual int valueType() const;
    virtual void collectVariableExprs(QList<Expr *> &list);
};

// A number.
class ExprNodeConst : public ExprNode
{
public:
    explicit ExprNodeConst(double value = 0.0) : m_value(value) {}

    double value() const { return m_value; }

    ExprNode *createEmpty() const override;
    void copyFrom(const ExprNode *source, CopyTableI *mapper) override;
    int precedence() const override;
    QVariant evaluate() const override;
    QString toString() const override;
    bool isEqual(const ExprNode *other) const override;
    bool isNumericConstant() const override;
    bool containsNumericConstant() const override;
    int valueType() const override;

private:
    double m_value;
};

// A text.
class ExprNodeStringConst : public ExprNode
{
public:
    explicit ExprNodeStringConst(const QString &text = QString()) : m_text(text) {}

    const QString &text() const { return m_text; }

    ExprNode *createEmpty() const override;
    void copyFrom(const ExprNode *source, CopyTableI *mapper) override;
    int precedence() const override;
    QVariant evaluate() const override;
    // Quoted, with backslash, CR, LF, tab and quote each preceded by a
    // backslash.
    QString toString() const override;
    bool isEqual(const ExprNode *other) const override;
    bool isStringConstant() const override;
    bool containsStringConstant() const override;
    int valueType() const override;

private:
    QString m_text;
};

// A node with an ordered list of child expressions. On its own it has no
// value; the operator and function nodes derive from it.
class ExprNodeMultiple : public ExprNode
{
public:
    ExprNodeMultiple() = default;
    ExprNodeMultiple(const Expr &a, const Expr &b);
    ExprNodeMultiple(const Expr &a, const Expr &b, const Expr &c);
    ~ExprNodeMultiple() override;

    void addChild(const Expr &child);
    int childCount() const { return int(m_children.size()); }
    Expr &child(int i) { return m_children[i]; }
    const Expr &child(int i) const { return m_children.at(i); }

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
    bool isGeometryDependent() const override;
    bool containsShapeReference() const override;
    bool containsConstant() const override;
    bool containsNumericConstant() const override;
    bool containsStringConstant() const override;
    bool reservedQuery(const NotifyingObject *object) const override;
    bool refersToVariable(const VariableI *variable) const override;
    bool dependsOnFreeVariable() const override;
    bool replaceReference(NotifyingObject *old, NotifyingObject *replacement) override;
    void collectAssignedVariables(QList<VariableI *> &list) override;
    void collectConstantExprs(QList<Expr *> &list) override;
    // Hands mode 0 on to the children, any other mode as 1.
    void scaleLengths(const Expr &factor, const QSet<QString> &names, int mode) override;
    void substituteVariable(VariableI *variable) override;
    int valueType() const override;
    void collectVariableExprs(QList<Expr *> &list) override;

protected:
    // Whether any non-empty child's root answers the question.
    template <class Predicate>
    bool anyChild(Predicate predicate) const
    {
        for (const Expr &c : m_children) {
            if (const ExprNode *node = c.root(); node && predicate(node))
                return true;
        }
        return false;
    }
    // The type of child i, 0 when it is missing or empty.
    int childValueType(int i) const;
    // The precedence of child i; a missing or empty child needs no brackets.
    int childPrecedence(int i) const;
    // The text of child i, bracketed when bracket is true.
    QString childText(int i, bool bracket) const;

private:
    QList<Expr> m_children;
};

// A node with one child, the operand.
class ExprNodeSingle : public ExprNodeMultiple
{
public:
    ExprNodeSingle() = default;
    explicit ExprNodeSingle(const Expr &operand);

    Expr &operand() { return child(0); }
    const Expr &operand() const { return child(0); }
};

// A node with two children, left and right.
class ExprNodeBinary : public ExprNodeMultiple
{
public:
    ExprNodeBinary() = default;
    ExprNodeBinary(const Expr &left, const Expr &right);

    Expr &left() { return child(0); }
    const Expr &left() const { return child(0); }
    Expr &right() { return child(1); }
    const Expr &right() const { return child(1); }

protected:
    // Left operand, operator, right operand; an operand binding less strongly
    // than this node is bracketed, on the right also an equally strong one
    // when the operator is not associative.
    QString infixText(QLatin1String op, bool nonAssociative = false) const;
};
