#pragma once
// Points, point lists and placement matrices of the geometric schemas.
//
// A placement matrix is sixteen doubles, element 4r + c being row r and
// column c of a matrix applied to row vectors: a point (x, y, z) maps to
// (x, y, z, 1) * M, rows 0 to 2 are the images of the axes and elements 12
// to 14 the translation. Applying A and then B is the product A * B.

#include "TavoGeomCore/meta/metaObjKeyContainer.h"
#include "TavoGeomCore/meta/metaObjListContainer.h"

class mObjPoint3dC : public metaObjPoint3dC
{
    META_OBJECT_CLASS(mObjPoint3dC, metaObjPoint3dC, "POINT3D")
};

class metaObjListPoint3dContainerC : public metaObjKeyContainerTemplateC<mObjPoint3dC>
{
public:
    using metaObjKeyContainerTemplateC<mObjPoint3dC>::metaObjKeyContainerTemplateC;
};

class mObjPoints3dC : public metaObjListPoint3dContainerC
{
    META_OBJECT_CLASS(mObjPoints3dC, metaObjListPoint3dContainerC, "POINTS3D")

    // Appends a point holding the three coordinates.
    mObjPoint3dC appendPoint(double x, double y, double z);
    // Removes every point; the number removed.
    int removeAllPoints() { return removeAllKey(mObjPoint3dC::classKey()); }
};

class mObjMatrix4x4C : public metaObjMatrix4x4C
{
    META_OBJECT_CLASS(mObjMatrix4x4C, metaObjMatrix4x4C, "MAT")

    // The stored values and true when there are exactly sixteen, else the
    // identity and false.
    bool getMatrix(double m[16]) const;
    // Stores sixteen values.
    void setMatrix(const double m[16]) { setValues(m, 16); }
    // Multiplies the translation by the factor; the rotation stays.
    void scaleTranslation(double factor);
    // The placement becomes this placement followed by m.
    void postMultiply(const double m[16]);

    static void identity(double m[16]);
    // out = a * b (a applied first); out may be a or b.
    static void multiply(double out[16], const double a[16], const double b[16]);
    // The position (x, y, z, 1) * m.
    static void transformPosition(const double m[16], double &x, double &y, double &z);
};
