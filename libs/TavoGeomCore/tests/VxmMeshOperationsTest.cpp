// Operations on whole mesh parts and assemblies, as the VXM loaders, the
// panes and the comparison use them: picking, the normal orientation probe,
// moving, merging, copying shared parts and the boxes of assemblies.

#include "MeshTestUtil.h"

#include "TavoGeomCore/meshlib/FEMeshAssemblyC.h"
#include "TavoGeomCore/meshlib/FEMeshFaceInfoColorC.h"
#include "TavoGeomCore/meshlib/FEMeshThreadLineC.h"

#include <gtest/gtest.h>

#include <memory>

using namespace meshtest;

namespace {

// Four triangles around the origin in the plane z = 0, facing +z; no side
// is parallel to a coordinate axis.
void addFan(FEMeshPartC &part)
{
    const Point3D c(0, 0, 0);
    const Point3D rim[4] = {{1, 0.2, 0}, {-0.2, 1, 0}, {-1, -0.2, 0}, {0.2, -1, 0}};
    for (int i = 0; i < 4; ++i)
        part.addTriangle(c, rim[i], rim[(i + 1) % 4]);
}

// Takes ownership of the entries.
struct PickResult {
    explicit PickResult(FEMeshPickList l) : list(std::move(l)) {}
    ~PickResult() { qDeleteAll(list); }
    int count(int type) const
    {
        int n = 0;
        for (const FEMeshPickListEntryC *e : list)
            n += e->entity->entityType == type ? 1 : 0;
        return n;
    }
    FEMeshPickList list;
};

void expectPoint(const vectorC3d &actual, const vectorC3d &expected, double tolerance = 1e-6)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

matrixC4x4 translation(double x, double y, double z)
{
    matrixC4x4 m;
    m.setTranslation(vectorC3d(x, y, z));
    return m;
}

// A quarter turn about z.
matrixC4x4 quarterTurn()
{
    matrixC4x4 m;
    m.setXAxis(vectorC3d(0, 1, 0));
    m.setYAxis(vectorC3d(-1, 0, 0));
    return m;
}

refHandle<FEMeshPartC> boxPart(const Point3D &lo, const Point3D &hi)
{
    refHandle<FEMeshPartC> part(new FEMeshPartC);
    addTriangles(*part, boxTriangles(lo, hi));
    part->correctFaceNormals();
    return part;
}

} // namespace

TEST(FEMeshOperations, PickCollectsFacesVerticesAndEdgesAlongTheLine)
{
    FEMeshPartC part;
    addFan(part);

    // Straight down through the shared centre vertex: one entry for every
    // face whose loop takes the vertex as its own (the border counts as
    // inside), all at the same distance, the later face first; before them
    // the vertex, whose sphere is met earlier.
    QList<FEMeshFaceC *> accepting;
    for (FEMeshFaceC *f : meshtest::faces(part)) {
        if (part.pointInLoop(f->normal, f->firstLoop, FEMeshFloat3(0, 0, 0)) != 2)
            accepting.prepend(f);
    }
    ASSERT_FALSE(accepting.isEmpty());
    PickResult hit(part.pick(vectorC3d(0, 0, 5), vectorC3d(0, 0, -5), 0.2, 6));
    ASSERT_EQ(hit.list.size(), 1 + accepting.size());
    EXPECT_EQ(hit.list.first()->entity->entityType, int(FEMeshPickableEntityC::Vertex));
    EXPECT_NEAR(hit.list.first()->distance, 4.8, 1e-9);
    expectPoint(toDouble3(hit.list.first()->point), vectorC3d(0, 0, 0.2));
    for (int i = 0; i < accepting.size(); ++i) {
        EXPECT_EQ(hit.list.at(1 + i)->entity, accepting.at(i));
        EXPECT_DOUBLE_EQ(hit.list.at(1 + i)->distance, 5);
        expectPoint(toDouble3(hit.list.at(1 + i)->point), vectorC3d(0, 0, 0));
    }

    // Through the edge shared by the first two faces: both take it.
    PickResult onEdge(part.pick(vectorC3d(-0.1, 0.5, 5), vectorC3d(-0.1, 0.5, -5), 0.01, 2));
    ASSERT_EQ(onEdge.list.size(), 2);
    EXPECT_EQ(onEdge.list.at(0)->entity, part.firstFace->next);
    EXPECT_EQ(onEdge.list.at(1)->entity, part.firstFace);

    // Points behind the start count: the line is unbounded.
    PickResult behind(part.pick(vectorC3d(0.2, 0.1, -5), vectorC3d(0.2, 0.1, -10), 0.2, 2));
    ASSERT_EQ(behind.list.size(), 1);
    EXPECT_DOUBLE_EQ(behind.list.first()->distance, 5);

    // Edges are picked with half the radius of vertices: 0.1 beyond the
    // vertex (1, 0.2, 0) along the edge from the centre, and 0.08 off the
    // middle of that edge.
    PickResult nearVertex(part.pick(vectorC3d(1.098, 0.2196, 5), vectorC3d(1.098, 0.2196, -5), 0.2, 5));
    EXPECT_EQ(nearVertex.count(FEMeshPickableEntityC::Vertex), 1);
    EXPECT_EQ(nearVertex.count(FEMeshPickableEntityC::Edge), 0);
    const vectorC3d offEdge(0.4843, 0.1785, 0);
    PickResult nearEdge(part.pick(offEdge + vectorC3d(0, 0, 5), offEdge - vectorC3d(0, 0, 5), 0.2, 1));
    EXPECT_EQ(nearEdge.count(FEMeshPickableEntityC::Edge), 1);
    PickResult besideEdge(part.pick(offEdge + vectorC3d(0, 0, 5), offEdge - vectorC3d(0, 0, 5), 0.15, 1));
    EXPECT_EQ(besideEdge.count(FEMeshPickableEntityC::Edge), 0);

    // A line in the plane of the faces, and mask 0, give nothing.
    EXPECT_EQ(PickResult(part.pick(vectorC3d(-5, 0.1, 0), vectorC3d(5, 0.1, 0), 0.01, 2)).list.size(), 0);
    EXPECT_EQ(PickResult(part.pick(vectorC3d(0, 0, 5), vectorC3d(0, 0, -5), 0.2, 0)).list.size(), 0);
}

