#include "TavoGeomCore/asskernel/MetaExportTreeItemIterator.h"

#include "TavoGeomCore/asskernel/AssItemC.h"
#include "TavoGeomCore/asskernel/AssMainC.h"
#include "TavoGeomCore/asskernel/AssNativeRefExport.h"
#include "TavoGeomCore/asskernel/AssPoolItemC.h"
#include "TavoGeomCore/asskernel/AssRefToolBodyC.h"
#include "TavoGeomCore/asskernel/AssRuleC.h"
#include "TavoGeomCore/schema/MetaExportRules.h"
#include "TavoGeomCore/schema/m3dPart.h"
#include "TavoGeomCore/schema/mExtAttr.h"

namespace S = metaTreeStore;

namespace {

bool isNative(const AssRefItemC *reference)
{
    return reference && reference->definition()
            && reference->definition()->itemKind() == AssItemC::KindNative;
}

// Member matrices are stored transposed: translation in elements 12 to 14.
void storeMatrix(m3dGeomOpBaseC &target, const matrixC4x4 &matrix)
{
    target.setMatrix(matrix.transposed().data());
}

// Near-zero entries become 0 and entries near +-1 become +-1, then the
// rotation is made orthonormal again: placements computed through chains of
// rotations carry rounding noise that would show in the exported text.
matrixC4x4 conditioned(matrixC4x4 m)
{
    constexpr double eps = 1e-10;
    double *v = m.data();
    for (int i = 0; i < 16; ++i) {
        if (qAbs(v[i]) < eps)
            v[i] = 0.0;
        else if (qAbs(v[i] - 1.0) < eps)
            v[i] = 1.0;
        else if (qAbs(v[i] + 1.0) < eps)
            v[i] = -1.0;
    }
    m.orthonormalize();
    return m;
}

void appendText(mExtAttrListC &list, const char *name, const QString &value)
{
    mExtAttrStrC entry(list.append(mExtAttrStrC::classKey()));
    entry.NAME(mzComStringC(QLatin1String(name)));
    entry.VALUE(mzComStringC(value));
}

// The texts every exported document lists first: number, name and, when
// the table has one, its title.
void appendNumberTexts(mExtAttrListC &list, const AssRefItemC *reference, const QString &nb)
{
    appendText(list, "NB", nb);
    appendText(list, "NN", reference->getNN(true));
    const QString nt = reference->getNT(true);
    if (!nt.isEmpty())
        appendText(list, "NT", nt);
}

// A formula of a placement rule as a number; false for anything else.
bool ruleValueIsZero(const QString &formula)
{
    bool ok = false;
    const double value = formula.trimmed().toDouble(&ok);
    return ok && value == 0.0;
}

} // namespace

MetaExportTreeItemIterator::MetaExportTreeItemIterator(AssRefItemC *root, AssMainC *main, const OptionsT &options)
    : RefAssemblyTreeOnlyVisibleIterator<MetaExportDataC &>(root), m_options(options), m_main(main),
      m_members(main && main->exportSubAssemblyStructure()),
      m_removeUnusedDummyParts(main && main->removeUnusedDummyParts()),
      m_removeEmptySubAssemblies(main && main->removeEmptySubAssemblies())
{
}

MetaExportTreeItemIterator::~MetaExportTreeItemIterator()
{
    // Group documents are members of the tree: only the views go.
    m_groupDocuments.clear();
    S::freeNode(m_result);
}

metaTreePtrT MetaExportTreeItemIterator::takeResult()
{
    metaTreePtrT result = m_result;
    m_result = nullptr;
    return result;
}

metaTreePtrT MetaExportTreeItemIterator::exportTree(const PRefPtr<MetaExportErrorC> &error)
{
    MetaExportDataC record;
    record.error = error;
    record.mainObject = m_main;
    visit(nullptr, &record);
    return m_result;
}

