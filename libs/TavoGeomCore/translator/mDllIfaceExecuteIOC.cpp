#include "TavoGeomCore/translator/mDllIfaceExecuteIOC.h"

namespace S = metaTreeStore;

namespace {

mzComStringC pageId(metaTreePtrT page)
{
    return metaObjStrC(metaObjectC(page, false).findChild(mzComStringC("ID")), false).get();
}

} // namespace

void mDllIfaceOptionPageListC::applyPages(const metaObjectC &other)
{
    if (!hasNode() || !other.hasNode())
        return;
    // Index this list's pages once, so that large lists do not cost a scan per page.
    QHash<QString, metaTreePtrT> byId;
    for (metaTreePtrT page = node()->firstChild; page; page = page->next) {
        const QString id = pageId(page).qString().toUpper();
        if (!byId.contains(id))
            byId.insert(id, page);
    }
    for (metaTreePtrT page = other.node()->firstChild; page; page = page->next) {
        const QString id = pageId(page).qString().toUpper();
        metaTreePtrT copy = S::deepCopy(page);
        if (metaTreePtrT old = byId.value(id)) {
            S::insertBefore(copy, old);
            S::freeNode(S::detach(old));
        } else {
            S::appendChildren(copy, node());
        }
        byId.insert(id, copy);
    }
    S::countModifications(1);
}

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
