#pragma once
// The class-definition schema: a small class system kept in meta trees.
// Definitions ("RCCDEF" in "RCDEFS") name typed properties (text, number,
// nested class, array) with defaults and list base classes ("RCBL");
// instances ("RCCINS") carry one value per property and an instance of each
// base class ("RCCIBC"), and property lookups search the instance first,
// then its bases. Property kinds pair up one to one: "RCDPS"/"RCIPS",
// "RCDPD"/"RCIPD", "RCDPCLASS"/"RCIPCLASS", "RCDPA"/"RCIPA".

#include "TavoGeomCore/meta/metaObjKeyContainer.h"
#include "TavoGeomCore/meta/metaObjListContainer.h"

class mRCClassDefinitionListC;

class mRCBaseC : public metaObjectC
{
    META_OBJECT_CONSTRUCTORS(mRCBaseC, metaObjectC)
};

// Common base of property definitions and property values.
class mRCClassPropertyBaseC : public mRCBaseC
{
    META_OBJECT_CONSTRUCTORS(mRCClassPropertyBaseC, mRCBaseC)
};

// ---------------------------------------------------------------------------
// Definitions

class mRCClassDefinitionPropertyC : public mRCClassPropertyBaseC
{
    META_OBJECT_CONSTRUCTORS(mRCClassDefinitionPropertyC, mRCClassPropertyBaseC)

    META_ATTR_STR(NAME)
};

class mRCClassDefinitionStringPropertyC : public mRCClassDefinitionPropertyC
{
    META_OBJECT_CLASS(mRCClassDefinitionStringPropertyC, mRCClassDefinitionPropertyC, "RCDPS")

    META_ATTR_STR(DEFVALUE)
};

class mRCClassDefinitionDoublePropertyC : public mRCClassDefinitionPropertyC
{
    META_OBJECT_CLASS(mRCClassDefinitionDoublePropertyC, mRCClassDefinitionPropertyC, "RCDPD")

    META_ATTR_DOUBLE(DEFVALUE)
};

class mRCClassDefinitionClassPropertyC : public mRCClassDefinitionPropertyC
{
    META_OBJECT_CLASS(mRCClassDefinitionClassPropertyC, mRCClassDefinitionPropertyC, "RCDPCLASS")

    // The name of the property's class.
    META_ATTR_STR(CLNM)
};

// The property definitions that make up an array.
class mRCClassDefinitionArrayDataC : public metaObjListObjectCommonBaseTemplateC<mRCClassDefinitionPropertyC>
{
    META_OBJECT_CLASS(mRCClassDefinitionArrayDataC, metaObjListObjectCommonBaseTemplateC<mRCClassDefinitionPropertyC>,
                      "RCDPAP")
};

class mRCClassDefinitionArrayPropertyC : public mRCClassDefinitionPropertyC
{
    META_OBJECT_CLASS(mRCClassDefinitionArrayPropertyC, mRCClassDefinitionPropertyC, "RCDPA")

    // The key of the element kind ("RCDPD", "RCDPS", "RCDPCLASS", "RCDPA").
    META_ATTR_STR(TYPE)
    META_ATTR_STR(SUBTYPE)
    META_CHILD(RCDPAP, mRCClassDefinitionArrayDataC)
};

// Property definitions of any kind, in order.
class mRCClassDefinitionPropertiesC : public metaObjListObjectCommonBaseTemplateC<mRCClassDefinitionPropertyC>,
                                      public mRCBaseC
{
    META_OBJECT_CLASS(mRCClassDefinitionPropertiesC, metaObjListObjectCommonBaseTemplateC<mRCClassDefinitionPropertyC>,
                      "RCDPL")
    META_OBJECT_TWO_BASES(metaObjListObjectCommonBaseTemplateC<mRCClassDefinitionPropertyC>)

    mRCClassDefinitionPropertiesC(const mRCClassDefinitionPropertiesC &other) = default;
    mRCClassDefinitionPropertiesC &operator=(const mRCClassDefinitionPropertiesC &other)
    {
        metaObjListContainerC::assign(other);
        return *this;
    }
};

// A value that is an int attribute: the node "RCIM" whose first child is
// the value. Non-zero excludes the base class from instances.
class mRCItemModifierC : public metaObjIntC, public mRCBaseC
{
    META_OBJECT_CLASS(mRCItemModifierC, metaObjIntC, "RCIM")
    META_OBJECT_TWO_BASES(metaObjIntC)

    mRCItemModifierC(const mRCItemModifierC &other) = default;
    mRCItemModifierC &operator=(const mRCItemModifierC &other)
    {
        metaObjectVirtualDataBaseC::assign(other);
        return *this;
    }
};

