#include "TavoGeomCore/meshlib/PrincipalComponentAnalysisC.h"

#include "TavoGeomCore/meshlib/FEMeshPartC.h"
#include "TavoGeomCore/meshlib/FeatureRecognition.h"
#include "TavoGeomCore/meshlib/PcaAdaptiveRotatorStrategyC.h"
#include "TavoGeomCore/meshlib/PcaGravityCenterTranslatorStrategyC.h"
#include "math/principalFrame.h"

#include <cmath>

class PrincipalComponentAnalysisCPrivate : public PPrivateData<PrincipalComponentAnalysisC>
{
public:
    explicit PrincipalComponentAnalysisCPrivate(PrincipalComponentAnalysisC *owner)
        : PPrivateData<PrincipalComponentAnalysisC>(owner)
    {
    }

    bool readInput(const PRefPtr<PcaAbstractTriDataWrapperC> &input);
    bool translate();
    bool rotate();
    bool reflect();
    bool scale();
    bool writeOutput(const PRefPtr<PcaAbstractTriDataWrapperC> &output);

    PRefPtr<PcaAbstractTranslatorStrategyC> translator;
    PRefPtr<PcaAbstractRotatorStrategyC> rotator;
    PRefPtr<PcaAbstractDimensionStrategyC> dimensionStrategy;
    PRefPtr<PcaAbstractReflectorStrategyC> reflector;
    PRefPtr<PcaAbstractScalingFactorStrategyC> scalingFactorStrategy;
    PRefPtr<PcaInternalTriDataC> triData;
};

PrincipalComponentAnalysisC::PrincipalComponentAnalysisC() : d(new PrincipalComponentAnalysisCPrivate(this))
{
    d->translator = new PcaGravityCenterTranslatorStrategyC;
    PRefPtr<PcaAbstractAdaptiveRotatorStrategyC> adaptive(new PcaAdaptiveRotatorStrategyC);
    adaptive->setRotators({PRefPtr<PcaAbstractRotatorStrategyC>(new PcaEigenVectorsRotatorStrategyC),
                           PRefPtr<PcaAbstractRotatorStrategyC>(new PcaFeatureBasedRotatorStrategyC),
                           PRefPtr<PcaAbstractRotatorStrategyC>(new PcaPlanarFacesRotatorStrategyC)});
    d->rotator = adaptive;
    d->dimensionStrategy = new PcaCovarianceColVecDimensionStrategyC;
    d->reflector = new PcaQuadraticMomentsReflectorStrategyC;
    d->scalingFactorStrategy = new PcaLinearMomentsScalingFactorStrategyC;
    d->triData = new PcaInternalTriDataC;
}

PrincipalComponentAnalysisC::~PrincipalComponentAnalysisC()
{
    delete d;
}

bool PrincipalComponentAnalysisCPrivate::readInput(const PRefPtr<PcaAbstractTriDataWrapperC> &input)
{
    if (!input)
        return false;
    input->reset();
    vectorC3d p1, p2, p3;
    while (input->hasNextTriangle()) {
        if (input->nextTriangle(p1, p2, p3))
            triData->addTriangle(p1, p2, p3);
    }
    triData->setMesh(input->mesh());
    triData->setFeatureRecognition(input->featureRecognition());
    // Every strategy divides by the total area: a surface without area (or
    // with coordinates that are not numbers) has no pose.
    return triData->triangleCount() > 0 && triData->totalArea() > 0.0 && std::isfinite(triData->totalArea());
}

bool PrincipalComponentAnalysisCPrivate::translate()
{
    if (!translator)
        return true;
    vectorC3d centre;
    if (!translator->computeTranslation(triData, centre))
        return false;
    triData->setTranslation(centre);
    for (const PRefPtr<PcaInternalTriangleC> &t : triData->triangles())
        t->subtractOffset(centre);
    return true;
}

bool PrincipalComponentAnalysisCPrivate::rotate()
{
    if (!rotator)
        return true;
    matrixC3x3 axes;
    vectorC3d dimensions;
    if (!rotator->computeRotation(triData, axes))
        return false;
    if (dimensionStrategy && !dimensionStrategy->computeDimensions(axes, triData, dimensions))
        return false;
    // Rows by ascending dimension, with the deterministic signs and the
    // right-handedness of a principal frame.
    orientPrincipalFrame(axes, dimensions);
    triData->setRotation(axes);
    triData->setDimensions(dimensions);
    // Each point p becomes axes·p: coordinate k is its component along row k.
    const matrixC3x3 transposed = axes.transposed();
    for (const PRefPtr<PcaInternalTriangleC> &t : triData->triangles())
        t->multiplyBy(transposed);
    return true;
}

bool PrincipalComponentAnalysisCPrivate::reflect()
{
    if (!reflector)
        return true;
    double f[3] = {0.0, 0.0, 0.0};
    if (!reflector->computeReflection(triData, f[0], f[1], f[2]))
        return false;
    matrixC3x3 flips;
    matrixC3x3 moments;
    for (int k = 0; k < 3; ++k) {
        flips(k, k) = f[k] > -1e-6 ? 1.0 : -1.0;
        moments(k, k) = f[k];
    }
    triData->setReflection(flips);
    triData->setReflectionMoments(moments);
    for (const PRefPtr<PcaInternalTriangleC> &t : triData->triangles())
        t->reflect(flips);
    return true;
}

bool PrincipalComponentAnalysisCPrivate::scale()
{
    if (!scalingFactorStrategy)
        return true;
    double factor = 1.0;
    if (!scalingFactorStrategy->computeScalingFactor(triData, factor))
        return false;
    triData->setScalingFactor(factor);
    for (const PRefPtr<PcaInternalTriangleC> &t : triData->triangles())
        t->scale(factor);
    return true;
}

bool PrincipalComponentAnalysisCPrivate::writeOutput(const PRefPtr<PcaAbstractTriDataWrapperC> &output)
{
    if (!output)
        return false;
    bool all = true;
    for (const PRefPtr<PcaInternalTriangleC> &t : triData->triangles())
        all = output->addTriangle(t->p1(), t->p2(), t->p3()) && all;
    return all;
}

bool PrincipalComponentAnalysisC::analyze(const PRefPtr<PcaAbstractTriDataWrapperC> &input,
                                          const PRefPtr<PcaAbstractTriDataWrapperC> &output)
{
    d->triData = new PcaInternalTriDataC;
    return d->readInput(input) && d->translate() && d->rotate() && d->reflect() && d->scale() &&
           d->writeOutput(output);
}

vectorC3d PrincipalComponentAnalysisC::translation() const
{
    return d->triData->translation();
}

matrixC3x3 PrincipalComponentAnalysisC::rotation() const
{
    return d->triData->rotation();
}

matrixC3x3 PrincipalComponentAnalysisC::reflection() const
{
    return d->triData->reflection();
}

PRefPtr<PcaInternalTriDataC> PrincipalComponentAnalysisC::triData() const
{
    return d->triData;
}
