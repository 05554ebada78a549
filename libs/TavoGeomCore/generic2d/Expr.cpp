#include "TavoGeomCore/generic2d/Expr.h"

#include "TavoCore/mzcom/mzComVariant.h"
#include "TavoGeomCore/generic2d/ExprOperators.h"
#include "TavoGeomCore/generic2d/Variable.h"

#include <typeinfo>

// ---------------------------------------------------------------------------
// Expr

Expr::Expr(ExprNode *node)
    : m_root(node)
{
}

Expr::Expr(const Expr &other)
    : m_root(other.m_root)
{
}

Expr::Expr(Expr &&other) noexcept
    : m_root(std::move(other.m_root))
{
}

Expr::Expr(double x)
{
    if (x == 0.0)
        x = 0.0; // no "-0" in formula texts
    if (-ExprUndefinedValue < x && x < 0.0)
        m_root = new ExprNodeSign(Expr(new ExprNodeConst(-x)));
    else
        m_root = new ExprNodeConst(x);
}

Expr::Expr(const QString &text)
    : m_root(new ExprNodeStringConst(text))
{
}

Expr::~Expr() = default;

Expr &Expr::operator=(const Expr &other)
{
    m_root = other.m_root;
    return *this;
}

Expr &Expr::operator=(Expr &&other) noexcept
{
    m_root = std::move(other.m_root);
    return *this;
}

void Expr::setRoot(ExprNode *node)
{
    m_root = node;
}

void Expr::clear()
{
    m_root.reset();
}

bool Expr::isEqual(const Expr &other) const
{
    const ExprNode *a = root();
    const ExprNode *b = other.root();
    if (a == b)
        return true;
    if (!a || !b || typeid(*a) != typeid(*b))
        return false;
    return a->isEqual(b);
}

QVariant Expr::evaluate() const
{
    const ExprNode *node = root();
    return node ? node->evaluate() : QVariant();
}

double Expr::getValue() const
{
    bool ok = false;
    const double value = evaluate().toDouble(&ok);
    return ok ? value : ExprUndefinedValue;
}

QString Expr::valueText() const
{
    return mzComVariantToString(evaluate());
}

QString Expr::toString() const
{
    const ExprNode *node = root();
    return node ? node->toString() : QString();
}

bool Expr::isNumeric() const
{
    const ExprNode *node = root();
    return node && node->valueType() == ExprTypeDouble;
}

bool Expr::isString() const
{
    const ExprNode *node = root();
    return node && node->valueType() == ExprTypeString;
}

bool Expr::isConstant(bool throughSign) const
{
    const ExprNode *node = root();
    if (throughSign) {
        while (const auto *sign = dynamic_cast<const ExprNodeSign *>(node))
            node = sign->childCount() > 0 ? sign->operand().root() : nullptr;
    }
    return node && node->isNumericConstant();
}

bool Expr::dependsOn(const NotifyingObject *object) const
{
    const ExprNode *node = root();
    return node && node->dependsOn(object);
}

void Expr::collectVariableExprs(QList<Expr *> &list)
{
    ExprNode *node = root();
    if (!node)
        return;
    if (node->isVariableReference())
        list.append(this);
    else
        node->collectVariableExprs(list);
}

void Expr::collectConstantExprs(QList<Expr *> &list)
{
    ExprNode *node = root();
    if (!node)
        return;
    if (isConstant(true) || node->isStringConstant())
        list.append(this);
    else
        node->collectConstantExprs(list);
}

void Expr::addReceiver(ReferingObject *receiver, void *cookie) const
{
    if (const ExprNode *node = root())
        node->addReceiver(receiver, cookie);
}

void Expr::removeReceiver(ReferingObject *receiver, void *cookie) const
{
    if (const ExprNode *node = root())
        node->removeReceiver(receiver, cookie);
}

void Expr::removeReceiverAll(ReferingObject *receiver) const
{
    if (const ExprNode *node = root())
        node->removeReceiverAll(receiver);
}

