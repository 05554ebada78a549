#pragma once
// The rotators of the principal component analysis: three ways of finding a
// model's axes (eigenvectors of the second moments, directions of recognised
// surfaces, normals of planar regions) and the adaptive rotator that keeps
// the axes of highest quality. Quality = (4·s + alignment) / 5, with s the
// share of the surface that the axes explain and alignment a grade of how
// close the axes lie to the coordinate axes (1 when they coincide).

#include "TavoGeomCore/meshlib/PcaAbstractStrategyC.h"

#include <QList>

class PcaAdaptiveRotatorStrategyCPrivate;

// Runs its rotators in list order and keeps the axes of the first one with
// the strictly highest quality; fails when none reached a quality above 0.
class PcaAdaptiveRotatorStrategyC : public PcaAbstractAdaptiveRotatorStrategyC
{
public:
    PcaAdaptiveRotatorStrategyC();
    ~PcaAdaptiveRotatorStrategyC() override;

    void setRotators(const QList<PRefPtr<PcaAbstractRotatorStrategyC>> &rotators) override;
    bool computeRotation(const PRefPtr<PcaInternalTriDataC> &triData, matrixC3x3 &axes) override;
    double quality() override;

private:
    Q_DISABLE_COPY(PcaAdaptiveRotatorStrategyC)
    PcaAdaptiveRotatorStrategyCPrivate *d;
};

class PcaRotatorQualityPrivate;

// The quality store shared by the three concrete rotators.
class PcaRotatorWithQualityC : public PcaAbstractRotatorStrategyC
{
public:
    PcaRotatorWithQualityC();
    ~PcaRotatorWithQualityC() override;
    double quality() override;

    // (t0 + t1 + t2) / 3 from how far each row's largest absolute component
    // falls short of 1.
    static double alignment(const matrixC3x3 &axes);

protected:
    void setQuality(double quality);

private:
    Q_DISABLE_COPY(PcaRotatorWithQualityC)
    PcaRotatorQualityPrivate *d;
};

// The eigenvectors of the second moments; s is taken as 0.5.
class PcaEigenVectorsRotatorStrategyC : public PcaRotatorWithQualityC
{
public:
    bool computeRotation(const PRefPtr<PcaInternalTriDataC> &triData, matrixC3x3 &axes) override;
};

// The directions of the largest recognised surfaces: normals of planes and
// axes of extrusions, parallel ones merged, weighted by area.
class PcaFeatureBasedRotatorStrategyC : public PcaRotatorWithQualityC
{
public:
    // Only the heaviest directions take part.
    static constexpr int MaxFeatures = 20;

    bool computeRotation(const PRefPtr<PcaInternalTriDataC> &triData, matrixC3x3 &axes) override;
};

// The normals of the two largest planar regions that are not parallel.
class PcaPlanarFacesRotatorStrategyC : public PcaRotatorWithQualityC
{
public:
    bool computeRotation(const PRefPtr<PcaInternalTriDataC> &triData, matrixC3x3 &axes) override;
};
