#include "TavoGeomCore/kernel/FEMeshFaceP3DInfoC.h"

#include "TavoGeomCore/kernel/History.h"
#include "TavoGeomCore/meta/metaObjListContainer.h"

namespace S = metaTreeStore;

FEMeshFaceP3DInfoC::FEMeshFaceP3DInfoC(History *feature, bool planar, int faceId, int role)
    : m_feature(feature), m_planar(planar), m_faceId(faceId), m_role(role)
{
}

FEMeshFaceInfoI *FEMeshFaceP3DInfoC::clone() const
{
    return new FEMeshFaceP3DInfoC(m_feature, m_planar, m_faceId, m_role);
}

QString FEMeshFaceP3DInfoC::attributeText() const
{
    if (!m_feature || !m_feature->isBuilt() || !m_feature->getPart())
        return QString();
    metaObjListStrContainerC list(S::newName(QStringLiteral("TMPLIST")), true);
    return list.writeToString(true, 0).toQString();
}