void Expr::copyFrom(const Expr &source, CopyTableI *mapper)
{
    // Holds the source tree while this handle lets go of its own: the source
    // may be this handle or share its root.
    const Expr original(source);
    clear();
    if (const ExprNode *node = original.root()) {
        setRoot(node->createEmpty());
        root()->copyFrom(node, mapper);
    }
}

void Expr::substituteVariable(VariableI *variable)
{
    ExprNode *node = root();
    if (!node)
        return;
    if (!node->isVariableReference()) {
        node->substituteVariable(variable);
        return;
    }
    if (node->refersToVariable(variable)) {
        // An empty definition would leave a hole in the formula.
        const Expr definition = variable->expression();
        if (definition.isValid())
            *this = definition;
    }
}

void Expr::scaleLengths(const Expr &factor, const QSet<QString> &names, int mode)
{
    ExprNode *node = root();
    if (!node)
        return;
    if (node->isVariableReference()) {
        // A variable node prints as its variable's name.
        if (mode != 0 && names.contains(node->toString()))
            *this /= factor;
    } else {
        node->scaleLengths(factor, names, mode);
    }
    if (mode == 2)
        *this *= factor;
}

// ---------------------------------------------------------------------------
// ExprNode defaults: a leaf that refers to nothing

ExprNode::~ExprNode() = default;

void ExprNode::addReceiver(ReferingObject *, void *) const {}
void ExprNode::removeReceiverAll(ReferingObject *) const {}
void ExprNode::removeReceiver(ReferingObject *, void *) const {}
bool ExprNode::dependsOn(const NotifyingObject *) const { return false; }

bool ExprNode::isConstant() const
{
    return isNumericConstant() || isStringConstant();
}

bool ExprNode::isNumericConstant() const { return false; }
bool ExprNode::isStringConstant() const { return false; }
bool ExprNode::isShapeReference() const { return false; }
bool ExprNode::isVariableReference() const { return false; }
bool ExprNode::isGeometryDependent() const { return false; }
bool ExprNode::containsShapeReference() const { return false; }

bool ExprNode::containsConstant() const
{
    return containsNumericConstant() || containsStringConstant();
}

bool ExprNode::containsNumericConstant() const { return false; }
bool ExprNode::containsStringConstant() const { return false; }
bool ExprNode::reservedQuery(const NotifyingObject *) const { return false; }
bool ExprNode::refersToVariable(const VariableI *) const { return false; }
bool ExprNode::dependsOnFreeVariable() const { return false; }
bool ExprNode::replaceReference(NotifyingObject *, NotifyingObject *) { return false; }
void ExprNode::collectAssignedVariables(QList<VariableI *> &) {}
void ExprNode::collectConstantExprs(QList<Expr *> &) {}
void ExprNode::scaleLengths(const Expr &, const QSet<QString> &, int) {}
void ExprNode::substituteVariable(VariableI *) {}
int ExprNode::valueType() const { return ExprTypeUnknown; }
void ExprNode::collectVariableExprs(QList<Expr *> &) {}

// ---------------------------------------------------------------------------
// ExprNodeConst

ExprNode *ExprNodeConst::createEmpty() const
{
    return new ExprNodeConst;
}

void ExprNodeConst::copyFrom(const ExprNode *source, CopyTableI *)
{
    m_value = static_cast<const ExprNodeConst *>(source)->m_value;
}

int ExprNodeConst::precedence() const
{
    return m_value < 0.0 ? 0 : 100;
}

QVariant ExprNodeConst::evaluate() const
{
    return QVariant(m_value);
}

QString ExprNodeConst::toString() const
{
    return QString::number(m_value, 'g', 15).toUpper();
}

bool ExprNodeConst::isEqual(const ExprNode *other) const
{
    return m_value == static_cast<const ExprNodeConst *>(other)->m_value;
}

