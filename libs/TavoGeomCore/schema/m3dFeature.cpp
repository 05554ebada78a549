#include "TavoGeomCore/schema/m3dFeature.h"

namespace S = metaTreeStore;

namespace {

const mzComStringC &keyNAME()
{
    static const mzComStringC key("NAME");
    return key;
}

// The number under key, added nothing; false when absent or no number.
bool readDouble(const metaObjectC &object, const char *key, double &value)
{
    const metaTreePtrT child = object.findChild(mzComStringC(key));
    if (!child)
        return false;
    int ok = 0;
    value = metaObjDoubleC(child, false).get(&ok);
    return ok != 0;
}

} // namespace

mzComStringC metaGetName(const metaObjectC &object)
{
    const metaTreePtrT child = object.findChild(keyNAME());
    return child ? metaObjStrC(child, false).get() : mzComStringC();
}

void metaSetName(metaObjectC &object, const mzComStringC &name)
{
    if (object.node())
        metaObjStrC(object.getOrAddChild(keyNAME()), false).set(name);
}

m3dFeatAlternateHistoryC m3dFeatGenC::objHistory()
{
    return m3dFeatAlternateHistoryC(getOrAddChild(m3dFeatAlternateHistoryC::classKey()), false);
}

m3dAnnotationSetThreadC m3dFeatGenC::threadAnnotationSet() const
{
    return m3dAnnotationSetsC(findChild(m3dAnnotationSetsC::classKey()), false).threadSet();
}

int m3dFeatGenC::scale(double factor)
{
    scaleChildIfPresent(m3dAnnotationSetsC::classKey(), factor);
    if (const metaTreePtrT history = findChild(m3dFeatAlternateHistoryC::classKey()))
        m3dFeatAlternateHistoryC(history, false).scale(factor);
    return 1;
}

int m3dFeatGenC::transform(const double m[16])
{
    transformChildIfPresent(m3dAnnotationSetsC::classKey(), m);
    if (const metaTreePtrT history = findChild(m3dFeatAlternateHistoryC::classKey()))
        m3dFeatAlternateHistoryC(history, false).transform(m);
    return 1;
}

int m3dFeatureBaseCollectionC::scale(double factor)
{
    scaleChildren(factor, mzComStringC());
    return 1;
}

int m3dFeatureBaseCollectionC::transform(const double m[16])
{
    transformChildren(m, mzComStringC());
    return 1;
}

bool m3dFeatGenC::paramExtent(double &extent) const
{
    extent = 0.0;
    const metaTreePtrT param = findChild(mzComStringC("PARAM"));
    if (!param)
        return false;
    int ok = 0;
    const double value = metaObjListValContainerT<double>(param, false).at(0, &ok);
    if (ok)
        extent = value;
    return ok != 0;
}

int m3dFeatGenC::side() const
{
    return paramAxisOf(findChild(mzComStringC("PARAM")));
}

void m3dFeatGenC::setParam(double extent, int side)
{
    const double values[3] = {extent, side == 1 ? 1.0 : 0.0, side == 2 ? 1.0 : 0.0};
    metaObjListValContainerT<double>(getOrAddChild(mzComStringC("PARAM")), false).setValues(values, 3);
}

m3dFeatGenC m3dFeatureBaseCollectionC::findByName(const mzComStringC &name) const
{
    if (!node())
        return m3dFeatGenC();
    const mzComStringC history = m3dFeatAlternateHistoryC::classKey();
    for (metaTreePtrT child = node()->firstChild; child; child = child->next) {
        const m3dFeatGenC feature(child, false);
        if (metaGetName(feature) == name)
            return feature;
        if (const metaTreePtrT alternate = feature.findChild(history)) {
            const m3dFeatGenC found = m3dFeatureBaseCollectionC(alternate, false).findByName(name);
            if (found.node())
                return found;
        }
    }
    return m3dFeatGenC();
}

m3dFeatGenC m3dFeatureBaseCollectionC::findByKeyAndName(const mzComStringC &key, const mzComStringC &name) const
{
    if (!node())
        return m3dFeatGenC();
    for (metaTreePtrT child = node()->firstChild; child; child = child->next)
        if (S::nameEquals(child, key.qString()) && metaGetName(m3dFeatGenC(child, false)) == name)
            return m3dFeatGenC(child, false);
    return m3dFeatGenC();
}

metaTreePtrT m3dFeatureBaseCollectionC::insertFeatureAfter(metaTreePtrT feature, metaTreePtrT after, bool copy)
{
    if (!node() || !feature)
        return nullptr;
    const metaTreePtrT linked = copy ? S::deepCopy(feature) : S::detach(feature);
    if (after && after->parent == node())
        S::insertAfter(linked, after);
    else
        S::appendChildren(linked, node());
    m_cache.clear();
    return linked;
}

bool m3dIsNegativePart(const m3dPartC &part)
{
    const metaTreePtrT type = part.findChild(mzComStringC("MTYP"));
    return type && metaObjStrC(type, false).get() == mzComStringC("NEG");
}

m3dSketchC m3dFeatBodyC::sketch() const
{
    const metaTreePtrT used = findChild(mzComStringC("USED"));
    if (!used)
        return m3dSketchC();
    const mzComStringC name = metaObjStrC(used, false).get();
    const m3dFeatureBaseCollectionC list(parentNode(), false);
    return m3dSketchC(list.findByKeyAndName(m3dSketchC::classKey(), name).node(), false);
}

double m3dFeatExtrudeC::getExtDftAngle() const
{
    double angle = 0.0;
    return readDouble(*this, "EXTDFTANGLE", angle) ? angle : 0.0;
}
