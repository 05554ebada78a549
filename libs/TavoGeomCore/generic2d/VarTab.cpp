#include "TavoGeomCore/generic2d/VarTab.h"

#include "TavoGeomCore/generic2d/Expr.h"
#include "TavoGeomCore/generic2d/ExprNodeVariable.h"
#include "TavoGeomCore/tavobase/PUnitManager.h"

#include <QHash>
#include <QSet>

#include <utility>

namespace {

thread_local int t_ifVariableNameScopes = 0;

bool isIfName(const QString &name)
{
    return name.compare(QLatin1String("IF"), Qt::CaseInsensitive) == 0;
}

bool nameRefused(const QString &name)
{
    return isIfName(name) && !IfVariableNameScope::isActive();
}

// The variables whose values a variable's value is computed from directly:
// those its expression names and the one it mirrors.
QList<VariableI *> directDependencies(const VariableI *variable)
{
    QList<VariableI *> result;
    Expr expression = variable->expression();
    QList<Expr *> references;
    expression.collectVariableExprs(references);
    for (Expr *reference : std::as_const(references))
        if (auto *node = dynamic_cast<ExprNodeVariable *>(reference->root()))
            if (VariableI *referenced = node->variable())
                result.append(referenced);
    if (VariableI *linked = variable->linkedVariable())
        result.append(linked);
    return result;
}

} // namespace

// ---------------------------------------------------------------------------

VarTabI::VarTabI() = default;
VarTabI::~VarTabI() = default;

VariableI *VarTabI::setVariable(const QString &, const QString &, const Expr &, double)
{
    return nullptr;
}

VariableI *VarTabI::getOrCreateVariable(const QString &, const QString &)
{
    return nullptr;
}

bool VarTabI::deleteVariable(VariableI *)
{
    return false;
}

bool VarTabI::delVariable(const QString &)
{
    return false;
}

void VarTabI::clear() {}

void VarTabI::sortByDependencies() {}

VariableI *VarTabI::variableAt(int) const
{
    return nullptr;
}

double VarTabI::getUnitBase() const
{
    return 1.0;
}

void VarTabI::setUnitBase(double) {}

QString VarTabI::getUnitBaseName() const
{
    return QString();
}

void VarTabI::setUnitBaseName(const QString &) {}

// ---------------------------------------------------------------------------

class VarTabPrivate : public PPrivateData<VarTab>
{
public:
    using PPrivateData::PPrivateData;

    void remove(VariableI *variable);
    void clearUnreferenced();

    QList<VariableI *> variables;
    // The same variables, for membership tests that do not walk the list.
    QSet<const VariableI *> members;
    double unitBase = -1.0;
    QString unitBaseName;
    // While clear() runs, dying variables leave the set at once and the list
    // after each pass, so that clearing n variables is not quadratic.
    bool clearing = false;
};

void VarTabPrivate::remove(VariableI *variable)
{
    if (!members.remove(variable))
        return;
    if (!clearing)
        variables.removeAll(variable);
}

void VarTabPrivate::clearUnreferenced()
{
    // Deleting a variable releases what its expression names, so a later
    // pass may find more variables without references.
    const bool wasClearing = std::exchange(clearing, true);
    for (bool deleted = true; deleted;) {
        deleted = false;
        const QList<VariableI *> pass = variables;
        for (VariableI *variable : pass) {
            // A receiver of an earlier death may have deleted it meanwhile.
            if (!members.contains(variable) || variable->referenceCount() != 0)
                continue;
            if (variable->Destroy())
                deleted = true;
        }
        variables.removeIf([this](VariableI *v) { return !members.contains(v); });
    }
    clearing = wasClearing;
}

VarTab::VarTab() : d(new VarTabPrivate(this)) {}

VarTab::~VarTab()
{
    d->clearUnreferenced();
    // Survivors are named by formulas elsewhere; they must not report to a
    // table that is gone.
    for (VariableI *variable : std::as_const(d->variables))
        variable->removeReceiverAll(this);
    delete d;
}

int VarTab::count() const
{
    return int(d->variables.size());
}

VariableI *VarTab::setVariable(const QString &name, const QString &description, const Expr &expression,
                               double unitFactor)
{
    if (nameRefused(name))
        return nullptr;
    VariableI *variable = getOrCreateVariable(name, description);
    if (!variable || !variable->setExpression(expression, unitFactor))
        return nullptr;
    return variable;
}

VariableI *VarTab::getOrCreateVariable(const QString &name, const QString &description)
{
    if (nameRefused(name))
        return nullptr;
    if (VariableI *variable = getVariable(name, false)) {
        variable->setDescription(description);
        return variable;
    }
    auto *variable = new Variable(name, description);
    appendVariable(variable);
    return variable;
}

