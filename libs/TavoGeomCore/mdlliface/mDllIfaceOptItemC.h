#pragma once
// The option schema of interface modules: the options a module offers
// (OPTITEM), the types a page defines for them (OPTTYPE) and the groups that
// arrange them (OPTGROUP). Every class is a typed view on one meta-tree node
// and keeps all its data in child nodes named by upper-case keys.
//
// Attributes follow the schema's general rules: getK() appends an absent K
// child (without value) and reads it, setK() writes the value token (a token
// of the other kind is left alone), hasK() only tests, objK() gives the child
// as its view class. Numbers, flags included, are number tokens.

#include "TavoGeomCore/meta/metaObjKeyContainer.h"
#include "TavoGeomCore/meta/metaObjListContainer.h"

// get/set/has/obj accessors of an attribute key.
#define MDLL_ATTR(K, Type, ArgType, View)                                                          \
    Type get##K(int *ok = nullptr) { return View(getOrAddChild(mzComStringC(#K)), false).get(ok); } \
    void set##K(ArgType value) { View(getOrAddChild(mzComStringC(#K)), false).set(value); }          \
    bool has##K() const { return hasChild(mzComStringC(#K)); }                                     \
    View obj##K() { return View(getOrAddChild(mzComStringC(#K)), false); }
#define MDLL_ATTR_STR(K) MDLL_ATTR(K, mzComStringC, const mzComStringC &, metaObjStrC)
#define MDLL_ATTR_INT(K) MDLL_ATTR(K, int, int, metaObjIntC)
#define MDLL_ATTR_DOUBLE(K) MDLL_ATTR(K, double, double, metaObjDoubleC)

// Identifiers of pages, options, types and groups compare ignoring case.
bool mDllIfaceSameId(const QString &a, const QString &b);

// What options and types share.
class mDllIfaceOptBaseC : public metaObjectC
{
    META_OBJECT_CONSTRUCTORS(mDllIfaceOptBaseC, metaObjectC)

    MDLL_ATTR_STR(ID)
    MDLL_ATTR_STR(DESC)
    // A base type name or the ID of a type of the same page.
    MDLL_ATTR_STR(TYP)
    MDLL_ATTR_DOUBLE(MIN)
    MDLL_ATTR_DOUBLE(MAX)
    MDLL_ATTR_DOUBLE(STEP)
    MDLL_ATTR_DOUBLE(NLINES)
    MDLL_ATTR_DOUBLE(GBT)
    MDLL_ATTR_STR(MASK)
    MDLL_ATTR_STR(FDLGCAP)
    MDLL_ATTR_STR(FDLGTYP)

    // Whether TYP names one of the base types exactly ("int", "str", "dbl",
    // "intsel", "strsel", "file", "bool", "compound", "dir"); appends nothing.
    bool isBaseType() const;
};

class mDllIfaceOptItemC : public mDllIfaceOptBaseC
{
    META_OBJECT_CLASS(mDllIfaceOptItemC, mDllIfaceOptBaseC, "OPTITEM")

    // The ID of the group that holds the option; empty: no group.
    MDLL_ATTR_STR(GROUP)
    // 1 hides the option in the user interface.
    void setHIG(double hidden) { metaObjDoubleC(getOrAddChild(mzComStringC("HIG")), false).set(hidden); }

    // The value (VAL, one or more tokens). The readers take the first token
    // and append nothing; the writers replace VAL by a new last child with
    // exactly one token of the written kind.
    mzComStringC strValue() const;
    double value() const;
    void setStrValue(const mzComStringC &text);
    void setValue(double number);
    bool hasValue() const { return hasChild(mzComStringC("VAL")); }
    // VAL becomes a copy of the other option's VAL; nothing changes when the
    // other has none.
    void copyValueFrom(const mDllIfaceOptItemC &other);

private:
    void replaceValue(metaTreePtrT token);
};

class mDllIfaceOptTypeC : public mDllIfaceOptBaseC
{
    META_OBJECT_CLASS(mDllIfaceOptTypeC, mDllIfaceOptBaseC, "OPTTYPE")
};

class mDllIfaceOptGroupC : public metaObjectC
{
    META_OBJECT_CLASS(mDllIfaceOptGroupC, metaObjectC, "OPTGROUP")

    MDLL_ATTR_STR(ID)
    MDLL_ATTR_STR(DESC)
    // Logical position (x, y) and size (width, height) of the group.
    metaObjPoint2dC objLPOS() { return metaObjPoint2dC(getOrAddChild(mzComStringC("LPOS")), false); }
    metaObjPoint2dC objLSIZ() { return metaObjPoint2dC(getOrAddChild(mzComStringC("LSIZ")), false); }
};

// The containers of a page.
class mDllIfaceOptItemListC : public metaObjKeyContainerTemplateC<mDllIfaceOptItemC>
{
public:
    using metaObjKeyContainerTemplateC::metaObjKeyContainerTemplateC;
};

class mDllIfaceOptTypeListC : public metaObjKeyContainerTemplateC<mDllIfaceOptTypeC>
{
public:
    using metaObjKeyContainerTemplateC::metaObjKeyContainerTemplateC;
};

class mDllIfaceOptGroupListC : public metaObjKeyContainerTemplateC<mDllIfaceOptGroupC>
{
public:
    using metaObjKeyContainerTemplateC::metaObjKeyContainerTemplateC;
};

// Names of the applications that show a page.
class mDllIfaceOptShowInAppC : public metaObjListStrContainerC
{
public:
    using metaObjListStrContainerC::metaObjListStrContainerC;
};
