#pragma once
// The metadata every document of the schemas carries: names and
// identifiers with the attachments, a block of descriptive attributes with
// the classification and the extended attributes, and the preferences.
// The concrete documents (parts, assemblies, drawings, meshes) derive from
// these classes and give the node keys.

#include "TavoGeomCore/schema/mAttachment.h"
#include "TavoGeomCore/schema/mDocClassify.h"
#include "TavoGeomCore/schema/mExtAttr.h"

// The options a document is created with in a CAD project.
class mDocumentCreationOptionsC : public metaObjectC
{
    META_OBJECT_CLASS(mDocumentCreationOptionsC, metaObjectC, "CREAOPTS")
};

class mDocumentC : public metaObjectC
{
    META_OBJECT_CONSTRUCTORS(mDocumentC, metaObjectC)

    META_ATTR_STR(NAME)
    META_ATTR_STR(SHORTNAME)
    META_ATTR_STR(MIDENT)
    META_ATTR_INT(INSTID)
    META_CHILD(ATTACHSET, mAttachmentsC)
};

class mDocumentClassListC : public metaObjListStrContainerC
{
    META_OBJECT_CLASS(mDocumentClassListC, metaObjListStrContainerC, "DOCCLASSLST")
};

class mDocumentClassInfoC : public metaObjectC
{
    META_OBJECT_CLASS(mDocumentClassInfoC, metaObjectC, "DOCCLASSINFO")

    META_CHILD(DOCCLASSLST, mDocumentClassListC)
};

class mDocumentAttrC : public metaObjectC
{
    META_OBJECT_CONSTRUCTORS(mDocumentAttrC, metaObjectC)

    META_ATTR_STR(DESC)
    META_ATTR_STR(AUTHOR)
    META_ATTR_STR(COMPANY)
    META_ATTR_STR(CHANGEDATE)
    META_ATTR_STR(VERSION)
    META_ATTR_STR(VERSIONPRJ)
    META_ATTR_STR(VERSIONGEOM)
    // 1: the document is left out of bills of material.
    META_ATTR_INT(EXCLFROMBOM)
    // A whole "DOCCLASSIFYLIST" written as meta-tree text.
    META_ATTR_STR(CLASSIFICATIONINFO)
    META_CHILD(DOCCLASSINFO, mDocumentClassInfoC)
    META_CHILD(EXTATTRLIST, mExtAttrListC)
    META_CHILD(EXTLANGATTR, mExtAttrLanguageListC)

    // Writes the list as text into CLASSIFICATIONINFO; false, storing
    // nothing, unless the view's node is a "DOCCLASSIFYLIST".
    bool storeClassificationInfo(const mDocClassifyListC &list);
    // The stored list read back as a parentless list that the view owns; a
    // view without node when nothing is stored or the text is not a list.
    mDocClassifyListC loadClassificationInfo();
};

class mDocumentPrefsC : public metaObjectC
{
    META_OBJECT_CONSTRUCTORS(mDocumentPrefsC, metaObjectC)

    // The size of the document's length unit.
    META_ATTR_DOUBLE(UNITBASE)
    META_ATTR_DOUBLE(DESIGNUNITBASE)

    // UNITBASE read as lengths are converted with it: absent or 0 is 1.
    double effectiveUnitBase()
    {
        const double base = UNITBASE();
        return base == 0.0 ? 1.0 : base;
    }
};
