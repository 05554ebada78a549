#pragma once
// Connection points of item definitions: named places at which other parts
// are attached by insertion rules. A part's points are its own; an assembly
// can publish a point of one of its members under a name of its own, the
// published point forwarding to the member's (target).

#include <QList>
#include <QString>

class AssItemC;
class AssRuleC;

class AssConnectionPointC
{
public:
    // context: the item from whose level upward forwarding points are
    // looked for (a part's parent assembly, or the publishing assembly).
    AssConnectionPointC(AssItemC *contextItem, const QString &name, AssItemC *ownerItem,
                        AssConnectionPointC *target);
    ~AssConnectionPointC();

    AssConnectionPointC(const AssConnectionPointC &) = delete;
    AssConnectionPointC &operator=(const AssConnectionPointC &) = delete;

    bool flag() const { return m_flag; }
    void setFlag(bool flag) { m_flag = flag; }
    AssItemC *contextItem() const { return m_contextItem; }
    const QString &name() const { return m_name; }
    AssItemC *ownerItem() const { return m_ownerItem; }
    AssConnectionPointC *target() const { return m_target; }

    // The end of the forwarding chain; the point itself without target.
    AssConnectionPointC *finalTarget();
    const AssConnectionPointC *finalTarget() const;

    // The rules at this point (not owned), in the order they were added; no
    // check for duplicates.
    const QList<AssRuleC *> &rules() const { return m_rules; }
    void addRule(AssRuleC *rule) { m_rules.append(rule); }
    // The own rules, then those of every point that forwards here, level by
    // level upward from the context item; a rule reached twice is listed
    // twice.
    QList<AssRuleC *> collectRules() const;
    // The first collected rule of exactly that name, or null.
    AssRuleC *findRule(const QString &name) const;
    int ruleCount() const { return int(collectRules().size()); }

private:
    void collectRules(QList<AssRuleC *> &out) const;

    bool m_flag = false;
    AssItemC *m_contextItem;
    QString m_name;
    QList<AssRuleC *> m_rules;
    AssItemC *m_ownerItem;
    AssConnectionPointC *m_target;
};
