#pragma once
// Geometry the user picks on a part to restrict its movement: a vertex or a
// planar face. The interactive pane creates the picks; the movement constraint
// manager keeps them per part and turns each into a movement constraint.

#include "math/MovementConstraint.h"
#include "math/vectorC3d.h"

#include <QList>

class GeometrySelect : public ReferencableObject
{
public:
    // The constraint the pick yields; a null handle for a kind of pick that
    // restricts nothing.
    virtual MovementConstraintHandle movementConstraint() const { return MovementConstraintHandle(); }
};

typedef refHandle<GeometrySelect> GeometrySelectHandle;

class GeometrySelectVertex : public GeometrySelect
{
public:
    explicit GeometrySelectVertex(const vectorC3d &point) : m_point(point) {}

    // Pins the part to the vertex.
    MovementConstraintHandle movementConstraint() const override;

    const vectorC3d &point() const { return m_point; }

private:
    vectorC3d m_point;
};

class GeometrySelectPlane : public GeometrySelect
{
public:
    // The points of all contours of the face, one contour after the other,
    // the number of points of each contour, and the face's unit normal.
    GeometrySelectPlane(const QList<vectorC3d> &points, const QList<int> &contourSizes, const vectorC3d &normal)
        : m_points(points), m_contourSizes(contourSizes), m_normal(normal)
    {
    }

    // Lets the part slide in the face's plane through its centroid.
    MovementConstraintHandle movementConstraint() const override;

    // The average of the points; out keeps its value when there are none.
    void centroid(vectorC3d &out) const;

    const QList<vectorC3d> &points() const { return m_points; }
    const QList<int> &contourSizes() const { return m_contourSizes; }
    const vectorC3d &normal() const { return m_normal; }

private:
    QList<vectorC3d> m_points;
    QList<int> m_contourSizes;
    vectorC3d m_normal;
};
