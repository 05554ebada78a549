#pragma once
// Option pages and page lists of interface modules. A page gathers the
// options of one page of a settings dialog with the types and groups it
// defines; page lists collect pages (a module's transfer pages, global pages,
// the pages a script hands over). Identifiers compare ignoring case and every
// lookup takes the first match in child order.
//
// Pages can be merged (the pages of several modules into one), and stored
// values can be carried over into a fresh page definition. A page or list
// without node reads as empty and its operations change nothing.

#include "TavoGeomCore/mdlliface/mDllIfaceOptItemC.h"

class mDllIfaceOptionPageC : public metaObjectC
{
    META_OBJECT_CLASS(mDllIfaceOptionPageC, metaObjectC, "OPTPAGE")

    MDLL_ATTR_STR(ID)
    MDLL_ATTR_STR(DESC)
    // The providing module's file name without extension.
    MDLL_ATTR_STR(MODULE)
    MDLL_ATTR_INT(PRIORITY)
    mDllIfaceOptShowInAppC objSHOWINAPP()
    {
        return mDllIfaceOptShowInAppC(getOrAddChild(mzComStringC("SHOWINAPP")), false);
    }
    mDllIfaceOptGroupListC objOPTGROUPS() { return mDllIfaceOptGroupListC(getOrAddChild(mzComStringC("OPTGROUPS")), false); }
    mDllIfaceOptTypeListC objOPTTYPES() { return mDllIfaceOptTypeListC(getOrAddChild(mzComStringC("OPTTYPES")), false); }
    mDllIfaceOptItemListC objOPTITEMS() { return mDllIfaceOptItemListC(getOrAddChild(mzComStringC("OPTITEMS")), false); }

    // Lookups append the container when the page has none; a view without
    // node when nothing matches.
    mDllIfaceOptItemC getOption(const QString &id);
    mDllIfaceOptTypeC getType(const QString &id);
    mDllIfaceOptGroupC getGroup(const QString &id);
    bool hasOption(const QString &id) { return getOption(id).hasNode(); }
    bool hasType(const QString &id) { return getType(id).hasNode(); }
    bool hasGroup(const QString &id) { return getGroup(id).hasNode(); }
    // The existing element with that ID, unchanged, else a new one carrying
    // only the ID.
    mDllIfaceOptItemC addOption(const QString &id);
    mDllIfaceOptTypeC addType(const QString &id);
    mDllIfaceOptGroupC addGroup(const QString &id);
    // Removes the first element with that ID and its subtree.
    bool delOption(const QString &id);
    bool delType(const QString &id);
    bool delGroup(const QString &id);

    // This page's children become copies of the other's; the key stays.
    void setFrom(const metaObjectC &other);
    // Adds the other's groups, types and options that this page lacks (as
    // copies). An option both have keeps this page's definition; its value
    // is dropped when both hold values and they differ.
    void mergeFromPage(mDllIfaceOptionPageC &other);
    // A new page owning a merged copy of this one; both stay unchanged.
    mDllIfaceOptionPageC mergedCopyWithPage(mDllIfaceOptionPageC &other) const;
    // Takes the stored values of the source's options into the options here
    // of the same ID and the same TYP; nothing else changes.
    void updateFieldsFromPage(mDllIfaceOptionPageC &source);
};

// The operations of every page list; each child is a page, whatever its key.
class mDllIfaceOptionPageListBaseC : public metaObjListObjectCommonBaseTemplateC<mDllIfaceOptionPageC>
{
public:
    using metaObjListObjectCommonBaseTemplateC::metaObjListObjectCommonBaseTemplateC;

    mDllIfaceOptionPageC findPage(const QString &id) const;
    bool hasPage(const QString &id) const { return findPage(id).hasNode(); }
    // Unlinks and frees the first page with that ID.
    bool delPage(const QString &id);
    // Appends a copy of the page (key included) unless the page has no ID or
    // this list holds a page with its ID.
    bool addPageIfMissing(const mDllIfaceOptionPageC &page);
    // Merges the page into the list's page of the same ID, or appends a copy;
    // false when the page has no ID.
    bool mergeWithPage(const mDllIfaceOptionPageC &page);
    bool mergeWithPages(const mDllIfaceOptionPageListBaseC &other);
    // The given page (a view: its tree changes) receives the values stored
    // in this list's page of the same ID; this list does not change. False
    // when there is no such page.
    bool updatePage(const mDllIfaceOptionPageC &page) const;
    // updatePage() for every page of the other list.
    bool updatePages(const mDllIfaceOptionPageListBaseC &other) const;
    // This list's children become copies of the other's.
    void setFrom(const metaObjectC &other);
    // A new empty page child with that key.
    mDllIfaceOptionPageC appendNew(const mzComStringC &key);

    // Option values that a caller hands over for a conversion: the given
    // pages' values go into the pages here (updatePages), then the given
    // pages are merged in (mergeWithPages), so pages and options that only
    // the caller names arrive as copies.
    void applyPages(const metaObjectC &given);
};

// The pages that scripts see and hand over.
class mDllIfaceOptionPageListC : public mDllIfaceOptionPageListBaseC
{
public:
    using mDllIfaceOptionPageListBaseC::mDllIfaceOptionPageListBaseC;
    mDllIfaceOptionPageListC() = default;
    // A new OPTPAGES node, owned when the flag is set.
    explicit mDllIfaceOptionPageListC(int owns)
        : mDllIfaceOptionPageListBaseC(metaTreeStore::newName(QStringLiteral("OPTPAGES")), owns != 0)
    {
    }
    static mzComStringC classKey() { return mzComStringC("OPTPAGES"); }
};

// A module's own transfer pages.
class mDllIfaceLocalOptionPagesC : public mDllIfaceOptionPageListBaseC
{
public:
    using mDllIfaceOptionPageListBaseC::mDllIfaceOptionPageListBaseC;
    static mzComStringC classKey() { return mzComStringC("TRANSFEROPTPAGES"); }
};

class mDllIfaceGlobalOptionPagesC : public mDllIfaceOptionPageListBaseC
{
public:
    using mDllIfaceOptionPageListBaseC::mDllIfaceOptionPageListBaseC;
    static mzComStringC classKey() { return mzComStringC("GLOBALOPTPAGES"); }
};
