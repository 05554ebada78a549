#include "TavoGeomCore/generic2d/ExprNodeFunction.h"

#include "TavoGeomCore/generic2d/GenFunctionDesc.h"

#include "TavoCore/mzcom/mzComVariant.h"

namespace {
// Function calls print like names: they never need brackets.
constexpr int PrecedenceCall = 100;
} // namespace

ExprNodeFunction::ExprNodeFunction(UnFunction *function, const Expr &argument)
    : ExprNodeSingle(argument)
    , m_function(function)
{
}

ExprNodeFunction::~ExprNodeFunction() = default;

ExprNode *ExprNodeFunction::createEmpty() const
{
    return new ExprNodeFunction;
}

void ExprNodeFunction::copyFrom(const ExprNode *source, CopyTableI *mapper)
{
    ExprNodeSingle::copyFrom(source, mapper);
    m_function = static_cast<const ExprNodeFunction *>(source)->m_function;
}

int ExprNodeFunction::precedence() const
{
    return PrecedenceCall;
}

QVariant ExprNodeFunction::evaluate() const
{
    if (!m_function)
        return QVariant();
    const QVariant argument = childCount() > 0 ? operand().evaluate() : QVariant();
    return QVariant(m_function->apply(mzComVariantToDouble(argument)));
}

QString ExprNodeFunction::toString() const
{
    const QString name = m_function ? m_function->name() : QString();
    return name + QLatin1Char('(') + childText(0, false) + QLatin1Char(')');
}

bool ExprNodeFunction::isEqual(const ExprNode *other) const
{
    return m_function == static_cast<const ExprNodeFunction *>(other)->m_function && ExprNodeSingle::isEqual(other);
}

void ExprNodeFunction::scaleLengths(const Expr &factor, const QSet<QString> &names, int mode)
{
    if (childCount() == 0)
        return;
    const QString name = m_function ? m_function->name() : QString();
    if (name == QLatin1String("SIN") || name == QLatin1String("COS") || name == QLatin1String("TAN")
        || name == QLatin1String("COT"))
        operand().scaleLengths(factor, names, 0);
    else if (name == QLatin1String("ASIN") || name == QLatin1String("ACOS") || name == QLatin1String("ATAN"))
        operand().scaleLengths(factor, names, 1);
    else
        ExprNodeSingle::scaleLengths(factor, names, mode);
}

int ExprNodeFunction::valueType() const
{
    return m_function ? m_function->resultType() : ExprTypeUnknown;
}

// ---------------------------------------------------------------------------

ExprNodeGenFunction::ExprNodeGenFunction(GenFunctionDescC *function)
    : m_function(function)
{
}

ExprNodeGenFunction::~ExprNodeGenFunction() = default;

void ExprNodeGenFunction::setFunction(GenFunctionDescC *function)
{
    m_function = function;
}

bool ExprNodeGenFunction::argumentTypesMatch(const GenFunctionDescC *function) const
{
    if (!function)
        return false;
    const QList<int> &types = function->argumentTypes();
    if (types.size() != childCount())
        return false;
    for (int i = 0; i < childCount(); ++i) {
        if ((types.at(i) == ExprTypeString) != (childValueType(i) == ExprTypeString))
            return false;
    }
    return true;
}

ExprNode *ExprNodeGenFunction::createEmpty() const
{
    return new ExprNodeGenFunction;
}

void ExprNodeGenFunction::copyFrom(const ExprNode *source, CopyTableI *mapper)
{
    ExprNodeMultiple::copyFrom(source, mapper);
    m_function = static_cast<const ExprNodeGenFunction *>(source)->m_function;
}

int ExprNodeGenFunction::precedence() const
{
    return PrecedenceCall;
}

QVariant ExprNodeGenFunction::evaluate() const
{
    if (!m_function)
        return QVariant();
    QVariantList arguments;
    arguments.reserve(childCount());
    for (int i = 0; i < childCount(); ++i)
        arguments.append(child(i).evaluate());
    return m_function->evaluate(arguments);
}

QString ExprNodeGenFunction::toString() const
{
    QStringList arguments;
    arguments.reserve(childCount());
    for (int i = 0; i < childCount(); ++i)
        arguments.append(child(i).toString());
    const QString name = m_function ? m_function->name() : QString();
    return name + QLatin1Char('(') + arguments.join(QLatin1Char(',')) + QLatin1Char(')');
}

bool ExprNodeGenFunction::isEqual(const ExprNode *other) const
{
    return m_function == static_cast<const ExprNodeGenFunction *>(other)->m_function
        && ExprNodeMultiple::isEqual(other);
}

int ExprNodeGenFunction::valueType() const
{
    return m_function ? m_function->resultType() : ExprTypeUnknown;
}
