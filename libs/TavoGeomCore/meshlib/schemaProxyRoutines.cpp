#include "TavoGeomCore/meshlib/schemaProxyRoutines.h"

#include "TavoGeomCore/meta/mzIMetaTreeApi.h"
#include "TavoGeomCore/schema/kFormDoc.h"
#include "TavoGeomCore/schema/m3dParamEntity.h"
#include "TavoCore/mzcom/mzComVariantArray.h"

namespace {

bool isNameWithKey(metaTreePtrT node, const mzComStringC &key)
{
    if (!node)
        return false;
    bool name = false;
    if (metaTreeApi()->isName(node, name) != 0 || !name)
        return false;
    return metaTreeNodeText(node) == key;
}

} // namespace

mzComStringC keyDOCUMENT()
{
    return kFormDocBaseC::classKey();
}

mzComStringC keyCHECKINOUT()
{
    return kFormHeaderC::classKey();
}

mzComStringC keyPANNOIREFS()
{
    return m3dParamAnnotationInstanceReferencesC::classKey();
}

bool isKeyDOCUMENT(metaTreePtrT node)
{
    return isNameWithKey(node, keyDOCUMENT());
}

bool isKeyCHECKINOUT(metaTreePtrT node)
{
    return isNameWithKey(node, keyCHECKINOUT());
}

mzComVariantC invokeDispatchMethod(mzIDispatchC &target, const mzComStringC &method, int first, int second,
                                   int third)
{
    mzComVariantArrayC arguments;
    for (int value : {first, second, third})
        arguments.append(mzComVariantC(value));
    return target._invoke(method, arguments);
}
