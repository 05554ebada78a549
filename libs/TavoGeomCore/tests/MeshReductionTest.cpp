#include "TavoGeomCore/meshlib/MeshReductionC.h"

#include "TavoGeomCore/meshlib/EdgeAccessC.h"

#include "MeshTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace meshtest;

namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();

// The box [0, n]^3 with every side cut into n x n unit squares, two
// triangles each, wound outward.
std::vector<Triangle> gridBoxTriangles(int n)
{
    // Each side: a corner and two edge directions whose cross product points
    // outward.
    struct Side {
        Point3D origin, u, v;
    };
    const double s = n;
    const Side sides[6] = {
        {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {{0, 0, s}, {1, 0, 0}, {0, 1, 0}},
        {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, s, 0}, {0, 0, 1}, {1, 0, 0}},
        {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{s, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    };
    std::vector<Triangle> result;
    for (const Side &side : sides) {
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                const Point3D a = side.origin + side.u * i + side.v * j;
                const Point3D b = a + side.u, c = a + side.u + side.v, d = a + side.v;
                result.push_back({a, b, c});
                result.push_back({a, c, d});
            }
        }
    }
    return result;
}

refHandle<FEMeshPartC> meshOf(const std::vector<Triangle> &triangles)
{
    refHandle<FEMeshPartC> part(new FEMeshPartC);
    addTriangles(*part, triangles);
    part->correctFaceNormals();
    return part;
}

bool onBoxCrease(const vectorC3d &p, double n)
{
    int onSide = 0;
    for (double c : {p.x, p.y, p.z})
        onSide += c == 0.0 || c == n;
    return onSide >= 2;
}

EdgeCollapseCostC entryFor(FEMeshEdgeC *e)
{
    EdgeCollapseCostC entry;
    entry.edge = e;
    entry.edgeId = unsigned(e->id);
    entry.collapseToSecond = true;
    entry.cost = Infinity;
    return entry;
}

FEMeshEdgeC *edgeBetween(FEMeshPartC &part, const vectorC3d &a, const vectorC3d &b)
{
    for (FEMeshEdgeC *e : edges(part)) {
        const FEMeshHalfEdgeC *h = e->he1 ? e->he1 : e->he2;
        const vectorC3d p = h->vertex->point(), q = h->endVertex()->point();
        if ((p == a && q == b) || (p == b && q == a))
            return e;
    }
    return nullptr;
}

} // namespace

TEST(EdgeAccess, FindsEdgesByIdAndForgetsCollapsedOnes)
{
    refHandle<FEMeshPartC> part = meshOf(gridBoxTriangles(3));
    EdgeAccessC access(part);
    for (FEMeshEdgeC *e : edges(*part))
        EXPECT_EQ(access.edge(unsigned(e->id)), e);
    EXPECT_EQ(access.edge(0), nullptr);
    EXPECT_EQ(access.edge(unsigned(part->nextEdgeId) + 5), nullptr);

    FEMeshEdgeC *flat = edgeBetween(*part, {1, 1, 3}, {2, 2, 3});
    if (!flat)
        flat = edgeBetween(*part, {1, 2, 3}, {2, 1, 3});
    ASSERT_NE(flat, nullptr);
    const unsigned id = unsigned(flat->id);
    const int edgesBefore = part->edgeCount();
    access.collapseEdge(flat, flat->he1->vertex->point());
    ASSERT_EQ(part->edgeCount(), edgesBefore - 3);
    EXPECT_EQ(access.edge(id), nullptr);
    // Every id the table still answers names a live edge of the part.
    int live = 0;
    for (FEMeshEdgeC *e : edges(*part)) {
        EXPECT_EQ(access.edge(unsigned(e->id)), e);
        ++live;
    }
    EXPECT_EQ(live, part->edgeCount());
    EXPECT_TRUE(errorsOf(*part).empty()) << errorsOf(*part);

    // No mesh at all.
    EdgeAccessC none{refHandle<FEMeshPartC>()};
    EXPECT_EQ(none.edge(1), nullptr);
    none.collapseEdge(nullptr, vectorC3d());
}

