#pragma once
// Mesh documents of the meta schema: a mesh part ("MESHPART") stores a
// triangulated body as points, normals and patches that name their corners
// by point and normal numbers (positions counted from 0); a mesh assembly
// ("MESHASM") holds placed members, each embedding a mesh document. Both
// keep their extent in "MESHSIZE".
//
// Matrices are 16 doubles applied to row vectors, translation in elements
// 12 to 14: a point p becomes (p.x, p.y, p.z, 1) * M.

#include "TavoGeomCore/meta/metaInterfaceRegistry.h"
#include "TavoGeomCore/schema/mDocument.h"
#include "TavoGeomCore/schema/mObjPoint3d.h"

mzComStringC keyMESHSIZE();
mzComStringC keyMINPK();
mzComStringC keyMAXPK();
mzComStringC keyMESH3DPKS();
mzComStringC keyMESH3DNORS();
mzComStringC keyMESHPATCHES();
mzComStringC keyMESHPATCH();
mzComStringC keyMPKNRS();
mzComStringC keyMNORNRS();

class mMeshPartC;
class mMeshPatchesC;

class mMesh3dBaseC : public metaObjectC
{
    META_OBJECT_CONSTRUCTORS(mMesh3dBaseC, metaObjectC)
};

class mMeshSizeMinPkC : public metaObjPoint3dC
{
    META_OBJECT_CLASS(mMeshSizeMinPkC, metaObjPoint3dC, "MINPK")
};

class mMeshSizeMaxPkC : public metaObjPoint3dC
{
    META_OBJECT_CLASS(mMeshSizeMaxPkC, metaObjPoint3dC, "MAXPK")
};

// The extent: the minimum and the maximum corner.
class mMeshSizeC : public mMesh3dBaseC
{
    META_OBJECT_CLASS(mMeshSizeC, mMesh3dBaseC, "MESHSIZE")

    META_CHILD(MINPK, mMeshSizeMinPkC)
    META_CHILD(MAXPK, mMeshSizeMaxPkC)

    // Both corners as positions; the box is not recomputed, so after a
    // rotation it need not be the extent any more.
    void transform(const double m[16]);
};

class mMeshPartPointsC : public metaObjListPoint3dContainerC
{
    META_OBJECT_CLASS(mMeshPartPointsC, metaObjListPoint3dContainerC, "MESH3DPKS")
};

class mMeshPartNormalsC : public metaObjListPoint3dContainerC
{
    META_OBJECT_CLASS(mMeshPartNormalsC, metaObjListPoint3dContainerC, "MESH3DNORS")
};

class mMeshPointNumbersC : public metaObjListValContainerT<int>
{
    META_OBJECT_CLASS(mMeshPointNumbersC, metaObjListValContainerT<int>, "MPKNRS")
};

class mMeshNormalNumbersC : public metaObjListValContainerT<int>
{
    META_OBJECT_CLASS(mMeshNormalNumbersC, metaObjListValContainerT<int>, "MNORNRS")
};

// One patch: its corners as point numbers and, in parallel, the normal
// number of each corner.
class mMeshPatchC : public mMesh3dBaseC
{
    META_OBJECT_CLASS(mMeshPatchC, mMesh3dBaseC, "MESHPATCH")

    META_CHILD(MPKNRS, mMeshPointNumbersC)
    META_CHILD(MNORNRS, mMeshNormalNumbersC)

    // The container that holds the patch.
    mMeshPatchesC patches() const;
    // The unit normal of the plane through the first three points, turned
    // to the side of the first corner's normal; false (and (0, 0, 0)) when
    // there are fewer than three points, a number names no point or the
    // points lie on one line. Adds nothing.
    bool normal(double n[3]) const;
};

class mMeshPatchesC : public mMesh3dBaseC, public metaObjKeyContainerTemplateC<mMeshPatchC>
{
    META_OBJECT_CLASS(mMeshPatchesC, mMesh3dBaseC, "MESHPATCHES")
    META_OBJECT_TWO_BASES(mMesh3dBaseC)

