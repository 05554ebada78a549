// The mesh part's data model, vertex hash, queries and selection state.

#include "MeshTestUtil.h"

#include "TavoGeomCore/meshlib/FEDisplayAssemblyC.h"
#include "TavoGeomCore/meshlib/FEMeshAssemblyC.h"
#include "TavoGeomCore/meshlib/FEMeshPickListEntryC.h"
#include "TavoGeomCore/meshlib/FEMeshThreadLineC.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QSet>

#include <cmath>
#include <limits>

using namespace meshtest;

namespace {

class SourceFaceInfo : public FEMeshFaceInfoI
{
public:
    explicit SourceFaceInfo(int id) : m_id(id) {}
    FEMeshFaceInfoI *clone() const override { return new SourceFaceInfo(m_id); }
    int sourceFaceId() const override { return m_id; }
    QString attributeText() const override { return QString(); }

private:
    int m_id;
};

} // namespace

TEST(FEMeshPart, NewAndClearedPartIsEmpty)
{
    FEMeshPartC part;
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(part.firstFace, nullptr);
        EXPECT_EQ(part.firstEdge, nullptr);
        EXPECT_EQ(part.vertexCount(), 0);
        EXPECT_EQ(part.nextVertexId, 1);
        EXPECT_EQ(part.nextEdgeId, 1);
        EXPECT_EQ(part.nextFaceId, 1);
        EXPECT_TRUE(part.manifold);
        EXPECT_EQ(part.color.redI(), 178);
        EXPECT_EQ(part.color.blueI(), 178);
        EXPECT_EQ(part.color.alphaF(), 0.0f);
        EXPECT_EQ(part.boxMin, vectorC3d(1e15, 1e15, 1e15));
        EXPECT_EQ(part.boxMax, vectorC3d(-1e15, -1e15, -1e15));
        vectorC3d lo, hi;
        EXPECT_FALSE(part.getBoundingBox(lo, hi));
        EXPECT_EQ(lo, vectorC3d(-50, -50, -50));
        EXPECT_EQ(hi, vectorC3d(50, 50, 50));

        addTriangles(part, boxTriangles({0, 0, 0}, {1, 2, 3}));
        EXPECT_TRUE(part.getBoundingBox(lo, hi));
        EXPECT_EQ(lo, vectorC3d(0, 0, 0));
        EXPECT_EQ(hi, vectorC3d(1, 2, 3));
        part.clear();
    }
    part.recomputeBoundingBox();
    EXPECT_EQ(part.boxMin, vectorC3d(1e10, 1e10, 1e10));
    vectorC3d lo, hi;
    EXPECT_FALSE(part.getBoundingBox(lo, hi));
}

TEST(FEMeshPart, ClearKeepsDocumentStateAndDropsGeometry)
{
    FEMeshPartC part;
    FEMeshLabelC label;
    label.firstTexts.insert(QStringLiteral("default"), QStringLiteral("A"));
    part.setLabels({label});
    part.setAttribute(QStringLiteral("Tooltip"), QStringLiteral("tip"));
    part.placement.translate(1, 2, 3);
    part.name = QStringLiteral("n");
    part.color.setRgbF(1, 0, 0, 0);
    part.threadLines.append(new FEMeshThreadLineC(matrixC4x4(), 1, 2, 3, true, 0, 5, 1, 0, 0));
    addTriangles(part, boxTriangles({0, 0, 0}, {1, 1, 1}));
    part.selectFace(part.firstFace);
    part.setHighlightedVertex(part.firstFace->firstLoop->halfEdge->vertex);
    part.manifold = false;

    part.clear();
    EXPECT_EQ(part.faceCount(), 0);
    EXPECT_EQ(part.edgeCount(), 0);
    EXPECT_EQ(part.vertexCount(), 0);
    EXPECT_TRUE(part.threadLines.isEmpty());
    EXPECT_TRUE(part.manifold);
    EXPECT_EQ(part.labels().size(), 1);
    EXPECT_EQ(part.attributes.value(QStringLiteral("Tooltip")), QStringLiteral("tip"));
    EXPECT_EQ(part.placement(0, 3), 1.0);
    EXPECT_EQ(part.name, QStringLiteral("n"));
    EXPECT_EQ(part.color.redF(), 1.0f);
    // No pointer into freed geometry survives.
    EXPECT_EQ(part.selectedFace(), nullptr);
    EXPECT_EQ(part.highlightedVertex(), nullptr);
}