TEST(FEMeshOperations, PickInsideAHoleMissesTheFace)
{
    FEMeshPartC part;
    const QList<Point3D> outer = {{-2, -2, 0}, {2, -2, 0}, {2, 2, 0}, {-2, 2, 0}};
    const QList<Point3D> hole = {{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}};
    ASSERT_NE(part.CreateFace(outer, Point3D(0, 0, 1), nullptr, 15.0f, 0), nullptr);
    ASSERT_TRUE(part.addHole(hole));
    auto facesAt = [&](double x, double y) {
        return PickResult(part.pick(vectorC3d(x, y, 1), vectorC3d(x, y, -1), 0.01, 2)).list.size();
    };
    EXPECT_EQ(facesAt(0, 0), 0);
    EXPECT_EQ(facesAt(1, 0), 1); // on the hole's border
    EXPECT_EQ(facesAt(1.5, 0), 1);
    EXPECT_EQ(facesAt(3, 0), 0);
}

TEST(FEMeshOperations, InvertedNormalsAreFoundByAProbeLine)
{
    for (bool inward : {false, true}) {
        SCOPED_TRACE(inward);
        FEMeshPartC part;
        addTriangles(part, boxTriangles(Point3D(0, 0, 0), Point3D(2, 3, 4), inward));
        bool inverted = !inward;
        EXPECT_TRUE(part.hasInvertedNormals(inverted));
        EXPECT_EQ(inverted, inward);

        QSet<FEMeshFaceC *> skip;
        FEMeshFaceC *probed = nullptr;
        EXPECT_TRUE(part.probeNormalOrientation(inverted, probed, skip));
        EXPECT_EQ(probed, part.firstFace);
        // A face already asked is passed over.
        skip.insert(part.firstFace);
        EXPECT_TRUE(part.probeNormalOrientation(inverted, probed, skip));
        EXPECT_EQ(probed, part.firstFace->next);
    }

    // Without usable normals there is no answer and the flag stays.
    FEMeshPartC flat;
    addTriangles(flat, boxTriangles(Point3D(0, 0, 0), Point3D(1, 1, 1)));
    for (FEMeshFaceC *f = flat.firstFace; f; f = f->next)
        f->normal = FEMeshFloat3(0, 0, 0);
    bool inverted = true;
    EXPECT_FALSE(flat.hasInvertedNormals(inverted));
    EXPECT_TRUE(inverted);
    QSet<FEMeshFaceC *> skip;
    FEMeshFaceC *probed = flat.firstFace;
    EXPECT_FALSE(flat.probeNormalOrientation(inverted, probed, skip));
    EXPECT_EQ(probed, nullptr);
    EXPECT_EQ(skip.size(), 12);

    FEMeshPartC empty;
    EXPECT_FALSE(empty.hasInvertedNormals(inverted));
}

