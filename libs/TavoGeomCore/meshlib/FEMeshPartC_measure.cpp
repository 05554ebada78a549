// Triangulation entry points of a part and its measurements: mass properties
// of the enclosed body and principal axes of the vertices.

#include "TavoGeomCore/meshlib/FEMeshPartC.h"
#include "TavoGeomCore/meshlib/FEMeshTessContextC.h"
#include "TavoGeomCore/meshlib/FEMeshTriangleCollectorC.h"

#include "math/JacobiMethod.h"
#include "math/MatrixIF.h"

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

    vectorC3d mean;
    vertices.forEachVertex([&](const FEMeshVertexC *v) { mean += v->point(); });
    mean /= double(n);
    meanX = mean.x;
    meanY = mean.y;
    meanZ = mean.z;

    double xx = 0, xy = 0, xz = 0, yy = 0, yz = 0, zz = 0;
    vertices.forEachVertex([&](const FEMeshVertexC *v) {
        const vectorC3d d = v->point() - mean;
        xx += d.x * d.x;
        xy += d.x * d.y;
        xz += d.x * d.z;
        yy += d.y * d.y;
        yz += d.y * d.z;
        zz += d.z * d.z;
    });
    SymmetricMatrixNXN covariance(3);
    const double f = double(n - 1);
    covariance.set(0, 0, xx / f);
    covariance.set(0, 1, xy / f);
    covariance.set(0, 2, xz / f);
    covariance.set(1, 1, yy / f);
    covariance.set(1, 2, yz / f);
    covariance.set(2, 2, zz / f);
    JacobiMethod jacobi(&covariance);
    while (!jacobi.iterate()) {
    }

    double e[3];
    vectorC3d axis[3];
    for (unsigned i = 0; i < 3; ++i) {
        QList<double> v;
        jacobi.eigenvector(i, v);
        e[i] = jacobi.eigenvalue(i);
        axis[i] = vectorC3d(v.value(0), v.value(1), v.value(2));
    }
    // Largest first; equal values keep the order 0, 1, 2.
    int largest, middle, smallest;
    if (e[0] >= e[1] && e[0] >= e[2]) {
        largest = 0;
        middle = e[1] >= e[2] ? 1 : 2;
    } else if (e[1] >= e[2] && e[0] <= e[1]) {
        largest = 1;
        middle = e[0] > e[2] ? 0 : 2;
    } else {
        largest = 2;
        middle = e[0] < e[1] ? 1 : 0;
    }
    smallest = 3 - largest - middle;
    largestValue = e[largest];
    largestAxis = axis[largest];
    middleValue = e[middle];
    middleAxis = axis[middle];
    smallestValue = e[smallest];
    smallestAxis = axis[smallest];
    return true;
}
