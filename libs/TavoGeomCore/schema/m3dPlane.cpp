#include "TavoGeomCore/schema/m3dPlane.h"

int m3dPlaneC::isStandardPlane()
{
    const QString kind = TYP().toQString();
    for (const char *standard : {"XY", "ZX", "YZ"})
        if (kind == QLatin1String(standard))
            return 1;
    return 0;
}

int m3dPlaneC::isOffsetPlane()
{
    return TYP().toQString() == QLatin1String("OFF_TO_PLANE") ? 1 : 0;
}

int m3dPlaneC::isAbsolutePlane()
{
    return TYP().toQString() == QLatin1String("ABS_PLANE") ? 1 : 0;
}