TEST(FEMeshOperations, TransformMovesEverythingAndKeepsLookupsWorking)
{
    refHandle<FEMeshPartC> part = boxPart(Point3D(0, 0, 0), Point3D(1, 1, 1));
    part->computeSmoothNormals();
    part->threadLines.append(new FEMeshThreadLineC(matrixC4x4(), 2, 1, 1, true, 0, 2, 1, 0.5, 0.5));
    FEMeshLabelC label;
    label.position = vectorC3d(1, 0, 0);
    label.points = {vectorC3d(0, 1, 0)};
    label.firstTexts.insert(QStringLiteral("default"), QStringLiteral("x"));
    part->addLabel(label);

    QList<FEMeshFloat3> normals;
    for (FEMeshFaceC *f = part->firstFace; f; f = f->next)
        normals << f->normal;

    // A pure move leaves the normals.
    part->transform(translation(10, 0, 0));
    int i = 0;
    for (FEMeshFaceC *f = part->firstFace; f; f = f->next)
        EXPECT_EQ(f->normal, normals.at(i++));
    EXPECT_NE(part->vertexHash.findVertex(FEMeshFloat3(11, 1, 1)), nullptr);
    EXPECT_EQ(part->vertexHash.findVertex(FEMeshFloat3(1, 1, 1)), nullptr);
    expectPoint(part->boxMin, vectorC3d(10, 0, 0));
    expectPoint(part->boxMax, vectorC3d(11, 1, 1));

    // A turn turns the normals, the corner normals, thread lines and labels.
    part->transform(quarterTurn());
    i = 0;
    for (FEMeshFaceC *f = part->firstFace; f; f = f->next, ++i) {
        const FEMeshFloat3 n = normals.at(i);
        expectPoint(toDouble3(f->normal), vectorC3d(-n.y, n.x, n.z));
    }
    for (FEMeshEdgeC *e = part->firstEdge; e; e = e->next) {
        if (e->he1) {
            EXPECT_NEAR(toDouble3(e->he1->normal).length(), 1.0, 1e-5);
        }
    }
    expectPoint(part->boxMin, vectorC3d(-1, 10, 0));
    expectPoint(part->boxMax, vectorC3d(0, 11, 1));
    EXPECT_NE(part->vertexHash.findVertex(FEMeshFloat3(-1, 11, 1)), nullptr);
    expectPoint(part->threadLines.first()->startPoint, vectorC3d(0, 10, 0));
    expectPoint(part->threadLines.first()->endPoint, vectorC3d(0, 10, 2));
    const QList<FEMeshLabelC> moved = part->labels();
    ASSERT_EQ(moved.size(), 1);
    expectPoint(moved.first().position, vectorC3d(0, 11, 0));
    expectPoint(moved.first().points.first(), vectorC3d(-1, 10, 0));
    EXPECT_EQ(moved.first().firstTexts, label.firstTexts);
    EXPECT_TRUE(structuralErrors(*part).isEmpty());
}

TEST(FEMeshOperations, AddMeshCopiesTheStructure)
{
    refHandle<FEMeshPartC> source = boxPart(Point3D(0, 0, 0), Point3D(1, 1, 1));
    source->firstFace->faceInfo = new FEMeshFaceInfoColorC(PColor(1, 0, 0, 1));
    source->firstEdge->smooth = true;
    source->threadLines.append(new FEMeshThreadLineC(matrixC4x4(), 3, 1, 1, false, 0, 3, 1, 0.5, 0.5));
    source->addLabel(FEMeshLabelC());
    source->name = QStringLiteral("Quelle");
    const int faces = source->faceCount();
    const int edges = source->edgeCount();

    FEMeshPartC target;
    target.addMesh(source.data());
    target.addMesh(boxPart(Point3D(5, 0, 0), Point3D(6, 1, 1)).data());
    EXPECT_EQ(target.faceCount(), 2 * faces);
    EXPECT_EQ(target.edgeCount(), 2 * edges);
    EXPECT_EQ(target.vertexCount(), 16);
    EXPECT_TRUE(structuralErrors(target).isEmpty());
    EXPECT_TRUE(normalsFollowWinding(target));
    EXPECT_NEAR(signedVolume(target), 2.0, 1e-9);
    EXPECT_EQ(target.firstEdge->smooth, true);
    EXPECT_EQ(target.firstFace->id, 1);
    EXPECT_EQ(target.lastFace->id, 2 * faces);
    // Face information is cloned, not shared.
    const auto *info = dynamic_cast<const FEMeshFaceInfoColorC *>(target.firstFace->faceInfo.data());
    ASSERT_NE(info, nullptr);
    EXPECT_NE(target.firstFace->faceInfo.data(), source->firstFace->faceInfo.data());
    EXPECT_EQ(info->color().argb(), 0xFFFF0000u);
    ASSERT_EQ(target.threadLines.size(), 1);
    EXPECT_NE(target.threadLines.first(), source->threadLines.first());
    EXPECT_DOUBLE_EQ(target.threadLines.first()->length, 3);
    EXPECT_EQ(target.labels().size(), 1);
    // The texts, colour and placement of the target are its own.
    EXPECT_TRUE(target.name.isEmpty());
    vectorC3d lo, hi;
    ASSERT_TRUE(target.getBoundingBox(lo, hi));
    expectPoint(hi, vectorC3d(6, 1, 1));

    // An empty target takes the source's manifold flag, a filled one is set.
    source->manifold = false;
    FEMeshPartC fresh;
    fresh.addMesh(source.data());
    EXPECT_FALSE(fresh.manifold);
    target.manifold = false;
    target.addMesh(source.data());
    EXPECT_TRUE(target.manifold);
}

