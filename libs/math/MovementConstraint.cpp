#include "math/MovementConstraint.h"

vectorC3d MovementConstraint::constrainTranslation(const vectorC3d &t) const
{
    return t;
}

vectorC3d MovementConstraint::constrainRotation(vectorC3d axis, double angle, double &allowedAngle,
                                                vectorC3d &) const
{
    allowedAngle = angle;
    return axis;
}

vectorC3d PointMovementConstraint::constrainTranslation(const vectorC3d &) const
{
    return vectorC3d();
}

vectorC3d PointMovementConstraint::constrainRotation(vectorC3d axis, double angle, double &allowedAngle,
                                                     vectorC3d &centre) const
{
    allowedAngle = angle;
    centre = m_point;
    return axis;
}

vectorC3d PlaneMovementConstraint::constrainTranslation(const vectorC3d &t) const
{
    return t - m_normal * m_normal.dot(t);
}

vectorC3d PlaneMovementConstraint::constrainRotation(vectorC3d axis, double angle, double &allowedAngle,
                                                     vectorC3d &) const
{
    // Only the component about the normal remains.
    allowedAngle = m_normal.dot(axis.normalized()) * angle;
    return m_normal;
}

vectorC3d TranslationMovementConstraint::direction() const
{
    return vectorC3d::cross(m_normal1, m_normal2).normalized();
}

vectorC3d TranslationMovementConstraint::constrainTranslation(const vectorC3d &t) const
{
    const vectorC3d d = direction();
    return d * (d.dot(t.normalized()) * t.length());
}

vectorC3d TranslationMovementConstraint::constrainRotation(vectorC3d axis, double, double &allowedAngle,
                                                           vectorC3d &centre) const
{
    allowedAngle = 0.0;
    centre = m_point;
    return axis;
}

vectorC3d FixedRotationMovementConstraint::constrainTranslation(const vectorC3d &) const
{
    return vectorC3d();
}

vectorC3d FixedRotationMovementConstraint::constrainRotation(vectorC3d axis, double angle, double &allowedAngle,
                                                             vectorC3d &centre) const
{
    allowedAngle = m_axis.dot(axis.normalized()) * angle;
    centre = m_point;
    return m_axis;
}

vectorC3d FixedMovementConstraint::constrainTranslation(const vectorC3d &) const
{
    return vectorC3d();
}

vectorC3d FixedMovementConstraint::constrainRotation(vectorC3d axis, double, double &allowedAngle,
                                                     vectorC3d &centre) const
{
    allowedAngle = 0.0;
    centre = m_point;
    return axis;
}
