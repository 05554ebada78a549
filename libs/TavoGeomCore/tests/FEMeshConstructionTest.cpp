// Building faces, sharing edges, smooth flags, the deletion primitives, the
// optimisation of a freshly built part and the edge collapse.

#include "MeshTestUtil.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <cmath>

using namespace meshtest;

namespace {

// A regular octahedron, closed and wound outward.
std::vector<Triangle> octahedronTriangles()
{
    const Point3D px(1, 0, 0), nx(-1, 0, 0), py(0, 1, 0), ny(0, -1, 0), pz(0, 0, 1), nz(0, 0, -1);
    return {{px, py, pz}, {py, nx, pz}, {nx, ny, pz}, {ny, px, pz},
            {py, px, nz}, {nx, py, nz}, {ny, nx, nz}, {px, ny, nz}};
}

} // namespace

TEST(FEMeshConstruction, TrianglesSharingASideShareOneEdge)
{
    FEMeshPartC part;
    part.addTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    part.addTriangle({1, 0, 0}, {1, 1, 0}, {0, 1, 0});
    EXPECT_EQ(part.faceCount(), 2);
    EXPECT_EQ(part.edgeCount(), 5);
    EXPECT_EQ(part.vertexCount(), 4);
    EXPECT_TRUE(part.manifold);
    EXPECT_EQ(part.currentFace, nullptr);

    FEMeshEdgeC *shared = nullptr;
    for (FEMeshEdgeC *e : edges(part)) {
        if (e->he2)
            shared = e;
    }
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->he1->face(), part.firstFace);
    EXPECT_EQ(shared->he2->face(), part.lastFace);
    EXPECT_TRUE(shared->smooth);
    EXPECT_TRUE(errorsOf(part).empty()) << errorsOf(part);
}

TEST(FEMeshConstruction, OverlappingAndThirdTrianglesGetEdgesOfTheirOwn)
{
    FEMeshPartC part;
    part.addTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    // The same triangle again lies on the same side of every side: no side
    // is shared.
    part.addTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    EXPECT_EQ(part.edgeCount(), 6);
    EXPECT_TRUE(part.manifold);

    FEMeshPartC fin;
    fin.addTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    fin.addTriangle({1, 0, 0}, {0, 0, 0}, {0, -1, 0});
    fin.addTriangle({0, 0, 0}, {1, 0, 0}, {0, 0, 1});
    EXPECT_FALSE(fin.manifold);
    EXPECT_EQ(fin.edgeCount(), 8);
    EXPECT_TRUE(errorsOf(fin).empty()) << errorsOf(fin);
}

TEST(FEMeshConstruction, SmoothFlagFollowsAngleOrSurfaceId)
{
    struct Case {
        double angleDegrees;
        bool smooth;
    };
    for (const Case c : {Case{0, true}, Case{30, true}, Case{42, true}, Case{43, false}, Case{60, false}}) {
        FEMeshPartC part;
        const double a = c.angleDegrees * M_PI / 180.0;
        part.addTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
        // The second triangle is folded about the x axis by the angle.
        part.addTriangle({1, 0, 0}, {0, 0, 0}, {0, -std::cos(a), -std::sin(a)});
        FEMeshEdgeC *shared = nullptr;
        for (FEMeshEdgeC *e : edges(part))
            shared = e->he2 ? e : shared;
        ASSERT_NE(shared, nullptr);
        EXPECT_EQ(shared->smooth, c.smooth) << c.angleDegrees;
    }

    for (const auto &ids : {std::pair<quint64, quint64>{7, 7}, {7, 8}}) {
        FEMeshPartC part;
        part.CreateFace({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 0, 1}, nullptr, 15.0f, ids.first);
        part.CreateFace({{1, 0, 0}, {0, 0, 0}, {0, 0, -1}}, {0, -1, 0}, nullptr, 15.0f, ids.second);
        FEMeshEdgeC *shared = nullptr;
        for (FEMeshEdgeC *e : edges(part))
            shared = e->he2 ? e : shared;
        ASSERT_NE(shared, nullptr);
        EXPECT_EQ(shared->smooth, ids.first == ids.second);
        EXPECT_EQ(part.lastFace->surfaceId, ids.second);
    }
}

