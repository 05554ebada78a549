#include "TavoGeomCore/meshlib/FEMeshAssemblyC.h"

#include "TavoGeomCore/meshlib/FEMeshTriangleCollectorC.h"

namespace {

void growBox(vectorC3d &min, vectorC3d &max, const vectorC3d &p)
{
    for (int a = 0; a < 3; ++a) {
        if (p[a] < min[a])
            min[a] = p[a];
        if (p[a] > max[a])
            max[a] = p[a];
    }
}

} // namespace

void FEMeshAssemblyC::addPart(const refHandle<FEMeshPartC> &part)
{
    if (!part)
        return;
    exactBoxValid = false;
    parts.append(part);
    const vectorC3d &lo = part->boxMin;
    const vectorC3d &hi = part->boxMax;
    for (int corner = 0; corner < 8; ++corner) {
        const vectorC3d p((corner & 1) ? hi.x : lo.x, (corner & 2) ? hi.y : lo.y, (corner & 4) ? hi.z : lo.z);
        growBox(quickBoxMin, quickBoxMax, part->placement.transformPoint(p));
    }
}

void FEMeshAssemblyC::computeExactBox(vectorC3d &min, vectorC3d &max, const matrixC4x4 &transform)
{
    min = vectorC3d(1e300, 1e300, 1e300);
    max = vectorC3d(-1e300, -1e300, -1e300);
    for (const refHandle<FEMeshPartC> &part : parts) {
        if (!part || !part->firstFace)
            continue;
        const matrixC4x4 placement = part->placement;
        FEMeshTriangleCollectorC collector(qMax(part->faceCount(), 16));
        part->triangulateToCollector(&collector);
        FEMeshPointHashC &corners = collector.positionPool();
        for (FEMeshPointHashC::Entry *e = corners.first(); e; e = corners.next())
            growBox(min, max, transform.transformPoint(placement.transformPoint(e->point())));
    }
}

void FEMeshAssemblyC::boundingBox(vectorC3d &min, vectorC3d &max, bool force)
{
    if (!exactBoxValid || force) {
        computeExactBox(exactBoxMin, exactBoxMax, matrixC4x4());
        exactBoxValid = true;
    }
    min = exactBoxMin;
    max = exactBoxMax;
}
