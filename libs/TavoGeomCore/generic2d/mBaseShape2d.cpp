#include "TavoGeomCore/generic2d/mBaseShape2d.h"

namespace S = metaTreeStore;

mObjPoint2dC metaObjListPoint2dContainerC::appendPoint(double x, double y)
{
    mObjPoint2dC point = append();
    point.set(x, y);
    return point;
}

mObjPoint2dC mBaseLine2dC::objPoint(int index)
{
    if (!node() || index < 0)
        return mObjPoint2dC();
    const mzComStringC key = mObjPoint2dC::classKey();
    metaTreePtrT found = nullptr;
    int seen = 0;
    for (metaTreePtrT c = node()->firstChild; c; c = c->next)
        if (S::nameEquals(c, key.qString()) && seen++ == index) {
            found = c;
            break;
        }
    while (!found && seen <= index) {
        const metaTreePtrT added = S::appendNewNameChild(node(), key.qString());
        if (seen++ == index)
            found = added;
    }
    return mObjPoint2dC(found, false);
}

bool mBaseLine2dC::getPoint(int index, double &x, double &y) const
{
    x = y = 0.0;
    const metaTreePtrT point = findChildKeyNr(index, mObjPoint2dC::classKey());
    return point && mObjPoint2dC(point, false).get(x, y);
}

void mBaseLine2dC::setPoints(double x0, double y0, double x1, double y1)
{
    objPoint(0).set(x0, y0);
    objPoint(1).set(x1, y1);
}

bool mBaseCircle2dC::getRad(double &radius) const
{
    radius = 0.0;
    const metaTreePtrT rad = findChild(mzComStringC("RAD"));
    if (!rad)
        return false;
    int ok = 0;
    const double value = metaObjDoubleC(rad, false).get(&ok);
    if (!ok)
        return false;
    radius = value;
    return true;
}

bool mBaseCircle2dC::getCenter(double &x, double &y) const
{
    x = y = 0.0;
    const metaTreePtrT point = findChild(mObjPoint2dC::classKey());
    return point && mObjPoint2dC(point, false).get(x, y);
}

void mBaseCircle2dC::setRad(double radius)
{
    metaObjDoubleC(getOrAddChild(mzComStringC("RAD")), false).set(radius);
}