TEST(FEMeshOperations, AddMeshCopiesInTheTargetsUnits)
{
    struct Case {
        double sourceUnit;
        double targetUnit;
        double scale;
    };
    const QList<Case> cases = {
        {1, 1000, 1000}, {25.4, 1, 1 / 25.4}, {1, 1.00005, 1}, {0, 1000, 1}, {1000, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.sourceUnit << " into " << c.targetUnit);
        refHandle<FEMeshPartC> source = boxPart(Point3D(0, 0, 0), Point3D(2, 2, 2));
        source->unitFactor = c.sourceUnit;
        FEMeshPartC target;
        target.unitFactor = c.targetUnit;
        target.addMesh(source.data());
        vectorC3d lo, hi;
        ASSERT_TRUE(target.getBoundingBox(lo, hi));
        EXPECT_NEAR(hi.x, 2 * c.scale, 2 * c.scale * 1e-6);
        EXPECT_DOUBLE_EQ(target.unitFactor, c.targetUnit);
        // The source is not changed by being copied.
        EXPECT_DOUBLE_EQ(source->unitFactor, c.sourceUnit);
        EXPECT_NE(source->vertexHash.findVertex(FEMeshFloat3(2, 2, 2)), nullptr);
    }
}

TEST(FEMeshOperations, DetachCopiesOnlySharedParts)
{
    refHandle<FEMeshPartC> empty;
    detachMeshPart(empty);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->faceCount(), 0);

    refHandle<FEMeshPartC> own = boxPart(Point3D(0, 0, 0), Point3D(1, 1, 1));
    FEMeshPartC *before = own.data();
    detachMeshPart(own);
    EXPECT_EQ(own.data(), before);

    refHandle<FEMeshPartC> cache = boxPart(Point3D(0, 0, 0), Point3D(1, 1, 1));
    cache->shared = true;
    cache->name = QStringLiteral("Cache");
    refHandle<FEMeshPartC> user = cache;
    detachMeshPart(user);
    ASSERT_NE(user.data(), cache.data());
    EXPECT_FALSE(user->shared);
    EXPECT_EQ(user->faceCount(), cache->faceCount());
    EXPECT_TRUE(user->name.isEmpty());
    EXPECT_TRUE(cache->shared);
    EXPECT_EQ(cache->faceCount(), 12);
}

TEST(FEMeshOperations, AssemblyBoxes)
{
    FEMeshAssemblyC assembly;
    vectorC3d lo, hi;
    assembly.computeExactBox(lo, hi, matrixC4x4());
    EXPECT_EQ(lo, vectorC3d(1e300, 1e300, 1e300));
    EXPECT_EQ(hi, vectorC3d(-1e300, -1e300, -1e300));

    refHandle<FEMeshPartC> a = boxPart(Point3D(0, 0, 0), Point3D(1, 2, 3));
    a->placement = quarterTurn();
    refHandle<FEMeshPartC> b = boxPart(Point3D(0, 0, 0), Point3D(1, 1, 1));
    b->placement = translation(10, 0, 0);
    assembly.addPart(a);
    assembly.addPart(refHandle<FEMeshPartC>());
    EXPECT_EQ(assembly.parts.size(), 1);
    assembly.boundingBox(lo, hi);
    EXPECT_TRUE(assembly.exactBoxValid);
    expectPoint(lo, vectorC3d(-2, 0, 0));
    expectPoint(hi, vectorC3d(0, 1, 3));

    assembly.addPart(b);
    EXPECT_FALSE(assembly.exactBoxValid);
    assembly.quickBox(lo, hi);
    expectPoint(lo, vectorC3d(-2, 0, 0));
    expectPoint(hi, vectorC3d(11, 1, 3));
    assembly.boundingBox(lo, hi);
    expectPoint(hi, vectorC3d(11, 1, 3));

    // The cache holds until forced.
    b->placement = translation(20, 0, 0);
    assembly.boundingBox(lo, hi);
    expectPoint(hi, vectorC3d(11, 1, 3));
    assembly.boundingBox(lo, hi, true);
    expectPoint(hi, vectorC3d(21, 1, 3));

    // A further transform applies after each part's placement.
    assembly.computeExactBox(lo, hi, translation(0, 0, 100));
    expectPoint(lo, vectorC3d(-2, 0, 100));
}
