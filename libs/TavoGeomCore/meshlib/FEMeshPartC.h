#pragma once
// A half-edge boundary representation of one part: vertices (in a spatial
// hash that merges coincident points), edges, half-edges, loops and faces,
// with the part's counters, flags, placements, bounding box and the state
// that the 3D panes keep in it.
//
// Faces are polygons that may have holes: the first loop of a face is its
// outer boundary, further loops are holes. While a part is built every vertex
// keeps the list of its edges, through which a new side finds the edge it
// shares with an earlier face; optimize() drops those lists.
//
// A part is used by one thread at a time.

#include "TavoGeomCore/meshlib/FEMeshEntities.h"
#include "TavoGeomCore/meshlib/FEMeshPickListEntryC.h"
#include "TavoGeomCore/meshlib/FEMeshPool.h"
#include "TavoGeomCore/meshlib/FEMeshVertexHashC.h"
#include "TavoGeomCore/meshlib/FeMeshDocumentC.h"
#include "TavoGeomCore/meshlib/stlImporterI.h"
#include "TavoCore/qt/PColor.h"
#include "math/matrixC4x4.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <cstdint>

class FEMeshThreadLineC;
class FEMeshTriangleCollectorC;

// One label of a part: texts by language key ("default" when the language is
// not known), its position and the points of its leader.
class FEMeshLabelC
{
public:
    QHash<QString, QString> firstTexts;
    QHash<QString, QString> secondTexts;
    vectorC3d position;
    QList<vectorC3d> points;
};

class FEMeshPartC : public FeMeshDocumentC, public stlImporterI
{
public:
    // Selection kinds of the 3D panes (not the entity type codes).
    enum SelectionKind { SelectNothing = 0, SelectFace = 1, SelectEdge = 2, SelectHalfEdge = 3, SelectVertex = 4 };

    FEMeshPartC();
    ~FEMeshPartC() override;
    FEMeshPartC(const FEMeshPartC &) = delete;
    FEMeshPartC &operator=(const FEMeshPartC &) = delete;

    // ---- Data model -------------------------------------------------------

    // Removes all geometry and thread lines and resets the construction
    // state; texts, colour, placements, labels, attributes, tolerances and
    // the selection stay.
    void clear();
    // The vertex within the merge tolerance of the point, created (and the
    // box grown) when there is none.
    FEMeshVertexC *findOrCreateVertex(const FEMeshFloat3 &point);
    // Multiplies every vertex position by the factor; the box keeps its old
    // size until recomputeBoundingBox().
    void scale(float factor);
    void recomputeBoundingBox();
    // Reports every broken structural invariant as an assertion; always true.
    bool CheckCorrect();

    int vertexCount() const { return vertexHash.count(); }
    int edgeCount() const { return int(m_edgePool.liveCount()); }
    int faceCount() const { return int(m_facePool.liveCount()); }
    int halfEdgeCount() const { return int(m_halfEdgePool.liveCount()); }

    // ---- Queries ----------------------------------------------------------

    // The box, or the cube from -50 to 50 and false while it is unset.
    bool getBoundingBox(vectorC3d &min, vectorC3d &max) const;
    // Order of two points with the part's tolerance: x first, then y, then z;
    // 0 when all three agree within the tolerance.
    int comparePoints(const FEMeshFloat3 &a, const FEMeshFloat3 &b) const
    {
        const float s = float(tolerance);
        for (int k = 0; k < 3; ++k) {
            if (a[k] > b[k] + s)
                return 1;
            if (a[k] < b[k] - s)
                return -1;
        }
        return 0;
    }
    // 0 inside, 1 on the border, 2 outside (and for a loop without edges).
    int pointInLoop(const FEMeshFloat3 &normal, const FEMeshLoopC *loop, const FEMeshFloat3 &point) const;
    // Ends the face under construction.
    bool finishFace();
    // Unlinks an edge from the edge list and deletes it.
    void removeEdge(FEMeshEdgeC *edge);
    // Takes a loop out of its face's loop list without deleting it.
    void detachLoop(FEMeshLoopC *loop);
    // Reverses a face: normal negated, every loop run backwards.
    void flipFace(FEMeshFaceC *face);
    void forEachFace(void (*callback)(FEMeshFaceC *face, void *userData), void *userData);
    void clearFaceMarks();

    // ---- Construction and repair ------------------------------------------

