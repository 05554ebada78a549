#include "TavoGeomCore/meshlib/FEMeshTessContextC.h"

#include "TavoGeomCore/meshlib/FEMeshLog.h"
#include "TavoGeomCore/meshlib/FEMeshPartC.h"
#include "TavoGeomCore/meshlib/FEMeshTriangleCollectorC.h"

#include <QLibrary>

#include <GL/glu.h>

#include <algorithm>

namespace {

// The tessellator of the system's GLU library, resolved when it is first
// needed; the mesh library has no link-time dependency on GLU.
struct GluTessellator {
    decltype(&gluNewTess) newTess = nullptr;
    decltype(&gluDeleteTess) deleteTess = nullptr;
    decltype(&gluTessCallback) callback = nullptr;
    decltype(&gluTessProperty) property = nullptr;
    decltype(&gluTessNormal) normal = nullptr;
    decltype(&gluTessBeginPolygon) beginPolygon = nullptr;
    decltype(&gluTessBeginContour) beginContour = nullptr;
    decltype(&gluTessVertex) vertex = nullptr;
    decltype(&gluTessEndContour) endContour = nullptr;
    decltype(&gluTessEndPolygon) endPolygon = nullptr;

    bool isValid() const
    {
        return newTess && deleteTess && callback && property && normal && beginPolygon && beginContour && vertex &&
               endContour && endPolygon;
    }
};

template <class F>
void resolve(QLibrary &library, F &function, const char *name)
{
    function = reinterpret_cast<F>(library.resolve(name));
}

const GluTessellator &glu()
{
    static const GluTessellator api = [] {
        GluTessellator t;
        // Stays loaded for the life of the process.
        QLibrary library(QStringLiteral("GLU"), 1);
        if (!library.load()) {
            FEMESH_LOG(FEMeshLog::Error,
                       QStringLiteral("The GLU tessellator cannot be loaded: %1").arg(library.errorString()));
            return t;
        }
        resolve(library, t.newTess, "gluNewTess");
        resolve(library, t.deleteTess, "gluDeleteTess");
        resolve(library, t.callback, "gluTessCallback");
        resolve(library, t.property, "gluTessProperty");
        resolve(library, t.normal, "gluTessNormal");
        resolve(library, t.beginPolygon, "gluTessBeginPolygon");
        resolve(library, t.beginContour, "gluTessBeginContour");
        resolve(library, t.vertex, "gluTessVertex");
        resolve(library, t.endContour, "gluTessEndContour");
        resolve(library, t.endPolygon, "gluTessEndPolygon");
        if (!t.isValid())
            FEMESH_LOG(FEMeshLog::Error, QStringLiteral("The GLU library lacks tessellator functions"));
        return t;
    }();
    return api;
}

void tessIgnore()
{
}

// Hands the faces to the tessellator; the callbacks do the rest.
bool runTessellator(FEMeshTessContextC &context, FEMeshFaceC *firstFace)
{
    const GluTessellator &api = glu();
    if (!api.isValid())
        return false;
    GLUtesselator *tess = api.newTess();
    if (!tess)
        return false;
    api.callback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(&tessBegin));
    api.callback(tess, GLU_TESS_END, reinterpret_cast<_GLUfuncptr>(&tessIgnore));
    api.callback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(&tessVertex));
    api.callback(tess, GLU_TESS_ERROR, reinterpret_cast<_GLUfuncptr>(&tessIgnore));
    api.callback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(&tessCombine));
    api.property(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);

    for (FEMeshFaceC *face = firstFace; face; face = face->next) {
        context.currentFace = face;
        api.beginPolygon(tess, &context);
        api.normal(tess, face->normal.x, face->normal.y, face->normal.z);
        for (FEMeshLoopC *loop = face->firstLoop; loop; loop = loop->next) {
            api.beginContour(tess);
            // The tessellator copies the location; the half-edge, handed
            // back as vertex data, outlives the polygon.
            forEachHalfEdge(loop, [&](FEMeshHalfEdgeC *he) {
                if (he->vertex) {
                    GLdouble location[3] = {he->vertex->position.x, he->vertex->position.y, he->vertex->position.z};
                    api.vertex(tess, location, he);
                }
            });
            api.endContour(tess);
        }
        api.endPolygon(tess);
    }
    api.deleteTess(tess);
    context.currentFace = nullptr;
    context.freeCombineVertices();
    return true;
}

