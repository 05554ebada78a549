#pragma once
// Results of classifying a document: per classification ("DOCCLASSIFYINFO",
// named by NAME) the classes found, each with its parent classes and its
// variables with their values.

#include "TavoGeomCore/meta/metaObjKeyContainer.h"
#include "TavoGeomCore/meta/metaObjListContainer.h"

class mDocClassifyVarInfoC : public metaObjectC
{
    META_OBJECT_CLASS(mDocClassifyVarInfoC, metaObjectC, "DOCCLASSIFYVARINFO")

    META_ATTR_STR(VARID)
    META_ATTR_STR(VARNAME)
    META_ATTR_STR(TABVAR)
    META_ATTR_STR(VALUE)
    META_ATTR_STR(UNIT)
};

class mDocClassifyVarListC : public metaObjKeyContainerTemplateC<mDocClassifyVarInfoC>
{
    META_OBJECT_CLASS(mDocClassifyVarListC, metaObjKeyContainerTemplateC<mDocClassifyVarInfoC>,
                      "DOCCLASSIFYVARLIST")
};

class mDocClassifyIdInfoParentListC : public metaObjListStrContainerC
{
    META_OBJECT_CLASS(mDocClassifyIdInfoParentListC, metaObjListStrContainerC, "DOCCLASSPARENTLST")
};

class mDocClassifyIdInfoC : public metaObjectC
{
    META_OBJECT_CLASS(mDocClassifyIdInfoC, metaObjectC, "DOCCLASSIFYIDINFO")

    META_ATTR_STR(CLASSID)
    META_ATTR_STR(INSTID)
    META_CHILD(DOCCLASSPARENTLST, mDocClassifyIdInfoParentListC)
    META_CHILD(DOCCLASSIFYVARLIST, mDocClassifyVarListC)

    // CLASSID is the id, or the parent list holds it (exact comparisons).
    // Adds nothing to the tree.
    bool isClassOrDerived(const mzComStringC &classId) const;
};

class mDocClassifyIdListC : public metaObjKeyContainerTemplateC<mDocClassifyIdInfoC>
{
    META_OBJECT_CLASS(mDocClassifyIdListC, metaObjKeyContainerTemplateC<mDocClassifyIdInfoC>,
                      "DOCCLASSIFYIDLIST")
};

class mDocClassifyInfoC : public metaObjectC
{
    META_OBJECT_CLASS(mDocClassifyInfoC, metaObjectC, "DOCCLASSIFYINFO")

    META_ATTR_STR(NAME)
    META_CHILD(DOCCLASSIFYIDLIST, mDocClassifyIdListC)

    // The n-th class entry (from 0) that is the class or derives from it; a
    // view without node when there is none. Adds nothing to the tree.
    mDocClassifyIdInfoC findClassId(const mzComStringC &classId, int n = 0) const;
};

class mDocClassifyListC : public metaObjKeyContainerTemplateC<mDocClassifyInfoC>
{
    META_OBJECT_CLASS(mDocClassifyListC, metaObjKeyContainerTemplateC<mDocClassifyInfoC>,
                      "DOCCLASSIFYLIST")

    // The first classification named name (case-sensitive); a view without
    // node when there is none. Adds nothing to the tree.
    mDocClassifyInfoC findByName(const mzComStringC &name) const;
};

// A list on a new parentless node; owns tells whether the view frees it.
inline mDocClassifyListC createClassifyList(bool owns)
{
    return mDocClassifyListC::newNode(owns);
}
