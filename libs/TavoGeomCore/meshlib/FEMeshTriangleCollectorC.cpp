#include "TavoGeomCore/meshlib/FEMeshTriangleCollectorC.h"

#include "TavoGeomCore/meshlib/FEMeshTessContextC.h"

FEMeshTriangleCollectorC::FEMeshTriangleCollectorC(int bucketCount) : m_positions(1e-7), m_normals(1e-7)
{
    m_triangles.reserve(qMax(bucketCount, 1));
}

FEMeshTriangleCollectorC::~FEMeshTriangleCollectorC()
{
    clear();
}

void FEMeshTriangleCollectorC::clear()
{
    // Triangles hold counted face information.
    for (FEMeshTriangleC *t : m_triangles)
        m_trianglePool.destroy(t);
    m_triangles.clear();
    m_trianglePool.releaseAll();
    m_positions.clear();
    m_normals.clear();
    m_pending = 0;
    m_mode = SeparateTriangles;
    m_parity = true;
}

void FEMeshTriangleCollectorC::setMode(int mode)
{
    m_mode = mode;
    m_pending = 0;
    m_parity = true;
}

bool FEMeshTriangleCollectorC::addVertex(const vectorC3d &position, const vectorC3d &normal)
{
    if (m_pending >= 3 || m_mode == IgnoreVertices)
        return false;
    m_pendingPositions[m_pending] = m_positions.findOrInsert(position);
    m_pendingNormals[m_pending] = m_normals.findOrInsert(normal);
    if (++m_pending == 3)
        emitTriangle();
    return true;
}

bool FEMeshTriangleCollectorC::emitTriangle()
{
    if (m_pending != 3)
        return false;
    const vectorC3d p0 = m_pendingPositions[0]->point();
    const vectorC3d p1 = m_pendingPositions[1]->point();
    const vectorC3d p2 = m_pendingPositions[2]->point();
    const bool kept = (p1 - p0).cross(p2 - p0).length() > 1e-8;
    if (kept) {
        FEMeshTriangleC *t = m_trianglePool.create();
        for (int i = 0; i < 3; ++i) {
            t->positions[i] = m_pendingPositions[i];
            t->normals[i] = m_pendingNormals[i];
        }
        if (const FEMeshFaceC *face = m_context ? m_context->currentFace : nullptr) {
            t->surfaceId = int(face->surfaceId);
            t->faceInfo = face->faceInfo;
        }
        m_triangles.append(t);
    }

    switch (m_mode) {
    case SeparateTriangles:
        m_pending = 0;
        return kept;
    case TriangleStrip:
        // Every second triangle of a strip runs the other way round.
        if (m_parity) {
            m_pendingPositions[0] = m_pendingPositions[2];
            m_pendingNormals[0] = m_pendingNormals[2];
        } else {
            m_pendingPositions[1] = m_pendingPositions[2];
            m_pendingNormals[1] = m_pendingNormals[2];
        }
        m_parity = !m_parity;
        m_pending = 2;
        return kept;
    case TriangleFan:
        m_pendingPositions[1] = m_pendingPositions[2];
        m_pendingNormals[1] = m_pendingNormals[2];
        m_pending = 2;
        return kept;
    default:
        m_pending = 0;
        return false;
    }
}
