#include "TavoGeomCore/kernel/HImportedBody.h"

#include "TavoGeomCore/importlib/VXMParserC.h"
#include "TavoGeomCore/importlib/VXMParserObserverI.h"
#include "TavoGeomCore/kernel/FEMeshFaceP3DInfoC.h"
#include "TavoGeomCore/meshlib/FEMeshPartC.h"

namespace {

// Forwards the model's triangles to a mesh and ignores everything else.
class VXMTargetC : public VXMParserIgnoringObserverC
{
public:
    explicit VXMTargetC(const refHandle<FEMeshPartC> &mesh) : m_mesh(mesh) {}

    void endPart() override { m_mesh->finish(); }
    void addTriangle(const vectorC3d &a, const vectorC3d &b, const vectorC3d &c, const PColor *) override
    {
        m_mesh->addTriangle(a, b, c);
    }

private:
    refHandle<FEMeshPartC> m_mesh;
};

} // namespace

int fillMeshPartFromVxmData(const QByteArray &data, const refHandle<FEMeshPartC> &mesh)
{
    if (!mesh)
        return 0;
    VXMParserC parser;
    if (!parser.setData(data))
        return 0;
    VXMTargetC target(mesh);
    return parser.parse(&target) ? 1 : 0;
}

HImportedBody::HImportedBody(const QString &name, Part *part) : History(name, part)
{
    invalidatePart();
}

HImportedBody::~HImportedBody() = default;

void HImportedBody::invalidate()
{
    invalidatePart();
}

void HImportedBody::setMeshPart(FEMeshPartC *mesh)
{
    invalidate();
    m_mesh = mesh;
    if (mesh)
        attachFaceInfos(mesh);
}

void HImportedBody::attachFaceInfos(FEMeshPartC *mesh)
{
    for (FEMeshFaceC *face = mesh->firstFace; face; face = face->next) {
        const int id = face->faceInfo ? face->faceInfo->sourceFaceId() : 0;
        face->faceInfo = new FEMeshFaceP3DInfoC(this, true, id, FEMeshFaceP3DInfoC::RoleNone);
    }
}

void HImportedBody::rebuild(FeatureBody **runningBody, refHandle<FEMeshPartC> *partMesh)
{
    setStatus(0);
    const bool partHasFaces = partMesh && *partMesh && (*partMesh)->faceCount() > 0;
    if (partHasFaces || (runningBody && *runningBody)) {
        setStatus(-13);
        return;
    }
    if (!m_mesh) {
        // A bad model leaves the mesh empty or partial; that is no failure
        // of the feature.
        m_mesh = new FEMeshPartC;
        m_mesh->twoSided = true;
        fillMeshPartFromVxmData(m_vxmData, m_mesh);
        attachFaceInfos(m_mesh.data());
    }
    if (!partMesh)
        return;
    if (!*partMesh || !(*partMesh)->shared) {
        // The part's mesh is empty here: share the feature's mesh instead of
        // copying it.
        *partMesh = m_mesh;
        m_mesh->shared = true;
    } else {
        detachMeshPart(*partMesh);
        (*partMesh)->addMesh(m_mesh.data());
    }
}
