#pragma once
// Connection points of a part document ("CONNPOINT" children of its
// "CONNECT" list): a name and a placement "MAT". Mates of an assembly name
// their members by connection point and member index.

#include "TavoGeomCore/schema/m3dGeomOpBase.h"

class m3dConnPointC : public m3dGeomOpBaseC
{
    META_OBJECT_CLASS(m3dConnPointC, m3dGeomOpBaseC, "CONNPOINT")

    META_ATTR_STR(NAME)

    // The placement's translation grows with the factor; 1.
    int scale(double factor) override;
    // The placement becomes MAT * m; 1.
    int transform(const double m[16]) override;
};

// The connection points of a part document.
class m3dConnectionsC : public metaObjKeyContainerTemplateC<m3dConnPointC>
{
    META_OBJECT_CLASS(m3dConnectionsC, metaObjKeyContainerTemplateC<m3dConnPointC>, "CONNECT")
};
