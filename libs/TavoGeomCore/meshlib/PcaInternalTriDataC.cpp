#include "TavoGeomCore/meshlib/PcaInternalTriDataC.h"

#include "TavoGeomCore/meshlib/FEMeshPartC.h"
#include "TavoGeomCore/meshlib/FeatureRecognition.h"

#include <cmath>

PcaInternalTriangleC::PcaInternalTriangleC(const vectorC3d &p1, const vectorC3d &p2, const vectorC3d &p3)
    : m_p1(p1), m_p2(p2), m_p3(p3)
{
    const vectorC3d w = vectorC3d::cross(p2 - p1, p3 - p1);
    // A triangle without area keeps the zero vector as its normal.
    m_normal = w.normalized();
    m_area = std::fabs(w.length() / 2.0);
}

void PcaInternalTriangleC::scale(double f)
{
    m_p1 *= f;
    m_p2 *= f;
    m_p3 *= f;
    m_area *= f * f;
}

void PcaInternalTriangleC::subtractOffset(const vectorC3d &c)
{
    m_p1 -= c;
    m_p2 -= c;
    m_p3 -= c;
}

void PcaInternalTriangleC::multiplyBy(const matrixC3x3 &m)
{
    // Row vector times m: component k is the sum over j of v[j]·m(j, k).
    m_p1 = m.transposedTimes(m_p1);
    m_p2 = m.transposedTimes(m_p2);
    m_p3 = m.transposedTimes(m_p3);
    m_normal = m.transposedTimes(m_normal);
}

void PcaInternalTriangleC::reflect(const matrixC3x3 &m)
{
    if (m(0, 0) * m(1, 1) * m(2, 2) < 0.0)
        std::swap(m_p1, m_p3);
    multiplyBy(m);
}

class PcaInternalTriDataCPrivate : public PPrivateData<PcaInternalTriDataC>
{
public:
    explicit PcaInternalTriDataCPrivate(PcaInternalTriDataC *owner) : PPrivateData<PcaInternalTriDataC>(owner) {}

    QList<PRefPtr<PcaInternalTriangleC>> triangles;
    double totalArea = 0.0;
    vectorC3d translation;
    matrixC3x3 rotation = matrixC3x3::identity();
    vectorC3d dimensions{1.0, 1.0, 1.0};
    matrixC3x3 reflection = matrixC3x3::identity();
    matrixC3x3 reflectionMoments = matrixC3x3::identity();
    double scalingFactor = 1.0;
    refHandle<FEMeshPartC> mesh;
    matrixC3x3 covarianceCache;
    bool covarianceValid = false;
    PRefPtr<FeatureRecognition> featureRecognition;
};

PcaInternalTriDataC::PcaInternalTriDataC() : d(new PcaInternalTriDataCPrivate(this)) {}

PcaInternalTriDataC::~PcaInternalTriDataC()
{
    delete d;
}

void PcaInternalTriDataC::addTriangle(const vectorC3d &p1, const vectorC3d &p2, const vectorC3d &p3)
{
    PRefPtr<PcaInternalTriangleC> t(new PcaInternalTriangleC(p1, p2, p3));
    d->totalArea += t->area();
    d->triangles.append(t);
}

int PcaInternalTriDataC::triangleCount() const
{
    return int(d->triangles.size());
}

PRefPtr<PcaInternalTriangleC> PcaInternalTriDataC::triangle(int i) const
{
    return d->triangles.value(i);
}

const QList<PRefPtr<PcaInternalTriangleC>> &PcaInternalTriDataC::triangles() const
{
    return d->triangles;
}

double PcaInternalTriDataC::totalArea() const
{
    return d->totalArea;
}

matrixC3x3 PcaInternalTriDataC::covariance()
{
    if (d->covarianceValid)
        return d->covarianceCache;
    // The exact second moments of each triangle: A/12 · (a·aᵀ + b·bᵀ + c·cᵀ
    // + s·sᵀ) with s = a + b + c.
    double m[3][3] = {};
    for (const PRefPtr<PcaInternalTriangleC> &t : std::as_const(d->triangles)) {
        const vectorC3d a = t->p1(), b = t->p2(), c = t->p3();
        const vectorC3d s = a + b + c;
        const double area = t->area();
        for (int i = 0; i < 3; ++i)
            for (int j = i; j < 3; ++j)
                m[i][j] += area * (a[i] * a[j] + b[i] * b[j] + c[i] * c[j] + s[i] * s[j]);
    }
    const double divisor = 12.0 * d->totalArea;
    matrixC3x3 result;
    for (int i = 0; i < 3; ++i) {
        for (int j = i; j < 3; ++j) {
            result(i, j) = m[i][j] / divisor;
            result(j, i) = result(i, j);
        }
    }
    d->covarianceCache = result;
    d->covarianceValid = true;
    return result;
}

refHandle<FEMeshPartC> PcaInternalTriDataC::mesh()
{
    if (!d->mesh) {
        refHandle<FEMeshPartC> part(new FEMeshPartC);
        for (const PRefPtr<PcaInternalTriangleC> &t : std::as_const(d->triangles))
            part->addTriangle(t->p1(), t->p2(), t->p3());
        d->mesh = part;
    }
    return d->mesh;
}

void PcaInternalTriDataC::setMesh(const refHandle<FEMeshPartC> &mesh)
{
    d->mesh = mesh;
}

PRefPtr<FeatureRecognition> PcaInternalTriDataC::featureRecognition()
{
    if (!d->featureRecognition) {
        const refHandle<FEMeshPartC> part = mesh();
        if (part) {
            PRefPtr<FeatureRecognition> recognition(new FeatureRecognition);
            // Faces whose normals differ by less than 35 degrees are one
            // smooth region.
            const double smoothLimit = std::cos(35.0 * M_PI / 180.0);
            recognition->recognize(part->firstFace, smoothLimit);
            d->featureRecognition = recognition;
        }
    }
    return d->featureRecognition;
}

void PcaInternalTriDataC::setFeatureRecognition(const PRefPtr<FeatureRecognition> &recognition)
{
    d->featureRecognition = recognition;
}

vectorC3d PcaInternalTriDataC::translation() const
{
    return d->translation;
}

void PcaInternalTriDataC::setTranslation(const vectorC3d &t)
{
    d->translation = t;
}

matrixC3x3 PcaInternalTriDataC::rotation() const
{
    return d->rotation;
}

void PcaInternalTriDataC::setRotation(const matrixC3x3 &r)
{
    d->rotation = r;
}

vectorC3d PcaInternalTriDataC::dimensions() const
{
    return d->dimensions;
}

void PcaInternalTriDataC::setDimensions(const vectorC3d &dims)
{
    d->dimensions = dims;
}

matrixC3x3 PcaInternalTriDataC::reflection() const
{
    return d->reflection;
}

void PcaInternalTriDataC::setReflection(const matrixC3x3 &r)
{
    d->reflection = r;
}

matrixC3x3 PcaInternalTriDataC::reflectionMoments() const
{
    return d->reflectionMoments;
}

void PcaInternalTriDataC::setReflectionMoments(const matrixC3x3 &m)
{
    d->reflectionMoments = m;
}

double PcaInternalTriDataC::scalingFactor() const
{
    return d->scalingFactor;
}

void PcaInternalTriDataC::setScalingFactor(double f)
{
    d->scalingFactor = f;
}
