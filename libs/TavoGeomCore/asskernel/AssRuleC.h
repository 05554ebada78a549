#pragma once
// Insertion rules: a definition may be inserted with its own connection
// point at a connection point of a target definition. The placement of the
// inserted part is given by four formulas (translation, rotation, swivel,
// tilt) that a reference evaluates in its variable context; the meta export
// writes their values as mates.

#include <QList>
#include <QString>

class AssConnectionPointC;
class AssItemC;
class AssRefConnectionPointC;
class AssRefItemC;

class AssRuleC
{
public:
    AssRuleC(AssItemC *definition, const QString &name) : m_definition(definition), m_name(name) {}

    AssRuleC(const AssRuleC &) = delete;
    AssRuleC &operator=(const AssRuleC &) = delete;

    // The definition whose file declared the rule.
    AssItemC *definition() const { return m_definition; }
    QString getName() const { return m_name; }

    // The point of the target definition at which the rule inserts, and the
    // inserted definition's own point; not owned.
    AssConnectionPointC *targetPoint() const { return m_targetPoint; }
    void setTargetPoint(AssConnectionPointC *point) { m_targetPoint = point; }
    AssConnectionPointC *ownPoint() const { return m_ownPoint; }
    void setOwnPoint(AssConnectionPointC *point) { m_ownPoint = point; }

    // Offset along the connection point's Y axis.
    QString getTranslation() const { return m_translation; }
    void setTranslation(const QString &formula) { m_translation = formula; }
    // Rotation about Y, in degrees.
    QString getRotation() const { return m_rotation; }
    void setRotation(const QString &formula) { m_rotation = formula; }
    // Rotation about the axis (0, 1, 0) through the origin, in degrees.
    QString getSwivel() const { return m_swivel; }
    void setSwivel(const QString &formula) { m_swivel = formula; }
    // Rotation about X, in degrees.
    QString getTilt() const { return m_tilt; }
    void setTilt(const QString &formula) { m_tilt = formula; }

    // Limits of the adjustable translation and rotation; empty: none.
    QString getTranslationMin() const { return m_translationMin; }
    QString getTranslationMax() const { return m_translationMax; }
    void setTranslationLimits(const QString &min, const QString &max)
    {
        m_translationMin = min;
        m_translationMax = max;
    }
    QString getRotationMin() const { return m_rotationMin; }
    QString getRotationMax() const { return m_rotationMax; }
    void setRotationLimits(const QString &min, const QString &max)
    {
        m_rotationMin = min;
        m_rotationMax = max;
    }

    // The value may be adjusted (within its limits where it has some).
    bool translationFree() const { return m_translationFree; }
    void setTranslationFree(bool free) { m_translationFree = free; }
    bool rotationFree() const { return m_rotationFree; }
    void setRotationFree(bool free) { m_rotationFree = free; }
    bool tiltFree() const { return m_tiltFree; }
    void setTiltFree(bool free) { m_tiltFree = free; }
    bool swivelFree() const { return m_swivelFree; }
    void setSwivelFree(bool free) { m_swivelFree = free; }

    // A condition formula that must hold in the scope of the insertion.
    bool conditionActive() const { return m_conditionActive; }
    QString getCondition() const { return m_condition; }
    void setCondition(bool active, const QString &formula)
    {
        m_conditionActive = active;
        m_condition = formula;
    }
    // Definitions that must be present in the assembly (all of them, or
    // with requireAll false at least one) when requiredCheck is set.
    bool requiredCheck() const { return m_requiredCheck; }
    bool requireAll() const { return m_requireAll; }
    const QList<AssItemC *> &requiredItems() const { return m_requiredItems; }
    void setRequiredItems(bool check, bool all, const QList<AssItemC *> &items)
    {
        m_requiredCheck = check;
        m_requireAll = all;
        m_requiredItems = items;
    }
    // Rules whose conditions name this rule; while one of them is in use
    // this rule does not apply.
    const QList<AssRuleC *> &dependents() const { return m_dependents; }
    void clearDependents() { m_dependents.clear(); }
    void addDependent(AssRuleC *rule) { m_dependents.append(rule); }
    bool anyDependentUsed() const;
    bool isUsed() const { return m_used; }
    void setUsed(bool used) { m_used = used; }

    // Whether the condition holds for the reference's variables: always
    // without an active condition; else the condition's value is not 0. A
    // condition that does not parse does not hold.
    bool conditionHolds(const AssRefItemC *scope) const;
    // Whether a part may be inserted by this rule at the point for the
    // assembly below root: its condition holds in the scope of the
    // inserting definition, its required definitions are present and no
    // dependent rule is in use.
    bool isAllowed(const AssRefConnectionPointC *targetPoint, AssRefItemC *root) const;

    // False turns the inserted part's own frame 180 degrees about X.
    bool orientation() const { return m_orientation; }
    void setOrientation(bool on) { m_orientation = on; }

private:
    AssItemC *m_definition;
    AssConnectionPointC *m_targetPoint = nullptr;
    AssConnectionPointC *m_ownPoint = nullptr;
    QString m_name;
    QString m_translation = QStringLiteral("0");
    QString m_rotation = QStringLiteral("0");
    QString m_tilt = QStringLiteral("0");
    QString m_swivel = QStringLiteral("0");
    QString m_translationMin;
    QString m_translationMax;
    QString m_rotationMin;
    QString m_rotationMax;
    bool m_translationFree = false;
    bool m_rotationFree = false;
    bool m_tiltFree = false;
    bool m_swivelFree = false;
    bool m_conditionActive = false;
    QString m_condition;
    bool m_requiredCheck = false;
    bool m_requireAll = true;
    QList<AssItemC *> m_requiredItems;
    QList<AssRuleC *> m_dependents;
    bool m_used = false;
    bool m_orientation = true;
};
