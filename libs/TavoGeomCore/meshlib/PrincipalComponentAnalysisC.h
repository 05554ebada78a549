#pragma once
// Brings a triangle mesh into a normal pose: its centre to the origin, its
// principal axes onto the coordinate axes (by ascending spread), each axis
// pointing the way the signed moments say, and its mean distance from the
// centre scaled to 1. Two meshes of one shape then share their pose whatever
// their placement. Each step is an exchangeable strategy.

#include "TavoGeomCore/meshlib/PcaAbstractStrategyC.h"
#include "TavoGeomCore/meshlib/PcaAbstractTriDataWrapperC.h"

class PrincipalComponentAnalysisCPrivate;

class PrincipalComponentAnalysisC : public PRefObject
{
public:
    // With the default strategies.
    PrincipalComponentAnalysisC();
    ~PrincipalComponentAnalysisC() override;

    // Reads the input's triangles into a fresh triangle set, runs the steps
    // and writes the result to the output. False at the first step that
    // fails (what earlier steps stored stays readable), for an empty input
    // or output, for a surface without area, and when the output refused a
    // triangle.
    bool analyze(const PRefPtr<PcaAbstractTriDataWrapperC> &input, const PRefPtr<PcaAbstractTriDataWrapperC> &output);

    // Results of the last analyze: the centre, the axes (rows), the
    // reflection (diagonal of +1 and -1); before the first, the identity
    // transform.
    vectorC3d translation() const;
    matrixC3x3 rotation() const;
    matrixC3x3 reflection() const;
    // The triangle set of the last analyze, with all its results.
    PRefPtr<PcaInternalTriDataC> triData() const;

private:
    Q_DISABLE_COPY(PrincipalComponentAnalysisC)
    PrincipalComponentAnalysisCPrivate *d;
};
