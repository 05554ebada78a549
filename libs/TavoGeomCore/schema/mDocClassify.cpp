#include "TavoGeomCore/schema/mDocClassify.h"

namespace S = metaTreeStore;

namespace {

// The text of an entry's attribute without adding it: ok false when the
// attribute or its text is missing.
mzComStringC peekText(metaTreePtrT entry, const char *key, bool &ok)
{
    const metaTreePtrT attribute = entry ? metaTreeFindByKey(entry->firstChild, mzComStringC(key), 0) : nullptr;
    int found = 0;
    const mzComStringC text = metaObjStrC(attribute, false).get(&found);
    ok = found != 0;
    return text;
}

} // namespace

bool mDocClassifyIdInfoC::isClassOrDerived(const mzComStringC &classId) const
{
    bool ok = false;
    if (peekText(node(), "CLASSID", ok) == classId && ok)
        return true;
    const metaTreePtrT parents = findChild(mDocClassifyIdInfoParentListC::classKey());
    if (!parents)
        return false;
    for (metaTreePtrT p = parents->firstChild; p; p = p->next)
        if (S::isString(p) && S::text(p) == classId.qString())
            return true;
    return false;
}

mDocClassifyIdInfoC mDocClassifyInfoC::findClassId(const mzComStringC &classId, int n) const
{
    const metaTreePtrT list = findChild(mDocClassifyIdListC::classKey());
    if (!list || n < 0)
        return mDocClassifyIdInfoC();
    const QString entryKey = mDocClassifyIdInfoC::classKey().toQString();
    for (metaTreePtrT entry = list->firstChild; entry; entry = entry->next) {
        if (!S::nameEquals(entry, entryKey))
            continue;
        if (mDocClassifyIdInfoC(entry, false).isClassOrDerived(classId) && n-- == 0)
            return mDocClassifyIdInfoC(entry, false);
    }
    return mDocClassifyIdInfoC();
}

mDocClassifyInfoC mDocClassifyListC::findByName(const mzComStringC &name) const
{
    if (!node())
        return mDocClassifyInfoC();
    const QString entryKey = mDocClassifyInfoC::classKey().toQString();
    for (metaTreePtrT entry = node()->firstChild; entry; entry = entry->next) {
        bool ok = false;
        if (S::nameEquals(entry, entryKey) && peekText(entry, "NAME", ok) == name && ok)
            return mDocClassifyInfoC(entry, false);
    }
    return mDocClassifyInfoC();
}
