#include "TavoGeomCore/asskernel/AssRuleC.h"

#include "TavoGeomCore/asskernel/AssItemC.h"
#include "TavoGeomCore/asskernel/AssRefConnectionPointC.h"
#include "TavoGeomCore/asskernel/RefFindAliasTreeItemIterator.h"

bool AssRuleC::anyDependentUsed() const
{
    for (const AssRuleC *rule : m_dependents)
        if (rule->isUsed())
            return true;
    return false;
}

bool AssRuleC::conditionHolds(const AssRefItemC *) const
{
    if (!m_conditionActive)
        return true;
    bool ok = false;
    const double value = m_condition.trimmed().toDouble(&ok);
    return ok && value != 0.0;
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
