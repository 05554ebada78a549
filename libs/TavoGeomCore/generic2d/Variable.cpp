#include "TavoGeomCore/generic2d/Variable.h"

#include "TavoGeomCore/generic2d/Expr.h"
#include "TavoGeomCore/generic2d/NotifyExprRoot.h"

#include "TavoCore/mzcom/mzComVariantConvert.h"
#include "TavoCore/mzcom/mzComVariant.h"

VariableI::VariableI(const QString &name, const QString &description) : m_name(name), m_description(description)
{
}

VariableI::~VariableI() = default;

QVariant VariableI::value()
{
    return QVariant();
}

Expr VariableI::expression() const
{
    return Expr();
}

bool VariableI::setExpression(const Expr &, double)
{
    return false;
}

VariableI *VariableI::linkedVariable() const
{
    return nullptr;
}

void VariableI::linkTo(VariableI *) {}

void VariableI::unlink() {}

void VariableI::setValue(double) {}

bool VariableI::dependsOn(const NotifyingObject *) const
{
    return false;
}

bool VariableI::replaceVariable(VariableI *, VariableI *)
{
    return false;
}

bool VariableI::dependsOnFreeVariable() const
{
    return false;
}

bool VariableI::isRealVar() const
{
    return false;
}

bool VariableI::isTextVar() const
{
    return false;
}

void VariableI::receive(NotificationEvent *, void *) {}

double variableToDouble(VariableI *variable)
{
    double result = 0.0;
    if (variable && !variantToDouble(variable->value(), result))
        result = 0.0;
    return result;
}

QString variableToString(VariableI *variable)
{
    return variable ? mzComVariantToString(variable->value()) : QString();
}

NotificationEventGetUnitBase::~NotificationEventGetUnitBase() = default;

// ---------------------------------------------------------------------------

class VariablePrivate : public PPrivateData<Variable>
{
public:
    explicit VariablePrivate(Variable *owner) : PPrivateData(owner) { expression.setOwner(owner); }

    // Stores the expression, converting a constant into the table's unit,
    // and registers the variable with what the new expression names.
    void assign(const Expr &newExpression, double unitFactor);
    // Stops mirroring the linked variable.
    void dropLink();
    // Marks the value dirty and tells the receivers, whatever the state was.
    void announceChange();
    void *linkCookie() { return &linked; }

    NotifyExprRoot<Expr> expression;
    QVariant cached = 0.0;
    bool dirty = true;
    // Guards against a value that is asked for while it is being computed.
    bool evaluating = false;
    VariableI *linked = nullptr;
};

void VariablePrivate::assign(const Expr &newExpression, double unitFactor)
{
    if (unitFactor > 0 && newExpression.isConstant(true)) {
        NotificationEventGetUnitBase event(m_owner);
        m_owner->notify(&event);
        const double divisor = event.unitBase < 0 ? 1.0 : event.unitBase;
        expression.assign(Expr(newExpression.getValue() * (unitFactor / divisor)));
    } else {
        expression.assign(newExpression);
    }
}

void VariablePrivate::dropLink()
{
    linked->removeReceiver(m_owner, linkCookie());
    linked = nullptr;
}

void VariablePrivate::announceChange()
{
    dirty = true;
    NotificationEventInvalidated event(m_owner);
    m_owner->notify(&event);
}

Variable::Variable(const QString &name, const QString &description)
    : VariableI(name, description), d(new VariablePrivate(this))
{
}

Variable::Variable(const QString &name, const QString &description, const Expr &expression, double unitFactor)
    : VariableI(name, description), d(new VariablePrivate(this))
{
    d->assign(expression, unitFactor);
}

Variable::~Variable()
{
    d->expression.assign(Expr());
    if (d->linked) {
        d->dropLink();
        d->announceChange();
    }
    delete d;
}

QVariant Variable::value()
{
    if (d->evaluating)
        return d->cached;
    d->evaluating = true;
    if (d->linked)
        d->cached = d->linked->value();
    else if (d->dirty && d->expression.isValid())
        d->cached = d->expression.root()->evaluate();
    d->evaluating = false;
    d->dirty = false;
    return d->cached;
}

Expr Variable::expression() const
{
    return d->expression;
}

bool Variable::setExpression(const Expr &expression, double unitFactor)
{
    if (expression.isValid() && expression.root()->dependsOn(this))
        return false;
    d->assign(expression, unitFactor);
    if (!d->expression.isValid())
        d->cached = 0.0;
    d->announceChange();
    return true;
}

VariableI *Variable::linkedVariable() const
{
    return d->linked;
}

void Variable::linkTo(VariableI *other)
{
    // A variable that needs this one's value would make the two mirror each
    // other endlessly.
    if (other == d->linked || other == this || (other && other->dependsOn(this)))
        return;
    if (d->linked)
        d->dropLink();
    d->linked = other;
    if (other)
        other->addReceiver(this, d->linkCookie());
    d->announceChange();
}

void Variable::unlink()
{
    if (!d->linked)
        return;
    d->dropLink();
    d->announceChange();
}

void Variable::setValue(double value)
{
    if (d->expression.isValid())
        return;
    d->cached = value;
    invalidate();
}

bool Variable::dependsOn(const NotifyingObject *object) const
{
    if (object == this)
        return true;
    if (d->expression.isValid() && d->expression.dependsOn(object))
        return true;
    // The mirrored value counts as well: otherwise links could close a cycle
    // that no expression shows.
    return d->linked && d->linked->dependsOn(object);
}

bool Variable::replaceVariable(VariableI *oldVariable, VariableI *newVariable)
{
    // Taking in a variable that needs this one would close a cycle.
    if (newVariable && newVariable != oldVariable && newVariable->dependsOn(this))
        return false;
    if (d->expression.isValid() && d->expression.root()->replaceReference(oldVariable, newVariable)) {
        if (oldVariable)
            oldVariable->removeReceiver(this, &d->expression);
        if (newVariable)
            newVariable->addReceiver(this, &d->expression);
    }
    d->announceChange();
    return true;
}

bool Variable::dependsOnFreeVariable() const
{
    if (d->linked)
        return d->linked->dependsOnFreeVariable();
    if (d->expression.isValid())
        return d->expression.root()->dependsOnFreeVariable();
    return true;
}

bool Variable::isRealVar() const
{
    return d->expression.isValid() && d->expression.root()->valueType() == ExprTypeDouble;
}

bool Variable::isTextVar() const
{
    return d->expression.isValid() && d->expression.root()->valueType() == ExprTypeString;
}

bool Variable::isDirty() const
{
    return d->dirty;
}

void Variable::invalidate()
{
    if (!d->dirty)
        d->announceChange();
}

void Variable::receive(NotificationEvent *event, void *)
{
    if (dynamic_cast<NotificationEventInvalidated *>(event)) {
        invalidate();
    } else if (dynamic_cast<NotificationEventDying *>(event) && d->linked
               && event->sender() == static_cast<NotifyingObject *>(d->linked)) {
        d->linked->removeReceiverAll(this);
        d->linked = nullptr;
        d->announceChange();
    }
}
