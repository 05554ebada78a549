// Face triangulation into collectors and parts, and the measurements built
// on it: mass properties and principal axes.

#include "MeshTestUtil.h"

#include "TavoGeomCore/importlib/stl.h"
#include "TavoGeomCore/meshlib/FEMeshTessContextC.h"
#include "TavoGeomCore/meshlib/FEMeshTriangleCollectorC.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace meshtest;

namespace {

class TaggedInfo : public FEMeshFaceInfoI
{
public:
    FEMeshFaceInfoI *clone() const override { return new TaggedInfo; }
    int sourceFaceId() const override { return 9; }
    QString attributeText() const override { return QString(); }
};

double collectedArea(const FEMeshTriangleCollectorC &collector)
{
    double area = 0;
    for (const FEMeshTriangleC *t : collector.triangles()) {
        const vectorC3d a = t->positions[0]->point();
        area += (t->positions[1]->point() - a).cross(t->positions[2]->point() - a).length() / 2;
    }
    return area;
}

// A 4 x 4 square at z = 0 with a 2 x 2 hole in its middle.
FEMeshFaceC *squareWithHole(FEMeshPartC &part, bool holeReversed)
{
    FEMeshFaceC *face = part.CreateFace({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}, {0, 0, 1}, new TaggedInfo, 15.0f, 3);
    QList<Point3D> hole{{1, 1, 0}, {1, 3, 0}, {3, 3, 0}, {3, 1, 0}};
    if (holeReversed)
        std::reverse(hole.begin(), hole.end());
    part.addHole(hole);
    return face;
}

} // namespace

TEST(FEMeshTriangulation, TessellatorIsAvailable)
{
    EXPECT_TRUE(isTessellatorAvailable());
}

TEST(FEMeshTriangulation, TriangleFaceYieldsItself)
{
    FEMeshPartC part;
    part.addTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    FEMeshTriangleCollectorC collector(4);
    ASSERT_TRUE(part.triangulateToCollector(&collector));
    ASSERT_EQ(collector.triangleCount(), 1);
    QList<vectorC3d> corners;
    for (FEMeshPointHashC::Entry *e : collector.triangles()[0]->positions)
        corners << e->point();
    for (const vectorC3d &p : {vectorC3d(0, 0, 0), vectorC3d(1, 0, 0), vectorC3d(0, 1, 0)})
        EXPECT_TRUE(corners.contains(p));
    EXPECT_EQ(collector.triangles()[0]->surfaceId, 0);
    EXPECT_EQ(collector.positionPool().count(), 3);
}

TEST(FEMeshTriangulation, HolesAreCutOutWhateverTheirOrientation)
{
    for (const bool reversed : {false, true}) {
        FEMeshPartC part;
        squareWithHole(part, reversed);
        FEMeshTriangleCollectorC collector(16);
        ASSERT_TRUE(part.triangulateToCollector(&collector));
        EXPECT_EQ(collector.triangleCount(), 8) << reversed;
        EXPECT_NEAR(collectedArea(collector), 12.0, 1e-9);
        EXPECT_EQ(collector.positionPool().count(), 8);
        for (const FEMeshTriangleC *t : collector.triangles()) {
            const vectorC3d c = (t->positions[0]->point() + t->positions[1]->point() + t->positions[2]->point()) / 3.0;
            EXPECT_FALSE(c.x > 1 && c.x < 3 && c.y > 1 && c.y < 3) << "triangle inside the hole";
            EXPECT_EQ(t->surfaceId, 3);
            ASSERT_TRUE(t->faceInfo);
            EXPECT_EQ(t->faceInfo->sourceFaceId(), 9);
        }
    }
}