    // A face from an outer polygon, with the given normal, face information
    // (a reference is taken; may be null), crease angle in degrees and surface
    // id. Null for fewer than three points.
    FEMeshFaceC *CreateFace(const QList<Point3D> &polygon, const Point3D &normal, FEMeshFaceInfoI *faceInfo,
                            float creaseAngle, std::uint64_t surfaceId);
    // A hole of the face last created by CreateFace.
    bool addHole(const QList<Point3D> &polygon);
    // A triangle face p1 -> p2 -> p3 with the normal of its winding.
    bool addTriangle(const Point3D &p1, const Point3D &p2, const Point3D &p3) override;

    // Turns a freshly built part into large faces: merges coplanar
    // neighbours, removes spikes, dangling and collinear pieces and unused
    // vertices, splits faces whose loops describe separate regions, then
    // drops the construction-time edge lists. A tolerance of -1 keeps the
    // current one. Does nothing on a part that keeps triangles only.
    void optimize(double newTolerance = -1);
    bool OptimizeLooper();
    bool removeKnifeEdge(FEMeshHalfEdgeC *hef1, FEMeshHalfEdgeC *hef2);
    bool mergeLoopsAcrossEdge(FEMeshHalfEdgeC *hef1, FEMeshHalfEdgeC *hef2);
    bool removeCollinearVertices();
    void removeUnusedVertices();
    void splitFacesByLoopNesting();

    void deleteHalfEdge(FEMeshHalfEdgeC *he, bool keepLoop);
    void deleteLoop(FEMeshLoopC *loop, bool keepFace);
    void deleteFace(FEMeshFaceC *face);
    // Collapses an edge between two triangles into its first vertex, moved to
    // the target; refused when the neighbourhood does not allow it.
    void collapseEdge(FEMeshEdgeC *edge, const Point3D &target);

    // ---- Normals and orientation ------------------------------------------

    // Orients every connected component outward and computes the smooth
    // corner normals.
    bool correctFaceNormals();
    void computeSmoothNormals();
    void invertFaces();

    // ---- Triangulation and measurements -------------------------------------

    // Triangulates the part's faces into a collector (cleared first) or into
    // triangle faces of another part. False when the tessellator is missing.
    bool triangulateToCollector(FEMeshTriangleCollectorC *collector);
    bool triangulateInto(FEMeshPartC *target);

    // Surface area, enclosed volume, centre of the volume and the rows of the
    // inertia tensor about it, for a body of density 1 bounded by the faces.
    // Meaningful for a closed surface wound outward (the volume is negative
    // when it is inside out). False when the faces could not be triangulated.
    bool computeMassProperties(double &area, double &volume, vectorC3d &centroid, vectorC3d &inertiaRow0,
                               vectorC3d &inertiaRow1, vectorC3d &inertiaRow2);
    // Mean position and principal axes of the vertices of a hash (null: the
    // part's own): the eigenvalues of their covariance, largest first, each
    // with its unit axis. False, with nothing written, for fewer than two
    // vertices.
    bool principalAxes(double &largestValue, double &meanX, vectorC3d &largestAxis, double &middleValue,
                       double &meanY, vectorC3d &middleAxis, double &smallestValue, double &meanZ,
                       vectorC3d &smallestAxis, FEMeshVertexHashC *hash = nullptr);

    // ---- Operations on whole parts ------------------------------------------

    // Entities along the unbounded line through start and end: edges within
    // radius / 2 (mask bit 1), faces crossed (bit 2), vertices within radius
    // (bit 4). The caller owns the entries, sorted by distance from start.
    FEMeshPickList pick(const vectorC3d &start, const vectorC3d &end, double radius, int mask);
    // Shoots a line through a face (not in skip, which grows by the faces
    // that give no answer) and tells from the face where it enters the part
    // whether the normals point inwards. False when no face answers.
    bool probeNormalOrientation(bool &inverted, FEMeshFaceC *&probedFace, QSet<FEMeshFaceC *> &skip);
    // The flag is written only when the result is true.
    bool hasInvertedNormals(bool &inverted);
    // Moves the part in place: positions, normals, thread lines and labels.
    void transform(const matrixC4x4 &m);
    // Copies the geometry, thread lines and labels of source into this part,
    // in this part's units. Not for a part into itself.
    void addMesh(FEMeshPartC *source);

    // ---- STL import -------------------------------------------------------

    // Reads one solid of an STL file (or of STL bytes) into this part with
    // the default reader settings. False, with the part cleared, when the
    // reader fails; lastReadStatus keeps the reader's code (file only).
    bool ReadStlFile(const QString &path, unsigned solidIndex);
    bool ReadStlData(const QByteArray &bytes, unsigned solidIndex);

