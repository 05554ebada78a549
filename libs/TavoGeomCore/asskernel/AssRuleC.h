#pragma once
// Insertion rules: a definition may be inserted with its own connection
// point at a connection point of a target definition. The placement of the
// inserted part is given by four formulas (translation, rotation, swivel,
// tilt) that a reference evaluates in its variable context; the meta export
// writes their values as mates.

#include <QString>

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

    // False turns the inserted part's own frame 180 degrees about X.
    bool orientation() const { return m_orientation; }
    void setOrientation(bool on) { m_orientation = on; }

private:
    AssItemC *m_definition;
    QString m_name;
    QString m_translation = QStringLiteral("0");
    QString m_rotation = QStringLiteral("0");
    QString m_tilt = QStringLiteral("0");
    QString m_swivel = QStringLiteral("0");
    bool m_orientation = true;
};
