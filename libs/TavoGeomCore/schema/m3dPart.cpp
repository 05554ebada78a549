#include "TavoGeomCore/schema/m3dPart.h"

#include "TavoGeomCore/schema/m3dPartDetailLevel.h"

namespace {

const char *const keyITEMS = "ITEMS";

} // namespace

m3dPartDetailLevelC m3dPartC::objPartLod()
{
    return m3dPartDetailLevelC(getOrAddChild(m3dPartDetailLevelC::classKey()), false);
}

void m3dPartC::scaleContent(double factor)
{
    if (factor == 1.0 || !node())
        return;
    m3dGeomOpBaseC(getOrAddChild(mzComStringC(keyITEMS)), false).scale(factor);
    for (const char *key : {"CONNECT", "COSDRAW", "ANNOTATIONSETS", "PARTCONSTITEMS", "BBOX3D"})
        scaleChildIfPresent(mzComStringC(key), factor);
}

int m3dPartC::scale(double factor)
{
    scaleContent(factor);
    objTOOLDOCS().scale(factor);
    return 1;
}

int m3dPartC::transform(const double m[16])
{
    if (!node())
        return 1;
    m3dGeomOpBaseC(getOrAddChild(mzComStringC(keyITEMS)), false).transform(m);
    // Construction features keep their place.
    for (const char *key : {"CONNECT", "COSDRAW", "TOOLDOCS", "ANNOTATIONSETS", "BBOX3D"})
        transformChildIfPresent(mzComStringC(key), m);
    return 1;
}

metaTreePtrListC m3dPartC::collectPartNodes()
{
    metaTreePtrListC nodes;
    if (node())
        nodes.append(node());
    return nodes;
}

void m3dPartC::setUnitBase(double unitBase, bool withToolDocuments)
{
    if (unitBase == 0.0 || !node())
        return;
    m3dPartDocPrefsC prefs = objPARTPREFS();
    const double old = prefs.effectiveUnitBase();
    if (unitBase == old)
        return;
    const double factor = old / unitBase;
    scaleContent(factor);
    prefs.UNITBASE(unitBase);
    if (!withToolDocuments)
        return;
    m3dToolDocumentsC tools = objTOOLDOCS();
    for (int i = 0; i < tools.count(); ++i)
        tools.at(i).document().scale(factor);
}
