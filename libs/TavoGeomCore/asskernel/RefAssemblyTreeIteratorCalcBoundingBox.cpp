#include "TavoGeomCore/asskernel/RefAssemblyTreeIteratorCalcBoundingBox.h"

#include "TavoGeomCore/asskernel/AssItemC.h"
#include "TavoGeomCore/asskernel/AssPoolItemC.h"
#include "TavoGeomCore/meshlib/FEMeshPartC.h"

#include <algorithm>

RefAssemblyTreeIteratorCalcBoundingBox::RefAssemblyTreeIteratorCalcBoundingBox(AssRefBaseC *root)
    : RefAssemblyTreeOnlyVisibleIterator<int>(root), m_min(1e300, 1e300, 1e300), m_max(-1e300, -1e300, -1e300)
{
}

void RefAssemblyTreeIteratorCalcBoundingBox::run()
{
    int value = 0;
    visit(nullptr, &value);
}

void RefAssemblyTreeIteratorCalcBoundingBox::getBox(vectorC3d &min, vectorC3d &max) const
{
    min = m_min;
    max = m_max;
}

void RefAssemblyTreeIteratorCalcBoundingBox::FoundRefPart(AssRefItemC *node, int value)
{
    const AssPoolItemC *item = node->poolItem();
    const FEMeshPartC *mesh = item ? item->meshPart() : nullptr;
    if (mesh && !(node->definition() && node->definition()->isDummyPart())) {
        vectorC3d lo, hi;
        mesh->getBoundingBox(lo, hi); // an unset box stands for a default size
        for (const matrixC4x4 &placement : node->getPlacementList(false)) {
            vectorC3d boxMin(1e300, 1e300, 1e300), boxMax(-1e300, -1e300, -1e300);
            for (int corner = 0; corner < 8; ++corner) {
                const vectorC3d p = placement.transformPoint(
                        vectorC3d(corner & 1 ? hi.x : lo.x, corner & 2 ? hi.y : lo.y, corner & 4 ? hi.z : lo.z));
                boxMin = vectorC3d(std::min(boxMin.x, p.x), std::min(boxMin.y, p.y), std::min(boxMin.z, p.z));
                boxMax = vectorC3d(std::max(boxMax.x, p.x), std::max(boxMax.y, p.y), std::max(boxMax.z, p.z));
            }
            if (m_empty) {
                m_min = boxMin;
                m_max = boxMax;
                m_empty = false;
            } else {
                m_min = vectorC3d(std::min(m_min.x, boxMin.x), std::min(m_min.y, boxMin.y),
                                  std::min(m_min.z, boxMin.z));
                m_max = vectorC3d(std::max(m_max.x, boxMax.x), std::max(m_max.y, boxMax.y),
                                  std::max(m_max.z, boxMax.z));
            }
        }
    }
    start(node, value);
}
