#pragma once
// The source and sink of triangles of the principal component analysis.

#include "TavoGeomCore/meshlib/FeatureRecognition.h"
#include "TavoCore/qt/reference.h"
#include "math/vectorC3d.h"

class FEMeshPartC;

class PcaAbstractTriDataWrapperC : public PRefObject
{
public:
    // True while the cursor stands on a triangle.
    virtual bool hasNextTriangle() = 0;
    // The corners of the triangle at the cursor; the cursor moves on also
    // when the triangle has to be skipped (false).
    virtual bool nextTriangle(vectorC3d &p1, vectorC3d &p2, vectorC3d &p3) = 0;
    // Puts the cursor on the first triangle.
    virtual void reset() = 0;
    // Appends a triangle; true when it was taken.
    virtual bool addTriangle(const vectorC3d &p1, const vectorC3d &p2, const vectorC3d &p3) = 0;
    // The mesh behind the source, or an empty handle.
    virtual refHandle<FEMeshPartC> mesh() const = 0;
    // A ready feature recognition of that mesh, or an empty pointer.
    virtual PRefPtr<FeatureRecognition> featureRecognition() const = 0;
};
