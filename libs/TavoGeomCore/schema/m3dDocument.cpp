#include "TavoGeomCore/schema/m3dDocument.h"

#include "TavoGeomCore/schema/m3dAsm.h"
#include "TavoGeomCore/schema/m3dPart.h"

namespace {
metaInterfaceRegistry *s_documentRegistry = nullptr;
}

// --- m3dDocumentContainerC ----------------------------------------------------

m3dDocumentC m3dDocumentContainerC::document() const
{
    if (const metaTreePtrT part = findChild(m3dPartC::classKey()))
        return m3dDocumentC(part, false);
    return m3dDocumentC(findChild(m3dAsmC::classKey()), false);
}

m3dPartC m3dDocumentContainerC::objPART()
{
    return m3dPartC(getOrAddChild(m3dPartC::classKey()), false);
}

int m3dDocumentContainerC::hasPART() const
{
    return hasChild(m3dPartC::classKey()) ? 1 : 0;
}

m3dAsmC m3dDocumentContainerC::objASSEMBLY()
{
    return m3dAsmC(getOrAddChild(m3dAsmC::classKey()), false);
}

int m3dDocumentContainerC::hasASSEMBLY() const
{
    return hasChild(m3dAsmC::classKey()) ? 1 : 0;
}

void m3dDocumentContainerC::setDocument(metaTreePtrT document, bool takeOver)
{
    if (!node())
        return;
    m3dDocumentC old = this->document();
    old.detachNode(true); // freed with the view
    if (document)
        appendChildNode(takeOver ? metaTreeStore::detach(document) : metaTreeStore::deepCopy(document), false);
}

int m3dDocumentContainerC::scale(double factor)
{
    document().scale(factor);
    scaleMatrixTranslation(factor);
    return 1;
}

int m3dDocumentContainerC::transform(const double m[16])
{
    document().transform(m);
    postMultiplyMatrix(m);
    return 1;
}

// --- m3dToolDocumentC, m3dToolDocumentsC ----------------------------------------

int m3dToolDocumentC::scale(double factor)
{
    return document().scale(factor);
}

int m3dToolDocumentC::transform(const double m[16])
{
    return document().transform(m);
}

int m3dToolDocumentsC::scale(double factor)
{
    scaleChildren(factor, m3dToolDocumentC::classKey());
    return 1;
}

int m3dToolDocumentsC::transform(const double m[16])
{
    transformChildren(m, m3dToolDocumentC::classKey());
    return 1;
}

// --- m3dDocumentC -------------------------------------------------------------------

metaInterfaceRegistry *&m3dDocumentC::registry()
{
    return s_documentRegistry;
}

metaTreePtrListC m3dDocumentC::collectPartNodes()
{
    return metaInterfaceForward<m3dDocumentC>(registry(), this, metaTreePtrListC(),
                                              [](m3dDocumentC *p) { return p->collectPartNodes(); });
}

metaTreePtrListC m3dDocumentC::collectDocumentNodes()
{
    return metaInterfaceForward<m3dDocumentC>(registry(), this, metaTreePtrListC(),
                                              [](m3dDocumentC *p) { return p->collectDocumentNodes(); });
}

void m3dDocumentC::setUnitBase(double unitBase, bool recursive)
{
    metaInterfaceForward<m3dDocumentC>(registry(), this, 0, [=](m3dDocumentC *p) {
        p->setUnitBase(unitBase, recursive);
        return 0;
    });
}

void m3dDocumentC::expandPatterns(bool recursive)
{
    metaInterfaceForward<m3dDocumentC>(registry(), this, 0, [=](m3dDocumentC *p) {
        p->expandPatterns(recursive);
        return 0;
    });
}

void m3dDocumentC::expandBodies(bool recursive)
{
    metaInterfaceForward<m3dDocumentC>(registry(), this, 0, [=](m3dDocumentC *p) {
        p->expandBodies(recursive);
        return 0;
    });
}

void m3dDocumentC::expandSweeps(bool recursive)
{
    metaInterfaceForward<m3dDocumentC>(registry(), this, 0, [=](m3dDocumentC *p) {
        p->expandSweeps(recursive);
        return 0;
    });
}

m3dDocAttrC m3dDocumentC::attributes()
{
    return metaInterfaceForward<m3dDocumentC>(registry(), this, m3dDocAttrC(),
                                              [](m3dDocumentC *p) { return p->attributes(); });
}

m3dDocPrefsC m3dDocumentC::preferences()
{
    return metaInterfaceForward<m3dDocumentC>(registry(), this, m3dDocPrefsC(),
                                              [](m3dDocumentC *p) { return p->preferences(); });
}

m3dMembersC m3dDocumentC::members()
{
    return m3dMembersC(node(), false);
}

bool m3dDocumentC::isPart() const
{
    return isKey(m3dPartC::classKey());
}
