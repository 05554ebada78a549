#include "math/GeometrySelect.h"

MovementConstraintHandle GeometrySelectVertex::movementConstraint() const
{
    return MovementConstraintHandle(new PointMovementConstraint(m_point));
}

MovementConstraintHandle GeometrySelectPlane::movementConstraint() const
{
    vectorC3d point;
    centroid(point);
    return MovementConstraintHandle(new PlaneMovementConstraint(point, m_normal));
}

void GeometrySelectPlane::centroid(vectorC3d &out) const
{
    if (m_points.isEmpty())
        return;
    vectorC3d sum;
    for (const vectorC3d &p : m_points)
        sum += p;
    out = sum / double(m_points.size());
}
