#include "TavoGeomCore/mdlliface/mDllIfaceOptionPageC.h"

#include <QHash>

namespace S = metaTreeStore;

namespace {

const mzComStringC &idKey()
{
    static const mzComStringC key("ID");
    return key;
}

// The ID of an element, read with the getter (an element without ID gets an
// empty one, as every reader of the schema does).
QString elementId(metaTreePtrT element)
{
    return metaObjStrC(metaObjectC(element, false).getOrAddChild(idKey()), false).get().qString();
}

bool hasId(const metaObjectC &element)
{
    return element.hasNode() && element.hasChild(idKey());
}

// The page's container with that key, appended when absent.
metaTreePtrT containerOf(metaObjectC &page, const char *key)
{
    return page.getOrAddChild(mzComStringC(key));
}

// The first child of the container named elementKey whose ID matches.
metaTreePtrT findElement(metaTreePtrT container, const QString &elementKey, const QString &id)
{
    if (!container)
        return nullptr;
    for (metaTreePtrT child = container->firstChild; child; child = child->next) {
        if (S::nameEquals(child, elementKey) && mDllIfaceSameId(elementId(child), id))
            return child;
    }
    return nullptr;
}

metaTreePtrT addElement(metaObjectC &page, const char *containerKey, const QString &elementKey, const QString &id)
{
    const metaTreePtrT container = containerOf(page, containerKey);
    if (!container)
        return nullptr;
    if (metaTreePtrT found = findElement(container, elementKey, id))
        return found;
    const metaTreePtrT element = S::appendNewNameChild(container, elementKey);
    metaObjStrC(metaObjectC(element, false).getOrAddChild(idKey()), false).set(mzComStringC(id));
    return element;
}

bool delElement(metaObjectC &page, const char *containerKey, const QString &elementKey, const QString &id)
{
    const metaTreePtrT found = findElement(containerOf(page, containerKey), elementKey, id);
    if (!found)
        return false;
    S::freeNode(S::detach(found));
    return true;
}

// This page's elements of one kind by case-folded ID, first match kept, so
// that merging two pages costs one pass over each instead of a scan per
// element.
class ElementIndex
{
public:
    ElementIndex(metaTreePtrT container, const QString &elementKey) : m_key(elementKey)
    {
        for (metaTreePtrT child = container ? container->firstChild : nullptr; child; child = child->next)
            add(child);
    }
    metaTreePtrT find(const QString &id) const { return m_byId.value(id.toCaseFolded()); }
    void add(metaTreePtrT element)
    {
        if (!S::nameEquals(element, m_key))
            return;
        const QString id = elementId(element).toCaseFolded();
        if (!m_byId.contains(id))
            m_byId.insert(id, element);
    }

private:
    QString m_key;
    QHash<QString, metaTreePtrT> m_byId;
};

// Groups and types: what this page lacks arrives as a copy.
void mergeMissing(mDllIfaceOptionPageC &target, mDllIfaceOptionPageC &source, const char *containerKey,
                  const QString &elementKey)
{
    const metaTreePtrT from = containerOf(source, containerKey);
    const metaTreePtrT into = containerOf(target, containerKey);
    if (!from || !into)
        return;
    ElementIndex index(into, elementKey);
    for (metaTreePtrT element = from->firstChild; element; element = element->next) {
        if (!S::nameEquals(element, elementKey) || index.find(elementId(element)))
            continue;
        const metaTreePtrT copy = S::deepCopy(element);
        S::appendChildren(copy, into);
        index.add(copy);
    }
}

// Both values present with tokens, and different.
bool valuesConflict(metaTreePtrT a, metaTreePtrT b)
{
    const mzComStringC val("VAL");
    const metaTreePtrT va = metaObjectC(a, false).findChild(val);
    const metaTreePtrT vb = metaObjectC(b, false).findChild(val);
    if (!va || !vb || !va->firstChild || !vb->firstChild)
        return false;
    return !S::treesEqual(va->firstChild, vb->firstChild, true);
}

} // namespace

