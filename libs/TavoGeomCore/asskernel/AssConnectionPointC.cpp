#include "TavoGeomCore/asskernel/AssConnectionPointC.h"

#include "TavoGeomCore/asskernel/AssItemC.h"
#include "TavoGeomCore/asskernel/AssRuleC.h"

AssConnectionPointC::AssConnectionPointC(AssItemC *contextItem, const QString &name, AssItemC *ownerItem,
                                         AssConnectionPointC *target)
    : m_contextItem(contextItem), m_name(name), m_ownerItem(ownerItem), m_target(target)
{
}

AssConnectionPointC::~AssConnectionPointC() = default;

AssConnectionPointC *AssConnectionPointC::finalTarget()
{
    AssConnectionPointC *point = this;
    while (point->m_target)
        point = point->m_target;
    return point;
}

const AssConnectionPointC *AssConnectionPointC::finalTarget() const
{
    return const_cast<AssConnectionPointC *>(this)->finalTarget();
}

QList<AssRuleC *> AssConnectionPointC::collectRules() const
{
    QList<AssRuleC *> out;
    collectRules(out);
    return out;
}

void AssConnectionPointC::collectRules(QList<AssRuleC *> &out) const
{
    out.append(m_rules);
    for (const AssItemC *item = m_contextItem; item; item = item->parent())
        for (const AssConnectionPointC *point : item->connectionPoints())
            if (point != this && point->finalTarget() == this)
                point->collectRules(out);
}

AssRuleC *AssConnectionPointC::findRule(const QString &name) const
{
    const QList<AssRuleC *> rules = collectRules();
    for (AssRuleC *rule : rules)
        if (rule->getName() == name)
            return rule;
    return nullptr;
}
