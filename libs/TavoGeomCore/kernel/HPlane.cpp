#include "TavoGeomCore/kernel/HPlane.h"

namespace {

void set3(double out[3], double x, double y, double z)
{
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

} // namespace

HPlane::HPlane(int planeKind, const QString &name, Part *part) : History(name, part), m_planeKind(planeKind)
{
    setId(planeKind);
    switch (planeKind) {
    case KindXY:
        set3(m_placement.xAxis, 1, 0, 0);
        set3(m_placement.yAxis, 0, 1, 0);
        set3(m_placement.zAxis, 0, 0, 1);
        break;
    case KindYZ:
        set3(m_placement.xAxis, 0, 0, -1);
        set3(m_placement.yAxis, 0, 1, 0);
        set3(m_placement.zAxis, 1, 0, 0);
        break;
    case KindZX:
        set3(m_placement.xAxis, 1, 0, 0);
        set3(m_placement.yAxis, 0, 0, -1);
        set3(m_placement.zAxis, 0, 1, 0);
        break;
    default:
        break;
    }
    if (planeKind >= KindXY && planeKind <= KindZX)
        m_placement.valid = 1;
    invalidatePart();
}

HPlane::~HPlane() = default;

void HPlane::invalidate()
{
    m_built = false;
    invalidatePart();
}

void HPlane::rebuild(FeatureBody **, refHandle<FEMeshPartC> *)
{
    // Only the principal planes are built here, and their placement was
    // fixed by the constructor.
    setStatus(0);
}
