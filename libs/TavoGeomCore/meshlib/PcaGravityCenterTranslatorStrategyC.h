#pragma once
// The moment-based steps of the principal component analysis: the centre of
// gravity of the surface, its spread along the axes, the signed quadratic
// moments that fix the direction of each axis, and the scaling factor that
// makes the mean distance from the centre 1.

#include "TavoGeomCore/meshlib/PcaAbstractStrategyC.h"

// Moves the area-weighted centre of gravity of the surface to the origin.
class PcaGravityCenterTranslatorStrategyC : public PcaAbstractTranslatorStrategyC
{
public:
    double quality() override { return 0.5; }
    bool computeTranslation(const PRefPtr<PcaInternalTriDataC> &triData, vectorC3d &centre) override;
};

// Dimension k: the square root of the length of row k of R·C·Rᵀ (C the
// second moments, R the axes); for eigenvector axes the standard deviation
// along the axis.
class PcaCovarianceColVecDimensionStrategyC : public PcaAbstractDimensionStrategyC
{
public:
    bool computeDimensions(const matrixC3x3 &axes, const PRefPtr<PcaInternalTriDataC> &triData,
                           vectorC3d &dimensions) override;
};

// Per coordinate, the area mean of x·|x| over the surface: the side of the
// plane through the centre that holds more of the far surface.
class PcaQuadraticMomentsReflectorStrategyC : public PcaAbstractReflectorStrategyC
{
public:
    bool computeReflection(const PRefPtr<PcaInternalTriDataC> &triData, double &fx, double &fy,
                           double &fz) override;
};

// The total area divided by the area integral of the distance from the
// origin, sampled on a grid of sub-triangles whose count follows each
// triangle's share of the area.
class PcaLinearMomentsScalingFactorStrategyC : public PcaAbstractScalingFactorStrategyC
{
public:
    bool computeScalingFactor(const PRefPtr<PcaInternalTriDataC> &triData, double &factor) override;
};