void VarTab::appendVariable(VariableI *variable)
{
    if (!variable || d->members.contains(variable))
        return;
    d->variables.append(variable);
    d->members.insert(variable);
    variable->addReceiver(this, nullptr);
}

bool VarTab::deleteVariable(VariableI *variable)
{
    // The entry goes when the dying notice arrives.
    return variable && variable->Destroy();
}

bool VarTab::delVariable(const QString &name)
{
    return deleteVariable(getVariable(name, false));
}

void VarTab::clear()
{
    d->clearUnreferenced();
}

VariableI *VarTab::getVariable(const QString &name, bool)
{
    for (VariableI *variable : std::as_const(d->variables))
        if (variable->name().compare(name, Qt::CaseInsensitive) == 0)
            return variable;
    return nullptr;
}

bool VarTab::containsVariable(const VariableI *variable) const
{
    return d->members.contains(variable);
}

ComponentIterator<VariableI> *VarTab::variables() const
{
    return new ComponentIterator<VariableI>(d->variables);
}

void VarTab::sortByDependencies()
{
    // Depth-first over what each variable is computed from, in list order,
    // placing a variable once everything it needs is placed: the order is
    // kept wherever the dependencies allow. Variables outside the table are
    // walked through, so that a dependency by way of another table counts.
    enum State { Unvisited, Open, Done };
    QHash<const VariableI *, State> state;
    QList<VariableI *> sorted;
    sorted.reserve(d->variables.size());

    struct Frame {
        VariableI *variable;
        QList<VariableI *> dependencies;
        qsizetype next;
    };
    QList<Frame> stack;
    for (VariableI *start : std::as_const(d->variables)) {
        if (state.value(start, Unvisited) != Unvisited)
            continue;
        state.insert(start, Open);
        stack.append({start, directDependencies(start), 0});
        while (!stack.isEmpty()) {
            Frame &top = stack.last();
            if (top.next < top.dependencies.size()) {
                VariableI *dependency = top.dependencies.at(top.next++);
                // An open entry would be a cycle, which setting expressions
                // and links refuses; it is skipped rather than followed.
                if (state.value(dependency, Unvisited) == Unvisited) {
                    state.insert(dependency, Open);
                    stack.append({dependency, directDependencies(dependency), 0});
                }
                continue;
            }
            VariableI *finished = top.variable;
            stack.removeLast();
            state.insert(finished, Done);
            if (d->members.contains(finished))
                sorted.append(finished);
        }
    }
    d->variables = sorted;
    renumber();
}

VariableI *VarTab::variableAt(int index) const
{
    if (index < 1 || index > d->variables.size())
        return nullptr;
    return d->variables.at(index - 1);
}

double VarTab::getUnitBase() const
{
    return d->unitBase;
}

void VarTab::setUnitBase(double factor)
{
    if (d->unitBaseName.isEmpty())
        d->unitBase = factor;
}

QString VarTab::getUnitBaseName() const
{
    return d->unitBaseName;
}

void VarTab::setUnitBaseName(const QString &name)
{
    d->unitBaseName = name;
    double factor = 0;
    if (!name.isEmpty() && PUnitManager::unitFactor(name, factor))
        d->unitBase = factor;
}

void VarTab::renumber()
{
    int index = 0;
    for (VariableI *variable : std::as_const(d->variables))
        variable->setIndex(++index);
}

void VarTab::receive(NotificationEvent *event, void *)
{
    if (dynamic_cast<NotificationEventDying *>(event)) {
        // The sender's NotifyingObject part is its first base.
        if (auto *variable = dynamic_cast<VariableI *>(event->sender()))
            d->remove(variable);
    } else if (auto *unitEvent = dynamic_cast<NotificationEventGetUnitBase *>(event)) {
        unitEvent->unitBase = getUnitBase();
    }
}

// ---------------------------------------------------------------------------

bool isVariableUnused(VariableI *variable, const VarTabI *table)
{
    if (!variable || variable->referenceCount() == 0)
        return true;
    const QList<ReferingObject *> receivers = variable->receivers();
    for (ReferingObject *receiver : receivers) {
        if (receiver == static_cast<const ReferingObject *>(table))
            continue;
        auto *watcher = dynamic_cast<VariableI *>(receiver);
        if (!watcher || !isVariableUnused(watcher, table))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------

IfVariableNameScope::IfVariableNameScope()
{
    ++t_ifVariableNameScopes;
}

IfVariableNameScope::~IfVariableNameScope()
{
    --t_ifVariableNameScopes;
}

bool IfVariableNameScope::isActive()
{
    return t_ifVariableNameScopes != 0;
}
