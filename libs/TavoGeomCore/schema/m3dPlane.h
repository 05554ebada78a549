#pragma once
// A construction plane of an m3d part ("PLANE"). Its kind word TYP tells how
// it is placed: one of the three standard planes ("XY", "ZX", "YZ"), offset
// from another plane ("OFF_TO_PLANE") or given absolutely ("ABS_PLANE").

#include "TavoGeomCore/schema/m3dFeature.h"

// A plane is a feature: it is found by its NAME in the feature lists.
class m3dPlaneC : public m3dFeatGenC
{
    META_OBJECT_CLASS(m3dPlaneC, m3dFeatGenC, "PLANE")

    // Each reads TYP (adding an empty one when missing) and compares it
    // case-sensitively; 1 or 0.
    int isStandardPlane();
    int isOffsetPlane();
    int isAbsolutePlane();
};
