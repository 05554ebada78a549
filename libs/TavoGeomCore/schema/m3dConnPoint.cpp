#include "TavoGeomCore/schema/m3dConnPoint.h"

int m3dConnPointC::scale(double factor)
{
    scaleMatrixTranslation(factor);
    return 1;
}

int m3dConnPointC::transform(const double m[16])
{
    postMultiplyMatrix(m);
    return 1;
}
