#pragma once
// The triangles of a part's faces as the face triangulation delivers them,
// with corners and normals pooled: corners that several triangles share are
// one entry of the position pool.

#include "TavoGeomCore/meshlib/FEMeshFaceInfoI.h"
#include "TavoGeomCore/meshlib/FEMeshPointHashC.h"

#include <QList>

class FEMeshTessContextC;

class FEMeshTriangleC
{
public:
    // Corner order.
    FEMeshPointHashC::Entry *positions[3];
    FEMeshPointHashC::Entry *normals[3];
    // Of the face it came from; -1 without one.
    int surfaceId = -1;
    refHandle<FEMeshFaceInfoI> faceInfo;
};

class FEMeshTriangleCollectorC
{
public:
    // How the vertices handed in form triangles.
    enum Mode { IgnoreVertices = 0, SeparateTriangles = 1, TriangleStrip = 2, TriangleFan = 3 };

    // The bucket count is the expected number of triangles.
    explicit FEMeshTriangleCollectorC(int bucketCount);
    ~FEMeshTriangleCollectorC();
    FEMeshTriangleCollectorC(const FEMeshTriangleCollectorC &) = delete;
    FEMeshTriangleCollectorC &operator=(const FEMeshTriangleCollectorC &) = delete;

    // Empties both pools and the triangle list.
    void clear();

    // In emission order.
    const QList<FEMeshTriangleC *> &triangles() const { return m_triangles; }
    int triangleCount() const { return int(m_triangles.size()); }
    // Every distinct corner once.
    FEMeshPointHashC &positionPool() { return m_positions; }
    FEMeshPointHashC &normalPool() { return m_normals; }

    // Starts a primitive of the given mode.
    void setMode(int mode);
    int mode() const { return m_mode; }
    // One corner of the current primitive; false when it is ignored.
    bool addVertex(const vectorC3d &position, const vectorC3d &normal);
    // Makes a triangle of the three pending corners and moves them on for the
    // next one; false when it was not kept (too small, or nothing pending).
    bool emitTriangle();

    // The context whose face is being triangulated, or null.
    void setContext(FEMeshTessContextC *context) { m_context = context; }
    FEMeshTessContextC *context() const { return m_context; }

private:
    QList<FEMeshTriangleC *> m_triangles;
    FEMeshPoolT<FEMeshTriangleC> m_trianglePool;
    FEMeshPointHashC m_positions;
    FEMeshPointHashC m_normals;
    FEMeshPointHashC::Entry *m_pendingPositions[3] = {nullptr, nullptr, nullptr};
    FEMeshPointHashC::Entry *m_pendingNormals[3] = {nullptr, nullptr, nullptr};
    int m_pending = 0;
    int m_mode = SeparateTriangles;
    bool m_parity = true;
    FEMeshTessContextC *m_context = nullptr;
};