TEST(FEMeshConstruction, FacesAndHolesFollowThePolygons)
{
    FEMeshPartC part;
    // A degenerate triangle is still created, with the zero normal.
    part.addTriangle({0, 0, 0}, {1, 1, 1}, {2, 2, 2});
    EXPECT_EQ(part.faceCount(), 1);
    EXPECT_EQ(part.firstFace->normal, FEMeshFloat3(0, 0, 0));

    // Too few points: refused, nothing changes.
    const int edgesBefore = part.edgeCount();
    EXPECT_EQ(part.CreateFace({{0, 0, 0}, {1, 0, 0}}, {0, 0, 1}, nullptr, 15.0f, 0), nullptr);
    EXPECT_EQ(part.faceCount(), 1);
    EXPECT_EQ(part.edgeCount(), edgesBefore);
    EXPECT_FALSE(part.addHole({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}})); // no current face

    FEMeshFaceC *f = part.CreateFace({{0, 0, 5}, {4, 0, 5}, {4, 4, 5}, {0, 4, 5}}, {0, 0, 1}, nullptr, 15.0f, 0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(part.currentFace, f);
    EXPECT_EQ(f->id, 2);
    EXPECT_FALSE(part.addHole({{1, 1, 5}, {2, 1, 5}}));
    EXPECT_TRUE(part.addHole({{1, 1, 5}, {1, 2, 5}, {2, 2, 5}, {2, 1, 5}}));
    EXPECT_EQ(f->loopCount(), 2);
    const QList<FEMeshHalfEdgeC *> outer = loopHalfEdges(f->firstLoop);
    ASSERT_EQ(outer.size(), 4);
    // The loop's entry is the side from the last point to the first.
    EXPECT_EQ(outer[0]->vertex->position, FEMeshFloat3(0, 4, 5));
    EXPECT_EQ(outer[1]->vertex->position, FEMeshFloat3(0, 0, 5));
    EXPECT_TRUE(part.finishFace());
    EXPECT_EQ(part.currentFace, nullptr);
    EXPECT_TRUE(errorsOf(part).empty()) << errorsOf(part);
}

TEST(FEMeshOptimize, FlatSquareBecomesOneFace)
{
    FEMeshPartC part;
    part.addTriangle({0, 0, 0}, {1, 0, 0}, {1, 1, 0});
    part.addTriangle({0, 0, 0}, {1, 1, 0}, {0, 1, 0});
    part.optimize(-1);
    EXPECT_EQ(part.tolerance, 1e-5);
    ASSERT_EQ(part.faceCount(), 1);
    EXPECT_EQ(part.firstFace->loopCount(), 1);
    EXPECT_EQ(loopHalfEdges(part.firstFace->firstLoop).size(), 4);
    EXPECT_EQ(part.edgeCount(), 4);
    EXPECT_EQ(part.vertexCount(), 4);
    EXPECT_TRUE(errorsOf(part, false).empty()) << errorsOf(part, false);
    part.vertexHash.forEachVertex([](const FEMeshVertexC *v) { EXPECT_TRUE(v->edges.isEmpty()); });
}

TEST(FEMeshOptimize, BoxWithAnExtraVertexOnAnEdgeBecomesSixQuads)
{
    const Point3D c[8] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    const Point3D m(0.5, 0, 0);
    std::vector<Triangle> t;
    // Bottom and front contain the extra vertex m between corners 0 and 1.
    t.push_back({m, c[0], c[3]});
    t.push_back({m, c[3], c[2]});
    t.push_back({m, c[2], c[1]});
    t.push_back({m, c[1], c[5]});
    t.push_back({m, c[5], c[4]});
    t.push_back({m, c[4], c[0]});
    // The other four sides.
    for (const auto &q : {std::array<int, 4>{4, 5, 6, 7}, {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}}) {
        t.push_back({c[q[0]], c[q[1]], c[q[2]]});
        t.push_back({c[q[0]], c[q[2]], c[q[3]]});
    }
    FEMeshPartC part;
    addTriangles(part, t);
    ASSERT_TRUE(part.manifold);
    EXPECT_EQ(part.vertexCount(), 9);
    part.optimize(0.001);
    EXPECT_EQ(part.tolerance, 0.001);
    EXPECT_EQ(part.faceCount(), 6);
    EXPECT_EQ(part.edgeCount(), 12);
    EXPECT_EQ(part.vertexCount(), 8);
    EXPECT_EQ(part.vertexHash.findVertex(toFloat3(m)), nullptr);
    for (FEMeshFaceC *f : faces(part)) {
        EXPECT_EQ(f->loopCount(), 1);
        EXPECT_EQ(loopHalfEdges(f->firstLoop).size(), 4);
    }
    EXPECT_TRUE(errorsOf(part, false).empty()) << errorsOf(part, false);
}

