#include "TavoGeomCoreGui/rnpart3dview/PartInfoBaseC.h"

#include "TavoGeomCore/meshlib/FEMeshPartC.h"

#include <QtGlobal>

#include <atomic>

namespace {
std::atomic<bool> s_transparentViewOn{false};
std::atomic<double> s_transparentViewMinimum{0.3};
} // namespace

PartInfoBaseC::PartInfoBaseC() = default;
PartInfoBaseC::~PartInfoBaseC() = default;

double PartInfoBaseC::unitFactor() const
{
    return 1.0;
}

QString PartInfoBaseC::unitName() const
{
    return QStringLiteral("mm");
}

double PartInfoBaseC::defaultTransparency() const
{
    return presetTransparency;
}

PColor PartInfoBaseC::effectiveColor() const
{
    return currentColor.redF() >= 0 ? currentColor : baseColor;
}

double PartInfoBaseC::effectiveTransparency() const
{
    if (s_transparentViewOn.load(std::memory_order_relaxed))
        return qMax(transparency, s_transparentViewMinimum.load(std::memory_order_relaxed));
    return transparency;
}

void PartInfoBaseC::setTransparentView(bool on)
{
    s_transparentViewOn.store(on, std::memory_order_relaxed);
}

bool PartInfoBaseC::transparentView()
{
    return s_transparentViewOn.load(std::memory_order_relaxed);
}

void PartInfoBaseC::setMovingTransparencyMinimum(double value)
{
    s_transparentViewMinimum.store(qBound(0.0, value, 1.0), std::memory_order_relaxed);
}

double PartInfoBaseC::movingTransparencyMinimum()
{
    return s_transparentViewMinimum.load(std::memory_order_relaxed);
}

MeshInfoC::MeshInfoC() = default;

MeshInfoC::MeshInfoC(const refHandle<FEMeshPartC> &mesh) : m_mesh(mesh) {}

MeshInfoC::~MeshInfoC() = default;

FEMeshPartC *MeshInfoC::mesh() const
{
    return m_mesh.data();
}

bool MeshInfoC::meshBox(vectorC3d &min, vectorC3d &max) const
{
    return m_mesh && m_mesh->getBoundingBox(min, max);
}

bool MeshInfoC::partBox(vectorC3d &min, vectorC3d &max) const
{
    return meshBox(min, max);
}

void MeshInfoC::setMesh(const refHandle<FEMeshPartC> &mesh)
{
    m_mesh = mesh;
}