TEST(FEMeshPart, FindOrCreateVertexMergesWithinTheToleranceBox)
{
    FEMeshPartC part;
    FEMeshVertexC *v = part.findOrCreateVertex({1, 2, 3});
    const vectorC3d boxMax = part.boxMax;
    // Within 1e-5 in every coordinate: the same vertex, nothing else changes.
    EXPECT_EQ(part.findOrCreateVertex({1.000009f, 1.999991f, 3.000009f}), v);
    EXPECT_EQ(part.nextVertexId, 2);
    EXPECT_EQ(part.boxMax, boxMax);
    // Beyond it in one coordinate: a new vertex.
    EXPECT_NE(part.findOrCreateVertex({1, 2, 3.00002f}), v);
    EXPECT_EQ(part.vertexCount(), 2);
}

// Coincident points merge wherever they lie: every point within the tolerance
// of a stored one finds it, none beyond it does, also across the hash's
// internal cell borders and for large coordinates.
TEST(FEMeshVertexHash, LookupFindsEveryPointWithinTheTolerance)
{
    QRandomGenerator rng(7);
    for (const double scale : {1e-3, 1.0, 37.0, 1e4}) {
        FEMeshVertexHashC hash;
        const double tol = hash.mergeTolerance();
        std::vector<FEMeshVertexC *> stored;
        for (int i = 0; i < 3000; ++i) {
            const FEMeshFloat3 p(float(rng.bounded(2.0) * scale - scale), float(rng.bounded(2.0) * scale),
                                 float(rng.bounded(2.0) * scale - scale));
            if (!hash.findVertex(p))
                stored.push_back(hash.createVertex(p, i + 1));
        }
        for (FEMeshVertexC *v : stored) {
            const FEMeshFloat3 p = v->position;
            const float near = float(0.9 * tol);
            FEMeshFloat3 jitter(float(rng.bounded(2.0) - 1.0) * near, float(rng.bounded(2.0) - 1.0) * near,
                                float(rng.bounded(2.0) - 1.0) * near);
            FEMeshVertexC *found = hash.findVertex(p + jitter);
            // At large coordinates the float spacing exceeds the tolerance and
            // the jitter vanishes; the point must still be found.
            ASSERT_NE(found, nullptr) << "scale " << scale;
            EXPECT_LE(std::fabs(found->position.x - (p.x + jitter.x)), tol * 1.001 + 1e-7 * scale);
        }
        if (scale <= 1.0) {
            // Clearly outside the box in x: not found (unless another stored
            // point happens to be there).
            int falseHits = 0;
            for (FEMeshVertexC *v : stored) {
                const FEMeshFloat3 away = v->position + FEMeshFloat3(float(3 * tol), 0, 0);
                FEMeshVertexC *found = hash.findVertex(away);
                falseHits += found == v ? 1 : 0;
            }
            EXPECT_EQ(falseHits, 0);
        }
    }
}

TEST(FEMeshVertexHash, NonFiniteAndHugePointsAreStoredButNeverMatchWrongly)
{
    FEMeshVertexHashC hash;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    FEMeshVertexC *a = hash.createVertex({nan, 0, 0}, 1);
    FEMeshVertexC *b = hash.createVertex({1e30f, -1e30f, 3e38f}, 2);
    hash.createVertex({inf, 0, 0}, 3);
    EXPECT_NE(a, nullptr);
    EXPECT_EQ(hash.findVertex({nan, 0, 0}), nullptr);
    EXPECT_EQ(hash.findVertex({1e30f, -1e30f, 3e38f}), b);
    EXPECT_EQ(hash.findVertex({0, 0, 0}), nullptr);
    EXPECT_EQ(hash.count(), 3);
}

