#include "TavoGeomCore/generic2d/ExprOperators.h"

#include "TavoCore/mzcom/mzComVariantConvert.h"
#include "TavoCore/mzcom/mzComVariant.h"
#include "TavoGeomCore/generic2d/Variable.h"
#include "math/compare.h"

#include <cmath>

namespace {

constexpr int PrecedenceOr = 20;
constexpr int PrecedenceSum = 40;
constexpr int PrecedenceProduct = 70;
constexpr int PrecedenceNot = 80;
constexpr int PrecedenceSign = 89;
constexpr int PrecedencePower = 90;
constexpr int PrecedenceComparison = 91;
constexpr int PrecedenceLeaf = 100;

// Non-zero in the formula sense: NaN counts as true.
bool isTrue(double x)
{
    return x != 0.0;
}

bool isText(const QVariant &v)
{
    return v.typeId() == QMetaType::QString;
}

// A value that no conversion turns into a number (nothing at all, from an
// empty branch) counts as undefined, like a non-number in the arithmetic.
double numberOf(const QVariant &v)
{
    double x = 0.0;
    return variantToDouble(v, x) ? x : ExprUndefinedValue;
}

// The equality of the formula language: texts exactly, numbers within 1e-4.
bool valuesEqual(const QVariant &a, const QVariant &b)
{
    if (isText(a) || isText(b))
        return mzComVariantToString(a) == mzComVariantToString(b);
    return compareWithTolerance(numberOf(a), numberOf(b), 1e-4) == 0;
}

} // namespace

// ---------------------------------------------------------------------------

ExprNode *ExprNodeSign::createEmpty() const { return new ExprNodeSign; }
int ExprNodeSign::precedence() const { return PrecedenceSign; }
int ExprNodeSign::valueType() const { return ExprTypeDouble; }

QVariant ExprNodeSign::evaluate() const
{
    return QVariant(-operand().getValue());
}

QString ExprNodeSign::toString() const
{
    return QLatin1Char('-') + childText(0, childPrecedence(0) <= PrecedenceSign);
}

ExprNode *ExprNodeNot::createEmpty() const { return new ExprNodeNot; }
int ExprNodeNot::precedence() const { return PrecedenceNot; }
int ExprNodeNot::valueType() const { return ExprTypeDouble; }

QVariant ExprNodeNot::evaluate() const
{
    return QVariant(operand().getValue() == 0.0);
}

QString ExprNodeNot::toString() const
{
    return QLatin1Char('!') + childText(0, childPrecedence(0) < PrecedenceNot);
}

// ---------------------------------------------------------------------------

ExprNode *ExprNodePlus::createEmpty() const { return new ExprNodePlus; }
int ExprNodePlus::precedence() const { return PrecedenceSum; }
int ExprNodePlus::valueType() const { return childValueType(0); }
QString ExprNodePlus::toString() const { return infixText(QLatin1String("+")); }

QVariant ExprNodePlus::evaluate() const
{
    const QVariant a = left().evaluate();
    const QVariant b = right().evaluate();
    if (isText(a) || isText(b))
        return QVariant(mzComVariantToString(a) + mzComVariantToString(b));
    return QVariant(numberOf(a) + numberOf(b));
}

ExprNode *ExprNodeMinus::createEmpty() const { return new ExprNodeMinus; }
int ExprNodeMinus::precedence() const { return PrecedenceSum; }
int ExprNodeMinus::valueType() const { return childValueType(0); }
QString ExprNodeMinus::toString() const { return infixText(QLatin1String("-"), true); }

QVariant ExprNodeMinus::evaluate() const
{
    return QVariant(left().getValue() - right().getValue());
}

ExprNode *ExprNodeProduct::createEmpty() const { return new ExprNodeProduct; }
int ExprNodeProduct::precedence() const { return PrecedenceProduct; }
int ExprNodeProduct::valueType() const { return childValueType(0); }
QString ExprNodeProduct::toString() const { return infixText(QLatin1String("*")); }

QVariant ExprNodeProduct::evaluate() const
{
    return QVariant(left().getValue() * right().getValue());
}

ExprNode *ExprNodeDivide::createEmpty() const { return new ExprNodeDivide; }
int ExprNodeDivide::precedence() const { return PrecedenceProduct; }
int ExprNodeDivide::valueType() const { return childValueType(0); }
QString ExprNodeDivide::toString() const { return infixText(QLatin1String("/"), true); }

QVariant ExprNodeDivide::evaluate() const
{
    const double a = left().getValue();
    const double b = right().getValue();
    if (b == 0.0)
        return QVariant(a > 0.0 ? ExprUndefinedValue : -ExprUndefinedValue);
    return QVariant(a / b);
}

