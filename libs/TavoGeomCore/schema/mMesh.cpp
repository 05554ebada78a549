#include "TavoGeomCore/schema/mMesh.h"

#include <cmath>

namespace S = metaTreeStore;

mzComStringC keyMESHSIZE() { return mMeshSizeC::classKey(); }
mzComStringC keyMINPK() { return mMeshSizeMinPkC::classKey(); }
mzComStringC keyMAXPK() { return mMeshSizeMaxPkC::classKey(); }
mzComStringC keyMESH3DPKS() { return mMeshPartPointsC::classKey(); }
mzComStringC keyMESH3DNORS() { return mMeshPartNormalsC::classKey(); }
mzComStringC keyMESHPATCHES() { return mMeshPatchesC::classKey(); }
mzComStringC keyMESHPATCH() { return mMeshPatchC::classKey(); }
mzComStringC keyMPKNRS() { return mMeshPointNumbersC::classKey(); }
mzComStringC keyMNORNRS() { return mMeshNormalNumbersC::classKey(); }

namespace {

metaInterfaceRegistry *s_meshRegistry = nullptr;

// The point or vector, (0, 0, 0) unless it holds three values.
void readPoint(const metaObjPoint3dC &point, double p[3])
{
    if (!point.get(p[0], p[1], p[2]))
        p[0] = p[1] = p[2] = 0.0;
}

// (p, w) * m, written back as exactly three values.
void transformPoint(metaObjPoint3dC point, const double m[16], double w)
{
    double p[3];
    readPoint(point, p);
    double out[3];
    for (int c = 0; c < 3; ++c)
        out[c] = p[0] * m[c] + p[1] * m[4 + c] + p[2] * m[8 + c] + w * m[12 + c];
    point.set(out[0], out[1], out[2]);
}

// The child at the position among the node's children; null outside.
metaTreePtrT childAt(metaTreePtrT list, int position)
{
    if (!list || position < 0)
        return nullptr;
    return S::nthSibling(list->firstChild, position);
}

} // namespace

metaInterfaceRegistry *&mMeshDocC::registry()
{
    return s_meshRegistry;
}

void mMeshDocC::setUnitBase(double unitBase, bool flag)
{
    metaInterfaceForward<mMeshDocC>(registry(), this, 0, [=](mMeshDocC *p) {
        p->setUnitBase(unitBase, flag);
        return 0;
    });
}

void mMeshDocC::transform(const double m[16])
{
    metaInterfaceForward<mMeshDocC>(registry(), this, 0, [m](mMeshDocC *p) {
        p->transform(m);
        return 0;
    });
}

void mMeshSizeC::transform(const double m[16])
{
    transformPoint(objMINPK(), m, 1.0);
    transformPoint(objMAXPK(), m, 1.0);
}

mMeshPatchesC mMeshPatchC::patches() const
{
    return mMeshPatchesC(parentNode(), false);
}

mMeshPartC mMeshPatchesC::part() const
{
    return mMeshPartC(parentNode(), false);
}

