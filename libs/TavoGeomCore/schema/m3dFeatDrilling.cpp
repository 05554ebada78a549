#include "TavoGeomCore/schema/m3dFeatDrilling.h"

#include <cmath>

namespace {

// The counterbore and countersink lengths, in the order they are handled.
const char *const kDetailLengths[] = {"COUNTERBOREDEPTH",    "COUNTERBOREDIAMETER", "COUNTERSINKDEPTH",
                                      "ENDCOUNTERSINKDEPTH", "ENDCOUNTERBOREDEPTH", "ENDCOUNTERBOREDIAMETER"};

void multiplyLength(metaObjectC &drilling, const char *key, double factor)
{
    metaObjDoubleC value(drilling.getOrAddChild(mzComStringC(key)), false);
    value.set(value.get() * factor);
}

// A direction under the linear part of m; a vector that maps to zero length
// stays zero rather than becoming undefined.
void mapDirection(const double m[16], double v[3])
{
    double out[3];
    for (int c = 0; c < 3; ++c)
        out[c] = v[0] * m[c] + v[1] * m[4 + c] + v[2] * m[8 + c] + m[4 * c + 3];
    const double length = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
    for (int c = 0; c < 3; ++c)
        v[c] = length > 0.0 ? out[c] / length : out[c];
}

} // namespace

void m3dFeatDrillingC::readPoint(const metaObjPoint3dC &point, double p[3])
{
    if (!point.get(p[0], p[1], p[2]))
        p[0] = p[1] = p[2] = 0.0;
}

int m3dFeatDrillingC::scale(double factor)
{
    m3dFeatGenC::scale(factor);
    multiplyLength(*this, "DEPTH", factor);
    multiplyLength(*this, "DIAMETER", factor);
    double start[3];
    STARTPOINT(start);
    for (double &c : start)
        c *= factor;
    setSTARTPOINT(start);
    for (const char *key : kDetailLengths) {
        if (hasChild(mzComStringC(key)))
            multiplyLength(*this, key, factor);
    }
    return 1;
}

int m3dFeatDrillingC::transform(const double m[16])
{
    m3dFeatGenC::transform(m);
    const double s = m[15];
    double start[3];
    STARTPOINT(start);
    mObjMatrix4x4C::transformPosition(m, start[0], start[1], start[2]);
    for (double &c : start)
        c *= s;
    setSTARTPOINT(start);

    double direction[3];
    DIRECTION(direction);
    mapDirection(m, direction);
    setDIRECTION(direction);
    double orientation[3];
    ORIENTATION(orientation);
    mapDirection(m, orientation);
    setORIENTATION(orientation);

    multiplyLength(*this, "DEPTH", s);
    multiplyLength(*this, "DIAMETER", s);
    for (const char *key : kDetailLengths)
        multiplyLength(*this, key, s);
    return 1;
}
