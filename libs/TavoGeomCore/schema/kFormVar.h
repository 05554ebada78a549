#pragma once
// Variables of project-shell documents and the document's variants. One
// variable is a "VAR" node in three places: its description in
// "VARIABLES", its current value in "CURVARSET" and its value in each row
// ("VARSET") of the variable table; equal names ("VARNAME") tie them.

#include "TavoGeomCore/schema/kFormBase.h"

class kFormVarBaseC : public kFormBaseC
{
    META_OBJECT_CLASS(kFormVarBaseC, kFormBaseC, "VAR")

    META_ATTR_STR(VARNAME)
    META_ATTR_INT(VARDELETED)
};

class kFormVarDescC : public kFormVarBaseC
{
    META_OBJECT_CLASS(kFormVarDescC, kFormVarBaseC, "VAR")

    // The type code ("T" text, "Z" number; empty counts as "T").
    META_ATTR_STR(VARTYPE)
    META_ATTR_STR(VARUNIT)
    META_ATTR_STR(VARDESC)
    META_ATTR_DOUBLE(VARPREC)
    META_ATTR_STR(VARTNAME)
    META_ATTR_INT(VARHIDDEN)
};

class kFormVarDescriptC : public kFormVarDescC
{
    META_OBJECT_CLASS(kFormVarDescriptC, kFormVarDescC, "VAR")

    META_ATTR_DOUBLE(AUTOVAR)
};

class kFormVarValueC : public kFormVarBaseC
{
    META_OBJECT_CLASS(kFormVarValueC, kFormVarBaseC, "VAR")

    META_ATTR_STR(VARVALUE)
};

class kFormVariantC : public kFormBaseC
{
    META_OBJECT_CLASS(kFormVariantC, kFormBaseC, "VARIANT")

    // The variable that selects the variant and its value for it.
    META_ATTR_STR(VARNAME)
    META_ATTR_STR(VARVALUE)
    META_ATTR_STR(PREVIEW)
    META_ATTR_STR(PREVIEW3D)
    META_CHILD(WANTFILES, kFormDocWantFilesC)
    META_CHILD(BITMAPS, kFormDocBitmapsFilesC)
    META_CHILD(TVAUTOCREATEBMPFROMVIEW, kFormDocAutoCreateViewsC)
};

// The variant of a referenced document that a reference selects.
class kFormVariantRefC : public kFormBaseC
{
    META_OBJECT_CLASS(kFormVariantRefC, kFormBaseC, "VARIANTREF")

    META_ATTR_STR(VARNAME)
    META_ATTR_STR(VARVALUE)
};

class kFormVarDescSetBaseC : public metaObjKeyContainerTemplateC<kFormVarDescC>
{
    META_OBJECT_CONSTRUCTORS(kFormVarDescSetBaseC, metaObjKeyContainerTemplateC<kFormVarDescC>)
};

class kFormVariableSetC : public kFormVarDescSetBaseC
{
    META_OBJECT_CLASS(kFormVariableSetC, kFormVarDescSetBaseC, "VARIABLES")
};

class kFormVarValueSetBaseC : public metaObjKeyContainerTemplateC<kFormVarValueC>
{
    META_OBJECT_CONSTRUCTORS(kFormVarValueSetBaseC, metaObjKeyContainerTemplateC<kFormVarValueC>)

    // The first "VAR" named name (case-sensitive); a view without node when
    // there is none. Entries without VARNAME get an empty one.
    kFormVarValueC getVar(const mzComStringC &name);
};

class kFormCurVarSetC : public kFormVarValueSetBaseC
{
    META_OBJECT_CLASS(kFormCurVarSetC, kFormVarValueSetBaseC, "CURVARSET")
};

class kFormVarTabLineC : public kFormVarValueSetBaseC
{
    META_OBJECT_CLASS(kFormVarTabLineC, kFormVarValueSetBaseC, "VARSET")
};

class kFormVarTableC : public metaObjKeyContainerTemplateC<kFormVarTabLineC>
{
    META_OBJECT_CLASS(kFormVarTableC, metaObjKeyContainerTemplateC<kFormVarTabLineC>, "VARSETTABLE")
};

class kFormVariantsC : public metaObjKeyContainerTemplateC<kFormVariantC>
{
    META_OBJECT_CLASS(kFormVariantsC, metaObjKeyContainerTemplateC<kFormVariantC>, "VARIANTS")
};

class kFormVariantRefsC : public metaObjKeyContainerTemplateC<kFormVariantRefC>
{
    META_OBJECT_CLASS(kFormVariantRefsC, metaObjKeyContainerTemplateC<kFormVariantRefC>, "VARIANTREFS")
};
