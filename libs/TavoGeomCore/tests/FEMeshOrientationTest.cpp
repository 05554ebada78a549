// Orientation of components and the smooth corner normals.

#include "MeshTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace meshtest;

namespace {

QList<FEMeshFloat3> faceNormals(const FEMeshPartC &part)
{
    QList<FEMeshFloat3> result;
    for (FEMeshFaceC *f : faces(part))
        result << f->normal;
    return result;
}

// Each face normal points away from the centre of its box.
bool pointsOutward(const FEMeshPartC &part, const FEMeshFaceC *from, const FEMeshFaceC *to, const vectorC3d &centre)
{
    for (const FEMeshFaceC *f = from; f != to; f = f->next) {
        const vectorC3d p = f->firstLoop->halfEdge->vertex->point();
        if (toDouble3(f->normal).dot(p - centre) <= 0)
            return false;
    }
    (void)part;
    return true;
}

} // namespace

TEST(FEMeshOrientation, InsideOutCubeIsFlippedOnce)
{
    FEMeshPartC part;
    addTriangles(part, boxTriangles({0, 0, 0}, {2, 2, 2}, true));
    EXPECT_LT(signedVolume(part), 0);
    part.correctFaceNormals();
    EXPECT_NEAR(signedVolume(part), 8.0, 1e-9);
    EXPECT_TRUE(pointsOutward(part, part.firstFace, nullptr, {1, 1, 1}));
    EXPECT_TRUE(normalsFollowWinding(part));
    EXPECT_TRUE(structuralErrors(part).isEmpty());

    const QList<FEMeshFloat3> normals = faceNormals(part);
    part.correctFaceNormals();
    EXPECT_EQ(faceNormals(part), normals);
}

TEST(FEMeshOrientation, OpenSurfacesWithOddEulerCharacteristicStayAsTheyAre)
{
    FEMeshPartC triangle;
    triangle.addTriangle({0, 0, 0}, {0, 1, 0}, {1, 0, 0}); // normal -z
    triangle.correctFaceNormals();
    EXPECT_EQ(triangle.firstFace->normal, FEMeshFloat3(0, 0, -1));

    FEMeshPartC square;
    square.addTriangle({0, 0, 0}, {1, 1, 0}, {1, 0, 0});
    square.addTriangle({0, 0, 0}, {0, 1, 0}, {1, 1, 0});
    square.correctFaceNormals();
    for (FEMeshFaceC *f : faces(square))
        EXPECT_EQ(f->normal, FEMeshFloat3(0, 0, -1));
}

TEST(FEMeshOrientation, ComponentsAreOrientedIndependently)
{
    FEMeshPartC part;
    addTriangles(part, boxTriangles({0, 0, 0}, {1, 1, 1}));
    FEMeshFaceC *secondStart = nullptr;
    addTriangles(part, boxTriangles({5, 0, 0}, {6, 1, 1}, true));
    secondStart = part.firstFace;
    for (int i = 0; i < 12; ++i)
        secondStart = secondStart->next;
    const QList<FEMeshFloat3> firstNormals = faceNormals(part).mid(0, 12);

    part.correctFaceNormals();
    EXPECT_EQ(faceNormals(part).mid(0, 12), firstNormals);
    EXPECT_TRUE(pointsOutward(part, part.firstFace, secondStart, {0.5, 0.5, 0.5}));
    EXPECT_TRUE(pointsOutward(part, secondStart, nullptr, {5.5, 0.5, 0.5}));
    EXPECT_NEAR(signedVolume(part), 2.0, 1e-9);
}

TEST(FEMeshOrientation, PartWhoseLastFaceHasNoIdIsNotOrientedButShaded)
{
    FEMeshPartC part;
    addTriangles(part, boxTriangles({0, 0, 0}, {1, 1, 1}, true));
    part.lastFace->id = 0;
    part.correctFaceNormals();
    EXPECT_LT(signedVolume(part), 0);
    for (FEMeshFaceC *f : faces(part)) {
        for (FEMeshHalfEdgeC *he : loopHalfEdges(f->firstLoop))
            EXPECT_EQ(he->normal, f->normal);
    }
}

TEST(FEMeshSmoothNormals, SharpCornersTakeTheirFaceNormalSmoothOnesTheMean)
{
    // At the cube's corners the sides meet at right angles (sharp), the two
    // triangles of a side are coplanar (smooth): every corner normal is the
    // normal of its side.
    FEMeshPartC cube;
    addTriangles(cube, boxTriangles({0, 0, 0}, {1, 1, 1}));
    cube.computeSmoothNormals();
    for (FEMeshFaceC *f : faces(cube)) {
        for (FEMeshHalfEdgeC *he : loopHalfEdges(f->firstLoop))
            EXPECT_EQ(he->normal, f->normal);
    }

    // Four triangles of a gently curved fan around an inner vertex: the
    // inner corners all get the plain mean of the four face normals.
    FEMeshPartC fan;
    const Point3D centre(0, 0, 0.2);
    const Point3D ring[4] = {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}};
    for (int i = 0; i < 4; ++i)
        fan.addTriangle(centre, ring[i], ring[(i + 1) % 4]);
    fan.computeSmoothNormals();
    vectorC3d mean;
    for (FEMeshFaceC *f : faces(fan))
        mean += toDouble3(f->normal) / 4.0;
    for (FEMeshFaceC *f : faces(fan)) {
        for (FEMeshHalfEdgeC *he : loopHalfEdges(f->firstLoop)) {
            if (he->vertex->position == toFloat3(centre)) {
                EXPECT_NEAR(he->normal.x, mean.x, 1e-6);
                EXPECT_NEAR(he->normal.y, mean.y, 1e-6);
                EXPECT_NEAR(he->normal.z, mean.z, 1e-6);
            }
        }
    }
}

TEST(FEMeshSmoothNormals, InvertingTwiceRestoresTheMesh)
{
    FEMeshPartC part;
    addTriangles(part, boxTriangles({0, 0, 0}, {1, 2, 3}));
    QList<QList<FEMeshVertexC *>> loops;
    for (FEMeshFaceC *f : faces(part)) {
        QList<FEMeshVertexC *> vs;
        for (FEMeshHalfEdgeC *he : loopHalfEdges(f->firstLoop))
            vs << he->vertex;
        loops << vs;
    }
    const QList<FEMeshFloat3> normals = faceNormals(part);

    part.invertFaces();
    EXPECT_LT(signedVolume(part), 0);
    EXPECT_TRUE(normalsFollowWinding(part));
    EXPECT_TRUE(structuralErrors(part).isEmpty());
    part.invertFaces();
    EXPECT_EQ(faceNormals(part), normals);
    int i = 0;
    for (FEMeshFaceC *f : faces(part)) {
        QList<FEMeshVertexC *> vs;
        for (FEMeshHalfEdgeC *he : loopHalfEdges(f->firstLoop))
            vs << he->vertex;
        EXPECT_EQ(vs, loops[i++]);
    }
}
