#pragma once
// Extended attributes of documents: texts, numbers and variable
// descriptions, told apart by their node key, in plain lists and in a
// dictionary of lists by language ("default" names the entries that apply
// to every language).

#include "TavoGeomCore/meta/metaInterfaceRegistry.h"
#include "TavoGeomCore/meta/metaObjKeyContainer.h"
#include "TavoGeomCore/meta/metaObjListContainer.h"

// The part every kind of extended attribute has.
class mExtAttrBaseC : public metaObjectC
{
    META_OBJECT_CONSTRUCTORS(mExtAttrBaseC, metaObjectC)

    META_ATTR_STR(DESC)
    META_ATTR_STR(NAME)
    META_ATTR_STR(CUSTOM)

    // The value as text. This version asks the class registered for the
    // node's key; the empty text when there is none.
    virtual mzComStringC getValueAsString();
    // The entry describes a variable (viewed then as mExtAttrVarC).
    bool isVar() const;

    // The classes of extended attributes by key.
    static metaInterfaceRegistry *&registry();
};

class mExtAttrStrC : public mExtAttrBaseC
{
    META_OBJECT_CLASS(mExtAttrStrC, mExtAttrBaseC, "EXTATTRSTR")

    META_ATTR_STR(VALUE)

    mzComStringC getValueAsString() override { return VALUE(); }
    // A view of a new parentless entry; with owned set the view frees it.
    static mExtAttrStrC createNew(bool owned) { return newNode(owned); }
};

class mExtAttrValC : public mExtAttrBaseC
{
    META_OBJECT_CLASS(mExtAttrValC, mExtAttrBaseC, "EXTATTRVAL")

    META_ATTR_DOUBLE(VALUE)

    // At most 14 significant digits, no trailing zeros.
    mzComStringC getValueAsString() override;
};

class mExtAttrVarC : public mExtAttrBaseC
{
    META_OBJECT_CLASS(mExtAttrVarC, mExtAttrBaseC, "EXTATTRVAR")

    META_ATTR_STR(VALUE)
    META_ATTR_STR(UNIT)
    META_ATTR_STR(TYPE)
    META_ATTR_STR(SOURCETYPE)
    META_ATTR_INT(DATATYPE)
    META_ATTR_INT(VISIBLE)

    mzComStringC getValueAsString() override { return VALUE(); }
};

// Extended attributes of any kind, in order.
class mExtAttrListC : public metaObjListObjectCommonBaseTemplateC<mExtAttrBaseC>
{
    META_OBJECT_CLASS(mExtAttrListC, metaObjListObjectCommonBaseTemplateC<mExtAttrBaseC>, "EXTATTRLIST")

    // A new entry without value named by key ("EXTATTRSTR", "EXTATTRVAL" or
    // "EXTATTRVAR"), as the last child.
    mExtAttrBaseC append(const mzComStringC &key);
    // The first entry whose NAME equals name regardless of case; a view
    // without node when there is none. Entries without NAME stay as they are.
    mExtAttrBaseC findByName(const mzComStringC &name) const;
};

class mExtAttrLanguageIdentC : public metaObjStrC
{
    META_OBJECT_CLASS(mExtAttrLanguageIdentC, metaObjStrC, "ATTRLANGIDENT")
};

// One language of the dictionary: its identifier and its list.
class mExtAttrLanguagePairC : public metaObjDictPairTemplateC<mExtAttrLanguageIdentC, mExtAttrListC>
{
    typedef metaObjDictPairTemplateC<mExtAttrLanguageIdentC, mExtAttrListC> PairBase;
    META_OBJECT_CONSTRUCTORS(mExtAttrLanguagePairC, PairBase)

    mExtAttrLanguageIdentC objATTRLANGIDENT() { return key(); }
    int hasATTRLANGIDENT() const { return hasKey(); }
    mzComStringC ATTRLANGIDENT(int *ok = nullptr) { return key().get(ok); }
    void ATTRLANGIDENT(const mzComStringC &ident) { key().set(ident); }
    mExtAttrListC objEXTATTRLIST() { return value(); }
    int hasEXTATTRLIST() const { return hasValue(); }
};

class mExtAttrLanguageListC : public metaObjDictTemplateC<mExtAttrLanguageIdentC, mExtAttrListC>
{
    typedef metaObjDictTemplateC<mExtAttrLanguageIdentC, mExtAttrListC> DictBase;
    META_OBJECT_CLASS(mExtAttrLanguageListC, DictBase, "EXTLANGATTR")

    // A new "PAIR" as the last child.
    mExtAttrLanguagePairC append() { return DictBase::append(); }
    mExtAttrLanguagePairC at(int index) const { return DictBase::at(index); }
};