    mMeshPatchesC(const mMeshPatchesC &other) = default;
    mMeshPatchesC &operator=(const mMeshPatchesC &other)
    {
        metaObjKeyContainerC::operator=(other);
        return *this;
    }

    // The mesh part that holds the patches.
    mMeshPartC part() const;
};

class mMeshPrefsC : public mDocumentPrefsC
{
    META_OBJECT_CONSTRUCTORS(mMeshPrefsC, mDocumentPrefsC)
};

class mMeshPartPrefsC : public mMeshPrefsC
{
    META_OBJECT_CLASS(mMeshPartPrefsC, mMeshPrefsC, "MESHPARTPREFS")
};

class mMeshAsmPrefsC : public mMeshPrefsC
{
    META_OBJECT_CLASS(mMeshAsmPrefsC, mMeshPrefsC, "MESHASMPREFS")
};

// The common class of mesh documents. The operations of this class run
// those of the class registered for the node's key, so a plain view of a
// mesh document works as its class.
class mMeshDocC : public mMesh3dBaseC, public mDocumentC
{
    META_OBJECT_CONSTRUCTORS(mMeshDocC, mMesh3dBaseC)
    META_OBJECT_TWO_BASES(mMesh3dBaseC)

    mMeshDocC(const mMeshDocC &other) = default;
    mMeshDocC &operator=(const mMeshDocC &other)
    {
        metaObjectVirtualDataBaseC::assign(other);
        return *this;
    }

    // Restates every length in a new unit (the size of the unit; 0 does
    // nothing). The flag is handed on to member documents.
    virtual void setUnitBase(double unitBase, bool flag);
    virtual void transform(const double m[16]);

    META_CHILD(MESHSIZE, mMeshSizeC)

    // The classes registered for the document operations, by key.
    static metaInterfaceRegistry *&registry();
};

class mMeshPartC : public mMeshDocC
{
    META_OBJECT_CLASS(mMeshPartC, mMeshDocC, "MESHPART")

    META_CHILD(MESHPARTPREFS, mMeshPartPrefsC)
    META_CHILD(MESH3DPKS, mMeshPartPointsC)
    META_CHILD(MESH3DNORS, mMeshPartNormalsC)
    META_CHILD(MESHPATCHES, mMeshPatchesC)

    void setUnitBase(double unitBase, bool flag) override;
    // Points as positions, normals as directions (renormalised; not with the
    // inverse transpose), then the size corners.
    void transform(const double m[16]) override;
};

class mMemberExplosionMatrixC : public mObjMatrix4x4C
{
public:
    using mObjMatrix4x4C::mObjMatrix4x4C;
    static mzComStringC classKey() { return mzComStringC("EXPMAT"); }
};

class mMeshMemberC : public mMesh3dBaseC
{
    META_OBJECT_CLASS(mMeshMemberC, mMesh3dBaseC, "MESHMEM")

    META_CHILD(MAT, mObjMatrix4x4C)
    META_CHILD(EXPMAT, mMemberExplosionMatrixC)

    // The embedded document ("MESHASM" first, then "MESHPART"); a view
    // without node when there is none.
    mMeshDocC document() const;
    // "MAT"; the identity when it does not hold 16 values. Adds nothing.
    void matrix(double m[16]) const;
};

class mMeshMembersC : public metaObjKeyContainerTemplateC<mMeshMemberC>
{
    META_OBJECT_CLASS(mMeshMembersC, metaObjKeyContainerTemplateC<mMeshMemberC>, "MESHMEMS")
};

class mMeshAsmC : public mMeshDocC
{
    META_OBJECT_CLASS(mMeshAsmC, mMeshDocC, "MESHASM")

    META_CHILD(MESHASMPREFS, mMeshAsmPrefsC)
    META_CHILD(MESHMEMS, mMeshMembersC)

    // Member translations, member documents and the size follow the unit.
    void setUnitBase(double unitBase, bool flag) override;
    // The size corners and the member placements; member geometry stays in
    // its own coordinates.
    void transform(const double m[16]) override;
};
