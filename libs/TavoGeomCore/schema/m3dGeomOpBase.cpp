#include "TavoGeomCore/schema/m3dGeomOpBase.h"

namespace S = metaTreeStore;

namespace {
metaInterfaceRegistry *s_geomOpRegistry = nullptr;
}

metaInterfaceRegistry *&m3dGeomOpBaseC::registry()
{
    return s_geomOpRegistry;
}

mzComStringC m3dGeomOpBaseC::getTYP() const
{
    const metaTreePtrT child = findChild(mzComStringC("TYP"));
    return child ? metaObjKeyC(child, false).get() : mzComStringC();
}

int m3dGeomOpBaseC::paramAxis()
{
    return paramAxisOf(getOrAddChild(mzComStringC("PARAM")));
}

int m3dGeomOpBaseC::paramAxisOf(metaTreePtrT param)
{
    if (!param)
        return 0;
    const metaObjListValContainerT<double> values(param, false);
    if (values.count() != 3)
        return 0;
    if (values.at(2) == 1.0)
        return 2;
    return values.at(1) == 1.0 ? 1 : 0;
}

int m3dGeomOpBaseC::scale(double factor)
{
    return metaInterfaceForward<m3dGeomOpBaseC>(registry(), this, 0,
                                                [factor](m3dGeomOpBaseC *p) { return p->scale(factor); });
}

int m3dGeomOpBaseC::transform(const double m[16])
{
    return metaInterfaceForward<m3dGeomOpBaseC>(registry(), this, 0,
                                                [m](m3dGeomOpBaseC *p) { return p->transform(m); });
}

void m3dGeomOpBaseC::scaleChildren(double factor, const mzComStringC &key)
{
    if (!node())
        return;
    for (metaTreePtrT child = node()->firstChild; child; child = child->next)
        if (key.isEmpty() || S::nameEquals(child, key.qString()))
            m3dGeomOpBaseC(child, false).scale(factor);
}

void m3dGeomOpBaseC::transformChildren(const double m[16], const mzComStringC &key)
{
    if (!node())
        return;
    for (metaTreePtrT child = node()->firstChild; child; child = child->next)
        if (key.isEmpty() || S::nameEquals(child, key.qString()))
            m3dGeomOpBaseC(child, false).transform(m);
}

void m3dGeomOpBaseC::scaleChildIfPresent(const mzComStringC &key, double factor)
{
    if (const metaTreePtrT child = findChild(key))
        m3dGeomOpBaseC(child, false).scale(factor);
}

void m3dGeomOpBaseC::transformChildIfPresent(const mzComStringC &key, const double m[16])
{
    if (const metaTreePtrT child = findChild(key))
        m3dGeomOpBaseC(child, false).transform(m);
}

bool m3dGeomOpBaseC::getMatrix(double m[16])
{
    return objMAT().getMatrix(m);
}

m3dBoundingBoxC m3dGeomOpBaseC::objBBOX3D()
{
    return m3dBoundingBoxC(getOrAddChild(m3dBoundingBoxC::classKey()), false);
}

int m3dGeomOpBaseC::hasBBOX3D() const
{
    return hasChild(m3dBoundingBoxC::classKey()) ? 1 : 0;
}

int m3dBoundingBoxC::scale(double factor)
{
    const mObjPoints3dC points = objPOINTS3D();
    const int n = points.count();
    for (int i = 0; i < n; ++i)
        for (metaTreePtrT v = points.at(i).node()->firstChild; v; v = v->next)
            if (S::isValue(v))
                S::setDoubleValue(v, S::doubleValue(v) * factor);
    return 1;
}

int m3dBoundingBoxC::transform(const double m[16])
{
    const metaTreePtrT pointsNode = findChild(mObjPoints3dC::classKey());
    if (!pointsNode)
        return 1;
    const mObjPoints3dC points(pointsNode, false);
    const int n = points.count();
    for (int i = 0; i < n; ++i) {
        mObjPoint3dC point = points.at(i);
        double x = 0.0, y = 0.0, z = 0.0;
        if (!point.get(x, y, z))
            x = y = z = 0.0;
        mObjMatrix4x4C::transformPosition(m, x, y, z);
        point.set(x, y, z);
    }
    return 1;
}

void m3dGeomRepresentationC::setContent(metaTreePtrT content, bool copy)
{
    if (!node())
        return;
    const mzComStringC key("GEOMREPCONTENT");
    while (removeChild(key))
        ;
    // The content is one node with its subtree: a node taken over leaves
    // whatever tree or chain it was in.
    addChild(key, copy ? S::deepCopy(content) : S::detach(content), false);
}