class mRCBaseClassDefinitionEntryC : public mRCBaseC
{
    META_OBJECT_CLASS(mRCBaseClassDefinitionEntryC, mRCBaseC, "RCBE")

    // The base class name.
    META_ATTR_STR(NAME)
    META_CHILD(RCIM, mRCItemModifierC)
};

class mRCBaseClassDefinitionEntriesC : public metaObjKeyContainerTemplateC<mRCBaseClassDefinitionEntryC>,
                                       public mRCBaseC
{
    META_OBJECT_CLASS(mRCBaseClassDefinitionEntriesC, metaObjKeyContainerTemplateC<mRCBaseClassDefinitionEntryC>,
                      "RCBL")
    META_OBJECT_TWO_BASES(metaObjKeyContainerTemplateC<mRCBaseClassDefinitionEntryC>)

    mRCBaseClassDefinitionEntriesC(const mRCBaseClassDefinitionEntriesC &other) = default;
    mRCBaseClassDefinitionEntriesC &operator=(const mRCBaseClassDefinitionEntriesC &other)
    {
        metaObjKeyContainerC::operator=(other);
        return *this;
    }
};

class mRCClassDefinitionC : public mRCBaseC
{
    META_OBJECT_CLASS(mRCClassDefinitionC, mRCBaseC, "RCCDEF")

    // The class name.
    META_ATTR_STR(NAME)
    META_CHILD(RCDPL, mRCClassDefinitionPropertiesC)
    META_CHILD(RCBL, mRCBaseClassDefinitionEntriesC)

    // The node is a Name node "RCCDEF".
    static bool isClassDefinition(metaTreePtrT node);
};

// ---------------------------------------------------------------------------
// Instances

class mRCClassInstanceC;

class mRCClassInstancePropertyC : public mRCClassPropertyBaseC
{
    META_OBJECT_CONSTRUCTORS(mRCClassInstancePropertyC, mRCClassPropertyBaseC)

    META_ATTR_STR(NAME)
};

class mRCClassInstanceStringPropertyC : public mRCClassInstancePropertyC
{
    META_OBJECT_CLASS(mRCClassInstanceStringPropertyC, mRCClassInstancePropertyC, "RCIPS")

    META_ATTR_STR(VALUE)
    void setVALUE(const mzComStringC &value) { VALUE(value); }
};

class mRCClassInstanceDoublePropertyC : public mRCClassInstancePropertyC
{
    META_OBJECT_CLASS(mRCClassInstanceDoublePropertyC, mRCClassInstancePropertyC, "RCIPD")

    META_ATTR_DOUBLE(VALUE)
    void setVALUE(double value) { VALUE(value); }
};

// Property values of any kind, in order.
class mRCClassInstancePropertyListBaseC : public metaObjListObjectCommonBaseTemplateC<mRCClassInstancePropertyC>,
                                          public mRCBaseC
{
    META_OBJECT_CONSTRUCTORS(mRCClassInstancePropertyListBaseC,
                             metaObjListObjectCommonBaseTemplateC<mRCClassInstancePropertyC>)
    META_OBJECT_TWO_BASES(metaObjListObjectCommonBaseTemplateC<mRCClassInstancePropertyC>)

    mRCClassInstancePropertyListBaseC(const mRCClassInstancePropertyListBaseC &other) = default;
    mRCClassInstancePropertyListBaseC &operator=(const mRCClassInstancePropertyListBaseC &other)
    {
        metaObjListContainerC::assign(other);
        return *this;
    }

    using metaObjListObjectCommonBaseTemplateC<mRCClassInstancePropertyC>::at;
    // A new child with the key as the last child.
    mRCClassInstancePropertyC append(const mzComStringC &key);
    // One property value per property definition, in definition order.
    void createFrom(const mRCClassDefinitionArrayDataC &definitions, mRCClassDefinitionListC &list);
    void createFrom(const mRCClassDefinitionPropertiesC &definitions, mRCClassDefinitionListC &list);

private:
    friend class mRCClassInstanceC;
    void createFromNode(metaTreePtrT definitions, mRCClassDefinitionListC &list, QStringList &path);
};

class mRCClassInstancePropertiesC : public mRCClassInstancePropertyListBaseC
{
    META_OBJECT_CLASS(mRCClassInstancePropertiesC, mRCClassInstancePropertyListBaseC, "RCIPL")
};

class mRCClassInstanceArrayDataC : public mRCClassInstancePropertyListBaseC
{
    META_OBJECT_CLASS(mRCClassInstanceArrayDataC, mRCClassInstancePropertyListBaseC, "RCIPAP")
};

class mRCClassInstanceArrayPropertyC : public mRCClassInstancePropertyC
{
    META_OBJECT_CLASS(mRCClassInstanceArrayPropertyC, mRCClassInstancePropertyC, "RCIPA")

