#pragma once
// Helpers of the mesh tests: shapes made of triangles, a structural check of
// a part that reports what is broken, and a recording STL receiver.

#include "TavoGeomCore/meshlib/FEMeshPartC.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <string>
#include <vector>

namespace meshtest {

using Triangle = std::array<Point3D, 3>;

inline QString modelPath(const char *name)
{
    return QStringLiteral(NPO_SHARED_MODELS "/") + QLatin1String(name);
}

inline QString dataPath(const char *name)
{
    return QStringLiteral(NPO_TEST_DATA "/") + QLatin1String(name);
}

// The 12 triangles of the box [lo, hi], wound counter-clockwise seen from
// outside (or inside when inward is set).
inline std::vector<Triangle> boxTriangles(const Point3D &lo, const Point3D &hi, bool inward = false)
{
    const Point3D c[8] = {
        {lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
        {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z},
    };
    // Quads counter-clockwise seen from outside.
    const int quads[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}};
    std::vector<Triangle> result;
    for (const auto &q : quads) {
        Triangle t1{c[q[0]], c[q[1]], c[q[2]]};
        Triangle t2{c[q[0]], c[q[2]], c[q[3]]};
        if (inward) {
            std::swap(t1[1], t1[2]);
            std::swap(t2[1], t2[2]);
        }
        result.push_back(t1);
        result.push_back(t2);
    }
    return result;
}

// A flat n x n grid of unit squares in the plane z = 0 (an open sheet), two
// triangles each, wound counter-clockwise seen from +z.
inline std::vector<Triangle> sheetTriangles(int n)
{
    std::vector<Triangle> result;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            const Point3D a(i, j, 0), b(i + 1, j, 0), c(i + 1, j + 1, 0), d(i, j + 1, 0);
            result.push_back({a, b, c});
            result.push_back({a, c, d});
        }
    }
    return result;
}

inline void addTriangles(FEMeshPartC &part, const std::vector<Triangle> &triangles)
{
    for (const Triangle &t : triangles)
        part.addTriangle(t[0], t[1], t[2]);
}

inline QList<FEMeshFaceC *> faces(const FEMeshPartC &part)
{
    QList<FEMeshFaceC *> result;
    for (FEMeshFaceC *f = part.firstFace; f; f = f->next)
        result.append(f);
    return result;
}

inline QList<FEMeshEdgeC *> edges(const FEMeshPartC &part)
{
    QList<FEMeshEdgeC *> result;
    for (FEMeshEdgeC *e = part.firstEdge; e; e = e->next)
        result.append(e);
    return result;
}

inline QList<FEMeshHalfEdgeC *> loopHalfEdges(const FEMeshLoopC *loop)
{
    QList<FEMeshHalfEdgeC *> result;
    if (FEMeshHalfEdgeC *he = loop->halfEdge) {
        do {
            result.append(he);
            he = he->next;
        } while (he && he != loop->halfEdge && result.size() < 1000000);
    }
    return result;
}

