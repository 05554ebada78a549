#pragma once
// A construction plane of an m3d part ("PLANE"). Its kind word TYP tells how
// it is placed: one of the three standard planes ("XY", "ZX", "YZ"), offset
// from another plane ("OFF_TO_PLANE") or given absolutely ("ABS_PLANE").

#include "TavoGeomCore/schema/m3dGeomOpBase.h"

class m3dPlaneC : public m3dGeomOpBaseC
{
    META_OBJECT_CLASS(m3dPlaneC, m3dGeomOpBaseC, "PLANE")

    // Each reads TYP (adding an empty one when missing) and compares it
    // case-sensitively; 1 or 0.
    int isStandardPlane();
    int isOffsetPlane();
    int isAbsolutePlane();
};