    // The key of the element kind ("RCIPD", "RCIPS", "RCIPCLASS", "RCIPA").
    META_ATTR_STR(TYPE)
    META_ATTR_STR(SUBTYPE)
    META_CHILD(RCIPAP, mRCClassInstanceArrayDataC)
};

class mRCClassInstanceBaseClassesC;

class mRCClassInstanceC : public mRCBaseC
{
    META_OBJECT_CLASS(mRCClassInstanceC, mRCBaseC, "RCCINS")

    // The class name.
    META_ATTR_STR(NAME)
    META_CHILD(RCIPL, mRCClassInstancePropertiesC)
    // The property list becomes a copy of the given list: its token and
    // copies of all its elements with their subtrees, in order. A list view
    // without node leaves an empty RCIPL.
    void setRCIPL(const mRCClassInstancePropertiesC &properties);
    mRCClassInstanceBaseClassesC objRCCIBC();
    int hasRCCIBC() const;

    // Fills this instance from the definition: its name, one value per
    // property and an instance of every base class that the list defines.
    // A class that would contain itself is left out where it recurs.
    void createFromDefinition(mRCClassDefinitionC &definition, mRCClassDefinitionListC &list);
    // The property value named name in the instance, else in its base
    // instances in order; a view without node when there is none.
    mRCClassInstancePropertyC findProperty(const mzComStringC &name, int caseSensitive);

private:
    friend class mRCClassDefinitionListC;
    friend class mRCClassInstancePropertyListBaseC;
    void createFromDefinition(mRCClassDefinitionC &definition, mRCClassDefinitionListC &list, QStringList &path);
    mRCClassInstancePropertyC findProperty(const QString &name, bool caseSensitive, int depth);
};

class mRCClassInstanceClassPropertyC : public mRCClassInstancePropertyC
{
    META_OBJECT_CLASS(mRCClassInstanceClassPropertyC, mRCClassInstancePropertyC, "RCIPCLASS")

    // The instance that is the property's value.
    META_CHILD(RCCINS, mRCClassInstanceC)
};

class mRCClassInstanceBaseClassesC : public metaObjKeyContainerTemplateC<mRCClassInstanceC>, public mRCBaseC
{
    META_OBJECT_CLASS(mRCClassInstanceBaseClassesC, metaObjKeyContainerTemplateC<mRCClassInstanceC>, "RCCIBC")
    META_OBJECT_TWO_BASES(metaObjKeyContainerTemplateC<mRCClassInstanceC>)

    mRCClassInstanceBaseClassesC(const mRCClassInstanceBaseClassesC &other) = default;
    mRCClassInstanceBaseClassesC &operator=(const mRCClassInstanceBaseClassesC &other)
    {
        metaObjKeyContainerC::operator=(other);
        return *this;
    }
};

class mRCClassInstanceListC : public metaObjKeyContainerTemplateC<mRCClassInstanceC>, public mRCBaseC
{
    META_OBJECT_CLASS(mRCClassInstanceListC, metaObjKeyContainerTemplateC<mRCClassInstanceC>, "RCCINSLST")
    META_OBJECT_TWO_BASES(metaObjKeyContainerTemplateC<mRCClassInstanceC>)

    mRCClassInstanceListC(const mRCClassInstanceListC &other) = default;
    mRCClassInstanceListC &operator=(const mRCClassInstanceListC &other)
    {
        metaObjKeyContainerC::operator=(other);
        return *this;
    }
};

class mRCClassDefinitionListC : public metaObjKeyContainerTemplateC<mRCClassDefinitionC>, public mRCBaseC
{
    META_OBJECT_CLASS(mRCClassDefinitionListC, metaObjKeyContainerTemplateC<mRCClassDefinitionC>, "RCDEFS")
    META_OBJECT_TWO_BASES(metaObjKeyContainerTemplateC<mRCClassDefinitionC>)

    mRCClassDefinitionListC(const mRCClassDefinitionListC &other) = default;
    mRCClassDefinitionListC &operator=(const mRCClassDefinitionListC &other)
    {
        metaObjKeyContainerC::operator=(other);
        return *this;
    }

    // The first definition named name (case-sensitive); a view without
    // node when there is none.
    mRCClassDefinitionC find(const mzComStringC &name);
    // A new instance of the class into out, which owns its new node (and
    // frees the one it owned before); false, out unchanged, when the list
    // has no such class.
    bool createInstance(const mzComStringC &name, mRCClassInstanceC &out);

private:
    friend class mRCClassInstancePropertyListBaseC;
    bool createInstance(const mzComStringC &name, mRCClassInstanceC &out, QStringList &path);
};