TEST(FEMeshVertexHash, IterationVisitsEveryVertexOnce)
{
    FEMeshVertexHashC hash;
    EXPECT_EQ(hash.firstVertex(), nullptr);
    EXPECT_EQ(hash.nextVertex(), nullptr);
    QSet<FEMeshVertexC *> created;
    for (int i = 0; i < 5000; ++i)
        created.insert(hash.createVertex({float(i % 17), float(i / 17), 0.5f * i}, i + 1));
    QSet<FEMeshVertexC *> seen;
    int visits = 0;
    for (FEMeshVertexC *v = hash.firstVertex(); v; v = hash.nextVertex()) {
        seen.insert(v);
        ++visits;
    }
    EXPECT_EQ(visits, 5000);
    EXPECT_EQ(seen, created);

    const int removed = hash.removeVertices([](const FEMeshVertexC *v) { return v->id % 2 == 0; });
    EXPECT_EQ(removed, 2500);
    visits = 0;
    for (FEMeshVertexC *v = hash.firstVertex(); v; v = hash.nextVertex()) {
        EXPECT_EQ(v->id % 2, 1);
        ++visits;
    }
    EXPECT_EQ(visits, 2500);
}

TEST(FEMeshVertexHash, ScalingAndToleranceChangesKeepLookupsWorking)
{
    FEMeshPartC part;
    addTriangles(part, boxTriangles({0, 0, 0}, {1, 2, 3}));
    FEMeshVertexC *corner = part.vertexHash.findVertex({1, 2, 3});
    ASSERT_NE(corner, nullptr);

    part.scale(2.0f);
    EXPECT_EQ(part.vertexHash.findVertex({2, 4, 6}), corner);
    EXPECT_EQ(part.vertexHash.findVertex({1, 2, 3}), nullptr);
    EXPECT_EQ(part.boxMax, vectorC3d(1, 2, 3));
    part.recomputeBoundingBox();
    EXPECT_EQ(part.boxMax, vectorC3d(2, 4, 6));

    part.vertexHash.setMergeTolerance(0.5);
    EXPECT_EQ(part.vertexHash.findVertex({2.4f, 3.6f, 6.3f}), corner);
    EXPECT_EQ(part.vertexHash.count(), 8);
}