TEST(FEMeshTriangulation, IntoAnotherPart)
{
    FEMeshPartC part;
    FEMeshFaceC *face = squareWithHole(part, false);
    FEMeshPartC target;
    ASSERT_TRUE(part.triangulateInto(&target));
    EXPECT_EQ(target.faceCount(), 8);
    EXPECT_EQ(target.vertexCount(), 8);
    // The ring is closed around the hole: 8 outer and inner sides, 8 shared.
    EXPECT_EQ(target.edgeCount(), 16);
    for (FEMeshFaceC *f : faces(target)) {
        EXPECT_EQ(f->faceInfo.data(), face->faceInfo.data());
        EXPECT_EQ(f->normal, FEMeshFloat3(0, 0, 1));
    }
    EXPECT_TRUE(normalsFollowWinding(target));
    EXPECT_TRUE(structuralErrors(target).isEmpty());
}

TEST(FEMeshTriangulation, DegenerateFacesYieldNothing)
{
    FEMeshPartC part;
    part.addTriangle({0, 0, 0}, {1, 1, 1}, {2, 2, 2});
    FEMeshTriangleCollectorC collector(4);
    ASSERT_TRUE(part.triangulateToCollector(&collector));
    EXPECT_EQ(collector.triangleCount(), 0);
}

TEST(FEMeshTriangulation, CrossingLoopsGetCombinedCorners)
{
    // A bow tie: its two sides cross at (1, 1).
    FEMeshPartC part;
    part.CreateFace({{0, 0, 0}, {2, 2, 0}, {2, 0, 0}, {0, 2, 0}}, {0, 0, 1}, nullptr, 15.0f, 0);
    forEachHalfEdge(part.firstFace->firstLoop, [](FEMeshHalfEdgeC *he) { he->normal = FEMeshFloat3(0, 0, 2); });
    FEMeshTriangleCollectorC collector(4);
    ASSERT_TRUE(part.triangulateToCollector(&collector));
    EXPECT_EQ(collector.triangleCount(), 2);
    EXPECT_NEAR(collectedArea(collector), 2.0, 1e-9);
    FEMeshPointHashC::Entry *crossing = collector.positionPool().find({1, 1, 0});
    ASSERT_NE(crossing, nullptr);
    // The new corner's normal is the mean of its neighbours'.
    for (const FEMeshTriangleC *t : collector.triangles()) {
        for (int i = 0; i < 3; ++i) {
            if (t->positions[i] == crossing) {
                EXPECT_EQ(t->normals[i]->point(), vectorC3d(0, 0, 2));
            }
        }
    }
}

TEST(FEMeshTriangleCollector, StripsFansAndPooling)
{
    const vectorC3d a(0, 0, 0), b(1, 0, 0), c(0, 1, 0), d(1, 1, 0), e(0, 2, 0), n(0, 0, 1);
    FEMeshTriangleCollectorC collector(8);
    collector.setMode(FEMeshTriangleCollectorC::TriangleStrip);
    for (const vectorC3d &p : {a, b, c, d, e})
        collector.addVertex(p, n);
    ASSERT_EQ(collector.triangleCount(), 3);
    auto corners = [&](int i) {
        const FEMeshTriangleC *t = collector.triangles()[i];
        return QList<vectorC3d>{t->positions[0]->point(), t->positions[1]->point(), t->positions[2]->point()};
    };
    EXPECT_EQ(corners(0), (QList<vectorC3d>{a, b, c}));
    EXPECT_EQ(corners(1), (QList<vectorC3d>{c, b, d}));
    EXPECT_EQ(corners(2), (QList<vectorC3d>{c, d, e}));
    EXPECT_EQ(collector.positionPool().count(), 5);
    EXPECT_EQ(collector.normalPool().count(), 1);

    collector.clear();
    collector.setMode(FEMeshTriangleCollectorC::TriangleFan);
    for (const vectorC3d &p : {a, b, d, c})
        collector.addVertex(p, n);
    ASSERT_EQ(collector.triangleCount(), 2);
    EXPECT_EQ(corners(1), (QList<vectorC3d>{a, d, c}));

    // Points 1e-8 apart are one entry; ignored primitives add nothing.
    collector.clear();
    collector.addVertex(a, n);
    collector.addVertex(b, n);
    collector.addVertex(c + vectorC3d(1e-8, 0, 0), n);
    collector.addVertex(c, n);
    EXPECT_EQ(collector.positionPool().count(), 3);
    collector.setMode(FEMeshTriangleCollectorC::IgnoreVertices);
    EXPECT_FALSE(collector.addVertex(e, n));
    EXPECT_EQ(collector.positionPool().count(), 3);
}