// ------------------------------------------------------------------- the page

mDllIfaceOptItemC mDllIfaceOptionPageC::getOption(const QString &id)
{
    return mDllIfaceOptItemC(findElement(containerOf(*this, "OPTITEMS"), QStringLiteral("OPTITEM"), id), false);
}

mDllIfaceOptTypeC mDllIfaceOptionPageC::getType(const QString &id)
{
    return mDllIfaceOptTypeC(findElement(containerOf(*this, "OPTTYPES"), QStringLiteral("OPTTYPE"), id), false);
}

mDllIfaceOptGroupC mDllIfaceOptionPageC::getGroup(const QString &id)
{
    return mDllIfaceOptGroupC(findElement(containerOf(*this, "OPTGROUPS"), QStringLiteral("OPTGROUP"), id), false);
}

mDllIfaceOptItemC mDllIfaceOptionPageC::addOption(const QString &id)
{
    return mDllIfaceOptItemC(addElement(*this, "OPTITEMS", QStringLiteral("OPTITEM"), id), false);
}

mDllIfaceOptTypeC mDllIfaceOptionPageC::addType(const QString &id)
{
    return mDllIfaceOptTypeC(addElement(*this, "OPTTYPES", QStringLiteral("OPTTYPE"), id), false);
}

mDllIfaceOptGroupC mDllIfaceOptionPageC::addGroup(const QString &id)
{
    return mDllIfaceOptGroupC(addElement(*this, "OPTGROUPS", QStringLiteral("OPTGROUP"), id), false);
}

bool mDllIfaceOptionPageC::delOption(const QString &id)
{
    return delElement(*this, "OPTITEMS", QStringLiteral("OPTITEM"), id);
}

bool mDllIfaceOptionPageC::delType(const QString &id)
{
    return delElement(*this, "OPTTYPES", QStringLiteral("OPTTYPE"), id);
}

bool mDllIfaceOptionPageC::delGroup(const QString &id)
{
    return delElement(*this, "OPTGROUPS", QStringLiteral("OPTGROUP"), id);
}

void mDllIfaceOptionPageC::setFrom(const metaObjectC &other)
{
    if (hasNode() && other.hasNode())
        assignContent(other.node(), true);
}

void mDllIfaceOptionPageC::mergeFromPage(mDllIfaceOptionPageC &other)
{
    if (!hasNode() || !other.hasNode() || other.node() == node())
        return;
    mergeMissing(*this, other, "OPTGROUPS", QStringLiteral("OPTGROUP"));
    mergeMissing(*this, other, "OPTTYPES", QStringLiteral("OPTTYPE"));

    const QString itemKey = QStringLiteral("OPTITEM");
    const metaTreePtrT from = containerOf(other, "OPTITEMS");
    const metaTreePtrT into = containerOf(*this, "OPTITEMS");
    ElementIndex index(into, itemKey);
    for (metaTreePtrT item = from->firstChild; item; item = item->next) {
        if (!S::nameEquals(item, itemKey))
            continue;
        if (const metaTreePtrT mine = index.find(elementId(item))) {
            // Two modules disagree on the value: the merged option has none.
            if (valuesConflict(mine, item))
                metaObjectC(mine, false).removeChild(mzComStringC("VAL"));
            continue;
        }
        const metaTreePtrT copy = S::deepCopy(item);
        S::appendChildren(copy, into);
        index.add(copy);
    }
}

mDllIfaceOptionPageC mDllIfaceOptionPageC::mergedCopyWithPage(mDllIfaceOptionPageC &other) const
{
    mDllIfaceOptionPageC copy(cloneNode(true), true);
    copy.mergeFromPage(other);
    return copy;
}

