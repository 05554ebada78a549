#include "TavoGeomCore/asskernel/AssRuleC.h"

#include "TavoGeomCore/asskernel/AssItemC.h"
#include "TavoGeomCore/asskernel/AssPoolItemVarTabC.h"
#include "TavoGeomCore/asskernel/AssRefItemC.h"
#include "TavoGeomCore/asskernel/AssRefConnectionPointC.h"
#include "TavoGeomCore/asskernel/RefFindAliasTreeItemIterator.h"
#include "TavoGeomCore/generic2d/FParser.h"

bool AssRuleC::anyDependentUsed() const
{
    for (const AssRuleC *rule : m_dependents)
        if (rule->isUsed())
            return true;
    return false;
}

bool AssRuleC::conditionHolds(const AssRefItemC *scope) const
{
    if (!m_conditionActive)
        return true;
    const Expr condition = parseCondition(nullptr, m_condition, scope ? scope->getVarTable() : nullptr);
    // A value that is no number (1e300) counts as true.
    return condition.isValid() && condition.getValue() != 0.0;
}

bool AssRuleC::isAllowed(const AssRefConnectionPointC *targetPoint, AssRefItemC *root) const
{
    const AssRefItemC *target = targetPoint ? targetPoint->owner() : nullptr;
    if (!target)
        return false;
    // The scope: the reference of the definition that declared the rule,
    // else the target's parent (or the parent's parent when it has one).
    const AssRefItemC *scope = target->parent();
    while (scope && scope->definition() != m_definition)
        scope = scope->parent();
    if (!scope) {
        scope = target->parent();
        if (!scope)
            return false;
        if (scope->parent())
            scope = scope->parent();
    }
    if (!conditionHolds(scope))
        return false;
    if (m_requiredCheck && !m_requiredItems.isEmpty()) {
        int missing = 0;
        for (const AssItemC *item : m_requiredItems)
            if (!RefFindAliasTreeItemIterator::findAlias(item->displayName(), root, false))
                ++missing;
        if (m_requireAll ? missing > 0 : missing == m_requiredItems.size())
            return false;
    }
    return !anyDependentUsed();
}
