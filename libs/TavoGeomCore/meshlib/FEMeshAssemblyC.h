#pragma once
// Mesh parts collected into an assembly, with a quick box grown as parts are
// added and a cached exact box.

#include "TavoGeomCore/meshlib/FEMeshPartC.h"

class FEMeshAssemblyC : public FeMeshDocumentC
{
public:
    FEMeshAssemblyC() = default;

    // The quick box as grown so far.
    void quickBox(vectorC3d &min, vectorC3d &max) const
    {
        min = quickBoxMin;
        max = quickBoxMax;
    }

    QList<refHandle<FEMeshPartC>> parts;
    vectorC3d quickBoxMin{1e300, 1e300, 1e300};
    vectorC3d quickBoxMax{-1e300, -1e300, -1e300};
    vectorC3d exactBoxMin;
    vectorC3d exactBoxMax;
    bool exactBoxValid = false;
};