void mDllIfaceOptionPageC::updateFieldsFromPage(mDllIfaceOptionPageC &source)
{
    if (!hasNode() || !source.hasNode())
        return;
    const QString itemKey = QStringLiteral("OPTITEM");
    const metaTreePtrT from = containerOf(source, "OPTITEMS");
    const ElementIndex index(containerOf(*this, "OPTITEMS"), itemKey);
    for (metaTreePtrT node = from->firstChild; node; node = node->next) {
        if (!S::nameEquals(node, itemKey))
            continue;
        mDllIfaceOptItemC theirs(node, false);
        mDllIfaceOptItemC mine(index.find(elementId(node)), false);
        if (!mine.hasNode() || mine.node() == node)
            continue;
        if (mine.getTYP().qString() == theirs.getTYP().qString() && theirs.hasValue())
            mine.copyValueFrom(theirs);
    }
}

// ------------------------------------------------------------------ page lists

mDllIfaceOptionPageC mDllIfaceOptionPageListBaseC::findPage(const QString &id) const
{
    for (metaTreePtrT page = hasNode() ? node()->firstChild : nullptr; page; page = page->next) {
        if (mDllIfaceSameId(elementId(page), id))
            return mDllIfaceOptionPageC(page, false);
    }
    return mDllIfaceOptionPageC();
}

bool mDllIfaceOptionPageListBaseC::delPage(const QString &id)
{
    const mDllIfaceOptionPageC page = findPage(id);
    if (!page.hasNode())
        return false;
    S::freeNode(S::detach(page.node()));
    return true;
}

bool mDllIfaceOptionPageListBaseC::addPageIfMissing(const mDllIfaceOptionPageC &page)
{
    if (!hasNode() || !hasId(page) || hasPage(elementId(page.node())))
        return false;
    appendChildNode(S::deepCopy(page.node()), false);
    return true;
}

bool mDllIfaceOptionPageListBaseC::mergeWithPage(const mDllIfaceOptionPageC &page)
{
    if (!hasId(page))
        return false;
    mDllIfaceOptionPageC mine = findPage(elementId(page.node()));
    mDllIfaceOptionPageC theirs(page.node(), false);
    if (mine.hasNode())
        mine.mergeFromPage(theirs);
    else
        addPageIfMissing(page);
    return true;
}

bool mDllIfaceOptionPageListBaseC::mergeWithPages(const mDllIfaceOptionPageListBaseC &other)
{
    // The count is read again at every step: the other list may be this one.
    for (int i = 0; i < other.count(); ++i)
        mergeWithPage(other.at(i));
    return true;
}

bool mDllIfaceOptionPageListBaseC::updatePage(const mDllIfaceOptionPageC &page) const
{
    if (!hasId(page))
        return false;
    mDllIfaceOptionPageC stored = findPage(elementId(page.node()));
    if (!stored.hasNode())
        return false;
    mDllIfaceOptionPageC(page.node(), false).updateFieldsFromPage(stored);
    return true;
}

bool mDllIfaceOptionPageListBaseC::updatePages(const mDllIfaceOptionPageListBaseC &other) const
{
    if (!other.hasNode())
        return false;
    for (metaTreePtrT page = other.node()->firstChild; page; page = page->next)
        updatePage(mDllIfaceOptionPageC(page, false));
    return true;
}

void mDllIfaceOptionPageListBaseC::setFrom(const metaObjectC &other)
{
    if (hasNode() && other.hasNode())
        assignContent(other.node(), true);
}

mDllIfaceOptionPageC mDllIfaceOptionPageListBaseC::appendNew(const mzComStringC &key)
{
    if (!hasNode())
        return mDllIfaceOptionPageC();
    return mDllIfaceOptionPageC(addEmptyChild(key), false);
}

void mDllIfaceOptionPageListBaseC::applyPages(const metaObjectC &given)
{
    const mDllIfaceOptionPageListBaseC pages(given.node(), false);
    pages.updatePages(*this);
    mergeWithPages(pages);
}
