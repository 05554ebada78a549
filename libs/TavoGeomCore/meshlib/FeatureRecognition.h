#pragma once
// Surface feature recognition: cuts a triangle mesh into regions of faces
// joined by smooth edges, traces the half-edge chains that bound each region
// and classifies it as a plane, a cylinder, a cone, another extrusion-like
// surface or a generic surface, by the fits below.
//
// The recognition writes the faces' mark flags: two recognitions must not run
// on one mesh at once, and the mesh must not change while the features are
// used.

#include "TavoGeomCore/meshlib/SurfaceFeature.h"
#include "TavoCore/qt/reference.h"
#include "math/vectorC3d.h"

#include <QList>

class FEMeshFaceC;
class FEMeshHalfEdgeC;

class FeatureRecognition : public PRefObject
{
public:
    // At most this many features are made by one recognition.
    static constexpr int MaxFeatures = 200;
    // Tolerance of the cylinder test: rim distances within 2 % of their mean.
    static constexpr double CylinderTolerance = 0.02;

    FeatureRecognition() = default;
    ~FeatureRecognition() override;
    FeatureRecognition(const FeatureRecognition &) = delete;
    FeatureRecognition &operator=(const FeatureRecognition &) = delete;

    // Replaces the features by the regions of the face list that starts at
    // firstFace and returns their number. Two faces sharing an edge belong to
    // one region when |n1 · n2| > smoothLimit.
    int recognize(FEMeshFaceC *firstFace, double smoothLimit);
    void clear();

    const QList<SurfaceFeature *> &features() const { return m_features; }
    FEMeshFaceC *firstFace() const { return m_firstFace; }

    // The two steps of recognize. growRegion floods from the seed over smooth
    // edges, collecting the unmarked faces it reaches (marking them) and the
    // half-edges along sharp or open edges; false when the seed was marked.
    static bool growRegion(FEMeshFaceC *seed, QList<FEMeshFaceC *> &faces, QList<FEMeshHalfEdgeC *> &boundary,
                           double smoothLimit);
    static void classify(SurfaceFeature *feature);

    // ---- Fits on one region. They read the first loop of every face. ----

    // Every face normal within 0.001 per component of the first face's, which
    // is written to normal. True for a feature without faces.
    static bool isPlanar(const SurfaceFeature *feature, vectorC3d &normal);
    // Area-weighted centroid of the region and twice its area. False without
    // faces.
    static bool centroidAndArea(const SurfaceFeature *feature, vectorC3d &centroid, double &area);
    // The axis the face normals stand across: the eigenvector of the smallest
    // eigenvalue of their covariance, with the mean normal, the mean distance
    // of the normals from it (spread) and the mean |normal · axis|
    // (alignment). False with fewer than two faces.
    static bool fitNormalAxis(const SurfaceFeature *feature, double &eigenvalue, vectorC3d &axis,
                              vectorC3d &meanNormal, double &spread, double &alignment);
    // Whether the point lies on the side the surface faces (by the corner
    // normal at the first face's first vertex).
    static bool facesCentroid(const SurfaceFeature *feature, const vectorC3d &point);
    // Fits a cylinder about the unit axis: axisPoint is the middle of the
    // region's extent across the axis at the centroid's height, radius the
    // mean axis distance of its rim vertices. True when every rim vertex lies
    // on a face parallel to the axis within the relative tolerance of the
    // mean distance.
    static bool fitCylinder(const SurfaceFeature *feature, const vectorC3d &axis, const vectorC3d &centroid,
                            vectorC3d &axisPoint, double &radius, double tolerance);
    // Fits a cone to the region: the apex where three of its faces' planes
    // meet (the second face's, the one of the vertex farthest from it and the
    // one that cuts their line most steeply), the unit axis and the half
    // opening angle in radians. True when every face's first vertex sees the
    // apex within 0.07 rad of that angle. False with fewer than three faces.
    static bool fitCone(const SurfaceFeature *feature, vectorC3d &axis, vectorC3d &apex, double &angle);
    // The extent of the region's boundary along the line through point with
    // the unit direction, and the boundary types at both ends and between.
    static void axialExtent(const SurfaceFeature *feature, const vectorC3d &point, const vectorC3d &direction,
                            vectorC3d &start, vectorC3d &end, int &startType, int &endType, int &middleType);

private:
    // Records which regions share a boundary edge.
    void linkNeighbours();

    FEMeshFaceC *m_firstFace = nullptr;
    QList<SurfaceFeature *> m_features;
};