ExprNode *ExprNodePower::createEmpty() const { return new ExprNodePower; }
int ExprNodePower::precedence() const { return PrecedencePower; }
int ExprNodePower::valueType() const { return ExprTypeDouble; }
QString ExprNodePower::toString() const { return infixText(QLatin1String("^")); }

QVariant ExprNodePower::evaluate() const
{
    const double base = left().getValue();
    const double exponent = right().getValue();
    if (std::isnan(exponent))
        return QVariant(0);
    if (exponent > 0.0)
        return QVariant(std::pow(base, exponent));
    if (exponent == 0.0)
        return QVariant(1.0);
    return QVariant(1.0 / std::pow(base, -exponent));
}

ExprNode *ExprNodeAnd::createEmpty() const { return new ExprNodeAnd; }
int ExprNodeAnd::precedence() const { return PrecedenceProduct; }
int ExprNodeAnd::valueType() const { return ExprTypeDouble; }
QString ExprNodeAnd::toString() const { return infixText(QLatin1String(" & ")); }

QVariant ExprNodeAnd::evaluate() const
{
    return QVariant(isTrue(left().getValue()) && isTrue(right().getValue()));
}

ExprNode *ExprNodeOr::createEmpty() const { return new ExprNodeOr; }
int ExprNodeOr::precedence() const { return PrecedenceOr; }
int ExprNodeOr::valueType() const { return ExprTypeDouble; }
QString ExprNodeOr::toString() const { return infixText(QLatin1String(" | ")); }

QVariant ExprNodeOr::evaluate() const
{
    return QVariant(isTrue(left().getValue()) || isTrue(right().getValue()));
}

// ---------------------------------------------------------------------------

int ExprNodeComparison::precedence() const { return PrecedenceComparison; }
int ExprNodeComparison::valueType() const { return ExprTypeDouble; }

void ExprNodeComparison::scaleLengths(const Expr &factor, const QSet<QString> &names, int)
{
    left().scaleLengths(factor, names, 1);
    right().scaleLengths(factor, names, 1);
}

ExprNode *ExprNodeLessThan::createEmpty() const { return new ExprNodeLessThan; }
QString ExprNodeLessThan::toString() const { return infixText(QLatin1String(" < ")); }

QVariant ExprNodeLessThan::evaluate() const
{
    return QVariant(left().getValue() < right().getValue());
}

ExprNode *ExprNodeGreaterThan::createEmpty() const { return new ExprNodeGreaterThan; }
QString ExprNodeGreaterThan::toString() const { return infixText(QLatin1String(" > ")); }

QVariant ExprNodeGreaterThan::evaluate() const
{
    return QVariant(left().getValue() > right().getValue());
}

ExprNode *ExprNodeGreaterOrEqual::createEmpty() const { return new ExprNodeGreaterOrEqual; }
QString ExprNodeGreaterOrEqual::toString() const { return infixText(QLatin1String(" >= ")); }

QVariant ExprNodeGreaterOrEqual::evaluate() const
{
    return QVariant(left().getValue() >= right().getValue());
}

ExprNode *ExprNodeLessOrEqual::createEmpty() const { return new ExprNodeLessOrEqual; }
QString ExprNodeLessOrEqual::toString() const { return infixText(QLatin1String(" <= ")); }

QVariant ExprNodeLessOrEqual::evaluate() const
{
    return QVariant(left().getValue() <= right().getValue());
}

ExprNode *ExprNodeEqual::createEmpty() const { return new ExprNodeEqual; }
QString ExprNodeEqual::toString() const { return infixText(QLatin1String(" = ")); }

QVariant ExprNodeEqual::evaluate() const
{
    return QVariant(valuesEqual(left().evaluate(), right().evaluate()));
}

ExprNode *ExprNodeNotEqual::createEmpty() const { return new ExprNodeNotEqual; }
QString ExprNodeNotEqual::toString() const { return infixText(QLatin1String(" != ")); }

QVariant ExprNodeNotEqual::evaluate() const
{
    return QVariant(!valuesEqual(left().evaluate(), right().evaluate()));
}

// ---------------------------------------------------------------------------

ExprNode *ExprNodeKomma::createEmpty() const { return new ExprNodeKomma; }
int ExprNodeKomma::precedence() const { return 0; }
int ExprNodeKomma::valueType() const { return childValueType(1); }
QString ExprNodeKomma::toString() const { return infixText(QLatin1String(" , ")); }

QVariant ExprNodeKomma::evaluate() const
{
    left().evaluate();
    return right().evaluate();
}

