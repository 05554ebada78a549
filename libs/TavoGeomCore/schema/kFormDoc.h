#pragma once
// Project-shell documents. A check-in, check-out or pool file has the root
// "CHECKINOUT" with the settings "HEADER" and the root "DOCUMENT"; an
// upgrade file the root "UPGRADE" with its "DOCUMENT". Every kind of
// document is a "DOCUMENT" node: the file it comes from tells which view
// applies. An assembly's "MEMBERS" holds complete member documents
// ("DOCUMENT") and references to documents of their own pool files
// ("DOCUMENTREF"), side by side.

#include "TavoGeomCore/schema/kFormVar.h"
#include "TavoGeomCore/schema/mDocument.h"

class kFormMemberSetC;
class kFormMemberRefSetC;

class kFormGlobalHeaderC : public kFormBaseC
{
    META_OBJECT_CLASS(kFormGlobalHeaderC, kFormBaseC, "HEADER")

    META_ATTR_STR(DESTPRJDIR)
    // Non-zero: temporary files are removed.
    META_ATTR_INT(RMTMPFILES)
};

// The identity of any document.
class kFormDocBaseRootC : public kFormBaseC
{
    META_OBJECT_CLASS(kFormDocBaseRootC, kFormBaseC, "DOCUMENT")

    META_ATTR_STR(CADIDENT)
    META_ATTR_STR(MIDENT)
    META_ATTR_STR(CADSYSTEM)

    // A view of a new free-standing "DOCUMENT"; unless owned the caller links
    // it into a tree, which then owns it.
    static kFormDocBaseRootC create(bool owned) { return newNode(owned); }
};

class kFormDocBaseC : public kFormDocBaseRootC
{
    META_OBJECT_CLASS(kFormDocBaseC, kFormDocBaseRootC, "DOCUMENT")

    // Default texts; NB may refer to current variables as "$NAME.".
    META_ATTR_STR(DEFAULTNB)
    META_ATTR_STR(DEFAULTNN)
    META_ATTR_STR(DEFAULTNT)
    META_ATTR_STR(DEFAULTLINA)
    META_CHILD(CURVARSET, kFormCurVarSetC)
    // Applied to placed members only when a component is above 0.
    META_CHILD(RGBCOLOR, kFormColorRGBC)

    // The member documents and, on the same "MEMBERS" node, the member
    // references.
    kFormMemberSetC objMEMBERS();
    int hasMEMBERS() const;
    kFormMemberRefSetC objMemberRefs();

    // The caller's data, kept unchanged: the "USERDATA" node, added when
    // missing; null without node.
    metaTreePtrT USERDATA();
    // Replaces the data by node (and the siblings after it) or a copy of
    // them; a node taken over must be free-standing. Returns "USERDATA".
    metaTreePtrT USERDATA(metaTreePtrT node, bool copy);
    int hasUSERDATA() const { return hasChild(mzComStringC("USERDATA")) ? 1 : 0; }

    // DEFAULTNB with every "$NAME." replaced by the current value of the
    // variable NAME (empty when there is none).
    mzComStringC resolveDefaultNB();
};

class kFormDocCheckinC : public kFormDocBaseC
{
    META_OBJECT_CLASS(kFormDocCheckinC, kFormDocBaseC, "DOCUMENT")

    META_ATTR_STR(PREVIEW)
    META_ATTR_STR(PREVIEW3D)
    META_ATTR_STR(EXTENSION)
    META_ATTR_STR(DEFTABFILE)
    META_ATTR_INT(SHOW3D)
    META_ATTR_STR(TVAUTOCREATEPRVFROMVIEW)
    META_CHILD(VARIABLES, kFormVariableSetC)
    META_CHILD(VARSETTABLE, kFormVarTableC)
    META_CHILD(VARIANTS, kFormVariantsC)
    META_CHILD(USEDFILES, kFormDocUsedFilesC)
    META_CHILD(WANTFILES, kFormDocWantFilesC)
    META_CHILD(BITMAPS, kFormDocBitmapsFilesC)
    META_CHILD(VIEWNAMES, kFormDocViewNamesC)
    META_CHILD(TVAUTOCREATEBMPFROMVIEW, kFormDocAutoCreateViewsC)
};

class kFormDocPoolC : public kFormDocCheckinC
{
    META_OBJECT_CLASS(kFormDocPoolC, kFormDocCheckinC, "DOCUMENT")

    META_ATTR_STR(VISNAME)
    META_ATTR_STR(VISDESC)
    META_ATTR_DOUBLE(UNITBASE)
};

class kFormDocCheckoutC : public kFormDocBaseC
{
    META_OBJECT_CLASS(kFormDocCheckoutC, kFormDocBaseC, "DOCUMENT")

    META_ATTR_STR(NORMIDENT)
    META_ATTR_STR(PRJPATH)
    META_CHILD(WANTFILES, kFormDocWantFilesC)
    META_CHILD(CREAOPTS, mDocumentCreationOptionsC)
};

// A member stored in a pool file of its own.
class kFormDocRefC : public kFormDocBaseC
{
    META_OBJECT_CLASS(kFormDocRefC, kFormDocBaseC, "DOCUMENTREF")

    META_ATTR_STR(RELATIVEPATH)
    META_ATTR_STR(DOCFILENAME)
    META_CHILD(VARIANTREFS, kFormVariantRefsC)
};

class kFormDocUpgradeC : public kFormDocBaseRootC
{
    META_OBJECT_CLASS(kFormDocUpgradeC, kFormDocBaseRootC, "DOCUMENT")

    META_CHILD(USEDFILES, kFormDocUsedFilesC)
    META_CHILD(VARSETTABLE, kFormVarTableC)
    META_CHILD(VARIANTS, kFormVariantsC)
};

// The "DOCUMENT" children of "MEMBERS".
class kFormMemberSetC : public metaObjKeyContainerTemplateC<kFormDocBaseC>
{
    META_OBJECT_CLASS(kFormMemberSetC, metaObjKeyContainerTemplateC<kFormDocBaseC>, "MEMBERS")

    using metaObjKeyContainerTemplateC<kFormDocBaseC>::append;
    // Links the free-standing node as the last child; the tree owns it.
    kFormDocBaseC append(metaTreePtrT document);
};

// The "DOCUMENTREF" children of "MEMBERS".
class kFormMemberRefSetC : public metaObjKeyContainerTemplateC<kFormDocRefC>
{
    META_OBJECT_CLASS(kFormMemberRefSetC, metaObjKeyContainerTemplateC<kFormDocRefC>, "MEMBERS")
};

class kFormHeaderC : public kFormBaseC
{
    META_OBJECT_CLASS(kFormHeaderC, kFormBaseC, "CHECKINOUT")

    META_CHILD(HEADER, kFormGlobalHeaderC)
    // The root document; view it as check-in, pool or check-out document.
    META_CHILD(DOCUMENT, kFormDocBaseC)

    static kFormHeaderC create(bool owned) { return newNode(owned); }
};

class kFormUpgradeHeaderC : public kFormBaseC
{
    META_OBJECT_CLASS(kFormUpgradeHeaderC, kFormBaseC, "UPGRADE")

    META_CHILD(DOCUMENT, kFormDocUpgradeC)

    static kFormUpgradeHeaderC create(bool owned) { return newNode(owned); }
};