TEST(EdgeCollapseCost, FlatCreasedAndOpenEdges)
{
    const int n = 3;
    refHandle<FEMeshPartC> box = meshOf(gridBoxTriangles(n));
    MeshReductionC reduction(box);

    // Both ends inside the flat top: free, and equal costs keep the start
    // vertex of he1.
    FEMeshEdgeC *flat = edgeBetween(*box, {1, 1, 3}, {2, 1, 3});
    ASSERT_NE(flat, nullptr);
    EdgeCollapseCostC entry = entryFor(flat);
    EXPECT_EQ(reduction.edgeCollapseCost(entry), 0.0);
    EXPECT_EQ(entry.cost, 0.0);
    EXPECT_FALSE(entry.collapseToSecond);

    // One end on a crease of the box: removing that end would bend the
    // crease, so the edge collapses onto it at no cost.
    FEMeshEdgeC *toCrease = edgeBetween(*box, {1, 1, 3}, {0, 1, 3});
    ASSERT_NE(toCrease, nullptr);
    entry = entryFor(toCrease);
    EXPECT_EQ(reduction.edgeCollapseCost(entry), 0.0);
    const FEMeshHalfEdgeC *kept = entry.collapseToSecond ? toCrease->he2 : toCrease->he1;
    EXPECT_TRUE(onBoxCrease(kept->vertex->point(), n));
    bool open = true;
    const FEMeshVertexC *creaseVertex = kept->vertex;
    EXPECT_NEAR(reduction.vertexRemovalCost(toCrease, const_cast<FEMeshVertexC *>(creaseVertex), open), 0.5, 1e-6);
    EXPECT_FALSE(open);

    // Along a straight crease: each corner normal around the removed end
    // matches one of the two sides, so the crease may shorten for free.
    FEMeshEdgeC *crease = edgeBetween(*box, {1, 0, 3}, {2, 0, 3});
    ASSERT_NE(crease, nullptr);
    entry = entryFor(crease);
    EXPECT_EQ(reduction.edgeCollapseCost(entry), 0.0);

    // An open sheet: border edges and edges reaching the border never go.
    refHandle<FEMeshPartC> sheet = meshOf(sheetTriangles(3));
    MeshReductionC sheetReduction(sheet);
    FEMeshEdgeC *border = edgeBetween(*sheet, {0, 0, 0}, {1, 0, 0});
    ASSERT_NE(border, nullptr);
    ASSERT_TRUE(!border->he1 || !border->he2);
    entry = entryFor(border);
    entry.collapseToSecond = false;
    EXPECT_EQ(sheetReduction.edgeCollapseCost(entry), Infinity);
    EXPECT_TRUE(entry.collapseToSecond);
    FEMeshEdgeC *reaching = edgeBetween(*sheet, {1, 1, 0}, {1, 0, 0});
    ASSERT_NE(reaching, nullptr);
    ASSERT_TRUE(reaching->he1 && reaching->he2);
    entry = entryFor(reaching);
    entry.collapseToSecond = false;
    EXPECT_EQ(sheetReduction.edgeCollapseCost(entry), Infinity);
    EXPECT_TRUE(entry.collapseToSecond);
    FEMeshVertexC *borderVertex = sheet->vertexHash.findVertex({1, 0, 0});
    open = false;
    EXPECT_EQ(sheetReduction.vertexRemovalCost(reaching, borderVertex, open), Infinity);
    EXPECT_TRUE(open);
    // Reducing the sheet removes inner vertices only; the border stays.
    int steps = 0;
    while (sheetReduction.collapseCheapestEdge() && steps < 20)
        ++steps;
    EXPECT_GT(steps, 0);
    EXPECT_LT(steps, 20);
    EXPECT_TRUE(errorsOf(*sheet).empty()) << errorsOf(*sheet);
    for (int i = 0; i <= 3; ++i) {
        for (const vectorC3d &p : {vectorC3d(i, 0, 0), vectorC3d(i, 3, 0), vectorC3d(0, i, 0), vectorC3d(3, i, 0)}) {
            const FEMeshVertexC *v = sheet->vertexHash.findVertex(toFloat3(p));
            ASSERT_NE(v, nullptr);
            EXPECT_NE(v->halfEdge, nullptr);
        }
    }
}