bool mMeshPatchC::normal(double n[3]) const
{
    n[0] = n[1] = n[2] = 0.0;
    const metaTreePtrT numbersNode = findChild(mMeshPointNumbersC::classKey());
    const metaTreePtrT partNode = patches().parentNode();
    if (!numbersNode || !partNode)
        return false;
    const mMeshPointNumbersC numbers(numbersNode, false);
    if (numbers.count() < 3)
        return false;
    const metaTreePtrT pointsNode = metaObjectC(partNode, false).findChild(mMeshPartPointsC::classKey());
    double p[3][3];
    for (int i = 0; i < 3; ++i) {
        int ok = 0;
        const int number = numbers.at(i, &ok);
        const metaTreePtrT point = ok ? childAt(pointsNode, number) : nullptr;
        if (!point || !mObjPoint3dC(point, false).get(p[i][0], p[i][1], p[i][2]))
            return false;
    }
    const double u[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
    const double v[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
    double c[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const double length = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    if (!(length > 0.0))
        return false;
    for (double &x : c)
        x /= length;

    // The stored normal of the first corner tells the outside.
    if (const metaTreePtrT normalNumbers = findChild(mMeshNormalNumbersC::classKey())) {
        int ok = 0;
        const int number = mMeshNormalNumbersC(normalNumbers, false).at(0, &ok);
        const metaTreePtrT normalsNode = metaObjectC(partNode, false).findChild(mMeshPartNormalsC::classKey());
        const metaTreePtrT reference = ok ? childAt(normalsNode, number) : nullptr;
        double r[3];
        if (reference && mObjPoint3dC(reference, false).get(r[0], r[1], r[2])
            && c[0] * r[0] + c[1] * r[1] + c[2] * r[2] < 0.0)
            for (double &x : c)
                x = -x;
    }
    for (int i = 0; i < 3; ++i)
        n[i] = c[i];
    return true;
}

void mMeshPartC::setUnitBase(double unitBase, bool)
{
    if (unitBase == 0.0)
        return;
    mMeshPartPrefsC prefs = objMESHPARTPREFS();
    const double base = prefs.effectiveUnitBase();
    if (unitBase == base)
        return;
    const double f = base / unitBase;
    const double scale[16] = {f, 0, 0, 0, 0, f, 0, 0, 0, 0, f, 0, 0, 0, 0, 1};
    transform(scale);
    prefs.UNITBASE(unitBase);
}

void mMeshPartC::transform(const double m[16])
{
    const metaTreePtrT points = getOrAddChild(mMeshPartPointsC::classKey());
    for (metaTreePtrT p = points->firstChild; p; p = p->next)
        transformPoint(metaObjPoint3dC(p, false), m, 1.0);

    const metaTreePtrT normals = getOrAddChild(mMeshPartNormalsC::classKey());
    for (metaTreePtrT n = normals->firstChild; n; n = n->next) {
        metaObjPoint3dC normal(n, false);
        transformPoint(normal, m, 0.0);
        double v[3];
        readPoint(normal, v);
        const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        // A normal that the matrix flattens to nothing stays as it came out.
        if (length > 0.0)
            normal.set(v[0] / length, v[1] / length, v[2] / length);
    }
    objMESHSIZE().transform(m);
}

mMeshDocC mMeshMemberC::document() const
{
    if (const metaTreePtrT assembly = findChild(mMeshAsmC::classKey()))
        return mMeshDocC(assembly, false);
    return mMeshDocC(findChild(mMeshPartC::classKey()), false);
}

void mMeshMemberC::matrix(double m[16]) const
{
    const metaTreePtrT mat = findChild(mObjMatrix4x4C::classKey());
    if (mat)
        mObjMatrix4x4C(mat, false).getMatrix(m);
    else
        mObjMatrix4x4C::identity(m);
}

void mMeshAsmC::setUnitBase(double unitBase, bool flag)
{
    if (unitBase == 0.0)
        return;
    mMeshAsmPrefsC prefs = objMESHASMPREFS();
    const double base = prefs.effectiveUnitBase();
    const double c = base / unitBase;
    const mMeshMembersC members = objMESHMEMS();
    const int n = members.count();
    for (int i = 0; i < n; ++i) {
        mMeshMemberC member = members.at(i);
        if (unitBase != base) {
            member.objMAT().scaleTranslation(c);
            mObjMatrix4x4C explosion(member.objEXPMAT().node(), false);
            explosion.scaleTranslation(c);
        }
        member.document().setUnitBase(unitBase, flag);
    }
    const double scale[16] = {c, 0, 0, 0, 0, c, 0, 0, 0, 0, c, 0, 0, 0, 0, 1};
    objMESHSIZE().transform(scale);
    if (unitBase != base)
        prefs.UNITBASE(unitBase);
}

void mMeshAsmC::transform(const double m[16])
{
    objMESHSIZE().transform(m);
    const mMeshMembersC members = objMESHMEMS();
    const int n = members.count();
    for (int i = 0; i < n; ++i) {
        mMeshMemberC member = members.at(i);
        double placement[16];
        member.matrix(placement);
        mObjMatrix4x4C::multiply(placement, placement, m);
        member.objMAT().setMatrix(placement);
    }
}

class metaObjInterface__mMesh_C
{
public:
    metaObjInterface__mMesh_C();
};

metaObjInterface__mMesh_C::metaObjInterface__mMesh_C()
{
    metaInterfaceRegistry **documents = &mMeshDocC::registry();
    static metaObjectInterfaceHlpT<mMeshPartC> _i_mMeshDocC_mMeshPartC_hlpC(documents, 4);
    static metaObjectInterfaceHlpT<mMeshAsmC> _i_mMeshDocC_mMeshAsmC_hlpC(documents, 4);
}

namespace {
metaObjInterface__mMesh_C s_meshInterfaces;
}
