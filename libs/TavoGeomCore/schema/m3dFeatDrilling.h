#pragma once
// The drilling feature ("DRILLING"): a hole stated by its depth, diameter,
// start point, direction and orientation, with the details at its start
// (counterbore, countersink) and at its far end (point, countersink,
// counterbore) or a conic shape. Angles are full cone angles in degrees.
// The features it was made from live on in its alternate history.

#include "TavoGeomCore/schema/m3dFeature.h"

class mDrillingStartPointC : public metaObjPoint3dC
{
    META_OBJECT_CLASS(mDrillingStartPointC, metaObjPoint3dC, "STARTPOINT")
};

class mDrillingDirectionC : public metaObjPoint3dC
{
    META_OBJECT_CLASS(mDrillingDirectionC, metaObjPoint3dC, "DIRECTION")
};

class mDrillingOrientationC : public metaObjPoint3dC
{
    META_OBJECT_CLASS(mDrillingOrientationC, metaObjPoint3dC, "ORIENTATION")
};

class m3dFeatDrillingC : public m3dFeatGenC
{
    META_OBJECT_CLASS(m3dFeatDrillingC, m3dFeatGenC, "DRILLING")

    META_ATTR_DOUBLE(DEPTH)
    META_ATTR_DOUBLE(DIAMETER)
    META_CHILD(STARTPOINT, mDrillingStartPointC)
    META_CHILD(DIRECTION, mDrillingDirectionC)
    META_CHILD(ORIENTATION, mDrillingOrientationC)
    META_ATTR_INT(INVERTED)
    META_ATTR_DOUBLE(COUNTERBOREDEPTH)
    META_ATTR_DOUBLE(COUNTERBOREDIAMETER)
    META_ATTR_DOUBLE(COUNTERSINKDEPTH)
    META_ATTR_DOUBLE(COUNTERSINKANGLE)
    META_ATTR_DOUBLE(ENDCOUNTERSINKDEPTH)
    META_ATTR_DOUBLE(ENDCOUNTERSINKANGLE)
    META_ATTR_DOUBLE(ENDCOUNTERBOREDEPTH)
    META_ATTR_DOUBLE(ENDCOUNTERBOREDIAMETER)
    META_ATTR_INT(CONIC)
    META_ATTR_DOUBLE(CONEANGLE)
    META_ATTR_DOUBLE(SINKANGLE)

    void setDEPTH(double value) { DEPTH(value); }
    void setDIAMETER(double value) { DIAMETER(value); }
    void setINVERTED(int value) { INVERTED(value); }
    void setCOUNTERBOREDEPTH(double value) { COUNTERBOREDEPTH(value); }
    void setCOUNTERBOREDIAMETER(double value) { COUNTERBOREDIAMETER(value); }
    void setCOUNTERSINKDEPTH(double value) { COUNTERSINKDEPTH(value); }
    void setCOUNTERSINKANGLE(double value) { COUNTERSINKANGLE(value); }
    void setENDCOUNTERSINKDEPTH(double value) { ENDCOUNTERSINKDEPTH(value); }
    void setENDCOUNTERSINKANGLE(double value) { ENDCOUNTERSINKANGLE(value); }
    void setENDCOUNTERBOREDEPTH(double value) { ENDCOUNTERBOREDEPTH(value); }
    void setENDCOUNTERBOREDIAMETER(double value) { ENDCOUNTERBOREDIAMETER(value); }

    // The three values of the point children, (0, 0, 0) unless the child
    // (added when absent) holds exactly three.
    void STARTPOINT(double p[3]) { readPoint(objSTARTPOINT(), p); }
    void DIRECTION(double v[3]) { readPoint(objDIRECTION(), v); }
    void ORIENTATION(double v[3]) { readPoint(objORIENTATION(), v); }
    void setSTARTPOINT(const double p[3]) { objSTARTPOINT().set(p[0], p[1], p[2]); }
    void setDIRECTION(const double v[3]) { objDIRECTION().set(v[0], v[1], v[2]); }
    void setORIENTATION(const double v[3]) { objORIENTATION().set(v[0], v[1], v[2]); }

    void setStartPoint(const double p[3]) { setSTARTPOINT(p); }
    void setDirection(const double v[3]) { setDIRECTION(v); }
    void setOrientation(const double v[3]) { setORIENTATION(v); }
    void setConic(int value) { CONIC(value); }
    void setSinkAngle(double value) { SINKANGLE(value); }
    void setConeAngle(double value) { CONEANGLE(value); }

    // The lengths by the factor: depth, diameter and start point always
    // (added when absent), the counterbore and countersink lengths when
    // present; directions and angles stay. Then the base feature's
    // annotation sets and alternate history. 1.
    int scale(double factor) override;
    // The start point as a position, direction and orientation as unit
    // directions; every length, the start point included, then by the
    // matrix's element 15. 1.
    int transform(const double m[16]) override;

private:
    static void readPoint(const metaObjPoint3dC &point, double p[3]);
};