// The reduction step takes the cheapest edge every time and the part stays a
// sound closed surface of the same volume while the flat sides thin out.
TEST(MeshReduction, CollapsesTheCheapestEdgeUntilOnlyCreasesAreLeft)
{
    const int n = 3;
    refHandle<FEMeshPartC> box = meshOf(gridBoxTriangles(n));
    ASSERT_TRUE(errorsOf(*box).empty()) << errorsOf(*box);
    MeshReductionC reduction(box);

    int steps = 0;
    for (; steps < 100; ++steps) {
        // The cheapest candidate before the step, from a reduction of its own.
        MeshReductionC probe(box);
        double cheapest = Infinity;
        for (FEMeshEdgeC *e : edges(*box)) {
            EdgeCollapseCostC entry = entryFor(e);
            cheapest = std::min(cheapest, probe.edgeCollapseCost(entry));
        }
        const int facesBefore = box->faceCount();
        if (!reduction.collapseCheapestEdge()) {
            EXPECT_GT(cheapest, MeshReductionC::MaxCollapseCost);
            break;
        }
        SCOPED_TRACE(steps);
        ASSERT_EQ(reduction.collapses().size(), steps + 1);
        // The collapsed edge was one of the cheapest.
        const EdgeCollapseC &done = reduction.collapses().last();
        EXPECT_EQ(reduction.costs().value(unsigned(done.edgeId)).cost, Infinity);
        EXPECT_EQ(cheapest, 0.0);
        ASSERT_EQ(box->faceCount(), facesBefore - 2);
        ASSERT_TRUE(errorsOf(*box).empty()) << errorsOf(*box);
        for (FEMeshEdgeC *e : edges(*box))
            ASSERT_TRUE(e->he1 && e->he2);
        ASSERT_NEAR(signedVolume(*box), n * n * n, 1e-9);
    }
    // Every vertex inside a side went, each step removing one; the corners
    // stay (removing one would cut the box).
    int used = 0;
    int corners = 0;
    box->vertexHash.forEachVertex([&](const FEMeshVertexC *v) {
        if (v->halfEdge) {
            ++used;
            const vectorC3d p = v->point();
            EXPECT_TRUE(onBoxCrease(p, n)) << p.x << " " << p.y << " " << p.z;
            corners += (p.x == 0 || p.x == n) && (p.y == 0 || p.y == n) && (p.z == 0 || p.z == n);
        }
    });
    EXPECT_EQ(corners, 8);
    EXPECT_EQ(steps, 6 * (n + 1) * (n + 1) - 12 * (n + 1) + 8 - used);
    EXPECT_GE(steps, 6 * (n - 1) * (n - 1));
}

TEST(MeshReduction, EmptyOrMissingMeshGivesNoStep)
{
    MeshReductionC missing{refHandle<FEMeshPartC>()};
    EXPECT_FALSE(missing.collapseCheapestEdge());
    EdgeCollapseCostC entry;
    EXPECT_EQ(missing.edgeCollapseCost(entry), Infinity);
    bool open = false;
    EXPECT_EQ(missing.vertexRemovalCost(nullptr, nullptr, open), Infinity);
    EXPECT_TRUE(open);
    missing.applyCollapse(EdgeCollapseC(), missing.edgeAccess());

    refHandle<FEMeshPartC> empty(new FEMeshPartC);
    MeshReductionC reduction(empty);
    EXPECT_FALSE(reduction.collapseCheapestEdge());
    EXPECT_TRUE(reduction.costs().isEmpty());
    // An id the part never had.
    reduction.applyCollapse(EdgeCollapseC{42, true}, reduction.edgeAccess());
    EXPECT_EQ(empty->edgeCount(), 0);
}
