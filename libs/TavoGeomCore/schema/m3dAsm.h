#pragma once
// The assembly document ("ASSEMBLY") and its members. A member ("MEMBER",
// a direct child of the assembly node) holds its document inline, a part
// or a nested assembly, with the document's placement in MAT and the
// member's own extended attributes.

#include "TavoGeomCore/schema/m3dDocument.h"

class m3dMemberC : public m3dDocumentContainerC
{
    META_OBJECT_CLASS(m3dMemberC, m3dDocumentContainerC, "MEMBER")

    META_CHILD(EXTATTRLIST, mExtAttrListC)
};

// The members of an assembly: a view of the assembly node itself.
class m3dMembersC : public metaObjKeyContainerTemplateC<m3dMemberC>, public m3dGeomOpBaseC
{
    META_OBJECT_CONSTRUCTORS(m3dMembersC, metaObjKeyContainerTemplateC<m3dMemberC>)
    META_OBJECT_TWO_BASES(metaObjKeyContainerTemplateC<m3dMemberC>)

    m3dMembersC(const m3dMembersC &other) = default;
    m3dMembersC &operator=(const m3dMembersC &other)
    {
        metaObjKeyContainerC::operator=(other);
        return *this;
    }

    // Every member with its document; 1.
    int scale(double factor) override;
    // MAT becomes MAT * m for every member; the documents stay. 1.
    int transformMembers(const double m[16]);
};

// The document a member holds, seen from inside the member.
class m3dMemberDocumentC : public m3dDocumentC
{
    META_OBJECT_CONSTRUCTORS(m3dMemberDocumentC, m3dDocumentC)

    // The member that holds the document; a view without node when the
    // document has no parent.
    m3dMemberC parentAsMember() const { return m3dMemberC(parentNode(), false); }
};

class m3dAsmC : public m3dDocumentC
{
    META_OBJECT_CLASS(m3dAsmC, m3dDocumentC, "ASSEMBLY")

    // A new assembly on its own node, owned by the view, that is to get the
    // unit base when it is released.
    explicit m3dAsmC(double unitBase);
    static m3dAsmC createNode(bool owns) { return newNode(owns); }
    // Hands the finished document over: node gets the document node,
    // restated in the kept unit base (members not recursed into) and taken
    // out of any parent; with transfer the view no longer owns it.
    void releaseNode(metaTreePtrT &node, bool transfer);

    META_CHILD(ASMATTR, m3dAsmAttrC)
    META_CHILD(ASMPREFS, m3dAsmDocPrefsC)

    // The assembly's own placement data (member translations, mates,
    // connection points, bounding box) without the member documents.
    void scaleContent(double factor);

    // Members with their documents, mates, box and connection points; 1.0
    // changes nothing. 1.
    int scale(double factor) override;
    // Composes m into every member placement; mates, box and connection
    // points follow. 1.
    int transform(const double m[16]) override;
    metaTreePtrListC collectPartNodes() override;
    metaTreePtrListC collectDocumentNodes() override;
    void setUnitBase(double unitBase, bool recursive) override;
    // An assembly has no features; with recursive its members' documents
    // expand theirs.
    void expandPatterns(bool recursive) override;
    void expandBodies(bool recursive) override;
    void expandSweeps(bool recursive) override;
    m3dDocAttrC attributes() override { return objASMATTR(); }
    m3dDocPrefsC preferences() override { return objASMPREFS(); }

private:
    template <class F> void forEachMemberDocument(F f);

    double m_unitBase = 0.0;
};