QString MetaExportTreeItemIterator::numberText(const AssRefItemC *reference)
{
    const AssPoolItemC *item = reference ? reference->poolItem() : nullptr;
    const QString language = reference && reference->main() ? reference->main()->language() : QString();
    return item ? item->getNB(true, true, language) : QString();
}

QString MetaExportTreeItemIterator::groupSignature(const AssRefItemC *assembly)
{
    QList<MetaExportSignaturePartS> parts;
    const int count = assembly ? assembly->childCount() : 0;
    parts.reserve(count);
    for (int i = 0; i < count; ++i) {
        const AssRefItemC *child = assembly->childAt(i);
        MetaExportSignaturePartS part;
        const bool subAssembly = child->getKind() == AssRefBaseC::KindAssembly && !isNative(child);
        part.text = subAssembly ? groupSignature(child) : numberText(child);
        part.naming = child->definition() && child->definition()->namingFlag();
        parts.append(part);
    }
    return MetaExportRulesC::groupSignature(parts);
}

bool MetaExportTreeItemIterator::isUnusedDummyPart(const AssRefItemC *reference)
{
    if (!reference || !reference->definition() || !reference->definition()->isDummyPart())
        return false;
    // References here have no connection points of their own, so there are
    // no linked entries to compare; the rule alone decides.
    const AssRuleC *rule = reference->rule();
    if (!rule)
        return true;
    const double values[4] = {ruleValueIsZero(rule->getTranslation()) ? 0.0 : 1.0,
                              ruleValueIsZero(rule->getRotation()) ? 0.0 : 1.0,
                              ruleValueIsZero(rule->getSwivel()) ? 0.0 : 1.0,
                              ruleValueIsZero(rule->getTilt()) ? 0.0 : 1.0};
    return MetaExportRulesC::isUnusedDummyPlacement({}, nullptr, values);
}

bool MetaExportTreeItemIterator::canPlace(const MetaExportDataC &record)
{
    switch (record.nodeKind) {
    case MetaExportDataC::RootNode:
        return true;
    case MetaExportDataC::MemberNode:
        return record.assemblyDocument != nullptr;
    case MetaExportDataC::ToolDocumentNode:
        return record.toolDocumentOwner || record.assemblyDocument;
    default:
        return false;
    }
}

int MetaExportTreeItemIterator::addMember(metaTreePtrT document, const matrixC4x4 &matrix, MetaExportDataC &record,
                                          const AssRefItemC *reference)
{
    if (record.nodeKind == MetaExportDataC::RootNode) {
        record.memberPath.append(1);
        S::freeNode(m_result);
        m_result = document;
        return -1;
    }
    if (!canPlace(record)) {
        S::freeNode(document);
        return -1;
    }
    if (record.nodeKind == MetaExportDataC::MemberNode) {
        m3dMembersC members(record.assemblyDocument->node(), false);
        const int index = members.count();
        m3dMemberC member(record.assemblyDocument->meta().addEmptyChild(m3dMemberC::classKey()), false);
        storeMatrix(member, matrix);
        member.setDocument(document, true);
        if (record.memberPath.isEmpty())
            record.memberPath.append(0);
        record.memberPath.last() = index + 1;
        if (!reference)
            return -1;
        if (reference->getKind() == AssRefBaseC::KindAssembly) {
            m_members.countMember();
            return index;
        }
        if (reference->getKind() == AssRefBaseC::KindPart)
            return m_members.addPartMember(reference, index, record.memberPath);
        return -1;
    }
    m3dDocumentC *host = record.toolDocumentOwner ? record.toolDocumentOwner : record.assemblyDocument;
    m3dToolDocumentsC tools = host->objTOOLDOCS();
    m3dToolDocumentC tool(tools.meta().addEmptyChild(m3dToolDocumentC::classKey()), false);
    storeMatrix(tool, matrix);
    if (reference && reference->link())
        tool.TOOLDOCCPINSNAME(mzComStringC(reference->link()->getInsertPointName()));
    tool.setDocument(document, true);
    return -1;
}