// Mass properties against closed forms: the analytic models' exact
// polyhedral values, and a unit cube.
TEST(FEMeshMassProperties, MatchClosedFormValues)
{
    struct Case {
        const char *file;
        double area, volume;
        vectorC3d centroid;
        double ixx, iyy, izz, relativeTolerance;
    };
    // Cube 10^3: I = m (a² + a²) / 12. Cylinder r 5, h 20 and sphere r 10:
    // the smooth shapes' moments, which the 64-sided polyhedra approach to
    // within a fraction of a percent.
    const double cylinderV = 1568.2742507, sphereV = 4171.9957555;
    const Case cases[] = {
        {"analytic_cube_binary.stl", 600, 1000, {5, 5, 5}, 1000 * 200 / 12.0, 1000 * 200 / 12.0, 1000 * 200 / 12.0,
         1e-12},
        {"analytic_cylinder_binary.stl", 784.8936576, cylinderV, {0, 0, 10}, cylinderV * (3 * 25 + 400) / 12,
         cylinderV * (3 * 25 + 400) / 12, cylinderV * 25 / 2, 5e-3},
        {"analytic_sphere_binary.stl", 1254.1153627, sphereV, {0, 0, 0}, 0.4 * sphereV * 100, 0.4 * sphereV * 100,
         0.4 * sphereV * 100, 5e-3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        FEMeshPartC part;
        ASSERT_TRUE(part.ReadStlFile(dataPath(c.file), 0));
        double area = 0, volume = 0;
        vectorC3d centroid, r0, r1, r2;
        ASSERT_TRUE(part.computeMassProperties(area, volume, centroid, r0, r1, r2));
        EXPECT_NEAR(area, c.area, 1e-6 * c.area);
        EXPECT_NEAR(volume, c.volume, 1e-7 * c.volume);
        EXPECT_NEAR(centroid.x, c.centroid.x, 1e-6);
        EXPECT_NEAR(centroid.y, c.centroid.y, 1e-6);
        EXPECT_NEAR(centroid.z, c.centroid.z, 1e-6);
        EXPECT_NEAR(r0.x, c.ixx, c.relativeTolerance * c.ixx);
        EXPECT_NEAR(r1.y, c.iyy, c.relativeTolerance * c.iyy);
        EXPECT_NEAR(r2.z, c.izz, c.relativeTolerance * c.izz);
        // The tensor is symmetric and its products vanish by symmetry.
        EXPECT_EQ(r0.y, r1.x);
        EXPECT_EQ(r0.z, r2.x);
        EXPECT_EQ(r1.z, r2.y);
        for (double product : {r0.y, r0.z, r1.z})
            EXPECT_NEAR(product, 0.0, 1e-6 * c.ixx);
    }
}

TEST(FEMeshMassProperties, UnitCubeOutwardInwardAndOptimised)
{
    for (const bool inward : {false, true}) {
        FEMeshPartC part;
        addTriangles(part, boxTriangles({0, 0, 0}, {1, 1, 1}, inward));
        double area = 0, volume = 0;
        vectorC3d centroid, r0, r1, r2;
        ASSERT_TRUE(part.computeMassProperties(area, volume, centroid, r0, r1, r2));
        EXPECT_NEAR(area, 6, 1e-12);
        EXPECT_NEAR(volume, inward ? -1 : 1, 1e-12);
        EXPECT_NEAR(centroid.x, 0.5, 1e-12);
        if (!inward) {
            EXPECT_NEAR(r0.x, 1 / 6.0, 1e-12);
            EXPECT_NEAR(r1.y, 1 / 6.0, 1e-12);
            EXPECT_NEAR(r2.z, 1 / 6.0, 1e-12);
            EXPECT_NEAR(r0.y, 0, 1e-12);
        }
    }
    // After the optimisation the sides are quads; the triangulation gives the
    // same body.
    FEMeshPartC part;
    addTriangles(part, boxTriangles({0, 0, 0}, {2, 1, 1}));
    part.optimize(-1);
    ASSERT_EQ(part.faceCount(), 6);
    double area = 0, volume = 0;
    vectorC3d centroid, r0, r1, r2;
    ASSERT_TRUE(part.computeMassProperties(area, volume, centroid, r0, r1, r2));
    EXPECT_NEAR(area, 10, 1e-12);
    EXPECT_NEAR(volume, 2, 1e-12);
    EXPECT_NEAR(centroid.x, 1, 1e-12);
}

TEST(FEMeshPrincipalAxes, EigenpairsLargestFirst)
{
    FEMeshPartC line;
    for (int i = 0; i < 5; ++i)
        line.findOrCreateVertex({float(i), 2, 3});
    double l = 0, m = 0, s = 0, mx = 0, my = 0, mz = 0;
    vectorC3d la, ma, sa;
    ASSERT_TRUE(line.principalAxes(l, mx, la, m, my, ma, s, mz, sa));
    EXPECT_NEAR(mx, 2, 1e-12);
    EXPECT_NEAR(my, 2, 1e-12);
    EXPECT_NEAR(mz, 3, 1e-12);
    EXPECT_NEAR(l, 2.5, 1e-9); // (4 + 1 + 0 + 1 + 4) / 4
    EXPECT_NEAR(m, 0, 1e-12);
    EXPECT_NEAR(s, 0, 1e-12);
    EXPECT_NEAR(std::fabs(la.x), 1, 1e-9);

    // Equal eigenvalues keep the axis order, x reported as the largest.
    FEMeshPartC octahedron;
    for (const FEMeshFloat3 &p : {FEMeshFloat3(1, 0, 0), FEMeshFloat3(-1, 0, 0), FEMeshFloat3(0, 1, 0),
                                  FEMeshFloat3(0, -1, 0), FEMeshFloat3(0, 0, 1), FEMeshFloat3(0, 0, -1)})
        octahedron.findOrCreateVertex(p);
    ASSERT_TRUE(octahedron.principalAxes(l, mx, la, m, my, ma, s, mz, sa));
    EXPECT_NEAR(l, 0.4, 1e-12);
    EXPECT_NEAR(s, 0.4, 1e-12);
    EXPECT_NEAR(std::fabs(la.x), 1, 1e-12);
    EXPECT_NEAR(std::fabs(ma.y), 1, 1e-12);
    EXPECT_NEAR(std::fabs(sa.z), 1, 1e-12);

    // Two points: the scatter along their line with divisor 1.
    FEMeshPartC pair;
    pair.findOrCreateVertex({0, 0, 0});
    pair.findOrCreateVertex({0, 0, 2});
    ASSERT_TRUE(pair.principalAxes(l, mx, la, m, my, ma, s, mz, sa));
    EXPECT_NEAR(l, 2, 1e-12);
    EXPECT_NEAR(mz, 1, 1e-12);
    EXPECT_NEAR(std::fabs(la.z), 1, 1e-12);
    EXPECT_NEAR(m, 0, 1e-12);

    FEMeshPartC single;
    single.findOrCreateVertex({1, 1, 1});
    EXPECT_FALSE(single.principalAxes(l, mx, la, m, my, ma, s, mz, sa));
}
