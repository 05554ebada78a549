#include "TavoGeomCore/generic2d/ExprNodeVariable.h"

#include "TavoGeomCore/generic2d/Variable.h"

#include "TavoCore/qt/reference.h"

Expr::Expr(VariableI *variable) : Expr(new ExprNodeVariable(variable)) {}

ExprNodeVariable::ExprNodeVariable(VariableI *variable)
{
    setVariable(variable);
}

ExprNodeVariable::~ExprNodeVariable()
{
    setVariable(nullptr);
}

void ExprNodeVariable::setVariable(VariableI *variable)
{
    if (variable)
        variable->addReference();
    if (m_variable)
        m_variable->releaseReference();
    m_variable = variable;
}

ExprNode *ExprNodeVariable::createEmpty() const
{
    return new ExprNodeVariable;
}

void ExprNodeVariable::copyFrom(const ExprNode *source, CopyTableI *mapper)
{
    VariableI *variable = static_cast<const ExprNodeVariable *>(source)->m_variable;
    if (mapper && variable)
        variable = mapper->copyOrSelfT(variable);
    setVariable(variable);
}

int ExprNodeVariable::precedence() const
{
    return 100;
}

QVariant ExprNodeVariable::evaluate() const
{
    return m_variable ? m_variable->value() : QVariant();
}

QString ExprNodeVariable::toString() const
{
    return m_variable ? m_variable->name() : QString();
}

bool ExprNodeVariable::isEqual(const ExprNode *other) const
{
    const auto *node = dynamic_cast<const ExprNodeVariable *>(other);
    return node && node->m_variable == m_variable;
}

void ExprNodeVariable::addReceiver(ReferingObject *receiver, void *cookie) const
{
    if (m_variable)
        m_variable->addReceiver(receiver, cookie);
}

void ExprNodeVariable::removeReceiverAll(ReferingObject *receiver) const
{
    if (m_variable)
        m_variable->removeReceiverAll(receiver);
}

void ExprNodeVariable::removeReceiver(ReferingObject *receiver, void *cookie) const
{
    if (m_variable)
        m_variable->removeReceiver(receiver, cookie);
}

bool ExprNodeVariable::dependsOn(const NotifyingObject *object) const
{
    return m_variable && (object == m_variable || m_variable->dependsOn(object));
}

bool ExprNodeVariable::isVariableReference() const
{
    return true;
}

bool ExprNodeVariable::refersToVariable(const VariableI *variable) const
{
    return m_variable && m_variable == variable;
}

bool ExprNodeVariable::dependsOnFreeVariable() const
{
    return !m_variable || m_variable->dependsOnFreeVariable();
}

bool ExprNodeVariable::replaceReference(NotifyingObject *old, NotifyingObject *replacement)
{
    if (!m_variable || old != m_variable)
        return false;
    // Only a variable can stand where a variable was named.
    auto *variable = dynamic_cast<VariableI *>(replacement);
    if (!variable)
        return false;
    setVariable(variable);
    return true;
}

int ExprNodeVariable::valueType() const
{
    return m_variable && m_variable->isTextVar() ? ExprTypeString : ExprTypeDouble;
}