TEST(FEMeshPart, ComparePointsUsesTheToleranceAxisByAxis)
{
    FEMeshPartC part;
    struct Case {
        FEMeshFloat3 a, b;
        int expected;
    };
    const Case cases[] = {
        {{1, 1, 1}, {1.000005f, 0.999995f, 1.000009f}, 0},
        {{1, 1, 1}, {1, 1.00002f, 1}, -1},
        {{1, 1.00002f, 1}, {1, 1, 1}, 1},
        {{2, 0, 0}, {1, 5, 5}, 1},
        {{1, 5, 0}, {1, 5, 0.5f}, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(part.comparePoints(c.a, c.b), c.expected);
}

TEST(FEMeshPart, FlippingAFaceTwiceRestoresItAndKeepsVertexHalfEdges)
{
    FEMeshPartC part;
    addTriangles(part, boxTriangles({0, 0, 0}, {1, 1, 1}));
    FEMeshFaceC *f = part.firstFace;
    const QList<FEMeshHalfEdgeC *> before = loopHalfEdges(f->firstLoop);
    QList<FEMeshVertexC *> vertices;
    for (FEMeshHalfEdgeC *he : before)
        vertices << he->vertex;
    const FEMeshFloat3 normal = f->normal;

    part.flipFace(f);
    EXPECT_EQ(f->normal, -normal);
    const QList<FEMeshHalfEdgeC *> flipped = loopHalfEdges(f->firstLoop);
    ASSERT_EQ(flipped.size(), 3);
    // The entry now runs backwards: it starts where it used to end.
    EXPECT_EQ(flipped[0]->vertex, vertices[1]);
    EXPECT_EQ(flipped[1]->vertex, vertices[0]);
    EXPECT_TRUE(structuralErrors(part).isEmpty()) << structuralErrors(part).join(QLatin1Char('\n')).toStdString();

    part.flipFace(f);
    EXPECT_EQ(f->normal, normal);
    const QList<FEMeshHalfEdgeC *> restored = loopHalfEdges(f->firstLoop);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(restored[i], before[i]);
        EXPECT_EQ(restored[i]->vertex, vertices[i]);
        EXPECT_EQ(restored[i]->next, before[(i + 1) % 3]);
    }
}

TEST(FEMeshPart, RemovingAnEdgeMovesTheWalkCursors)
{
    FEMeshPartC part;
    addTriangles(part, boxTriangles({0, 0, 0}, {1, 1, 1}));
    FEMeshEdgeC *first = part.firstEdge;
    FEMeshEdgeC *second = first->next;
    part.edgeCursor = first;
    part.nextEdgeCursor = first;
    // The edge is still held by its half-edges; detach them so the test only
    // exercises the list.
    first->he1->edge = nullptr;
    if (first->he2)
        first->he2->edge = nullptr;
    part.removeEdge(first);
    EXPECT_EQ(part.firstEdge, second);
    EXPECT_EQ(second->prev, nullptr);
    EXPECT_EQ(part.edgeCursor, second);
    EXPECT_EQ(part.nextEdgeCursor, second);
}

TEST(FEMeshPart, DetachLoopUnlinksWithoutDeleting)
{
    FEMeshPartC part;
    const QList<Point3D> outer{{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}};
    const QList<Point3D> hole{{1, 1, 0}, {1, 2, 0}, {2, 2, 0}, {2, 1, 0}};
    FEMeshFaceC *f = part.CreateFace(outer, {0, 0, 1}, nullptr, 15.0f, 0);
    ASSERT_TRUE(part.addHole(hole));
    FEMeshLoopC *holeLoop = f->lastLoop;
    ASSERT_NE(holeLoop, f->firstLoop);

    part.detachLoop(holeLoop);
    EXPECT_EQ(holeLoop->face, nullptr);
    EXPECT_EQ(f->lastLoop, f->firstLoop);
    EXPECT_EQ(f->firstLoop->next, nullptr);
    part.detachLoop(holeLoop); // no face: nothing happens
    // Hand it back so the part can free it.
    f->lastLoop->next = holeLoop;
    f->lastLoop = holeLoop;
    holeLoop->face = f;
}

TEST(FEMeshPart, FaceSelectionFollowsSourceFaceIds)
{
    FEMeshPartC part;
    addTriangles(part, boxTriangles({0, 0, 0}, {1, 1, 1}));
    FEMeshFaceC *plain = part.firstFace;
    FEMeshFaceC *withInfo = plain->next;
    withInfo->faceInfo = new SourceFaceInfo(42);

    part.selectFace(plain);
    EXPECT_EQ(part.selectedFace(), plain);
    EXPECT_TRUE(part.selectedFaceIds().isEmpty());
    EXPECT_EQ(part.selectionChangeCount(), 0);

    part.selectFace(withInfo);
    EXPECT_EQ(part.selectedFaceIds(), QList<int>{42});
    EXPECT_EQ(part.selectionChangeCount(), 1);

    part.toggleFaceSelection(withInfo);
    EXPECT_TRUE(part.selectedFaceIds().isEmpty());
    part.toggleFaceSelection(withInfo);
    EXPECT_EQ(part.selectedFaceIds(), QList<int>{42});
    EXPECT_EQ(part.selectionChangeCount(), 3);
    // With ids selected a toggle does not move the selected face.
    part.toggleFaceSelection(plain);
    EXPECT_EQ(part.selectedFace(), withInfo);

    part.selectEdge(part.firstEdge);
    EXPECT_EQ(part.selectedEdge(), part.firstEdge);
    EXPECT_TRUE(part.selectedFaceIds().isEmpty());
    EXPECT_EQ(part.selectionChangeCount(), 0);

    part.setSelectionKind(FEMeshPartC::SelectFace);
    part.setSelectionPoint({1, 2, 3});
    part.resetSelection();
    EXPECT_EQ(part.selectionKind(), 0);
    EXPECT_EQ(part.selectedEdge(), nullptr);
    EXPECT_EQ(part.selectedFace(), nullptr);
    EXPECT_EQ(part.selectionPoint(), vectorC3d());
}

TEST(FEMeshPart, DeletingSelectedEntitiesClearsTheSelection)
{
    FEMeshPartC part;
    addTriangles(part, boxTriangles({0, 0, 0}, {1, 1, 1}));
    FEMeshFaceC *f = part.firstFace;
    part.selectFace(f);
    part.setHighlightedFace(f);
    part.setSelectedHalfEdge(f->firstLoop->halfEdge);
    part.deleteFace(f);
    EXPECT_EQ(part.selectedFace(), nullptr);
    EXPECT_EQ(part.highlightedFace(), nullptr);
    EXPECT_EQ(part.selectedHalfEdge(), nullptr);
    EXPECT_EQ(part.faceCount(), 11);
}

TEST(FEMeshPickList, EntriesStaySortedNewestFirstAmongEquals)
{
    FEMeshPickList list;
    FEMeshPickListEntryC a(nullptr, {}, 2.0), b(nullptr, {}, 1.0), c(nullptr, {}, 2.0), d(nullptr, {}, 3.0);
    for (FEMeshPickListEntryC *e : {&a, &b, &c, &d})
        insertPickEntry(list, e);
    EXPECT_EQ(list, (FEMeshPickList{&b, &c, &a, &d}));
}

TEST(FEMeshThreadLine, PointsFollowThePlacement)
{
    matrixC4x4 m;
    m.translate(10, 0, 0);
    FEMeshThreadLineC line(m, 8, 6, 5, false, 1, 4, 1.25, 0.1, 0.2);
    EXPECT_EQ(line.startPoint, vectorC3d(10, 0, 1));
    EXPECT_EQ(line.endPoint, vectorC3d(10, 0, 5));

    matrixC4x4 up;
    up.translate(0, 0, 2);
    line.transform(up);
    EXPECT_EQ(line.startPoint, vectorC3d(10, 0, 3));
    EXPECT_EQ(line.endPoint, vectorC3d(10, 0, 7));
    EXPECT_EQ(line.placement(0, 3), 10.0);
    EXPECT_EQ(line.placement(2, 3), 2.0);
}

TEST(FEDisplayAssembly, InstancesStartAtTheirPlacement)
{
    FEDisplayAssemblyC assembly;
    refHandle<FEDisplayPartC> part(new FEDisplayPartC);
    EXPECT_EQ(part->displayIndex, -1);
    assembly.parts.append(part);
    matrixC4x4 placement, exploded;
    placement.translate(1, 0, 0);
    exploded.translate(5, 0, 0);
    assembly.instances.append(new FEDisplayInstanceC(0, part.data(), placement, exploded));
    EXPECT_EQ(assembly.instances[0]->currentPlacement(), placement);
    EXPECT_EQ(assembly.instances[0]->explodedPlacement, exploded);

    FEMeshAssemblyC meshAssembly;
    vectorC3d lo, hi;
    meshAssembly.quickBox(lo, hi);
    EXPECT_EQ(lo, vectorC3d(1e300, 1e300, 1e300));
    EXPECT_EQ(hi, vectorC3d(-1e300, -1e300, -1e300));
}
