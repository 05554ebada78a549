#include "TavoGeomCore/translator/mDllIfaceExecuteIOC.h"

namespace S = metaTreeStore;

bool mDllIfaceExecuteIOC::isExecuteIO(metaTreePtrT node)
{
    return S::isName(node) && S::text(node) == QLatin1String("IFACEEXEIO");
}

metaTreePtrT mDllIfaceExecuteIOC::dataOf(const char *key) const
{
    metaTreePtrT holder = findChild(mzComStringC(key));
    return holder ? holder->firstChild : nullptr;
}

void mDllIfaceExecuteIOC::setData(const char *key, metaTreePtrT node, bool copy)
{
    if (!hasNode())
        return;
    const mzComStringC k(key);
    while (removeChild(k)) {
    }
    metaTreePtrT value = nullptr;
    if (node)
        value = copy ? S::deepCopy(node) : S::detach(node);
    addChild(k, value, false);
}

metaTreePtrT mDllIfaceExecuteIOC::takeData(const char *key)
{
    metaTreePtrT data = dataOf(key);
    return data ? S::detach(data) : nullptr;
}