bool ExprNodeConst::isNumericConstant() const { return true; }
bool ExprNodeConst::containsNumericConstant() const { return true; }
int ExprNodeConst::valueType() const { return ExprTypeDouble; }

// ---------------------------------------------------------------------------
// ExprNodeStringConst

ExprNode *ExprNodeStringConst::createEmpty() const
{
    return new ExprNodeStringConst;
}

void ExprNodeStringConst::copyFrom(const ExprNode *source, CopyTableI *)
{
    m_text = static_cast<const ExprNodeStringConst *>(source)->m_text;
}

int ExprNodeStringConst::precedence() const
{
    return 100;
}

QVariant ExprNodeStringConst::evaluate() const
{
    return QVariant(m_text);
}

QString ExprNodeStringConst::toString() const
{
    QString out;
    out.reserve(m_text.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : m_text) {
        switch (c.unicode()) {
        case '\\':
        case '\r':
        case '\n':
        case '\t':
        case '"':
            out += QLatin1Char('\\');
            break;
        default:
            break;
        }
        out += c;
    }
    out += QLatin1Char('"');
    return out;
}

bool ExprNodeStringConst::isEqual(const ExprNode *other) const
{
    return m_text == static_cast<const ExprNodeStringConst *>(other)->m_text;
}

bool ExprNodeStringConst::isStringConstant() const { return true; }
bool ExprNodeStringConst::containsStringConstant() const { return true; }
int ExprNodeStringConst::valueType() const { return ExprTypeString; }

// ---------------------------------------------------------------------------
// ExprNodeMultiple

ExprNodeMultiple::ExprNodeMultiple(const Expr &a, const Expr &b)
{
    m_children.reserve(2);
    m_children.append(a);
    m_children.append(b);
}

ExprNodeMultiple::ExprNodeMultiple(const Expr &a, const Expr &b, const Expr &c)
{
    m_children.reserve(3);
    m_children.append(a);
    m_children.append(b);
    m_children.append(c);
}

ExprNodeMultiple::~ExprNodeMultiple() = default;

void ExprNodeMultiple::addChild(const Expr &child)
{
    m_children.append(child);
}

ExprNode *ExprNodeMultiple::createEmpty() const
{
    return new ExprNodeMultiple;
}

void ExprNodeMultiple::copyFrom(const ExprNode *source, CopyTableI *mapper)
{
    const auto *from = static_cast<const ExprNodeMultiple *>(source);
    m_children.clear();
    m_children.reserve(from->m_children.size());
    for (const Expr &c : from->m_children) {
        m_children.append(Expr());
        m_children.last().copyFrom(c, mapper);
    }
}

int ExprNodeMultiple::precedence() const
{
    return 0;
}

QVariant ExprNodeMultiple::evaluate() const
{
    return QVariant();
}

QString ExprNodeMultiple::toString() const
{
    return QString();
}

bool ExprNodeMultiple::isEqual(const ExprNode *other) const
{
    const auto *o = static_cast<const ExprNodeMultiple *>(other);
    if (m_children.size() != o->m_children.size())
        return false;
    for (qsizetype i = 0; i < m_children.size(); ++i) {
        if (!m_children.at(i).isEqual(o->m_children.at(i)))
            return false;
    }
    return true;
}

void ExprNodeMultiple::addReceiver(ReferingObject *receiver, void *cookie) const
{
    for (const Expr &c : m_children)
        c.addReceiver(receiver, cookie);
}

void ExprNodeMultiple::removeReceiverAll(ReferingObject *receiver) const
{
    for (const Expr &c : m_children)
        c.removeReceiverAll(receiver);
}

void ExprNodeMultiple::removeReceiver(ReferingObject *receiver, void *cookie) const
{
    for (const Expr &c : m_children)
        c.removeReceiver(receiver, cookie);
}

bool ExprNodeMultiple::dependsOn(const NotifyingObject *object) const
{
    return anyChild([object](const ExprNode *n) { return n->dependsOn(object); });
}

