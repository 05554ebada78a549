#pragma once
// Triangulation of faces with holes through the GLU polygon tessellator: the
// faces of a face list are handed over face by face and loop by loop (odd
// winding rule, so holes are cut out whatever their orientation), and the
// triangles that come back go into a triangle collector or become triangle
// faces of another part.

#include "TavoGeomCore/meshlib/FEMeshEntities.h"

#include <QList>

#include <vector>

class FEMeshPartC;
class FEMeshTriangleCollectorC;

// A corner the tessellator made where loops cross.
class FEMeshTessVertexC
{
public:
    vectorC3d position;
    // The mean of its neighbours' normals, not normalised.
    vectorC3d normal;
};

// What the tessellator's callbacks work on during one run.
class FEMeshTessContextC
{
public:
    enum Mode { CollectorMode = 0, PartMode = 1 };

    FEMeshTessContextC() = default;
    ~FEMeshTessContextC();
    FEMeshTessContextC(const FEMeshTessContextC &) = delete;
    FEMeshTessContextC &operator=(const FEMeshTessContextC &) = delete;

    bool isCombineVertex(const void *data) const;
    void freeCombineVertices();

    FEMeshFaceC *currentFace = nullptr;
    FEMeshTriangleCollectorC *collector = nullptr;
    // Made during a run; owned and freed at its end.
    std::vector<FEMeshTessVertexC *> combineVertices;
    FEMeshPartC *targetPart = nullptr;
    int mode = CollectorMode;
    // Pending corners of part mode.
    QList<FEMeshFloat3> corners;
    // The primitive the tessellator announced (part mode).
    int primitiveKind = 0;
    bool parity = true;
};

// Whether the tessellator could be loaded; without it no face yields
// triangles.
bool isTessellatorAvailable();

// The two drivers: triangulate the faces from firstFace along the face list
// into a collector (cleared first) or into triangle faces of a target part.
// False when the tessellator is not available.
bool triangulateFacesToCollector(FEMeshTessContextC &context, FEMeshFaceC *firstFace,
                                 FEMeshTriangleCollectorC *collector);
bool triangulateFacesToPart(FEMeshTessContextC &context, FEMeshFaceC *firstFace, FEMeshPartC *targetPart);

// The callbacks registered with the tessellator.
void tessBegin(unsigned kind, void *context);
void tessVertex(void *vertexData, void *context);
void tessCombine(double coordinates[3], void *neighbours[4], float weights[4], void **newData, void *context);
