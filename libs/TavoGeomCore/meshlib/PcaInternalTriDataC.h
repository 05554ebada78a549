#pragma once
// The triangles of one principal component analysis and what its steps
// found: centre, axes, dimensions, reflection and scaling factor.

#include "TavoGeomCore/meshlib/FeatureRecognition.h"
#include "TavoCore/qt/reference.h"
#include "math/matrixC3x3.h"
#include "math/vectorC3d.h"

#include <QList>

class FEMeshPartC;

// One triangle with its unit normal and area. A small value-like record:
// the analysis holds one per mesh triangle, so its data is kept inline.
class PcaInternalTriangleC : public PRefObject
{
public:
    PcaInternalTriangleC(const vectorC3d &p1, const vectorC3d &p2, const vectorC3d &p3);

    vectorC3d p1() const { return m_p1; }
    vectorC3d p2() const { return m_p2; }
    vectorC3d p3() const { return m_p3; }
    vectorC3d normal() const { return m_normal; }
    double area() const { return m_area; }

    // Corners times f, area times f².
    void scale(double f);
    void subtractOffset(const vectorC3d &c);
    // Corners and normal as row vectors times m.
    void multiplyBy(const matrixC3x3 &m);
    // multiplyBy for a diagonal reflection; an odd number of negative
    // entries first exchanges p1 and p3 so that the winding is kept.
    void reflect(const matrixC3x3 &m);

private:
    vectorC3d m_p1;
    vectorC3d m_p2;
    vectorC3d m_p3;
    vectorC3d m_normal;
    double m_area = 0.0;
};

class PcaInternalTriDataCPrivate;

class PcaInternalTriDataC : public PRefObject
{
public:
    PcaInternalTriDataC();
    ~PcaInternalTriDataC() override;

    void addTriangle(const vectorC3d &p1, const vectorC3d &p2, const vectorC3d &p3);
    int triangleCount() const;
    PRefPtr<PcaInternalTriangleC> triangle(int i) const;
    const QList<PRefPtr<PcaInternalTriangleC>> &triangles() const;
    double totalArea() const;

    // The area-weighted second moments of the surface about the origin of
    // the triangles' current coordinates; computed on the first call.
    matrixC3x3 covariance();

    // The mesh behind the triangles; when none was set, one is built from
    // the triangles on the first call.
    refHandle<FEMeshPartC> mesh();
    void setMesh(const refHandle<FEMeshPartC> &mesh);
    // The surface features of mesh(), recognised on the first call; empty
    // without a mesh.
    PRefPtr<FeatureRecognition> featureRecognition();
    void setFeatureRecognition(const PRefPtr<FeatureRecognition> &recognition);

    vectorC3d translation() const;
    void setTranslation(const vectorC3d &t);
    matrixC3x3 rotation() const;
    void setRotation(const matrixC3x3 &r);
    vectorC3d dimensions() const;
    void setDimensions(const vectorC3d &d);
    matrixC3x3 reflection() const;
    void setReflection(const matrixC3x3 &r);
    matrixC3x3 reflectionMoments() const;
    void setReflectionMoments(const matrixC3x3 &m);
    double scalingFactor() const;
    void setScalingFactor(double f);

private:
    Q_DISABLE_COPY(PcaInternalTriDataC)
    PcaInternalTriDataCPrivate *d;
};