    void setSolidName(int expectedTriangles, const QString &solidName) override;
    bool finish() override;

    // ---- Labels and attributes ----------------------------------------------

    void setLabels(const QList<FEMeshLabelC> &newLabels) { m_labels = newLabels; }
    QList<FEMeshLabelC> labels() const { return m_labels; }
    void addLabel(const FEMeshLabelC &label) { m_labels.append(label); }
    void setAttribute(const QString &key, const QString &value) { attributes.insert(key, value); }

    // ---- Selection state of the 3D panes ------------------------------------

    void resetSelection();
    void selectEdge(FEMeshEdgeC *edge);
    void selectFace(FEMeshFaceC *face);
    void toggleFaceSelection(FEMeshFaceC *face);

    int selectionChangeCount() const { return m_selectionChangeCount; }
    FEMeshEdgeC *selectedEdge() const { return m_selectedEdge; }
    FEMeshFaceC *selectedFace() const { return m_selectedFace; }
    QList<int> &selectedFaceIds() { return m_selectedFaceIds; }
    int selectionKind() const { return m_selectionKind; }
    void setSelectionKind(int kind) { m_selectionKind = kind; }
    FEMeshVertexC *selectedVertex() const { return m_selectedVertex; }
    void setSelectedVertex(FEMeshVertexC *vertex) { m_selectedVertex = vertex; }
    FEMeshHalfEdgeC *selectedHalfEdge() const { return m_selectedHalfEdge; }
    void setSelectedHalfEdge(FEMeshHalfEdgeC *he) { m_selectedHalfEdge = he; }
    vectorC3d selectionPoint() const { return m_selectionPoint; }
    void setSelectionPoint(const vectorC3d &point) { m_selectionPoint = point; }
    int highlightKind() const { return m_highlightKind; }
    void setHighlightKind(int kind) { m_highlightKind = kind; }
    FEMeshEdgeC *highlightedEdge() const { return m_highlightedEdge; }
    void setHighlightedEdge(FEMeshEdgeC *edge) { m_highlightedEdge = edge; }
    FEMeshFaceC *highlightedFace() const { return m_highlightedFace; }
    void setHighlightedFace(FEMeshFaceC *face) { m_highlightedFace = face; }
    FEMeshVertexC *highlightedVertex() const { return m_highlightedVertex; }
    void setHighlightedVertex(FEMeshVertexC *vertex) { m_highlightedVertex = vertex; }

    // ---- Fields -----------------------------------------------------------

    // Cursors of the optimisation's edge walk; deleting an edge moves a
    // cursor that points to it on to the next edge.
    FEMeshEdgeC *edgeCursor = nullptr;
    FEMeshEdgeC *nextEdgeCursor = nullptr;
    // Point equality while loops are built, normal equality while faces are
    // merged.
    double tolerance = 1e-5;
    // Result of the last ReadStlFile.
    int lastReadStatus = 0;
    FEMeshVertexHashC vertexHash;
    FEMeshEdgeC *firstEdge = nullptr;
    FEMeshEdgeC *lastEdge = nullptr;
    FEMeshFaceC *firstFace = nullptr;
    FEMeshFaceC *lastFace = nullptr;
    int nextVertexId = 1;
    int nextEdgeId = 1;
    int nextFaceId = 1;
    // The face being built by CreateFace; the target of addHole.
    FEMeshFaceC *currentFace = nullptr;
    // Threshold of the smooth flag while a face is built: the cosine above
    // which two face normals are joined smoothly.
    float smoothThreshold = 0.0f;
    std::uint64_t currentSurfaceId = 0;
    // Cleared when construction meets an edge that already has two sides.
    bool manifold = true;
    // Lets the optimisation merge faces of different surfaces.
    bool mergeAcrossSurfaces = false;
    // Also held by an imported body's cache; copied before it is changed.
    bool shared = false;
    // Red, green and blue 178/255, fourth component 0.
    PColor color{178 / 255.0f, 178 / 255.0f, 178 / 255.0f, 0.0f};
    matrixC4x4 placement;
    matrixC4x4 placement2;
    vectorC3d boxMin;
    vectorC3d boxMax;
    // Drawn without back-face culling and with two-sided lighting.
    bool twoSided = false;
    // Every face is a triangle: optimize() does nothing and the panes draw
    // the faces without triangulating them.
    bool trianglesOnly = false;
    // Owned.
    QList<FEMeshThreadLineC *> threadLines;
    QString tableText;
    QString sourceDirectory;
    // Name/value pairs; the viewer reads "Tooltip".
    QHash<QString, QString> attributes;

private:
    static constexpr double UnsetBoxMin = 1e15;
    static constexpr double UnsetBoxMax = -1e15;

