#include "TavoGeomCore/meshlib/FEMeshFaceInfoColorC.h"

FEMeshFaceInfoI *FEMeshFaceInfoColorC::clone() const
{
    return new FEMeshFaceInfoColorC(m_color);
}

QString FEMeshFaceInfoColorC::attributeText() const
{
    return QString();
}
