#pragma once
// The base of the m3d schema classes with geometry. Scaling and
// transforming are virtual: a class with lengths or positions of its own
// implements them and passes them on to the children it holds. The versions
// here run the class registered under the node's key in this base's
// registry, so a plain view of any node reaches its class; a key without a
// registered class answers 0 and changes nothing.
//
// Matrices are the placement matrices of mObjMatrix4x4C (row vectors,
// translation in elements 12 to 14).

#include "TavoGeomCore/meta/metaInterfaceRegistry.h"
#include "TavoGeomCore/schema/mObjPoint3d.h"

class m3dBaseObjC : public metaObjectC
{
    META_OBJECT_CONSTRUCTORS(m3dBaseObjC, metaObjectC)
};

class m3dBoundingBoxC;

class m3dGeomOpBaseC : public m3dBaseObjC
{
    META_OBJECT_CONSTRUCTORS(m3dGeomOpBaseC, m3dBaseObjC)

    // Multiplies lengths and positions by the factor (angles, counts and
    // texts stay); 1 when done.
    virtual int scale(double factor);
    // Moves positions by m and turns directions by its rotation; 1 when done.
    virtual int transform(const double m[16]);

    // scale / transform on every child, or on the children named key, each
    // through the class registered for the child's own key.
    void scaleChildren(double factor, const mzComStringC &key);
    void transformChildren(const double m[16], const mzComStringC &key);

    // The kind word of a feature or plane ("ROTATE", "EXTRUDE", "XY",
    // "OFF_TO_PLANE", ...).
    META_ATTR_KEY(TYP)
    // TYP read without adding it; empty when absent.
    mzComStringC getTYP() const;
    void setTYP(const mzComStringC &typ) { TYP(typ); }
    // The "NAME" of the object this one is made from (a body's sketch).
    META_ATTR_STR(USED)

    // The axis that "PARAM" (x, y, z) selects: 2 when z is 1, else 1 when y
    // is 1, else 0. A PARAM without exactly three values counts as the
    // origin. Adds an empty PARAM when missing.
    int paramAxis();
    // The same on a PARAM node, which may be null; adds nothing.
    static int paramAxisOf(metaTreePtrT param);

    // The placement.
    META_CHILD(MAT, mObjMatrix4x4C)
    // The placement read through objMAT (a missing MAT is added empty): the
    // identity and false unless it holds sixteen values.
    bool getMatrix(double m[16]);
    void setMatrix(const double m[16]) { objMAT().setMatrix(m); }
    void scaleMatrixTranslation(double factor) { objMAT().scaleTranslation(factor); }
    // MAT becomes MAT * m.
    void postMultiplyMatrix(const double m[16]) { objMAT().postMultiply(m); }

    m3dBoundingBoxC objBBOX3D();
    int hasBBOX3D() const;

    // The classes registered for the geometric operations, by key.
    static metaInterfaceRegistry *&registry();

protected:
    // scale / transform of the child with the key, when there is one.
    void scaleChildIfPresent(const mzComStringC &key, double factor);
    void transformChildIfPresent(const mzComStringC &key, const double m[16]);
};

// The corner points of a document's bounding box. A box turned by a
// rotation keeps its transformed points; it is not recomputed.
class m3dBoundingBoxC : public m3dGeomOpBaseC
{
    META_OBJECT_CLASS(m3dBoundingBoxC, m3dGeomOpBaseC, "BBOX3D")

    META_CHILD(POINTS3D, mObjPoints3dC)

    // Scales every value of every point (adds an empty POINTS3D when missing).
    int scale(double factor) override;
    // Maps every point as a position; a point without three values counts as
    // the origin. Adds nothing when there are no points.
    int transform(const double m[16]) override;
};

// A named alternative representation of a document's geometry ("NATIVE":
// the native document), held as one subtree.
class m3dGeomRepresentationC : public m3dGeomOpBaseC
{
    META_OBJECT_CLASS(m3dGeomRepresentationC, m3dGeomOpBaseC, "GEOMREP")

    META_ATTR_STR(NAME)
    META_CHILD(GEOMREPCONTENT, metaObjectC)

    // Replaces the content: a copy of content, or (copy false) content
    // itself, which then belongs to the tree. A null content leaves an
    // empty GEOMREPCONTENT.
    void setContent(metaTreePtrT content, bool copy);
};

class m3dGeomRepresentationsC : public metaObjKeyContainerTemplateC<m3dGeomRepresentationC>
{
    META_OBJECT_CLASS(m3dGeomRepresentationsC, metaObjKeyContainerTemplateC<m3dGeomRepresentationC>,
                      "GEOMREPS")
};