void MetaExportTreeItemIterator::visitAsMember(AssRefBaseC *entry, MetaExportDataC &record)
{
    MetaExportDataC child(record);
    child.toolDocumentOwner = nullptr;
    child.nodeKind = MetaExportDataC::MemberNode;
    start(entry, child);
    record.mass = child.mass;
}

void MetaExportTreeItemIterator::visitAsToolDocument(AssRefBaseC *entry, MetaExportDataC &record)
{
    MetaExportDataC child(record);
    child.nodeKind = MetaExportDataC::ToolDocumentNode;
    start(entry, child);
}

void MetaExportTreeItemIterator::FoundRefAssembly(AssRefItemC *reference, MetaExportDataC &record)
{
    ++record.depth;
    const AssRefItemC *parent = reference->parent();
    const AssItemC *definition = reference->definition();
    if (!parent && definition && definition->isAssembly() && definition->onePartFlag() && reference->childCount() > 0
        && reference->childAt(0)->getKind() == AssRefBaseC::KindPart
        && RefCountPartsTreeItemIterator(reference).count() == 1) {
        // An assembly of one part is exported as that part, at this level.
        MetaExportDataC single(record);
        start(reference, single);
    } else if (isNative(reference)) {
        // A native reference inside a native one is part of its document.
        if (!isNative(parent))
            exportNativeReference(reference, record);
    } else if ((!exportSubAssemblyStructure()
                || (parent && parent->childCount() == 1 && m_removeEmptySubAssemblies))
               && record.nodeKind != MetaExportDataC::RootNode) {
        // Flattened: the children become members of the current document.
        start(reference, record);
    } else {
        exportAssemblyDocument(reference, record);
    }
    --record.depth;
}

void MetaExportTreeItemIterator::exportAssemblyDocument(AssRefItemC *reference, MetaExportDataC &record)
{
    m3dDocumentC *remembered = record.assemblyDocument;
    const AssItemC *definition = reference->definition();
    const bool grouped = definition && !definition->getGroupKey().isEmpty();
    if (grouped)
        enterGroup(reference, record);

    const metaTreePtrT node = S::newName(m3dAsmC::classKey().qString());
    m3dAsmC document(node, false);
    QString nb = numberText(reference);
    if (nb.isEmpty())
        nb = groupSignature(reference);
    document.NAME(mzComStringC(nb));
    if (const AssPoolItemC *item = reference->poolItem())
        document.MIDENT(mzComStringC(item->getIdentity()));
    mExtAttrListC attributes = document.objASMATTR().objEXTATTRLIST();
    appendNumberTexts(attributes, reference, nb);
    exportTableVariables(attributes, record, reference);

    addMember(node, matrixC4x4(), record, reference);
    record.memberPath.append(0);

    MetaExportDataC child(record);
    child.assemblyDocument = &document;
    child.toolDocumentOwner = nullptr;
    child.nodeKind = MetaExportDataC::MemberNode;
    child.mass = MetaExportMassPropertiesS();
    child.firstPartDone = false;
    start(reference, child);
    record.memberPath.removeLast();

    matrixC4x4 placing;
    const metaTreePtrT holder = node->parent;
    if (exportSubAssemblyStructure() && holder && S::nameEquals(holder, m3dMemberC::classKey().qString())) {
        placing = child.matrix1;
        m3dMemberC member(holder, false);
        storeMatrix(member, placing);
    }
    addChildMassProperties(record.mass, child.mass, placing);
    writeClassification(document.objASMATTR(), child.mass);

    if (grouped)
        record.assemblyDocument = remembered;
}