ExprNode *ExprNodeIF::createEmpty() const { return new ExprNodeIF; }
int ExprNodeIF::precedence() const { return PrecedenceLeaf; }
int ExprNodeIF::valueType() const { return childValueType(1); }

QVariant ExprNodeIF::evaluate() const
{
    if (isTrue(child(0).getValue()))
        return child(1).evaluate();
    return childCount() > 2 ? child(2).evaluate() : QVariant();
}

QString ExprNodeIF::toString() const
{
    QString text = QLatin1String("IF ") + child(0).toString() + QLatin1String(" THEN ") + child(1).toString();
    if (childCount() > 2 && child(2).isValid())
        text += QLatin1String(" ELSE ") + child(2).toString();
    return text + QLatin1String(" ENDIF");
}

// ---------------------------------------------------------------------------

ExprNodeAssign::ExprNodeAssign(VariableI *target, const Expr &value)
    : ExprNodeSingle(value)
{
    setTarget(target);
}

ExprNodeAssign::~ExprNodeAssign()
{
    setTarget(nullptr);
}

void ExprNodeAssign::setTarget(VariableI *target)
{
    if (target)
        target->addReference();
    if (m_target)
        m_target->releaseReference();
    m_target = target;
}

ExprNode *ExprNodeAssign::createEmpty() const { return new ExprNodeAssign; }
int ExprNodeAssign::precedence() const { return 0; }
int ExprNodeAssign::valueType() const { return childValueType(0); }

void ExprNodeAssign::copyFrom(const ExprNode *source, CopyTableI *mapper)
{
    ExprNodeSingle::copyFrom(source, mapper);
    VariableI *target = static_cast<const ExprNodeAssign *>(source)->m_target;
    setTarget(mapper && target ? mapper->copyOrSelfT(target) : target);
}

QVariant ExprNodeAssign::evaluate() const
{
    if (!m_target)
        return QVariant();
    m_target->setValue(operand().getValue());
    return m_target->value();
}

QString ExprNodeAssign::toString() const
{
    return (m_target ? m_target->name() : QString()) + QLatin1String(":=") + operand().toString();
}

bool ExprNodeAssign::isEqual(const ExprNode *other) const
{
    return m_target == static_cast<const ExprNodeAssign *>(other)->m_target && ExprNodeSingle::isEqual(other);
}

void ExprNodeAssign::addReceiver(ReferingObject *receiver, void *cookie) const
{
    ExprNodeSingle::addReceiver(receiver, cookie);
    if (m_target)
        m_target->addReceiver(receiver, cookie);
}

void ExprNodeAssign::removeReceiverAll(ReferingObject *receiver) const
{
    ExprNodeSingle::removeReceiverAll(receiver);
    if (m_target)
        m_target->removeReceiverAll(receiver);
}

void ExprNodeAssign::removeReceiver(ReferingObject *receiver, void *cookie) const
{
    ExprNodeSingle::removeReceiver(receiver, cookie);
    if (m_target)
        m_target->removeReceiver(receiver, cookie);
}

bool ExprNodeAssign::dependsOn(const NotifyingObject *object) const
{
    if (m_target && static_cast<const NotifyingObject *>(m_target) == object)
        return true;
    return ExprNodeSingle::dependsOn(object) || (m_target && m_target->dependsOn(object));
}

bool ExprNodeAssign::replaceReference(NotifyingObject *old, NotifyingObject *replacement)
{
    bool changed = ExprNodeSingle::replaceReference(old, replacement);
    if (m_target && static_cast<NotifyingObject *>(m_target) == old) {
        // Only a variable can take the place of the target.
        if (auto *variable = dynamic_cast<VariableI *>(replacement)) {
            setTarget(variable);
            changed = true;
        }
    }
    return changed;
}

void ExprNodeAssign::collectAssignedVariables(QList<VariableI *> &list)
{
    ExprNodeSingle::collectAssignedVariables(list);
    if (m_target && !list.contains(m_target))
        list.append(m_target);
}

// ---------------------------------------------------------------------------

Expr exprSum(const Expr &a, const Expr &b)
{
    return Expr(new ExprNodePlus(a, b));
}

Expr exprDifference(const Expr &a, const Expr &b)
{
    return Expr(new ExprNodeMinus(a, b));
}

Expr exprProduct(const Expr &a, const Expr &b)
{
    return Expr(new ExprNodeProduct(a, b));
}

Expr &Expr::operator+=(const Expr &right)
{
    return *this = exprSum(*this, right);
}

Expr &Expr::operator*=(const Expr &right)
{
    return *this = exprProduct(*this, right);
}

Expr &Expr::operator/=(const Expr &right)
{
    return *this = Expr(new ExprNodeDivide(*this, right));
}
