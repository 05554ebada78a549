#pragma once
// Movement constraints: what remains of a requested translation or rotation
// of a dragged part when the geometry picked on it restricts the motion.
// A constraint never changes after construction and is shared through
// refHandle; two handles hold the same constraint only when they hold the same
// object. Normals and axes are expected to be unit vectors.

#include "TavoCore/qt/reference.h"
#include "math/vectorC3d.h"

class MovementConstraint : public ReferencableObject
{
public:
    enum Kind { Free, Point, Plane, Translation, FixedRotation, Fixed };

    MovementConstraint() = default;

    virtual Kind kind() const { return Free; }

    // The allowed part of a requested translation.
    virtual vectorC3d constrainTranslation(const vectorC3d &t) const;
    // The allowed rotation for a requested one about axis by angle (in the
    // caller's unit): returns the allowed axis and writes the allowed angle.
    // A constraint that fixes the centre of rotation writes it to centre;
    // the others leave the caller's default there.
    virtual vectorC3d constrainRotation(vectorC3d axis, double angle, double &allowedAngle, vectorC3d &centre) const;
};

typedef refHandle<MovementConstraint> MovementConstraintHandle;

// Pinned to a point: rotation about it only.
class PointMovementConstraint : public MovementConstraint
{
public:
    explicit PointMovementConstraint(const vectorC3d &point) : m_point(point) {}

    Kind kind() const override { return Point; }
    vectorC3d constrainTranslation(const vectorC3d &t) const override;
    vectorC3d constrainRotation(vectorC3d axis, double angle, double &allowedAngle, vectorC3d &centre) const override;

    const vectorC3d &point() const { return m_point; }

private:
    vectorC3d m_point;
};

// Sliding in a plane and turning about its normal.
class PlaneMovementConstraint : public MovementConstraint
{
public:
    PlaneMovementConstraint(const vectorC3d &point, const vectorC3d &normal) : m_point(point), m_normal(normal) {}

    Kind kind() const override { return Plane; }
    vectorC3d constrainTranslation(const vectorC3d &t) const override;
    vectorC3d constrainRotation(vectorC3d axis, double angle, double &allowedAngle, vectorC3d &centre) const override;

    void getPlane(vectorC3d &point, vectorC3d &normal) const
    {
        point = m_point;
        normal = m_normal;
    }
    const vectorC3d &point() const { return m_point; }
    const vectorC3d &normal() const { return m_normal; }

private:
    vectorC3d m_point;
    vectorC3d m_normal;
};

// Sliding along the line where two planes with these normals meet; no turning.
class TranslationMovementConstraint : public MovementConstraint
{
public:
    TranslationMovementConstraint(const vectorC3d &point, const vectorC3d &normal1, const vectorC3d &normal2)
        : m_point(point), m_normal1(normal1), m_normal2(normal2)
    {
    }

    Kind kind() const override { return Translation; }
    vectorC3d constrainTranslation(const vectorC3d &t) const override;
    vectorC3d constrainRotation(vectorC3d axis, double angle, double &allowedAngle, vectorC3d &centre) const override;

    // normal1 × normal2, normalised; zero for parallel normals.
    vectorC3d direction() const;
    const vectorC3d &point() const { return m_point; }
    const vectorC3d &normal1() const { return m_normal1; }
    const vectorC3d &normal2() const { return m_normal2; }

private:
    vectorC3d m_point;
    vectorC3d m_normal1;
    vectorC3d m_normal2;
};

// Turning about one axis through a point only.
class FixedRotationMovementConstraint : public MovementConstraint
{
public:
    FixedRotationMovementConstraint(const vectorC3d &point, const vectorC3d &axis) : m_point(point), m_axis(axis) {}

    Kind kind() const override { return FixedRotation; }
    vectorC3d constrainTranslation(const vectorC3d &t) const override;
    vectorC3d constrainRotation(vectorC3d axis, double angle, double &allowedAngle, vectorC3d &centre) const override;

    const vectorC3d &point() const { return m_point; }
    const vectorC3d &axis() const { return m_axis; }

private:
    vectorC3d m_point;
    vectorC3d m_axis;
};

// No freedom left; the frame at the point serves the alignment of two parts.
class FixedMovementConstraint : public MovementConstraint
{
public:
    FixedMovementConstraint(const vectorC3d &point, const vectorC3d &xAxis, const vectorC3d &yAxis,
                            const vectorC3d &zAxis)
        : m_point(point), m_xAxis(xAxis), m_yAxis(yAxis), m_zAxis(zAxis)
    {
    }

    Kind kind() const override { return Fixed; }
    vectorC3d constrainTranslation(const vectorC3d &t) const override;
    vectorC3d constrainRotation(vectorC3d axis, double angle, double &allowedAngle, vectorC3d &centre) const override;

    const vectorC3d &point() const { return m_point; }
    const vectorC3d &xAxis() const { return m_xAxis; }
    const vectorC3d &yAxis() const { return m_yAxis; }
    const vectorC3d &zAxis() const { return m_zAxis; }

private:
    vectorC3d m_point;
    vectorC3d m_xAxis;
    vectorC3d m_yAxis;
    vectorC3d m_zAxis;
};