void MetaExportTreeItemIterator::exportNativeReference(AssRefItemC *reference, MetaExportDataC &record)
{
    m3dPartC part(S::newName(m3dPartC::classKey().qString()), true);
    QList<metaTreePtrT> placed;
    record.partDocument = &part;
    const AssItemC *definition = reference->definition();
    if (!definition->isDummyPart()) {
        writePartTexts(part, record, reference);
        const double grey[3] = {double(0.8f), double(0.8f), double(0.8f)};
        part.objRGBCOLOR().setValues(grey, 3);
        if (const metaTreePtrT native = ::exportNativeReference(reference)) {
            m3dGeomRepresentationC representation(
                    part.objGEOMREPS().addEmptyChild(m3dGeomRepresentationC::classKey()), false);
            representation.NAME(mzComStringC("NATIVE"));
            representation.setContent(native, false);
        }
        for (const matrixC4x4 &placement : reference->getPlacementList(false))
            placeCopy(part, conditioned(placement), record, reference, placed);
    }
    record.partDocument = nullptr;

    MetaExportDataC child(record);
    child.toolDocumentOwner = &part;
    child.nodeKind = MetaExportDataC::MemberNode;
    start(reference, child);
    carryToolDocuments(part, placed);
}

void MetaExportTreeItemIterator::placeCopy(const m3dPartC &part, const matrixC4x4 &matrix, MetaExportDataC &record,
                                           const AssRefItemC *reference, QList<metaTreePtrT> &placed)
{
    if (!canPlace(record))
        return;
    const metaTreePtrT copy = S::deepCopy(part.node());
    addMember(copy, matrix, record, reference);
    // At the top level each copy replaces the one before.
    if (record.nodeKind == MetaExportDataC::RootNode)
        placed.clear();
    placed.append(copy);
}

void MetaExportTreeItemIterator::carryToolDocuments(const m3dPartC &part, const QList<metaTreePtrT> &placed)
{
    // The walk adds the tool documents to the part after its members took
    // their copies; each placed copy gets them as well, else they would be
    // lost with the part.
    if (const metaTreePtrT tools = part.findChild(m3dToolDocumentsC::classKey()))
        for (const metaTreePtrT copy : placed)
            m3dPartC(copy, false).meta().appendChildNode(tools, true);
}

MetaExportMassPropertiesS MetaExportTreeItemIterator::partMassProperties(const AssRefItemC *reference)
{
    const AssPoolItemC *item = reference ? reference->poolItem() : nullptr;
    if (!item)
        return MetaExportMassPropertiesS();
    const double factor = reference->definition() ? reference->definition()->unitBase() : 1.0;
    return MetaExportMassPropertiesS::ofMesh(item->meshPart(), factor > 0 ? factor : 1.0);
}

void MetaExportTreeItemIterator::exportTableVariables(mExtAttrListC &list, const MetaExportDataC &record,
                                                      const AssRefItemC *reference) const
{
    if (!record.mainObject || !reference || !reference->poolItem())
        return;
    const PRefPtr<TavoTab> table = reference->poolItem()->table();
    if (!table)
        return;
    m_tableVariables.exportTableVariables(
            list, table->variables(), [&table](int index) { return table->GetValue(index); },
            [&table](int index) { return table->isVisibleVariable(index); });
}

void MetaExportTreeItemIterator::writePartTexts(m3dPartC &part, const MetaExportDataC &record,
                                                const AssRefItemC *reference) const
{
    const QString nb = numberText(reference);
    mExtAttrListC attributes = part.objPARTATTR().objEXTATTRLIST();
    appendNumberTexts(attributes, reference, nb);
    if (const AssPoolItemC *item = reference->poolItem()) {
        const QString language = m_main ? m_main->language() : QString();
        appendText(attributes, "LINA", item->getLINA(true, true, language));
        part.MIDENT(mzComStringC(item->getIdentity()));
    }
    exportTableVariables(attributes, record, reference);
    part.NAME(mzComStringC(nb));
    const AssItemC *definition = reference->definition();
    part.objPARTATTR().EXCLFROMBOM(definition->inBillOfMaterials() ? 0 : 1);
    part.objPARTATTR().IGNSECVIEWCUT(definition->cutInSections() ? 0 : 1);
}

