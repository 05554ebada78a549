#pragma once
// m3d documents: the common class of parts and assemblies, their attribute
// and preference blocks, and the containers that hold a document inline
// (tool documents of a part, members of an assembly).
//
// The document operations are virtual; the versions here run the class
// registered under the node's key ("PART", "ASSEMBLY") in the document
// registry, so a plain m3dDocumentC view of a document works as its class.

#include "TavoGeomCore/schema/m3dGeomOpBase.h"
#include "TavoGeomCore/schema/m3dMate.h"
#include "TavoGeomCore/schema/mDocument.h"

class m3dAsmC;
class m3dDocumentC;
class m3dMembersC;
class m3dPartC;

class m3dDocAttrC : public m3dBaseObjC, public mDocumentAttrC
{
    META_OBJECT_CONSTRUCTORS(m3dDocAttrC, m3dBaseObjC)
    META_OBJECT_TWO_BASES(m3dBaseObjC)

    m3dDocAttrC(const m3dDocAttrC &other) = default;
    m3dDocAttrC &operator=(const m3dDocAttrC &other)
    {
        metaObjectVirtualDataBaseC::assign(other);
        return *this;
    }
};

class m3dPartAttrC : public m3dDocAttrC
{
    META_OBJECT_CLASS(m3dPartAttrC, m3dDocAttrC, "PARTATTR")

    // 1: the part is not cut in section views.
    META_ATTR_INT(IGNSECVIEWCUT)
};

class m3dAsmAttrC : public m3dDocAttrC
{
    META_OBJECT_CLASS(m3dAsmAttrC, m3dDocAttrC, "ASMATTR")
};

class m3dDocPrefsC : public mDocumentPrefsC
{
    META_OBJECT_CONSTRUCTORS(m3dDocPrefsC, mDocumentPrefsC)
};

class m3dPartDocPrefsC : public m3dDocPrefsC
{
    META_OBJECT_CLASS(m3dPartDocPrefsC, m3dDocPrefsC, "PARTPREFS")
};

class m3dAsmDocPrefsC : public m3dDocPrefsC
{
    META_OBJECT_CLASS(m3dAsmDocPrefsC, m3dDocPrefsC, "ASMPREFS")
};

// Red, green and blue as the colour type holds them.
class m3dColorRGBC : public metaObjPoint3dC
{
    META_OBJECT_CLASS(m3dColorRGBC, metaObjPoint3dC, "RGBCOLOR")
};

// A node that holds one document inline ("PART" or "ASSEMBLY") with the
// document's placement in MAT.
class m3dDocumentContainerC : public m3dGeomOpBaseC
{
    META_OBJECT_CONSTRUCTORS(m3dDocumentContainerC, m3dGeomOpBaseC)

    // The "PART" child, else the "ASSEMBLY" child, else a view without node;
    // creates nothing.
    m3dDocumentC document() const;
    m3dPartC objPART();
    int hasPART() const;
    m3dAsmC objASSEMBLY();
    int hasASSEMBLY() const;
    // Frees the held document and holds the node (taken over, or a copy).
    void setDocument(metaTreePtrT document, bool takeOver);

    // The document, then the translation of the placement; 1.
    int scale(double factor) override;
    // The document, then MAT becomes MAT * m; 1.
    int transform(const double m[16]) override;
};

// A document used as a tool by a part, inserted at a connection point.
class m3dToolDocumentC : public m3dDocumentContainerC
{
    META_OBJECT_CLASS(m3dToolDocumentC, m3dDocumentContainerC, "TOOLDOC")

    META_ATTR_STR(TOOLDOCCPINSNAME)

    // Only the document is changed (the tool document's own MAT stays); the
    // document's result, 0 without one.
    int scale(double factor) override;
    int transform(const double m[16]) override;
};

class m3dToolDocumentsC : public m3dGeomOpBaseC, public metaObjKeyContainerTemplateC<m3dToolDocumentC>
{
    META_OBJECT_CLASS(m3dToolDocumentsC, m3dGeomOpBaseC, "TOOLDOCS")
    META_OBJECT_TWO_BASES(m3dGeomOpBaseC)

    m3dToolDocumentsC(const m3dToolDocumentsC &other) = default;
    m3dToolDocumentsC &operator=(const m3dToolDocumentsC &other)
    {
        metaObjKeyContainerC::operator=(other);
        return *this;
    }

    // Every "TOOLDOC" through its class; 1.
    int scale(double factor) override;
    int transform(const double m[16]) override;
};

class m3dDocumentC : public m3dGeomOpBaseC, public mDocumentC
{
    META_OBJECT_CONSTRUCTORS(m3dDocumentC, m3dGeomOpBaseC)
    META_OBJECT_TWO_BASES(m3dGeomOpBaseC)

    m3dDocumentC(const m3dDocumentC &other) = default;
    // Both meta parts view the other's node (a copy of it when the other
    // owns its node); an owned node of this view is freed first.
    m3dDocumentC &operator=(const m3dDocumentC &other)
    {
        metaObjectVirtualDataBaseC::assign(other);
        return *this;
    }

    // The part nodes at or below this document (a part: itself; an
    // assembly: its members' part nodes, depth first, not itself).
    virtual metaTreePtrListC collectPartNodes();
    // This document's node, then for an assembly its members' documents'
    // nodes, depth first.
    virtual metaTreePtrListC collectDocumentNodes();
    // Restates every length in a new length unit (UNITBASE, the size of the
    // unit; absent or 0 counts as 1); 0 does nothing. With recursive the
    // documents below follow.
    virtual void setUnitBase(double unitBase, bool recursive);
    // Replace feature patterns, double-sided body features and multiple
    // sweeps by plain features; with recursive also in the documents below.
    virtual void expandPatterns(bool recursive);
    virtual void expandBodies(bool recursive);
    virtual void expandSweeps(bool recursive);
    // The attribute block ("PARTATTR", "ASMATTR"), added when missing; a
    // view without node when the document's class is unknown.
    virtual m3dDocAttrC attributes();
    // The preference block ("PARTPREFS", "ASMPREFS"), the same way.
    virtual m3dDocPrefsC preferences();

    META_CHILD(TOOLDOCS, m3dToolDocumentsC)
    META_CHILD(MATES, m3dMatesC)
    // The members: a view of this document's own node.
    m3dMembersC members();

    bool isPart() const;

    // The classes registered for the document operations, by key.
    static metaInterfaceRegistry *&registry();
};
