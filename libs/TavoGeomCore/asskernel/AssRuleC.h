#pragma once
// Insertion rules: a definition may be inserted with its own connection
// point at a connection point of a target definition. The placement of the
// inserted part is given by four formulas (translation, rotation, swivel,
// tilt) that a reference evaluates in its variable context; the meta export
// writes their values as mates.

#include <QString>

class AssConnectionPointC;
class AssItemC;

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
    bool m_orientation = true;
};
