#include "TavoGeomCore/meta/prxMetaBaseI.h"

metaTreePtrT prxMetaNodeOf(mzIUnknown *proxy)
{
    const mzComPtrT<prxMetaBaseI> meta{mzComPtrC(proxy)};
    metaTreePtrT node = nullptr;
    if (meta)
        meta->getNode(node, 0);
    return node;
}