    FEMeshEdgeC *newEdge();
    FEMeshHalfEdgeC *newHalfEdge(FEMeshVertexC *start, FEMeshLoopC *loop);
    FEMeshLoopC *newLoop(FEMeshFaceC *face);
    FEMeshFaceC *newFace();
    void destroyEdge(FEMeshEdgeC *edge) { m_edgePool.destroy(edge); }
    void destroyHalfEdge(FEMeshHalfEdgeC *he) { m_halfEdgePool.destroy(he); }
    void destroyLoop(FEMeshLoopC *loop) { m_loopPool.destroy(loop); }
    void destroyFace(FEMeshFaceC *face) { m_facePool.destroy(face); }

    void appendFace(FEMeshFaceC *face);
    void unlinkFace(FEMeshFaceC *face);
    void appendEdge(FEMeshEdgeC *edge);
    void unlinkEdge(FEMeshEdgeC *edge);
    void appendLoop(FEMeshFaceC *face, FEMeshLoopC *loop);
    void growBox(const FEMeshFloat3 &p);

    FEMeshFaceC *createFace(const Point3D *points, int count, const Point3D &normal, FEMeshFaceInfoI *faceInfo,
                            float creaseAngle, std::uint64_t surfaceId);
    void buildLoop(FEMeshLoopC *loop, const Point3D *points, int count);
    // Deletes a half-edge whose end vertex is given (it may have lost its
    // neighbours already).
    void deleteHalfEdge(FEMeshHalfEdgeC *he, bool keepLoop, FEMeshVertexC *end);
    // Deletes every half-edge of a loop, which stays.
    void emptyLoop(FEMeshLoopC *loop);
    FEMeshEdgeC *findPartnerEdge(FEMeshVertexC *from, FEMeshVertexC *to, int polygonSize,
                                 const vectorC3d &centroid) const;
    bool samePoint(const FEMeshVertexC *a, const FEMeshVertexC *b) const;
    bool equalNormals(const FEMeshFaceC *a, const FEMeshFaceC *b) const;
    int optimizeEdge(FEMeshEdgeC *edge, int phase);
    bool splitLoopAtBridge(FEMeshEdgeC *edge);
    // Takes the two half-edges of one edge out of their cycles, joining each
    // one's predecessor to the other's successor, and deletes them with the
    // edge.
    void cutOutEdge(FEMeshHalfEdgeC *x, FEMeshHalfEdgeC *y);

    // Selection pointers must not outlive the entities they name.
    void forgetVertex(const FEMeshVertexC *v);
    void forgetEdge(const FEMeshEdgeC *e);
    void forgetHalfEdge(const FEMeshHalfEdgeC *he);
    void forgetFace(const FEMeshFaceC *f);

    FEMeshPoolT<FEMeshEdgeC> m_edgePool;
    FEMeshPoolT<FEMeshHalfEdgeC> m_halfEdgePool;
    FEMeshPoolT<FEMeshLoopC> m_loopPool;
    FEMeshPoolT<FEMeshFaceC> m_facePool;

    QList<FEMeshLabelC> m_labels;

    FEMeshEdgeC *m_selectedEdge = nullptr;
    FEMeshEdgeC *m_highlightedEdge = nullptr;
    FEMeshFaceC *m_selectedFace = nullptr;
    FEMeshFaceC *m_highlightedFace = nullptr;
    QList<int> m_selectedFaceIds;
    int m_selectionChangeCount = 0;
    FEMeshVertexC *m_selectedVertex = nullptr;
    FEMeshVertexC *m_highlightedVertex = nullptr;
    FEMeshHalfEdgeC *m_selectedHalfEdge = nullptr;
    vectorC3d m_selectionPoint;
    int m_selectionKind = 0;
    int m_highlightKind = 0;
};

// Makes the part in the handle safe to change: an empty handle gets a new
// part, a shared part is replaced by a copy of it.
void detachMeshPart(refHandle<FEMeshPartC> &handle);

// The part class that the viewer's loaders create.
class FEDisplayPartC : public FEMeshPartC
{
public:
    FEDisplayPartC() = default;

    int displayIndex = -1;
    QList<void *> displayItems;
};