// Part mode: the corners of the announced primitive become triangle faces.
void addPartCorner(FEMeshTessContextC &context, const FEMeshFloat3 &corner)
{
    context.corners.append(corner);
    if (context.corners.size() < 3)
        return;
    const FEMeshFloat3 c1 = context.corners.takeLast();
    const FEMeshFloat3 c2 = context.corners.takeLast();
    const FEMeshFloat3 c3 = context.corners.takeLast();
    if (context.primitiveKind == GL_TRIANGLE_STRIP) {
        if (context.parity)
            context.corners << c1 << c2;
        else
            context.corners << c3 << c1;
        context.parity = !context.parity;
    } else if (context.primitiveKind == GL_TRIANGLE_FAN) {
        context.corners << c3 << c1;
    }
    const FEMeshFaceC *face = context.currentFace;
    const QList<Point3D> triangle{toDouble3(c3), toDouble3(c2), toDouble3(c1)};
    context.targetPart->CreateFace(triangle, face ? toDouble3(face->normal) : Point3D(),
                                   face ? face->faceInfo.data() : nullptr, 15.0f, 0);
}

} // namespace

FEMeshTessContextC::~FEMeshTessContextC()
{
    freeCombineVertices();
}

bool FEMeshTessContextC::isCombineVertex(const void *data) const
{
    return std::find(combineVertices.begin(), combineVertices.end(), data) != combineVertices.end();
}

void FEMeshTessContextC::freeCombineVertices()
{
    for (FEMeshTessVertexC *v : combineVertices)
        delete v;
    combineVertices.clear();
}

bool isTessellatorAvailable()
{
    return glu().isValid();
}

bool triangulateFacesToCollector(FEMeshTessContextC &context, FEMeshFaceC *firstFace,
                                 FEMeshTriangleCollectorC *collector)
{
    if (!collector)
        return false;
    context.mode = FEMeshTessContextC::CollectorMode;
    context.collector = collector;
    collector->clear();
    collector->setContext(&context);
    const bool ran = runTessellator(context, firstFace);
    collector->setContext(nullptr);
    return ran;
}

bool triangulateFacesToPart(FEMeshTessContextC &context, FEMeshFaceC *firstFace, FEMeshPartC *targetPart)
{
    if (!targetPart)
        return false;
    context.mode = FEMeshTessContextC::PartMode;
    context.targetPart = targetPart;
    return runTessellator(context, firstFace);
}

void tessBegin(unsigned kind, void *data)
{
    auto *context = static_cast<FEMeshTessContextC *>(data);
    int mode = FEMeshTriangleCollectorC::IgnoreVertices;
    if (kind == GL_TRIANGLES)
        mode = FEMeshTriangleCollectorC::SeparateTriangles;
    else if (kind == GL_TRIANGLE_STRIP)
        mode = FEMeshTriangleCollectorC::TriangleStrip;
    else if (kind == GL_TRIANGLE_FAN)
        mode = FEMeshTriangleCollectorC::TriangleFan;
    if (context->mode == FEMeshTessContextC::CollectorMode && context->collector)
        context->collector->setMode(mode);
    context->parity = true;
    if (context->mode == FEMeshTessContextC::PartMode) {
        context->corners.clear();
        context->primitiveKind = int(kind);
    }
}

void tessVertex(void *vertexData, void *data)
{
    auto *context = static_cast<FEMeshTessContextC *>(data);
    vectorC3d position;
    vectorC3d normal;
    if (context->isCombineVertex(vertexData)) {
        const auto *v = static_cast<const FEMeshTessVertexC *>(vertexData);
        position = v->position;
        normal = v->normal;
    } else {
        const auto *he = static_cast<const FEMeshHalfEdgeC *>(vertexData);
        position = he->vertex->point();
        normal = toDouble3(he->normal);
    }
    if (context->mode == FEMeshTessContextC::CollectorMode) {
        if (context->collector)
            context->collector->addVertex(position, normal);
    } else if (context->targetPart) {
        addPartCorner(*context, toFloat3(position));
    }
}

void tessCombine(double coordinates[3], void *neighbours[4], float *, void **newData, void *data)
{
    auto *context = static_cast<FEMeshTessContextC *>(data);
    auto *v = new FEMeshTessVertexC;
    v->position = vectorC3d(coordinates[0], coordinates[1], coordinates[2]);
    int count = 0;
    for (int i = 0; i < 4 && neighbours[i]; ++i) {
        if (context->isCombineVertex(neighbours[i]))
            v->normal += static_cast<const FEMeshTessVertexC *>(neighbours[i])->normal;
        else
            v->normal += toDouble3(static_cast<const FEMeshHalfEdgeC *>(neighbours[i])->normal);
        ++count;
    }
    if (count > 0)
        v->normal /= double(count);
    context->combineVertices.push_back(v);
    *newData = v;
}
