#include "TavoGeomCore/schema/mObjPoint3d.h"

#include "math/matrixC4x4.h"

#include <algorithm>

mObjPoint3dC mObjPoints3dC::appendPoint(double x, double y, double z)
{
    mObjPoint3dC point = append();
    point.set(x, y, z);
    return point;
}

bool mObjMatrix4x4C::getMatrix(double m[16]) const
{
    if (count() == 16) {
        int i = 0;
        bool allValues = true;
        for (metaTreePtrT c = node()->firstChild; c; c = c->next) {
            allValues = allValues && metaTreeStore::isValue(c);
            m[i++] = metaTreeStore::doubleValue(c);
        }
        if (allValues)
            return true;
    }
    identity(m);
    return false;
}

void mObjMatrix4x4C::scaleTranslation(double factor)
{
    if (!node())
        return;
    double m[16];
    getMatrix(m);
    m[12] *= factor;
    m[13] *= factor;
    m[14] *= factor;
    setMatrix(m);
}

void mObjMatrix4x4C::postMultiply(const double m[16])
{
    if (!node())
        return;
    double placement[16];
    getMatrix(placement);
    multiply(placement, placement, m);
    setMatrix(placement);
}

void mObjMatrix4x4C::identity(double m[16])
{
    std::fill(m, m + 16, 0.0);
    m[0] = m[5] = m[10] = m[15] = 1.0;
}

void mObjMatrix4x4C::multiply(double out[16], const double a[16], const double b[16])
{
    // The element arithmetic of a product does not depend on how the
    // elements are read, so the row-major product of the math library serves.
    matrixC4x4 left, right;
    std::copy(a, a + 16, left.data());
    std::copy(b, b + 16, right.data());
    matrixC4x4::multiply(left, left, right);
    std::copy(left.data(), left.data() + 16, out);
}

void mObjMatrix4x4C::transformPosition(const double m[16], double &x, double &y, double &z)
{
    const double px = x, py = y, pz = z;
    x = px * m[0] + py * m[4] + pz * m[8] + m[12];
    y = px * m[1] + py * m[5] + pz * m[9] + m[13];
    z = px * m[2] + py * m[6] + pz * m[10] + m[14];
}
