// Surface feature recognition: region growing, boundary tracing and the fits
// that classify the regions, checked against shapes with known answers.

#include "MeshTestUtil.h"
#include "SurfaceShapes.h"

#include "TavoGeomCore/importlib/stl.h"
#include "TavoGeomCore/meshlib/FeatureRecognition.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <cmath>
#include <cstdio>
#include <limits>
#include <typeinfo>

using namespace meshtest;
using namespace surfacetest;

namespace {

template <class T>
QList<const T *> classified(const FeatureRecognition &r)
{
    QList<const T *> result;
    for (const SurfaceFeature *f : r.features()) {
        if (const T *c = dynamic_cast<const T *>(f->classification()))
            result.append(c);
    }
    return result;
}

vectorC3d placedDirection(const matrixC4x4 &m, const vectorC3d &d)
{
    return m.transformPoint(d) - m.transformPoint(vectorC3d());
}

double lineDistance(const vectorC3d &p, const vectorC3d &linePoint, const vectorC3d &unitDirection)
{
    return (p - linePoint).cross(unitDirection).length();
}

bool finite(const vectorC3d &v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

int recognizeShape(FEMeshPartC &part, FeatureRecognition &r, double smoothLimit = 0.75)
{
    part.computeSmoothNormals();
    return r.recognize(part.firstFace, smoothLimit);
}

} // namespace

// ---------------------------------------------------------------------------
// Fits

TEST(SurfaceFitting, PlanarityToleranceIsPerComponent)
{
    struct Case
    {
        float dx;
        float dz;
        bool planar;
    } const cases[] = {{0.0f, 0.0f, true}, {0.0009f, 0.0f, true}, {0.0f, -0.0009f, true},
                       {0.0011f, 0.0f, false}, {0.0f, -0.0011f, false}};
    for (const Case &c : cases) {
        FEMeshPartC part;
        part.addTriangle(Point3D(0, 0, 0), Point3D(1, 0, 0), Point3D(1, 1, 0));
        part.addTriangle(Point3D(0, 0, 0), Point3D(1, 1, 0), Point3D(0, 1, 0));
        part.lastFace->normal = FEMeshFloat3(c.dx, 0.0f, 1.0f + c.dz);
        SurfaceFeature feature;
        feature.faces = faces(part);
        vectorC3d normal;
        EXPECT_EQ(FeatureRecognition::isPlanar(&feature, normal), c.planar) << c.dx << " " << c.dz;
        EXPECT_EQ(normal, vectorC3d(0, 0, 1));
    }
}

TEST(SurfaceFitting, CubeSidesArePlanesWithCentroidAndDoubleArea)
{
    FEMeshPartC part;
    addTriangles(part, boxTriangles(Point3D(0, 0, 0), Point3D(2, 4, 6)));
    FeatureRecognition r;
    ASSERT_EQ(recognizeShape(part, r), 6);
    double areaSum = 0;
    for (const SurfaceFeature *f : r.features()) {
        auto *plane = dynamic_cast<const PlanarSurfaceFeature *>(f->classification());
        ASSERT_TRUE(plane);
        ASSERT_EQ(f->boundaries().size(), 1);
        const SurfaceBoundary *b = f->boundaries().first();
        EXPECT_TRUE(b->closed);
        EXPECT_EQ(b->halfEdges.size(), 4);
        EXPECT_EQ(b->type, EdgeConvex);
        EXPECT_EQ(f->neighbours.size(), 4);
        // The centre of the side: the middle of the box moved out along the
        // normal to the side.
        const vectorC3d c = plane->point();
        const vectorC3d n = plane->normal;
        const vectorC3d expected(1 + n.x, 2 + 2 * n.y, 3 + 3 * n.z);
        EXPECT_NEAR((c - expected).length(), 0.0, 1e-9);
        // Twice the side's area, and the perimeter as boundary length.
        const double w = n.x != 0 ? 4 : 2, h = n.z != 0 ? 4 : 6;
        EXPECT_NEAR(plane->area, 2 * w * h, 1e-9);
        EXPECT_NEAR(b->length, 2 * (w + h), 1e-9);
        areaSum += plane->area;
    }
    EXPECT_NEAR(areaSum, 2 * 2 * (8 + 12 + 24), 1e-9);
}

TEST(SurfaceFitting, CylinderAndEllipticTube)
{
    const matrixC4x4 placement = tiltedPlacement();
    const vectorC3d axis = placedDirection(placement, vectorC3d(0, 0, 1));
    const vectorC3d base = placement.transformPoint(vectorC3d());

    FEMeshPartC part;
    revolvedSolid(part, {{0, 3}, {8, 3}}, 48, placement);
    FeatureRecognition r;
    ASSERT_EQ(recognizeShape(part, r), 3);
    EXPECT_EQ(classified<PlanarSurfaceFeature>(r).size(), 2);
    const auto cylinders = classified<CylinderSurfaceFeature>(r);
    ASSERT_EQ(cylinders.size(), 1);
    const CylinderSurfaceFeature *c = cylinders.first();
    EXPECT_NEAR(c->radius, 3.0, 1e-4);
    EXPECT_NEAR(std::fabs(c->axis.dot(axis)), 1.0, 1e-9);
    EXPECT_NEAR(c->start.distance(c->end), 8.0, 1e-4);
    EXPECT_LT(lineDistance(c->point(), base, axis), 1e-4);
    EXPECT_LT(lineDistance(c->start, base, axis), 1e-4);
    EXPECT_FALSE(c->facesCentroid);
    EXPECT_EQ(c->startType, EdgeConvex);
    EXPECT_EQ(c->endType, EdgeConvex);

    // The normal-axis fit on its own: normals across the axis.
    for (const SurfaceFeature *f : r.features()) {
        if (f->classification() != c)
            continue;
        double eigenvalue, spread, alignment;
        vectorC3d fitted, mean;
        ASSERT_TRUE(FeatureRecognition::fitNormalAxis(f, eigenvalue, fitted, mean, spread, alignment));
        EXPECT_LT(alignment, 1e-6);
        EXPECT_NEAR(spread, 1.0, 1e-6);
        EXPECT_NEAR(eigenvalue, 0.0, 1e-9);
        EXPECT_EQ(f->boundaries().size(), 2);

        // A rim vertex on a face that leans against the axis spoils the
        // cylinder even though every distance agrees.
        vectorC3d centroid, axisPoint;
        double area = 0, radius = 0;
        ASSERT_TRUE(FeatureRecognition::centroidAndArea(f, centroid, area));
        EXPECT_TRUE(FeatureRecognition::fitCylinder(f, fitted, centroid, axisPoint, radius, 0.02));
        FEMeshFaceC *face = f->faces[5];
        const FEMeshFloat3 saved = face->normal;
        face->normal = toFloat3((toDouble3(saved) + fitted * 0.02).normalized());
        EXPECT_FALSE(FeatureRecognition::fitCylinder(f, fitted, centroid, axisPoint, radius, 0.02));
        face->normal = saved;
    }

    // Squeezed into an ellipse the rim distances vary by far more than 2 %:
    // still extrusion-like, but no cylinder (and no cone).
    matrixC4x4 squeeze;
    squeeze.scale(1.3, 1.0, 1.0);
    FEMeshPartC tube;
    revolvedSolid(tube, {{0, 3}, {8, 3}}, 48, squeeze);
    FeatureRecognition e;
    ASSERT_EQ(recognizeShape(tube, e), 3);
    const auto extrusions = classified<ExtrusionSurfaceFeature>(e);
    ASSERT_EQ(extrusions.size(), 1);
    EXPECT_FALSE(dynamic_cast<const CylinderSurfaceFeature *>(extrusions.first()));
    EXPECT_FALSE(dynamic_cast<const ConeSurfaceFeature *>(extrusions.first()));
    EXPECT_NEAR(std::fabs(extrusions.first()->axis.z), 1.0, 1e-9);
}

TEST(SurfaceFitting, ConeFrustumGivesApexAxisAndHalfAngle)
{
    const matrixC4x4 placement = tiltedPlacement();
    const vectorC3d axis = placedDirection(placement, vectorC3d(0, 0, 1));
    // Radius 4 at the bottom, 2 at height 3: the apex at height 6.
    const vectorC3d apexExpected = placement.transformPoint(vectorC3d(0, 0, 6));
    const double halfAngle = std::atan(2.0 / 3.0);

    FEMeshPartC part;
    revolvedSolid(part, {{0, 4}, {3, 2}}, 64, placement);
    FeatureRecognition r;
    ASSERT_EQ(recognizeShape(part, r), 3);
    const auto cones = classified<ConeSurfaceFeature>(r);
    ASSERT_EQ(cones.size(), 1);
    const ConeSurfaceFeature *cone = cones.first();
    EXPECT_NEAR(cone->angle, halfAngle * 180.0 / M_PI, 0.5);
    EXPECT_NEAR(std::fabs(cone->axis.dot(axis)), 1.0, 1e-6);
    EXPECT_NEAR(cone->start.distance(cone->end), 3.0, 1e-3);
    EXPECT_FALSE(cone->facesCentroid);

    for (const SurfaceFeature *f : r.features()) {
        if (f->classification() != cone)
            continue;
        vectorC3d fittedAxis, apex;
        double angle = 0;
        ASSERT_TRUE(FeatureRecognition::fitCone(f, fittedAxis, apex, angle));
        EXPECT_LT(apex.distance(apexExpected), 1e-3);
        EXPECT_NEAR(std::fabs(fittedAxis.dot(axis)), 1.0, 1e-6);
        EXPECT_NEAR(angle, halfAngle, 1e-3);
    }
}

TEST(SurfaceFitting, CylinderAfterOptimizeKeepsItsRadius)
{
    // optimize() merges the triangles into quads and n-gons and drops the
    // vertices' edge lists; the rim is still found from the regions' sides.
    FEMeshPartC part;
    revolvedSolid(part, {{0, 2.5}, {5, 2.5}}, 40);
    part.optimize();
    ASSERT_LT(part.faceCount(), 160);
    FeatureRecognition r;
    ASSERT_EQ(recognizeShape(part, r), 3);
    const auto cylinders = classified<CylinderSurfaceFeature>(r);
    ASSERT_EQ(cylinders.size(), 1);
    EXPECT_NEAR(cylinders.first()->radius, 2.5, 1e-4);
    EXPECT_NEAR(cylinders.first()->start.distance(cylinders.first()->end), 5.0, 1e-4);
}

TEST(SurfaceFitting, FitsOnAnEmptyRegionFailCleanly)
{
    SurfaceFeature empty;
    vectorC3d v(7, 7, 7), axis(0, 0, 1), start, end;
    double d = 5, e = 5, s = 5, a = 5;
    EXPECT_TRUE(FeatureRecognition::isPlanar(&empty, v));
    EXPECT_EQ(v, vectorC3d(7, 7, 7));
    EXPECT_FALSE(FeatureRecognition::isPlanar(nullptr, v));
    EXPECT_FALSE(FeatureRecognition::centroidAndArea(&empty, v, a));
    EXPECT_EQ(a, 0.0);
    EXPECT_FALSE(FeatureRecognition::fitNormalAxis(&empty, e, v, v, s, a));
    EXPECT_TRUE(std::isinf(a));
    EXPECT_FALSE(FeatureRecognition::facesCentroid(&empty, v));
    EXPECT_FALSE(FeatureRecognition::fitCylinder(&empty, axis, v, v, d, 0.02));
    EXPECT_FALSE(FeatureRecognition::fitCone(&empty, v, v, d));
    int t1 = 0, t2 = 0, t3 = 0;
    FeatureRecognition::axialExtent(&empty, vectorC3d(1, 2, 3), axis, start, end, t1, t2, t3);
    EXPECT_EQ(start, vectorC3d(1, 2, 3));
    EXPECT_EQ(end, vectorC3d(1, 2, 3));
    EXPECT_EQ(t1, EdgeNone);
    EXPECT_EQ(t2, EdgeNone);
    EXPECT_EQ(t3, EdgeNone);

    FeatureRecognition::classify(&empty);
    EXPECT_EQ(empty.classification(), nullptr);
}

// ---------------------------------------------------------------------------
// Recognition

TEST(FeatureRecognition, DegenerateInput)
{
    FeatureRecognition r;
    EXPECT_EQ(r.recognize(nullptr, 0.75), 0);
    EXPECT_TRUE(r.features().isEmpty());
    FEMeshPartC empty;
    EXPECT_EQ(r.recognize(empty.firstFace, 0.75), 0);

    // A loose triangle: one plane with three open one-edge boundaries.
    FEMeshPartC single;
    single.addTriangle(Point3D(0, 0, 0), Point3D(1, 0, 0), Point3D(0, 1, 0));
    ASSERT_EQ(r.recognize(single.firstFace, 0.75), 1);
    const SurfaceFeature *f = r.features().first();
    EXPECT_EQ(f->faces.size(), 1);
    ASSERT_EQ(f->boundaries().size(), 3);
    for (const SurfaceBoundary *b : f->boundaries()) {
        EXPECT_EQ(b->halfEdges.size(), 1);
        EXPECT_FALSE(b->closed);
        EXPECT_EQ(b->type, EdgeMixed);
        EXPECT_EQ(b->feature, f);
    }
    EXPECT_TRUE(dynamic_cast<const PlanarSurfaceFeature *>(f->classification()));

    // A triangle of zero area and one with a coordinate that is not a
    // number next to a box: the box's planes stay intact, the broken
    // regions are generic.
    FEMeshPartC broken;
    addTriangles(broken, boxTriangles(Point3D(0, 0, 0), Point3D(1, 1, 1)));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    broken.addTriangle(Point3D(5, 0, 0), Point3D(nan, 1, 0), Point3D(5, 1, 1));
    broken.addTriangle(Point3D(8, 0, 0), Point3D(9, 0, 0), Point3D(10, 0, 0));
    broken.computeSmoothNormals();
    const int count = r.recognize(broken.firstFace, 0.75);
    EXPECT_GE(count, 6);
    EXPECT_GE(classified<PlanarSurfaceFeature>(r).size(), 6);
    for (const SurfaceFeature *g : r.features()) {
        ASSERT_TRUE(g->classification());
        if (!dynamic_cast<const PlanarSurfaceFeature *>(g->classification())) {
            EXPECT_TRUE(typeid(*g->classification()) == typeid(SurfaceClassification));
        }
    }
}

TEST(FeatureRecognition, ClosedSmoothSurfaceHasNoBoundaryAndIsNoCylinder)
{
    FEMeshPartC part;
    ASSERT_TRUE(part.ReadStlFile(dataPath("analytic_sphere_binary.stl"), 0));
    FeatureRecognition r;
    ASSERT_EQ(recognizeShape(part, r), 1);
    const SurfaceFeature *f = r.features().first();
    EXPECT_EQ(f->faces.size(), part.faceCount());
    EXPECT_TRUE(f->boundaries().isEmpty());
    EXPECT_TRUE(f->neighbours.isEmpty());
    ASSERT_TRUE(f->classification());
    EXPECT_FALSE(dynamic_cast<const CylinderSurfaceFeature *>(f->classification()));
    // Its extent along whatever axis was found is the sphere's diameter.
    if (auto *e = dynamic_cast<const ExtrusionSurfaceFeature *>(f->classification())) {
        EXPECT_TRUE(finite(e->start) && finite(e->end));
        EXPECT_NEAR(e->start.distance(e->end), 20.0, 0.1);
        EXPECT_EQ(e->startType, EdgeNone);
    }
}

TEST(FeatureRecognition, AtMostTwoHundredFeaturesAndRepeatable)
{
    FEMeshPartC part;
    for (int i = 0; i < 250; ++i)
        part.addTriangle(Point3D(3 * i, 0, 0), Point3D(3 * i + 1, 0, 0), Point3D(3 * i, 1, 0));
    FeatureRecognition r;
    ASSERT_EQ(r.recognize(part.firstFace, 0.75), FeatureRecognition::MaxFeatures);
    // The walk stops there: later faces stay unmarked.
    const QList<FEMeshFaceC *> all = faces(part);
    EXPECT_EQ(all[199]->mark, 1);
    EXPECT_EQ(all[200]->mark, 0);
    EXPECT_EQ(r.firstFace(), part.firstFace);

    // The marks are cleared first, so a second run finds the same regions.
    FEMeshPartC box;
    addTriangles(box, boxTriangles(Point3D(0, 0, 0), Point3D(1, 2, 3)));
    ASSERT_EQ(recognizeShape(box, r), 6);
    QList<QList<FEMeshFaceC *>> first;
    for (const SurfaceFeature *f : r.features())
        first.append(f->faces);
    ASSERT_EQ(r.recognize(box.firstFace, 0.75), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(r.features()[i]->faces, first[i]);
    r.clear();
    EXPECT_TRUE(r.features().isEmpty());
}

TEST(FeatureRecognition, BoreBoundariesTellConvexRimsFromConcaveFloor)
{
    struct Case
    {
        const char *name;
        std::vector<Station> profile;
        int concaveBoundaries;
    } const cases[] = {
        {"through", {{10, 2}, {0, 2}}, 0},
        {"blind", {{10, 2}, {4, 2}}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FEMeshPartC part;
        blockWithHole(part, 6, 10, c.profile, 32, tiltedPlacement());
        ASSERT_TRUE(structuralErrors(part).isEmpty()) << structuralErrors(part).join('\n').toStdString();
        FeatureRecognition r;
        recognizeShape(part, r);
        const auto cylinders = classified<CylinderSurfaceFeature>(r);
        ASSERT_EQ(cylinders.size(), 1);
        EXPECT_TRUE(cylinders.first()->facesCentroid);
        EXPECT_NEAR(cylinders.first()->radius, 2.0, 1e-4);
        for (const SurfaceFeature *f : r.features()) {
            if (f->classification() != cylinders.first())
                continue;
            ASSERT_EQ(f->boundaries().size(), 2);
            int concave = 0;
            for (const SurfaceBoundary *b : f->boundaries()) {
                EXPECT_TRUE(b->closed);
                EXPECT_EQ(b->halfEdges.size(), 32);
                EXPECT_NEAR(b->length, 32 * 2 * 2.0 * std::sin(M_PI / 32), 1e-4);
                concave += b->type == EdgeConcave;
                EXPECT_NE(b->type, EdgeMixed);
            }
            EXPECT_EQ(concave, c.concaveBoundaries);
        }
    }
}

TEST(FeatureRecognition, LargeModelsInOnePass)
{
    // Hundreds of thousands of faces: the flood fill, the tracing and the fits
    // are linear; the walk ends after 200 regions.
    for (const char *name : {"rear_case_binary_solid_header.stl", "hammer_subdivided_binary.stl"}) {
        SCOPED_TRACE(name);
        FEDisplayPartC part;
        part.trianglesOnly = true;
        PRefPtr<StlReaderSettingsC> settings(new StlReaderSettingsC(1000000));
        ASSERT_EQ(readStlFile(modelPath(name), &part, 0, settings), StlReadOk);
        part.computeSmoothNormals();
        QElapsedTimer timer;
        timer.start();
        FeatureRecognition r;
        const int count = r.recognize(part.firstFace, 0.8191520442889918);
        ASSERT_GT(count, 0);
        ASSERT_LE(count, FeatureRecognition::MaxFeatures);
        qsizetype faceSum = 0;
        for (const SurfaceFeature *f : r.features()) {
            EXPECT_TRUE(f->classification());
            faceSum += f->faces.size();
        }
        EXPECT_LE(faceSum, part.faceCount());
        std::printf("%s: %d features over %lld faces in %lld ms\n", name, count, qlonglong(faceSum),
                    qlonglong(timer.elapsed()));
    }
}
