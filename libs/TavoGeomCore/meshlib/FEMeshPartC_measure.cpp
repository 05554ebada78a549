// Triangulation entry points of a part and its measurements: mass properties
// of the enclosed body and principal axes of the vertices.

#include "TavoGeomCore/meshlib/FEMeshPartC.h"
#include "TavoGeomCore/meshlib/FEMeshTessContextC.h"
#include "TavoGeomCore/meshlib/FEMeshTriangleCollectorC.h"

#include "math/JacobiMethod.h"

#include <algorithm>
#include <iterator>

bool FEMeshPartC::triangulateToCollector(FEMeshTriangleCollectorC *collector)
{
    FEMeshTessContextC context;
    return triangulateFacesToCollector(context, firstFace, collector);
}

bool FEMeshPartC::triangulateInto(FEMeshPartC *target)
{
    FEMeshTessContextC context;
    return triangulateFacesToPart(context, firstFace, target);
}

bool FEMeshPartC::computeMassProperties(double &area, double &volume, vectorC3d &centroid, vectorC3d &inertiaRow0,
                                        vectorC3d &inertiaRow1, vectorC3d &inertiaRow2)
{
    FEMeshTriangleCollectorC collector(16384);
    if (!triangulateToCollector(&collector))
        return false;

    // Polyhedral mass properties (Eberly): the surface integrals of 1, x, y,
    // z, x², y², z², xy, yz and zx over the triangles give the volume
    // integrals by the divergence theorem.
    double areaSum = 0;
    double i0 = 0, ix = 0, iy = 0, iz = 0, ixx = 0, iyy = 0, izz = 0, ixy = 0, iyz = 0, ixz = 0;
    struct Sums {
        double f1, f2, f3, g0, g1, g2;
    };
    auto subexpressions = [](double w0, double w1, double w2) {
        Sums s;
        const double t0 = w0 + w1;
        const double t1 = w0 * w0;
        const double t2 = t1 + w1 * t0;
        s.f1 = t0 + w2;
        s.f2 = t2 + w2 * s.f1;
        s.f3 = w0 * t1 + w1 * t2 + w2 * s.f2;
        s.g0 = s.f2 + w0 * (s.f1 + w0);
        s.g1 = s.f2 + w1 * (s.f1 + w1);
        s.g2 = s.f2 + w2 * (s.f1 + w2);
        return s;
    };
    for (const FEMeshTriangleC *t : collector.triangles()) {
        const vectorC3d p0 = t->positions[0]->point();
        const vectorC3d p1 = t->positions[1]->point();
        const vectorC3d p2 = t->positions[2]->point();
        const vectorC3d d = (p1 - p0).cross(p2 - p0);
        areaSum += d.length();
        const Sums x = subexpressions(p0.x, p1.x, p2.x);
        const Sums y = subexpressions(p0.y, p1.y, p2.y);
        const Sums z = subexpressions(p0.z, p1.z, p2.z);
        i0 += d.x * x.f1;
        ix += d.x * x.f2;
        iy += d.y * y.f2;
        iz += d.z * z.f2;
        ixx += d.x * x.f3;
        iyy += d.y * y.f3;
        izz += d.z * z.f3;
        ixy += d.x * (p0.y * x.g0 + p1.y * x.g1 + p2.y * x.g2);
        iyz += d.y * (p0.z * y.g0 + p1.z * y.g1 + p2.z * y.g2);
        ixz += d.z * (p0.x * z.g0 + p1.x * z.g1 + p2.x * z.g2);
    }
    i0 /= 6.0;
    ix /= 24.0;
    iy /= 24.0;
    iz /= 24.0;
    ixx /= 60.0;
    iyy /= 60.0;
    izz /= 60.0;
    ixy /= 120.0;
    iyz /= 120.0;
    ixz /= 120.0;

    volume = i0;
    centroid = vectorC3d(ix, iy, iz) / volume;
    area = areaSum / 2.0;
    const vectorC3d &c = centroid;
    const double xx = iyy + izz - volume * (c.y * c.y + c.z * c.z);
    const double yy = ixx + izz - volume * (c.x * c.x + c.z * c.z);
    const double zz = ixx + iyy - volume * (c.x * c.x + c.y * c.y);
    const double xy = -(ixy - volume * c.x * c.y);
    const double yz = -(iyz - volume * c.y * c.z);
    const double xz = -(ixz - volume * c.z * c.x);
    inertiaRow0 = vectorC3d(xx, xy, xz);
    inertiaRow1 = vectorC3d(xy, yy, yz);
    inertiaRow2 = vectorC3d(xz, yz, zz);
    return true;
}

bool FEMeshPartC::principalAxes(double &largestValue, double &meanX, vectorC3d &largestAxis, double &middleValue,
                                double &meanY, vectorC3d &middleAxis, double &smallestValue, double &meanZ,
                                vectorC3d &smallestAxis, FEMeshVertexHashC *hash)
{
    const FEMeshVertexHashC &vertices = hash ? *hash : vertexHash;
    const int n = vertices.count();
    // The covariance divides by n - 1.
    if (n < 2)
        return false;
    QList<vectorC3d> points;
    points.reserve(n + 1);
    vertices.forEachVertex([&](const FEMeshVertexC *v) { points.append(v->point()); });
    // Two points: their midpoint adds nothing to the mean or the scatter, only
    // to the divisor, which the values are corrected for below.
    const double correction = n == 2 ? 2.0 : 1.0;
    if (n == 2)
        points.append((points[0] + points[1]) / 2.0);

    // Ascending, equal values in axis order (x, y, z).
    double values[3] = {0, 0, 0};
    vectorC3d axes[3];
    principalAxesOfPoints(points, values[2], meanX, axes[2], values[1], meanY, axes[1], values[0], meanZ, axes[0]);
    // Largest first, equal values still in axis order: reverse the list, then
    // each run of equal values back again.
    std::reverse(std::begin(values), std::end(values));
    std::reverse(std::begin(axes), std::end(axes));
    for (int i = 0; i < 3;) {
        int j = i + 1;
        while (j < 3 && values[j] == values[i])
            ++j;
        std::reverse(values + i, values + j);
        std::reverse(axes + i, axes + j);
        i = j;
    }
    largestValue = values[0] * correction;
    largestAxis = axes[0];
    middleValue = values[1] * correction;
    middleAxis = axes[1];
    smallestValue = values[2] * correction;
    smallestAxis = axes[2];
    return true;
}