void MetaExportTreeItemIterator::FoundRefPart(AssRefItemC *reference, MetaExportDataC &record)
{
    // The part's mesh stands for its 3D Part: without one there is nothing
    // to export and nothing below is entered.
    const AssPoolItemC *item = reference->poolItem();
    if (!item || !item->meshPart())
        return;

    const QList<matrixC4x4> &placements = reference->getPlacementList(false);
    const AssRefItemC *parent = reference->parent();
    const bool inMainAssembly = !parent || !parent->parent();
    if (!placements.isEmpty() && exportSubAssemblyStructure() && !inMainAssembly && !record.firstPartDone) {
        // The first part of a sub-assembly sets its frame: the parts inside
        // are placed relative to it, the sub-assembly relative to the frame
        // of the level above.
        const matrixC4x4 p = conditioned(placements.first());
        matrixC4x4 inverse = p;
        matrixC4x4 outerInverse = record.matrix2;
        if (inverse.invert() && outerInverse.invert()) {
            record.matrix3 = inverse;
            record.matrix1 = outerInverse * p;
            record.matrix2 = p;
            record.firstPartDone = true;
        }
    }

    m3dDocumentC *remembered = record.assemblyDocument;
    const AssItemC *definition = reference->definition();
    const bool grouped = exportSubAssemblyStructure() && !definition->getGroupKey().isEmpty();
    if (grouped)
        enterGroup(reference, record);

    const bool exported = m_removeUnusedDummyParts ? !isUnusedDummyPart(reference) : !definition->isDummyPart();
    m3dPartC part(S::newName(m3dPartC::classKey().qString()), true);
    QList<metaTreePtrT> placed;
    if (exported) {
        record.partDocument = &part;
        writePartTexts(part, record, reference);
        const MetaExportMassPropertiesS mass =
                m_classValues.isEmpty() ? MetaExportMassPropertiesS() : partMassProperties(reference);
        writeClassification(part.objPARTATTR(), mass);
        for (const matrixC4x4 &placement : placements) {
            matrixC4x4 m = conditioned(placement);
            if (exportSubAssemblyStructure() && !inMainAssembly)
                m = record.matrix3 * m;
            placeCopy(part, m, record, reference, placed);
            if (mass.volume != 0.0)
                addChildMassProperties(record.mass, mass, m);
        }
        record.partDocument = nullptr;
    }

    // Only a part placed once is entered: its tool bodies (and what is
    // inserted there) belong to that one place.
    if (placements.size() == 1) {
        MetaExportDataC child(record);
        child.toolDocumentOwner = exported ? &part : nullptr;
        child.nodeKind = MetaExportDataC::MemberNode;
        start(reference, child);
        record.mass = child.mass;
        carryToolDocuments(part, placed);
    }

    if (grouped)
        record.assemblyDocument = remembered;
}

void MetaExportTreeItemIterator::enterGroup(AssRefItemC *reference, MetaExportDataC &record)
{
    const AssItemC *definition = reference->definition();
    const QString key = definition->getGroupKey();
    auto it = m_groupDocuments.find(key);
    if (it == m_groupDocuments.end()) {
        const metaTreePtrT node = S::newName(m3dAsmC::classKey().qString());
        auto group = std::make_shared<m3dAsmC>(node, false);
        const double factor = definition->unitBase() > 0 ? definition->unitBase() : 1.0;
        group->objASMPREFS().UNITBASE(factor);
        group->objASMPREFS().DESIGNUNITBASE(factor);
        group->NAME(mzComStringC(key + QStringLiteral("_Group_<HASH>")));
        group->SHORTNAME(mzComStringC());
        group->MIDENT(mzComStringC());
        it = m_groupDocuments.insert(key, group);
        addMember(node, matrixC4x4(), record, dynamic_cast<const AssRefItemC *>(root()));
    }
    record.assemblyDocument = it->get();
}

void MetaExportTreeItemIterator::writeClassification(m3dDocAttrC attributes,
                                                     const MetaExportMassPropertiesS &mass) const
{
    if (m_classValues.isEmpty())
        return;
    mDocClassifyListC list = mDocClassifyListC::newNode(true);
    m_classValues.writeCalculatedClassValues(list, mass);
    attributes.storeClassificationInfo(list);
}