TEST(FEMeshOptimize, FlatGridCollapsesToItsBorder)
{
    const int n = 12;
    FEMeshPartC part;
    addTriangles(part, sheetTriangles(n));
    part.optimize(-1);
    ASSERT_EQ(part.faceCount(), 1);
    EXPECT_EQ(part.firstFace->loopCount(), 1);
    // Border vertices stay: their edges have no second half-edge.
    EXPECT_EQ(loopHalfEdges(part.firstFace->firstLoop).size(), 4 * n);
    EXPECT_EQ(part.vertexCount(), 4 * n);
    EXPECT_EQ(part.edgeCount(), 4 * n);
    EXPECT_TRUE(errorsOf(part, false).empty()) << errorsOf(part, false);
}

TEST(FEMeshOptimize, TrianglesOnlyPartsAreLeftAlone)
{
    FEMeshPartC part;
    addTriangles(part, sheetTriangles(2));
    part.trianglesOnly = true;
    part.optimize(0.5);
    EXPECT_EQ(part.faceCount(), 8);
    EXPECT_EQ(part.tolerance, 1e-5);
    int listed = 0;
    part.vertexHash.forEachVertex([&](const FEMeshVertexC *v) { listed += int(v->edges.size()); });
    EXPECT_EQ(listed, 2 * part.edgeCount());
}

TEST(FEMeshDeletion, DeletingFacesKeepsTheRestSound)
{
    FEMeshPartC part;
    addTriangles(part, boxTriangles({0, 0, 0}, {1, 1, 1}));
    const int edges = part.edgeCount();
    part.deleteFace(part.firstFace);
    EXPECT_EQ(part.faceCount(), 11);
    // All three edges are still held by the neighbours.
    EXPECT_EQ(part.edgeCount(), edges);
    EXPECT_TRUE(errorsOf(part).empty()) << errorsOf(part);

    while (part.firstFace)
        part.deleteLoop(part.firstFace->firstLoop, false);
    EXPECT_EQ(part.faceCount(), 0);
    EXPECT_EQ(part.edgeCount(), 0);
    EXPECT_EQ(part.halfEdgeCount(), 0);
    EXPECT_EQ(part.firstEdge, nullptr);
    part.vertexHash.forEachVertex([](const FEMeshVertexC *v) {
        EXPECT_TRUE(v->edges.isEmpty());
        EXPECT_EQ(v->halfEdge, nullptr);
    });
    part.removeUnusedVertices();
    EXPECT_EQ(part.vertexCount(), 0);

    // At a border the turn around a vertex ends early; a vertex that other
    // faces still use keeps a half-edge all the same.
    FEMeshPartC grid;
    addTriangles(grid, sheetTriangles(3));
    for (FEMeshFaceC *f : faces(grid)) {
        if (f->id % 3 == 0)
            grid.deleteFace(f);
    }
    EXPECT_EQ(grid.faceCount(), 12);
    EXPECT_TRUE(errorsOf(grid).empty()) << errorsOf(grid);
    grid.removeUnusedVertices();
    EXPECT_TRUE(errorsOf(grid).empty()) << errorsOf(grid);
}

TEST(FEMeshCollapse, CollapsingAnEdgeJoinsItsEndsAndKeepsTheMeshSound)
{
    FEMeshPartC part;
    addTriangles(part, octahedronTriangles());
    part.correctFaceNormals();
    ASSERT_EQ(part.faceCount(), 8);
    ASSERT_EQ(part.edgeCount(), 12);

    // The edge from +x to +y; both ends have four neighbours, so collapsing
    // it leaves a closed surface of six triangles.
    FEMeshVertexC *px = part.vertexHash.findVertex({1, 0, 0});
    FEMeshVertexC *py = part.vertexHash.findVertex({0, 1, 0});
    FEMeshEdgeC *edge = nullptr;
    for (FEMeshEdgeC *e : edges(part)) {
        const FEMeshVertexC *a = e->he1->vertex;
        const FEMeshVertexC *b = e->he1->endVertex();
        if ((a == px && b == py) || (a == py && b == px))
            edge = e;
    }
    ASSERT_NE(edge, nullptr);
    FEMeshVertexC *kept = edge->he1->vertex;
    FEMeshVertexC *gone = edge->he2->vertex;
    part.collapseEdge(edge, {0.5, 0.5, 0});
    EXPECT_EQ(part.faceCount(), 6);
    EXPECT_EQ(part.edgeCount(), 9);
    EXPECT_EQ(kept->position, FEMeshFloat3(0.5f, 0.5f, 0));
    EXPECT_EQ(gone->halfEdge, nullptr);
    EXPECT_EQ(part.vertexHash.findVertex({0.5f, 0.5f, 0}), kept);
    EXPECT_TRUE(errorsOf(part).empty()) << errorsOf(part);
    // Every remaining edge is shared by two faces.
    for (FEMeshEdgeC *e : edges(part))
        EXPECT_TRUE(e->he1 && e->he2);
    EXPECT_GT(signedVolume(part), 0);
}

