#pragma once
// The viewer's loaded model: its display parts in file order and their placed
// instances. The loader fills it on a worker thread and hands it to the GUI
// thread, which owns it from then on.

#include "TavoGeomCore/meshlib/FEMeshPartC.h"

#include <QList>

// One placement of a part of an FEDisplayAssemblyC.
class FEDisplayInstanceC
{
public:
    FEDisplayInstanceC(int partNumber, FEDisplayPartC *displayPart, const matrixC4x4 &placementMatrix,
                       const matrixC4x4 &explodedPlacementMatrix)
        : partIndex(partNumber), part(displayPart), placement(placementMatrix),
          explodedPlacement(explodedPlacementMatrix), m_currentPlacement(placementMatrix)
    {
    }

    // The placement the part is shown and merged with.
    matrixC4x4 currentPlacement() const { return m_currentPlacement; }
    void setCurrentPlacement(const matrixC4x4 &m) { m_currentPlacement = m; }

    // Index of the part in the assembly's parts.
    int partIndex;
    FEDisplayPartC *part;
    matrixC4x4 placement;
    matrixC4x4 explodedPlacement;

private:
    matrixC4x4 m_currentPlacement;
};

class FEDisplayAssemblyC
{
public:
    FEDisplayAssemblyC() = default;
    ~FEDisplayAssemblyC() { qDeleteAll(instances); }
    FEDisplayAssemblyC(const FEDisplayAssemblyC &) = delete;
    FEDisplayAssemblyC &operator=(const FEDisplayAssemblyC &) = delete;

    QList<refHandle<FEDisplayPartC>> parts;
    // Owned.
    QList<FEDisplayInstanceC *> instances;
};