bool ExprNodeMultiple::isGeometryDependent() const
{
    return anyChild([](const ExprNode *n) { return n->isGeometryDependent(); });
}

bool ExprNodeMultiple::containsShapeReference() const
{
    return anyChild([](const ExprNode *n) { return n->containsShapeReference(); });
}

bool ExprNodeMultiple::containsConstant() const
{
    return anyChild([](const ExprNode *n) { return n->containsConstant(); });
}

bool ExprNodeMultiple::containsNumericConstant() const
{
    return anyChild([](const ExprNode *n) { return n->containsNumericConstant(); });
}

bool ExprNodeMultiple::containsStringConstant() const
{
    return anyChild([](const ExprNode *n) { return n->containsStringConstant(); });
}

bool ExprNodeMultiple::reservedQuery(const NotifyingObject *object) const
{
    return anyChild([object](const ExprNode *n) { return n->reservedQuery(object); });
}

bool ExprNodeMultiple::refersToVariable(const VariableI *variable) const
{
    return anyChild([variable](const ExprNode *n) { return n->refersToVariable(variable); });
}

bool ExprNodeMultiple::dependsOnFreeVariable() const
{
    for (const Expr &c : m_children) {
        const ExprNode *node = c.root();
        if (!node || node->dependsOnFreeVariable())
            return true;
    }
    return false;
}

bool ExprNodeMultiple::replaceReference(NotifyingObject *old, NotifyingObject *replacement)
{
    bool changed = false;
    for (const Expr &c : m_children) {
        if (ExprNode *node = c.root())
            changed = node->replaceReference(old, replacement) || changed;
    }
    return changed;
}

void ExprNodeMultiple::collectAssignedVariables(QList<VariableI *> &list)
{
    for (const Expr &c : m_children) {
        if (ExprNode *node = c.root())
            node->collectAssignedVariables(list);
    }
}

void ExprNodeMultiple::collectConstantExprs(QList<Expr *> &list)
{
    for (Expr &c : m_children)
        c.collectConstantExprs(list);
}

void ExprNodeMultiple::scaleLengths(const Expr &factor, const QSet<QString> &names, int mode)
{
    const int childMode = mode == 0 ? 0 : 1;
    for (Expr &c : m_children)
        c.scaleLengths(factor, names, childMode);
}

void ExprNodeMultiple::substituteVariable(VariableI *variable)
{
    for (Expr &c : m_children)
        c.substituteVariable(variable);
}

int ExprNodeMultiple::valueType() const
{
    return ExprTypeUnknown;
}

void ExprNodeMultiple::collectVariableExprs(QList<Expr *> &list)
{
    for (Expr &c : m_children)
        c.collectVariableExprs(list);
}

int ExprNodeMultiple::childValueType(int i) const
{
    if (i >= m_children.size())
        return ExprTypeUnknown;
    const ExprNode *node = m_children.at(i).root();
    return node ? node->valueType() : ExprTypeUnknown;
}

int ExprNodeMultiple::childPrecedence(int i) const
{
    const ExprNode *node = i < m_children.size() ? m_children.at(i).root() : nullptr;
    return node ? node->precedence() : 100;
}

QString ExprNodeMultiple::childText(int i, bool bracket) const
{
    const QString text = i < m_children.size() ? m_children.at(i).toString() : QString();
    return bracket ? QLatin1Char('(') + text + QLatin1Char(')') : text;
}

// ---------------------------------------------------------------------------

ExprNodeSingle::ExprNodeSingle(const Expr &operand)
{
    addChild(operand);
}

ExprNodeBinary::ExprNodeBinary(const Expr &left, const Expr &right)
    : ExprNodeMultiple(left, right)
{
}

QString ExprNodeBinary::infixText(QLatin1String op, bool nonAssociative) const
{
    const int own = precedence();
    const int right = childPrecedence(1);
    return childText(0, childPrecedence(0) < own) + op
        + childText(1, nonAssociative ? right <= own : right < own);
}
