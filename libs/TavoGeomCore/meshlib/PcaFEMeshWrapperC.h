#pragma once
// A mesh part as the triangle source and sink of the principal component
// analysis.

#include "TavoGeomCore/meshlib/PcaAbstractTriDataWrapperC.h"

class PcaFEMeshWrapperCPrivate;

class PcaFEMeshWrapperC : public PcaAbstractTriDataWrapperC
{
public:
    // Without copy the wrapper reads and writes the given part. With copy it
    // works on a new part that holds the given one's faces, triangulated and
    // moved by its placement (an empty handle gives an empty part).
    PcaFEMeshWrapperC(const refHandle<FEMeshPartC> &mesh, bool copy);
    ~PcaFEMeshWrapperC() override;

    bool hasNextTriangle() override;
    // The outer loop's entry vertex, then those of its prev and its next;
    // faces without them are skipped.
    bool nextTriangle(vectorC3d &p1, vectorC3d &p2, vectorC3d &p3) override;
    void reset() override;
    // Adds the triangle to the part and puts the cursor back on its first
    // face.
    bool addTriangle(const vectorC3d &p1, const vectorC3d &p2, const vectorC3d &p3) override;
    refHandle<FEMeshPartC> mesh() const override;
    PRefPtr<FeatureRecognition> featureRecognition() const override;

private:
    Q_DISABLE_COPY(PcaFEMeshWrapperC)
    PcaFEMeshWrapperCPrivate *d;
};
