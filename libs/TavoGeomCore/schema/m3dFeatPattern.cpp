#include "TavoGeomCore/schema/m3dFeatPattern.h"

namespace S = metaTreeStore;

bool m3dFeatPatternBaseFeatC::basePoint(double &x, double &y, double &z) const
{
    x = y = z = 0.0;
    const metaTreePtrT point = findChild(mObjPoint3dC::classKey());
    return point && mObjPoint3dC(point, false).get(x, y, z);
}

int m3dFeatPatternC::selfIntersecting() const
{
    const metaTreePtrT flag = findChild(mzComStringC("PATSELFINT"));
    return flag ? metaObjIntC(flag, false).get() : 0;
}

m3dFeatPatternC m3dFeatPatternC::findByBaseFeature(const m3dFeatureBaseCollectionC &list,
                                                   const mzComStringC &name)
{
    if (!list.node())
        return m3dFeatPatternC();
    const QString patternKey = classKey().qString();
    const mzComStringC baseKey = m3dFeatPatternBaseFeatC::classKey();
    for (metaTreePtrT child = list.node()->firstChild; child; child = child->next) {
        if (!S::nameEquals(child, patternKey))
            continue;
        const m3dFeatPatternC pattern(child, false);
        const metaTreePtrT base = pattern.findChild(baseKey);
        if (base && metaGetName(m3dFeatPatternBaseFeatC(base, false)) == name)
            return pattern;
    }
    return m3dFeatPatternC();
}
