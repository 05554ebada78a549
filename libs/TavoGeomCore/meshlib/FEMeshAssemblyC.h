#pragma once
// Mesh parts collected into an assembly, with a quick box grown as parts are
// added and a cached exact box.

#include "TavoGeomCore/meshlib/FEMeshPartC.h"

class FEMeshAssemblyC : public FeMeshDocumentC
{
public:
    FEMeshAssemblyC() = default;

    // Appends a part (an empty handle is refused) and grows the quick box by
    // the corners of its box moved by its placement.
    void addPart(const refHandle<FEMeshPartC> &part);
    // The box of every triangle corner of every part, each moved by its
    // part's placement and then by transform. Untouched start values (1e300,
    // -1e300) without parts or faces.
    void computeExactBox(vectorC3d &min, vectorC3d &max, const matrixC4x4 &transform);
    // The exact box, cached until a part is added or force is set.
    void boundingBox(vectorC3d &min, vectorC3d &max, bool force = false);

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