// Everything that is structurally wrong with the part, as texts; empty for a
// sound part. Checks list links, loop cycles, twin pairs, back pointers and
// that every used vertex starts its own half-edge; the vertex edge lists are
// checked only when checkEdgeLists is set (they are dropped by optimize).
inline QStringList structuralErrors(FEMeshPartC &part, bool checkEdgeLists = true)
{
    QStringList errors;
    QSet<const FEMeshHalfEdgeC *> halfEdges;
    int faceCount = 0;
    const FEMeshFaceC *previousFace = nullptr;
    for (FEMeshFaceC *f = part.firstFace; f; f = f->next) {
        ++faceCount;
        if (f->prev != previousFace)
            errors << QStringLiteral("face list prev link broken at face %1").arg(f->id);
        previousFace = f;
        if (!f->firstLoop)
            errors << QStringLiteral("face %1 without loops").arg(f->id);
        const FEMeshLoopC *lastLoop = nullptr;
        for (FEMeshLoopC *l = f->firstLoop; l; l = l->next) {
            lastLoop = l;
            if (l->face != f)
                errors << QStringLiteral("loop of face %1 points elsewhere").arg(f->id);
            const QList<FEMeshHalfEdgeC *> hes = loopHalfEdges(l);
            if (hes.size() < 3)
                errors << QStringLiteral("loop of face %1 has %2 half-edges").arg(f->id).arg(hes.size());
            for (FEMeshHalfEdgeC *he : hes) {
                halfEdges.insert(he);
                if (!he->next || he->next->prev != he)
                    errors << QStringLiteral("next/prev mismatch in face %1").arg(f->id);
                if (he->loop != l)
                    errors << QStringLiteral("half-edge of face %1 names another loop").arg(f->id);
                if (!he->vertex)
                    errors << QStringLiteral("half-edge without vertex in face %1").arg(f->id);
                if (!he->edge || (he->edge->he1 != he && he->edge->he2 != he))
                    errors << QStringLiteral("half-edge of face %1 not held by its edge").arg(f->id);
                if (he->vertex && !he->vertex->halfEdge)
                    errors << QStringLiteral("used vertex %1 without half-edge").arg(he->vertex->id);
                if (checkEdgeLists && he->vertex && he->edge && !he->vertex->edges.contains(he->edge))
                    errors << QStringLiteral("vertex %1 does not list its edge").arg(he->vertex->id);
                if (FEMeshHalfEdgeC *t = he->twin()) {
                    if (t->twin() != he)
                        errors << QStringLiteral("twin not symmetric in face %1").arg(f->id);
                    const bool opposite = t->vertex == he->endVertex() && t->endVertex() == he->vertex;
                    const bool sameWay = t->vertex == he->vertex && t->endVertex() == he->endVertex();
                    if (!opposite && !sameWay)
                        errors << QStringLiteral("twin of a half-edge in face %1 joins other vertices").arg(f->id);
                }
            }
        }
        if (f->lastLoop != lastLoop)
            errors << QStringLiteral("lastLoop of face %1 wrong").arg(f->id);
    }
    if (part.lastFace != previousFace)
        errors << QStringLiteral("lastFace wrong");
    if (faceCount != part.faceCount())
        errors << QStringLiteral("face list holds %1 faces, pool %2").arg(faceCount).arg(part.faceCount());
    if (halfEdges.size() != part.halfEdgeCount())
        errors << QStringLiteral("loops hold %1 half-edges, pool %2").arg(halfEdges.size()).arg(part.halfEdgeCount());

    int edgeCount = 0;
    const FEMeshEdgeC *previousEdge = nullptr;
    for (FEMeshEdgeC *e = part.firstEdge; e; e = e->next) {
        ++edgeCount;
        if (e->prev != previousEdge)
            errors << QStringLiteral("edge list prev link broken at edge %1").arg(e->id);
        previousEdge = e;
        if (!e->he1 && !e->he2)
            errors << QStringLiteral("edge %1 without half-edges").arg(e->id);
        for (FEMeshHalfEdgeC *he : {e->he1, e->he2}) {
            if (he && (he->edge != e || !halfEdges.contains(he)))
                errors << QStringLiteral("edge %1 holds a stray half-edge").arg(e->id);
        }
    }
    if (part.lastEdge != previousEdge)
        errors << QStringLiteral("lastEdge wrong");
    if (edgeCount != part.edgeCount())
        errors << QStringLiteral("edge list holds %1 edges, pool %2").arg(edgeCount).arg(part.edgeCount());

    QSet<const FEMeshEdgeC *> liveEdges;
    for (FEMeshEdgeC *e = part.firstEdge; e; e = e->next)
        liveEdges.insert(e);
    part.vertexHash.forEachVertex([&](const FEMeshVertexC *v) {
        if (v->halfEdge && (v->halfEdge->vertex != v || !halfEdges.contains(v->halfEdge)))
            errors << QStringLiteral("vertex %1 names a half-edge that does not start at it").arg(v->id);
        for (const FEMeshEdgeC *e : v->edges) {
            if (!liveEdges.contains(e))
                errors << QStringLiteral("vertex %1 lists a deleted edge").arg(v->id);
        }
    });
    return errors;
}

// The structural errors as one text, for assertion messages.
inline std::string errorsOf(FEMeshPartC &part, bool checkEdgeLists = true)
{
    return structuralErrors(part, checkEdgeLists).join(QLatin1Char('\n')).toStdString();
}

// Signed volume enclosed by the part's triangle faces (divergence theorem):
// positive when they are wound counter-clockwise seen from outside.
inline double signedVolume(const FEMeshPartC &part)
{
    double sum = 0;
    for (FEMeshFaceC *f = part.firstFace; f; f = f->next) {
        const QList<FEMeshHalfEdgeC *> hes = loopHalfEdges(f->firstLoop);
        for (int i = 1; i + 1 < hes.size(); ++i) {
            const vectorC3d a = hes[0]->vertex->point();
            const vectorC3d b = hes[i]->vertex->point();
            const vectorC3d c = hes[i + 1]->vertex->point();
            sum += a.dot(b.cross(c));
        }
    }
    return sum / 6.0;
}

// Whether every face's winding agrees with its stored normal.
inline bool normalsFollowWinding(const FEMeshPartC &part)
{
    for (FEMeshFaceC *f = part.firstFace; f; f = f->next) {
        const QList<FEMeshHalfEdgeC *> hes = loopHalfEdges(f->firstLoop);
        const vectorC3d a = hes[0]->vertex->point();
        const vectorC3d w = (hes[1]->vertex->point() - a).cross(hes[2]->vertex->point() - a);
        if (w.dot(toDouble3(f->normal)) < 0)
            return false;
    }
    return true;
}

// Records what an STL reader hands over.
class RecordingImporter : public stlImporterI
{
public:
    void setSolidName(int expected, const QString &name) override
    {
        ++solidNameCalls;
        expectedTriangles = expected;
        solidName = name;
    }
    bool addTriangle(const Point3D &a, const Point3D &b, const Point3D &c) override
    {
        triangles.push_back({a, b, c});
        return true;
    }
    bool finish() override
    {
        ++finishCalls;
        return true;
    }

    int solidNameCalls = 0;
    int finishCalls = 0;
    int expectedTriangles = -1;
    QString solidName;
    std::vector<Triangle> triangles;
};

} // namespace meshtest
