#include "TavoGeomCore/schema/m3dAsm.h"

namespace {
const char *const keyCONNECT = "CONNECT";
}

// --- m3dMembersC ------------------------------------------------------------------

int m3dMembersC::scale(double factor)
{
    scaleChildren(factor, m3dMemberC::classKey());
    return 1;
}

int m3dMembersC::transformMembers(const double m[16])
{
    for (int i = 0; i < count(); ++i)
        at(i).postMultiplyMatrix(m);
    return 1;
}

// --- m3dAsmC ------------------------------------------------------------------------

m3dAsmC::m3dAsmC(double unitBase)
    : m3dAsmC(metaTreeStore::newName(classKey().qString()), true)
{
    m_unitBase = unitBase;
}

void m3dAsmC::releaseNode(metaTreePtrT &node, bool transfer)
{
    node = this->node();
    if (!node)
        return;
    setUnitBase(m_unitBase, false);
    if (node->parent || node->previous || node->next)
        metaTreeStore::detach(node);
    if (transfer)
        setOwnership(false);
}

template <class F> void m3dAsmC::forEachMemberDocument(F f)
{
    const m3dMembersC list = members();
    const int n = list.count();
    for (int i = 0; i < n; ++i) {
        m3dDocumentC document = list.at(i).document();
        if (document.node())
            f(document);
    }
}

void m3dAsmC::scaleContent(double factor)
{
    if (factor == 1.0 || !node())
        return;
    const m3dMembersC list = members();
    const int n = list.count();
    for (int i = 0; i < n; ++i)
        list.at(i).scaleMatrixTranslation(factor);
    objMATES().scaleChildren(factor, mzComStringC());
    scaleChildIfPresent(mzComStringC(keyCONNECT), factor);
    scaleChildIfPresent(m3dBoundingBoxC::classKey(), factor);
}

int m3dAsmC::scale(double factor)
{
    if (factor == 1.0 || !node())
        return 1;
    members().scale(factor);
    objMATES().scale(factor);
    scaleChildIfPresent(m3dBoundingBoxC::classKey(), factor);
    scaleChildIfPresent(mzComStringC(keyCONNECT), factor);
    return 1;
}

int m3dAsmC::transform(const double m[16])
{
    if (!node())
        return 1;
    members().transformMembers(m);
    objMATES().transform(m);
    transformChildIfPresent(m3dBoundingBoxC::classKey(), m);
    transformChildIfPresent(mzComStringC(keyCONNECT), m);
    return 1;
}

metaTreePtrListC m3dAsmC::collectPartNodes()
{
    metaTreePtrListC nodes;
    forEachMemberDocument([&nodes](m3dDocumentC &document) { nodes.append(document.collectPartNodes()); });
    return nodes;
}

metaTreePtrListC m3dAsmC::collectDocumentNodes()
{
    metaTreePtrListC nodes;
    if (!node())
        return nodes;
    nodes.append(node());
    forEachMemberDocument([&nodes](m3dDocumentC &document) { nodes.append(document.collectDocumentNodes()); });
    return nodes;
}

void m3dAsmC::setUnitBase(double unitBase, bool recursive)
{
    if (unitBase == 0.0 || !node())
        return;
    m3dAsmDocPrefsC prefs = objASMPREFS();
    const double old = prefs.effectiveUnitBase();
    if (unitBase != old) {
        scaleContent(old / unitBase);
        prefs.UNITBASE(unitBase);
    }
    if (!recursive)
        return;
    // A nested assembly converts its own documents at once; when the loop
    // reaches them their unit base already matches.
    const metaTreePtrListC documents = collectDocumentNodes();
    for (metaTreePtrT document : documents)
        if (document != node())
            m3dDocumentC(document, false).setUnitBase(unitBase, recursive);
}

void m3dAsmC::expandPatterns(bool recursive)
{
    if (recursive)
        forEachMemberDocument([](m3dDocumentC &document) { document.expandPatterns(true); });
}

void m3dAsmC::expandBodies(bool recursive)
{
    if (recursive)
        forEachMemberDocument([](m3dDocumentC &document) { document.expandBodies(true); });
}

void m3dAsmC::expandSweeps(bool recursive)
{
    if (recursive)
        forEachMemberDocument([](m3dDocumentC &document) { document.expandSweeps(true); });
}
