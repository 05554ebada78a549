#pragma once
// Detail levels of a part ("PARTLOD"): named levels, each with the list of
// the feature names it leaves out.

#include "TavoGeomCore/meta/metaObjKeyContainer.h"
#include "TavoGeomCore/meta/metaObjListContainer.h"
#include "TavoGeomCore/schema/m3dPart.h"

class m3dPartDetailLevelExcludeFeatureListC : public metaObjListStrContainerC
{
    META_OBJECT_CLASS(m3dPartDetailLevelExcludeFeatureListC, metaObjListStrContainerC, "PARTLODEXCFEATLST")
};

class m3dPartDetailLevelEntryC : public metaObjectC
{
    META_OBJECT_CLASS(m3dPartDetailLevelEntryC, metaObjectC, "PARTLODENT")

    META_ATTR_STR(NAME)
    m3dPartDetailLevelExcludeFeatureListC objExcludeFeatures()
    {
        return m3dPartDetailLevelExcludeFeatureListC(
                getOrAddChild(m3dPartDetailLevelExcludeFeatureListC::classKey()), false);
    }
};

class m3dPartDetailLevelEntriesC : public metaObjKeyContainerTemplateC<m3dPartDetailLevelEntryC>
{
    META_OBJECT_CLASS(m3dPartDetailLevelEntriesC, metaObjKeyContainerTemplateC<m3dPartDetailLevelEntryC>,
                      "PARTLODENTS")
};

class m3dPartDetailLevelC : public metaObjectC
{
    META_OBJECT_CLASS(m3dPartDetailLevelC, metaObjectC, "PARTLOD")

    m3dPartDetailLevelEntriesC objEntries()
    {
        return m3dPartDetailLevelEntriesC(getOrAddChild(m3dPartDetailLevelEntriesC::classKey()), false);
    }
};
