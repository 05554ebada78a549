#include "TavoGeomCore/asskernel/AssPoolItemAssemblyVarTabC.h"

#include "TavoGeomCore/asskernel/AssItemAssemblyC.h"
#include "TavoGeomCore/asskernel/AssMainC.h"
#include "TavoGeomCore/asskernel/AssPoolC.h"
#include "TavoGeomCore/asskernel/AssPoolItemAssemblyC.h"
#include "TavoGeomCore/asskernel/AssVariableSharingTableC.h"
#include "TavoGeomCore/generic2d/Expr.h"

#include "TavoCore/qt/PMessage.h"
#include "TavoCore/translate/ptranslate.h"

namespace {

// The sharing table of a definition whose published names count: assembly
// definitions other than native ones.
const AssVariableSharingTableC *publishedNames(const AssItemC *definition)
{
    const auto *assembly = dynamic_cast<const AssItemAssemblyC *>(definition);
    return assembly ? assembly->variableSharing() : nullptr;
}

bool isNativeDefinition(const AssItemC *definition)
{
    return definition && definition->itemKind() == AssItemC::KindNative;
}

} // namespace

AssPoolItemAssemblyVarTabC::AssPoolItemAssemblyVarTabC(AssPoolItemAssemblyC *poolItem)
    : AssPoolItemVarTabBaseC(poolItem)
{
}

AssPoolItemAssemblyVarTabC::~AssPoolItemAssemblyVarTabC()
{
    for (int i = 1; i <= count(); ++i)
        if (auto *variable = dynamic_cast<AssPoolItemAssemblyVariableC *>(variableAt(i)))
            variable->forgetTable();
}

VariableI *AssPoolItemAssemblyVarTabC::resolve(const QString &name, AssPoolItemC *&component)
{
    bool asked = false;
    return resolve(name, component, asked);
}

VariableI *AssPoolItemAssemblyVarTabC::resolve(const QString &name, AssPoolItemC *&component, bool &askedTable)
{
    askedTable = false;
    const qsizetype at = name.indexOf(QLatin1Char('@'));
    if (at < 0)
        return nullptr;
    const QString componentName = name.left(at);
    const QString variableName = name.mid(at + 1);
    component = nullptr;
    AssPoolItemC *own = poolItem();
    if (!own)
        return nullptr;

    AssMainC *main = own->main();
    AssPoolItemC *child = main ? main->pool()->findChildItem(own, componentName) : nullptr;
    if (child) {
        component = child;
        VarTabI *childTable = child->getVarTable();
        if (!childTable)
            return nullptr;
        if (child->isAssembly() && !isNativeDefinition(child->definition())) {
            // A sub-assembly offers only what it publishes.
            const AssVariableSharingTableC *sharing = publishedNames(child->definition());
            if (!sharing || !sharing->publishes(variableName))
                return nullptr;
            askedTable = true;
            return childTable->getVariable(sharing->lookup(variableName), false);
        }
        askedTable = true;
        return childTable->getVariable(variableName, false);
    }

    // The assembly's own name reaches what it publishes itself.
    if (!own->definition() || componentName != own->definition()->itemName())
        return nullptr;
    component = own;
    const AssVariableSharingTableC *sharing =
            isNativeDefinition(own->definition()) ? nullptr : publishedNames(own->definition());
    if (!sharing || !sharing->publishes(variableName) || m_resolving.contains(name))
        return nullptr;
    askedTable = true;
    m_resolving.insert(name);
    VariableI *target = getVariable(sharing->lookup(variableName), false);
    m_resolving.remove(name);
    return target;
}

VariableI *AssPoolItemAssemblyVarTabC::getVariable(const QString &name, bool flag)
{
    if (VariableI *existing = VarTab::getVariable(name, flag))
        return existing;
    AssPoolItemC *component = nullptr;
    bool asked = false;
    VariableI *target = resolve(name, component, asked);
    if (target) {
        auto *variable = new AssPoolItemAssemblyVariableC(this, name, component, target);
        appendVariable(variable);
        return variable;
    }
    if (asked) {
        const AssItemC *definition = component ? component->definition() : nullptr;
        showError(translateText(QStringLiteral("Variable %1 in Bauteil %2 nicht vorhanden"),
                                QStringLiteral("npordoscope"))
                          .arg(name, definition ? definition->displayName() : QString()));
    }
    return nullptr;
}

VariableI *AssPoolItemAssemblyVarTabC::getOrCreateVariable(const QString &name, const QString &)
{
    return VarTab::getVariable(name, false);
}

AssPoolItemAssemblyVariableC::AssPoolItemAssemblyVariableC(AssPoolItemAssemblyVarTabC *table, const QString &name,
                                                           AssPoolItemC *component, VariableI *target)
    : Variable(name, target ? target->description() : QString(), Expr(), -1.0),
      m_componentTable(component ? component->getVarTable() : nullptr),
      m_table(table)
{
    if (m_componentTable)
        m_componentTable->addReceiver(this, nullptr);
    linkTo(target);
}

AssPoolItemAssemblyVariableC::~AssPoolItemAssemblyVariableC()
{
    if (m_componentTable)
        m_componentTable->removeReceiver(this, nullptr);
}

AssPoolItemC *AssPoolItemAssemblyVariableC::component() const
{
    return m_componentTable ? m_componentTable->poolItem() : nullptr;
}

QVariant AssPoolItemAssemblyVariableC::value()
{
    if (!linkedVariable() && m_table) {
        AssPoolItemC *found = nullptr;
        if (VariableI *target = m_table->resolve(m_relinkName, found))
            linkTo(target);
    }
    const AssPoolItemC *item = component();
    return item && item->usedMark() ? Variable::value() : QVariant(0);
}

bool AssPoolItemAssemblyVariableC::isRealVar() const
{
    const VariableI *target = linkedVariable();
    return target && target->isRealVar();
}

bool AssPoolItemAssemblyVariableC::isTextVar() const
{
    const VariableI *target = linkedVariable();
    return target && target->isTextVar();
}

void AssPoolItemAssemblyVariableC::receive(NotificationEvent *event, void *cookie)
{
    const bool dying = dynamic_cast<NotificationEventDying *>(event);
    if (dying && m_componentTable && event->sender() == m_componentTable) {
        m_componentTable = nullptr;
        return;
    }
    const bool targetDies = dying && linkedVariable() && event->sender() == linkedVariable();
    Variable::receive(event, cookie);
    if (targetDies && referenceCount() == 0)
        Destroy();
}
