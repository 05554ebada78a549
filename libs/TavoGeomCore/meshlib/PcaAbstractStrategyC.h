#pragma once
// The exchangeable steps of the principal component analysis. Every compute
// operation returns false on failure (and at once for an empty triData); the
// analysis then stops and keeps what earlier steps stored.

#include "TavoGeomCore/meshlib/PcaInternalTriDataC.h"

#include <QList>

class PcaAbstractTranslatorStrategyC : public PRefObject
{
public:
    virtual double quality() = 0;
    // The centre to move to the origin.
    virtual bool computeTranslation(const PRefPtr<PcaInternalTriDataC> &triData, vectorC3d &centre) = 0;
};

class PcaAbstractRotatorStrategyC : public PRefObject
{
public:
    // Three unit axes as rows, a right-handed frame.
    virtual bool computeRotation(const PRefPtr<PcaInternalTriDataC> &triData, matrixC3x3 &axes) = 0;
    // How natural the last axes look; higher is better.
    virtual double quality() = 0;
};

class PcaAbstractAdaptiveRotatorStrategyC : public PcaAbstractRotatorStrategyC
{
public:
    virtual void setRotators(const QList<PRefPtr<PcaAbstractRotatorStrategyC>> &rotators) = 0;
};

class PcaAbstractDimensionStrategyC : public PRefObject
{
public:
    // The spread of the surface along each of the axes (rows).
    virtual bool computeDimensions(const matrixC3x3 &axes, const PRefPtr<PcaInternalTriDataC> &triData,
                                   vectorC3d &dimensions) = 0;
};

class PcaAbstractReflectorStrategyC : public PRefObject
{
public:
    // One signed moment per axis; a negative one flips that axis.
    virtual bool computeReflection(const PRefPtr<PcaInternalTriDataC> &triData, double &fx, double &fy,
                                   double &fz) = 0;
};

class PcaAbstractScalingFactorStrategyC : public PRefObject
{
public:
    virtual bool computeScalingFactor(const PRefPtr<PcaInternalTriDataC> &triData, double &factor) = 0;
};
