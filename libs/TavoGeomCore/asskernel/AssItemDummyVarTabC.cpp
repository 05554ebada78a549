#include "TavoGeomCore/asskernel/AssItemDummyVarTabC.h"

#include "TavoGeomCore/asskernel/AssItemAssemblyC.h"
#include "TavoGeomCore/asskernel/AssVariableSharingTableC.h"
#include "TavoGeomCore/generic2d/Expr.h"
#include "TavoGeomCore/tavotab/TavoTab.h"

AssItemDummyVarTabC::AssItemDummyVarTabC(AssItemC *definition, const TavoTab &table) : m_definition(definition)
{
    const MMListVar &variables = table.variables();
    m_entries.reserve(variables.count());
    for (int i = 0; i < variables.count(); ++i) {
        const MerkmalVar *variable = variables.at(i);
        m_entries.append({variable->GetName(), variable->GetDescription(), variable->IsNumeric()});
    }
}

AssItemDummyVarTabC::~AssItemDummyVarTabC() = default;

VariableI *AssItemDummyVarTabC::getVariable(const QString &name, bool)
{
    for (const AssDummyVarEntryS &entry : std::as_const(m_entries)) {
        if (entry.name != name)
            continue;
        const Expr value = entry.numeric ? Expr(1.0) : Expr(QStringLiteral("A"));
        auto *variable = new Variable(entry.name, entry.description, value, -1.0);
        appendVariable(variable);
        return variable;
    }
    return nullptr;
}

VariableI *AssItemDummyVarTabC::getOrCreateVariable(const QString &name, const QString &)
{
    return getVariable(name, false);
}

AssItemAssemblyDummyVarTabC::AssItemAssemblyDummyVarTabC(AssItemAssemblyC *assembly) : m_assembly(assembly) {}

AssItemAssemblyDummyVarTabC::~AssItemAssemblyDummyVarTabC() = default;

VariableI *AssItemAssemblyDummyVarTabC::getVariable(const QString &name, bool)
{
    const qsizetype at = name.indexOf(QLatin1Char('@'));
    if (at < 0 || !m_assembly)
        return nullptr;
    const AssItemC *child = m_assembly->findChildByItemName(name.left(at));
    VarTabI *childTable = child ? child->variableTable() : nullptr;
    if (!childTable)
        return nullptr;
    const QString variableName = name.mid(at + 1);
    VariableI *target = nullptr;
    if (child->isAssembly() && child->itemKind() != AssItemC::KindNative) {
        // A sub-assembly offers only the variables it publishes.
        const auto *subAssembly = dynamic_cast<const AssItemAssemblyC *>(child);
        const AssVariableSharingTableC *sharing = subAssembly ? subAssembly->variableSharing() : nullptr;
        if (sharing && sharing->publishes(variableName))
            target = childTable->getVariable(sharing->lookup(variableName), false);
    } else {
        target = childTable->getVariable(variableName, false);
    }
    if (!target)
        return nullptr;
    auto *variable = new Variable(name, QString(), target->expression(), -1.0);
    appendVariable(variable);
    return variable;
}

VariableI *AssItemAssemblyDummyVarTabC::getOrCreateVariable(const QString &name, const QString &)
{
    return getVariable(name, false);
}
