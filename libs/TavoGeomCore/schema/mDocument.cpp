#include "TavoGeomCore/schema/mDocument.h"

#include "TavoGeomCore/meta/metaObjectCustomStorage.h"
#include "TavoGeomCore/meta/metaTreeTextReader.h"

bool mDocumentAttrC::storeClassificationInfo(const mDocClassifyListC &list)
{
    if (!list.isKey(mDocClassifyListC::classKey()))
        return false;
    CLASSIFICATIONINFO(list.writeToString(true));
    return true;
}

mDocClassifyListC mDocumentAttrC::loadClassificationInfo()
{
    int ok = 0;
    const mzComStringC text = CLASSIFICATIONINFO(&ok);
    if (!ok || text.isEmpty())
        return mDocClassifyListC();
    const metaTreePtrT chain = metaTreeTextReader().parse(text.qString());
    // Only a single list is taken; anything else is not what was stored.
    if (!chain || chain->next || !metaTreeStore::nameEquals(chain, mDocClassifyListC::classKey().qString())) {
        metaTreeStore::freeNode(chain);
        return mDocClassifyListC();
    }
    metaTreeFinishAfterRead(chain, true);
    return mDocClassifyListC(chain, true);
}