TEST(FEMeshCollapse, BorderEdgesAreNotCollapsed)
{
    // A border edge has one side only.
    FEMeshPartC strip;
    addTriangles(strip, sheetTriangles(2));
    FEMeshEdgeC *border = nullptr;
    for (FEMeshEdgeC *e : edges(strip))
        border = e->he2 ? border : e;
    ASSERT_NE(border, nullptr);
    strip.collapseEdge(border, {0, 0, 0});
    EXPECT_EQ(strip.faceCount(), 8);
    EXPECT_EQ(strip.edgeCount(), 16);
}

TEST(FEMeshQueries, PointInLoopWorksInTheProjectionPlane)
{
    FEMeshPartC part;
    FEMeshFaceC *square = part.CreateFace({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, {0, 0, 1}, nullptr, 15.0f, 0);
    const FEMeshFloat3 up(0, 0, 1);
    EXPECT_EQ(part.pointInLoop(up, square->firstLoop, {1, 1, 0}), 0);
    EXPECT_EQ(part.pointInLoop(up, square->firstLoop, {1, 0, 0}), 1);
    EXPECT_EQ(part.pointInLoop(up, square->firstLoop, {3, 1, 0}), 2);
    EXPECT_EQ(part.pointInLoop(up, square->firstLoop, {1, 3, 0}), 2);
    // A wall in the plane x = 5: the test drops x.
    FEMeshFaceC *wall = part.CreateFace({{5, 0, 0}, {5, 2, 0}, {5, 2, 2}, {5, 0, 2}}, {1, 0, 0}, nullptr, 15.0f, 0);
    EXPECT_EQ(part.pointInLoop({1, 0, 0}, wall->firstLoop, {5, 1, 1}), 0);
    EXPECT_EQ(part.pointInLoop({1, 0, 0}, wall->firstLoop, {5, 1, 3}), 2);
    FEMeshLoopC empty(nullptr);
    EXPECT_EQ(part.pointInLoop(up, &empty, {0, 0, 0}), 2);
}

TEST(FEMeshOptimize, LoopsOfSeparateRegionsBecomeFacesOfTheirOwn)
{
    FEMeshPartC part;
    // One face holding: an outer square with a hole, an island inside the
    // hole, and a second square beside it.
    FEMeshFaceC *face =
        part.CreateFace({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, {0, 0, 1}, nullptr, 15.0f, 0);
    ASSERT_TRUE(part.addHole({{2, 2, 0}, {2, 8, 0}, {8, 8, 0}, {8, 2, 0}}));
    ASSERT_TRUE(part.addHole({{4, 4, 0}, {6, 4, 0}, {6, 6, 0}, {4, 6, 0}}));
    ASSERT_TRUE(part.addHole({{20, 0, 0}, {30, 0, 0}, {30, 10, 0}, {20, 10, 0}}));
    FEMeshLoopC *outer = face->firstLoop;
    FEMeshLoopC *hole = outer->next;
    const int id = face->id;

    part.splitFacesByLoopNesting();
    // The frame keeps its hole; the island and the square beside it are
    // faces of their own. The region met first keeps the face.
    ASSERT_EQ(part.faceCount(), 3);
    EXPECT_EQ(face->id, id);
    int withHole = 0;
    for (FEMeshFaceC *f : faces(part)) {
        EXPECT_EQ(f->normal, face->normal);
        if (f != face) {
            EXPECT_EQ(f->id, 0);
        }
        if (f->loopCount() == 2) {
            ++withHole;
            EXPECT_EQ(f->firstLoop, outer);
            EXPECT_EQ(f->lastLoop, hole);
        } else {
            EXPECT_EQ(f->loopCount(), 1);
        }
    }
    EXPECT_EQ(withHole, 1);
    EXPECT_TRUE(errorsOf(part).empty()) << errorsOf(part);
}

TEST(FEMeshOptimize, FlatFrameKeepsItsHole)
{
    // A square frame of eight triangles around a square opening.
    const Point3D o[4] = {{0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {0, 3, 0}};
    const Point3D i[4] = {{1, 1, 0}, {2, 1, 0}, {2, 2, 0}, {1, 2, 0}};
    FEMeshPartC part;
    for (int k = 0; k < 4; ++k) {
        const int n = (k + 1) % 4;
        part.addTriangle(o[k], o[n], i[n]);
        part.addTriangle(o[k], i[n], i[k]);
    }
    part.optimize(-1);
    ASSERT_EQ(part.faceCount(), 1);
    FEMeshFaceC *f = part.firstFace;
    ASSERT_EQ(f->loopCount(), 2);
    EXPECT_EQ(loopHalfEdges(f->firstLoop).size(), 4);
    EXPECT_EQ(loopHalfEdges(f->lastLoop).size(), 4);
    // The outer boundary comes first.
    EXPECT_EQ(part.pointInLoop(f->normal, f->firstLoop, {1.5f, 1.5f, 0}), 0);
    EXPECT_EQ(part.pointInLoop(f->normal, f->lastLoop, {0.5f, 0.5f, 0}), 2);
    EXPECT_TRUE(errorsOf(part, false).empty()) << errorsOf(part, false);
}

// Real models, also non-manifold ones with zero-area facets, survive the
// optimisation with a sound structure; closed ones keep their volume.
TEST(FEMeshOptimize, RealModelsStaySound)
{
    for (const char *file : {"cube_binary.stl", "halfdonut_ascii.stl", "sphere_with_hole_ascii.stl",
                             "spider_binary.stl", "wuson_binary.stl", "analytic_cylinder_binary.stl"}) {
        SCOPED_TRACE(file);
        FEMeshPartC part;
        ASSERT_TRUE(part.ReadStlFile(dataPath(file), 0));
        const double volume = signedVolume(part);
        const int faces = part.faceCount();
        part.optimize(-1);
        EXPECT_LE(part.faceCount(), faces);
        EXPECT_TRUE(errorsOf(part, false).empty()) << errorsOf(part, false);
        double area = 0, optimizedVolume = 0;
        vectorC3d centroid, r0, r1, r2;
        ASSERT_TRUE(part.computeMassProperties(area, optimizedVolume, centroid, r0, r1, r2));
        if (std::string(file) != "spider_binary.stl" && std::string(file) != "wuson_binary.stl" &&
            std::string(file) != "sphere_with_hole_ascii.stl") {
            EXPECT_NEAR(optimizedVolume, volume, 1e-6 * std::fabs(volume));
        }
    }
}

// Edge collapses on a closed mesh keep it closed; faces deleted at random,
// then collapses and the optimisation on what is left: the structure stays
// sound throughout.
TEST(FEMeshDeletion, RandomDamageKeepsTheStructureSound)
{
    QRandomGenerator rng(5);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        FEMeshPartC part;
        ASSERT_TRUE(part.ReadStlFile(dataPath("analytic_sphere_binary.stl"), 0));
        if (round > 0) {
            for (FEMeshFaceC *f : faces(part)) {
                if (rng.bounded(8) == 0)
                    part.deleteFace(f);
            }
            ASSERT_TRUE(errorsOf(part).empty()) << errorsOf(part);
        }
        const int facesBefore = part.faceCount();
        for (int i = 0; i < 150; ++i) {
            const QList<FEMeshEdgeC *> list = edges(part);
            FEMeshEdgeC *e = list[int(rng.bounded(int(list.size())))];
            part.collapseEdge(e, (e->he1 ? e->he1 : e->he2)->vertex->point());
        }
        EXPECT_LT(part.faceCount(), facesBefore - 30);
        ASSERT_TRUE(errorsOf(part).empty()) << errorsOf(part);
        if (round == 0) {
            int used = 0;
            part.vertexHash.forEachVertex([&](const FEMeshVertexC *v) { used += v->halfEdge ? 1 : 0; });
            EXPECT_EQ(used - part.edgeCount() + part.faceCount(), 2);
            for (FEMeshEdgeC *e : edges(part))
                EXPECT_TRUE(e->he1 && e->he2);
        }
        part.optimize(-1);
        EXPECT_TRUE(errorsOf(part, false).empty()) << errorsOf(part, false);
    }
}
