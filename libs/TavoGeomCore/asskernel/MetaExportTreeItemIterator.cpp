#include "TavoGeomCore/asskernel/MetaExportTreeItemIterator.h"

#include "TavoGeomCore/asskernel/AssConnectionPointC.h"
#include "TavoGeomCore/asskernel/AssItemC.h"
#include "TavoGeomCore/asskernel/AssMainC.h"
#include "TavoGeomCore/asskernel/AssNativeRefExport.h"
#include "TavoGeomCore/asskernel/AssPoolItemC.h"
#include "TavoGeomCore/asskernel/AssRefConnectionPointC.h"
#include "TavoGeomCore/asskernel/AssRefToolBodyC.h"
#include "TavoGeomCore/asskernel/AssRuleC.h"
#include "TavoGeomCore/asskernel/RefAssemblyTreeIteratorCalcBoundingBox.h"
#include "TavoGeomCore/asskernel/RefFindAliasTreeItemIterator.h"
#include "TavoGeomCore/schema/MetaExportRules.h"
#include "TavoGeomCore/schema/m3dMate.h"
#include "TavoGeomCore/schema/mRCClass.h"

#include "TavoCore/mzcom/mzComLog.h"
#include "TavoGeomCore/schema/m3dPart.h"
#include "TavoGeomCore/schema/mExtAttr.h"

namespace S = metaTreeStore;

MZCOM_LOG_CATEGORY(s_log, "tessaro.libs.TavoGeomCore.asskernel.metaexport");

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

QString definitionName(const AssRefItemC *reference)
{
    return reference->definition() ? reference->definition()->displayName() : QString();
}

// The translation of a kernel matrix (row-major, translation in the last
// column) as three numbers for the trace lines.
QString translationText(const matrixC4x4 &m, char format, int precision)
{
    const double *v = m.data();
    return QStringLiteral("%1, %2, %3")
            .arg(QString::number(v[3], format, precision), QString::number(v[7], format, precision),
                 QString::number(v[11], format, precision));
}

// The one mate a constraint gives: the first degree of freedom of its kind
// bits in the order translation, rotation, swivel, tilt; none without bits.
mzComStringC constraintKey(int kindBits)
{
    if (kindBits & AssConstraintS::TransZ)
        return m3dMateTransZC::classKey();
    if (kindBits & AssConstraintS::RotateZ)
        return m3dMateRotateZC::classKey();
    if (kindBits & AssConstraintS::Swivel)
        return m3dMateSwivelC::classKey();
    if (kindBits & AssConstraintS::Tilt)
        return m3dMateTiltC::classKey();
    return mzComStringC();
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
    record.assemblyTable = m_main && m_main->isAssemblyTableLoaded() ? 1 : 0;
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
    // A dummy that holds exactly one part is a mere seat for it. The frames
    // of several linked points come from the part geometry, which is not
    // at hand here, so with more than one the rule alone decides.
    int linked = 0;
    for (const AssRefConnectionPointC *point : reference->connectionPoints())
        if (!point->insertedReferences().isEmpty())
            ++linked;
    if (linked == 1)
        return true;
    const AssRuleC *rule = reference->rule();
    if (!rule)
        return true;
    const double values[4] = {reference->evaluateInParentScope(rule->getTranslation()).getValue(),
                              reference->evaluateInParentScope(rule->getRotation()).getValue(),
                              reference->evaluateInParentScope(rule->getSwivel()).getValue(),
                              reference->evaluateInParentScope(rule->getTilt()).getValue()};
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

const QPair<vectorC3d, vectorC3d> &MetaExportTreeItemIterator::assemblyBox()
{
    if (!m_assemblyBox) {
        // The walk's root is the main object's root in an export run.
        RefAssemblyTreeIteratorCalcBoundingBox walker(root());
        walker.run();
        vectorC3d min, max;
        walker.getBox(min, max);
        m_assemblyBox = qMakePair(min, max);
    }
    return *m_assemblyBox;
}

bool MetaExportTreeItemIterator::tracing() const
{
    return m_main && m_main->traceEnabled();
}

void MetaExportTreeItemIterator::trace(const QString &text) const
{
    m_main->traceOutput(text);
}

void MetaExportTreeItemIterator::FoundRefAssembly(AssRefItemC *reference, MetaExportDataC &record)
{
    if (tracing())
        trace(QStringLiteral("%1 Entering assembly %2")
                      .arg(record.depth, 3, 10, QLatin1Char('0'))
                      .arg(definitionName(reference)));
    ++record.depth;
    const AssRefItemC *parent = reference->parent();
    const AssItemC *definition = reference->definition();
    if (!parent && definition && definition->isAssembly() && definition->onePartFlag() && reference->childCount() > 0
        && reference->childAt(0)->getKind() == AssRefBaseC::KindPart
        && RefCountPartsTreeItemIterator(reference).count() == 1) {
        // An assembly of one part is exported as that part, at this level.
        MetaExportDataC single(record);
        single.firstPartDone = false;
        if (record.assemblyTable && m_main)
            single.singlePartTexts = m_main->useAssemblyTableForSinglePartAssembly() ? 1 : 0;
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
    if (tracing())
        trace(QStringLiteral("%1 Leaving assembly %2").arg(record.depth, 3).arg(definitionName(reference)));
}

MetaExportTreeItemIterator::DocumentTextsS
MetaExportTreeItemIterator::documentTexts(const AssRefItemC *reference) const
{
    DocumentTextsS texts;
    const QString language = m_main ? m_main->language() : QString();
    if (!reference) {
        // The root of an assembly-table project: the assembly table answers.
        if (m_main && m_main->hasRootTable())
            texts.table = m_main->getRootTable();
        if (texts.table) {
            texts.nn = texts.table->GetNN(true, language);
            texts.nt = texts.table->GetNT(true, language);
        }
        return texts;
    }
    const AssPoolItemC *item = reference->poolItem();
    if (!item)
        return texts;
    texts.nb = item->getNB(true, true, language);
    texts.nn = item->getNN(true, language);
    if (item->isTableLoaded()) {
        texts.table = item->table();
        texts.nt = item->getNT(true, language);
    }
    texts.nbsyn = item->getNB(false, false, language);
    texts.lina = item->getLINA(true, true, language);
    texts.identity = item->getIdentity();
    return texts;
}

void MetaExportTreeItemIterator::appendDocumentTexts(mExtAttrListC &list, const DocumentTextsS &texts)
{
    appendText(list, "NB", texts.nb);
    appendText(list, "NN", texts.nn);
    if (!texts.nt.isEmpty())
        appendText(list, "NT", texts.nt);
    appendText(list, "NBSYN", texts.nbsyn);
    appendText(list, "LINA", texts.lina);
}

void MetaExportTreeItemIterator::exportAssemblyDocument(AssRefItemC *reference, MetaExportDataC &record)
{
    m3dDocumentC *remembered = record.assemblyDocument;
    const AssItemC *definition = reference->definition();
    const bool grouped = definition && !definition->getGroupKey().isEmpty();
    if (grouped)
        enterGroup(reference, record);

    // The root of an assembly-table project is described by the assembly.
    const AssRefItemC *source = record.assemblyTable && !reference->parent() ? nullptr : reference;
    const DocumentTextsS texts = documentTexts(source);
    const double factor = definition && definition->unitBase() > 0 ? definition->unitBase() : 1.0;

    const metaTreePtrT node = S::newName(m3dAsmC::classKey().qString());
    m3dAsmC document(node, false);
    m3dAsmAttrC attributes = document.objASMATTR();
    if (definition) {
        attributes.DESC(mzComStringC(definition->description()));
        attributes.CHANGEDATE(mzComStringC(definition->changeDate()));
        attributes.AUTHOR(mzComStringC(definition->author()));
        attributes.COMPANY(mzComStringC(definition->company()));
    }
    const QPair<vectorC3d, vectorC3d> &box = assemblyBox();
    mObjPoints3dC corners = document.objBBOX3D().objPOINTS3D();
    corners.appendPoint(box.first.x, box.first.y, box.first.z);
    corners.appendPoint(box.second.x, box.second.y, box.second.z);
    m3dAsmDocPrefsC preferences = document.objASMPREFS();
    preferences.DESIGNUNITBASE(factor);
    preferences.UNITBASE(factor);
    QString nb = texts.nb;
    if (nb.isEmpty()) {
        MZCOM_LOG(s_log, 5000, "Empty NB found");
        MZCOM_LOG(s_log, 40000, "Empty NB found");
        nb = groupSignature(reference);
    }
    document.NAME(mzComStringC(nb));
    document.SHORTNAME(mzComStringC());
    document.MIDENT(mzComStringC(texts.identity));
    document.INSTID(reference->refId());
    exportAttachments(reference, document);

    mExtAttrListC list = attributes.objEXTATTRLIST();
    DocumentTextsS named = texts;
    named.nb = nb;
    appendDocumentTexts(list, named);
    mExtAttrValC multiSolid(list.append(mExtAttrValC::classKey()).node(), false);
    multiSolid.NAME(mzComStringC("TAVO_MULTISOLIDPART"));
    multiSolid.VALUE(definition && definition->multiSolidFlag() ? 1.0 : 0.0);
    exportTableVariables(list, record, source);
    mExtAttrLanguageListC languages = attributes.objEXTLANGATTR();
    exportLanguageAttributes(languages, record, source);
    writeClassInstances(attributes, reference);
    document.objMATES();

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
        if (tracing())
            trace(QStringLiteral("    Returning from SubIteration. Setting Matrix %1 -> %2")
                          .arg(definitionName(reference), translationText(placing, 'f', 3)));
    }
    addChildMassProperties(record.mass, child.mass, placing);
    writeClassification(attributes, variableTable(record, source), &child.mass);
    if (m_main && m_main->exportMates())
        exportDefinitionMates(reference);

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
        writePartTexts(part, record, reference, reference);
        const double grey[3] = {double(0.8f), double(0.8f), double(0.8f)};
        part.objRGBCOLOR().setValues(grey, 3);
        writeClassification(part.objPARTATTR(), variableTable(record, reference), nullptr);
        part.INSTID(reference->refId());
        if (const metaTreePtrT native = ::exportNativeReference(reference)) {
            m3dGeomRepresentationC representation(
                    part.objGEOMREPS().addEmptyChild(m3dGeomRepresentationC::classKey()), false);
            representation.NAME(mzComStringC("NATIVE"));
            representation.setContent(native, false);
        }
        const QList<matrixC4x4> &placements = reference->getPlacementList(false);
        for (int i = 0; i < placements.size(); ++i) {
            const int id = placeCopy(part, conditioned(placements.at(i)), record, reference, placed);
            if (id >= 0)
                exportRuleMates(reference, id, placementSuffix(i, int(placements.size())));
        }
    }
    record.partDocument = nullptr;

    MetaExportDataC child(record);
    child.toolDocumentOwner = &part;
    child.nodeKind = MetaExportDataC::MemberNode;
    child.firstPartDone = false;
    start(reference, child);
    carryToolDocuments(part, placed);
}

QString MetaExportTreeItemIterator::placementSuffix(int index, int count)
{
    return count >= 2 ? QLatin1Char(' ') + QString::number(index + 1) : QString();
}

int MetaExportTreeItemIterator::placeCopy(const m3dPartC &part, const matrixC4x4 &matrix, MetaExportDataC &record,
                                          const AssRefItemC *reference, QList<metaTreePtrT> &placed)
{
    if (!canPlace(record))
        return -1;
    const metaTreePtrT copy = S::deepCopy(part.node());
    const int id = addMember(copy, matrix, record, reference);
    // At the top level each copy replaces the one before.
    if (record.nodeKind == MetaExportDataC::RootNode)
        placed.clear();
    placed.append(copy);
    return id;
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

PRefPtr<TavoTab> MetaExportTreeItemIterator::variableTable(const MetaExportDataC &record,
                                                          const AssRefItemC *reference)
{
    if (!record.mainObject)
        return PRefPtr<TavoTab>();
    if (!reference)
        return record.mainObject->hasRootTable() ? record.mainObject->getRootTable() : PRefPtr<TavoTab>();
    const AssPoolItemC *item = reference->poolItem();
    return item && item->isTableLoaded() ? item->table() : PRefPtr<TavoTab>();
}

void MetaExportTreeItemIterator::exportTableVariables(mExtAttrListC &list, const MetaExportDataC &record,
                                                      const AssRefItemC *reference) const
{
    const PRefPtr<TavoTab> table = variableTable(record, reference);
    if (!table)
        return;
    m_tableVariables.exportTableVariables(
            list, table->variables(), [&table](int index) { return table->GetValue(index); },
            [&table](int index) { return table->isVisibleVariable(index); });
}

void MetaExportTreeItemIterator::exportLanguageAttributes(mExtAttrLanguageListC &languages,
                                                          const MetaExportDataC &record,
                                                          const AssRefItemC *reference) const
{
    AssMainC *main = record.mainObject;
    if (!main)
        return;
    QStringList passes = main->exportLanguages();
    passes.prepend(QStringLiteral("default"));
    const AssPoolItemC *item = reference ? reference->poolItem() : nullptr;
    const PRefPtr<TavoTab> rootTable = reference ? PRefPtr<TavoTab>() : main->getRootTable();
    const PRefPtr<TavoTab> table = variableTable(record, reference);

    // What the "default" pass wrote; the other languages only add what
    // differs. Texts are kept apart from variables of the same name.
    QHash<QString, QString> values;
    QHash<QString, QString> descriptions;
    const QString textPrefix = QStringLiteral("___");
    for (int pass = 0; pass < passes.size(); ++pass) {
        const QString &language = passes.at(pass);
        if (language.isEmpty())
            continue;
        mExtAttrLanguagePairC pair = languages.append();
        pair.ATTRLANGIDENT(mzComStringC(language));
        mExtAttrListC list = pair.objEXTATTRLIST();

        QList<QPair<const char *, QString>> texts;
        if (item) {
            texts = {{"NN", item->getNN(true, language)},
                     {"NT", item->getNT(true, language)},
                     {"NB", item->getNB(true, true, language)},
                     {"NBSYN", item->getNB(true, false, language)},
                     {"LINA", item->getLINA(true, true, language)}};
        } else if (!reference) {
            texts = {{"NN", rootTable ? rootTable->GetNN(true, language) : QString()},
                     {"NT", rootTable ? rootTable->GetNT(true, language) : QString()}};
        }
        for (const auto &text : std::as_const(texts)) {
            const QString key = textPrefix + QLatin1String(text.first);
            const auto known = values.constFind(key);
            if (known != values.cend() && *known == text.second)
                continue;
            appendText(list, text.first, text.second);
            if (pass == 0)
                values.insert(key, text.second);
        }

        if (!table)
            continue;
        const MMListVar &variables = table->variables();
        for (int i = 0; i < variables.count(); ++i) {
            const MerkmalVar *variable = variables.at(i);
            if (!MetaExportTableVariablesC::isExported(variable))
                continue;
            MetaExportTableVariableS v =
                    m_tableVariables.describe(*variable, table->GetValue(i), table->isVisibleVariable(i));
            v.value = table->GetValue(i);
            v.unit = variable->GetUnit();
            if (v.numeric)
                v.value = m_tableVariables.normalizeToDefaultUnit(v.name, v.value, v.unit);
            const QString description = variable->GetDescription();
            const auto knownValue = values.constFind(v.name);
            const auto knownDescription = descriptions.constFind(v.name);
            if (knownValue != values.cend() && *knownValue == v.value && knownDescription != descriptions.cend()
                && *knownDescription == description)
                continue;
            MetaExportTableVariablesC::appendVariable(list, v, description);
            if (pass == 0) {
                values.insert(v.name, v.value);
                descriptions.insert(v.name, description);
            }
        }
    }
}

void MetaExportTreeItemIterator::writeClassInstances(m3dDocAttrC attributes, const AssRefItemC *reference)
{
    const mRCClassInstanceListC *instances = reference ? reference->classInstances() : nullptr;
    if (!instances || !instances->node())
        return;
    mDocumentClassListC classes = attributes.objDOCCLASSINFO().objDOCCLASSLST();
    for (int i = 0; i < instances->count(); ++i)
        classes.appendStringValue(instances->at(i).writeToString(true));
}

void MetaExportTreeItemIterator::exportAttachments(const AssRefItemC *reference, m3dDocumentC &document) const
{
    const auto level = m_options.constFind(QStringLiteral("attachmentLevel"));
    if (level == m_options.cend())
        return;
    const int mode = level->toInt();
    if (mode == 2 || (mode == 0 && reference->parent()))
        return;
    const int width = m_options.value(QStringLiteral("attachmentImageX")).toInt();
    const int height = m_options.value(QStringLiteral("attachmentImageY")).toInt();
    const AssPoolItemC *item = reference->poolItem();
    if (!item)
        return;
    mAttachmentsC attachments = document.objATTACHSET();
    for (const AssPreviewEntryS &preview : item->previews()) {
        if (preview.bitmap.isEmpty())
            continue;
        mAttachmentC attachment = attachments.append();
        attachment.IDENT(mzComStringC("techpreview"));
        attachment.DSPNAME(mzComStringC(preview.viewName));
        attachment.MIMETYPE(mzComStringC("image"));
        mAttachmentC::attachImageFile(PPathName(preview.bitmap), width, height, attachment);
    }
}

void MetaExportTreeItemIterator::writePartTexts(m3dPartC &part, const MetaExportDataC &record,
                                                const AssRefItemC *reference, const AssRefItemC *source) const
{
    const DocumentTextsS texts = documentTexts(source);
    m3dPartAttrC attributes = part.objPARTATTR();
    mExtAttrListC list = attributes.objEXTATTRLIST();
    appendDocumentTexts(list, texts);
    exportTableVariables(list, record, source);
    mExtAttrLanguageListC languages = attributes.objEXTLANGATTR();
    exportLanguageAttributes(languages, record, source);
    if (source)
        writeClassInstances(attributes, source);
    part.NAME(mzComStringC(texts.nb));
    part.SHORTNAME(mzComStringC());
    part.MIDENT(mzComStringC(texts.identity));
    const AssItemC *definition = reference->definition();
    attributes.EXCLFROMBOM(definition->inBillOfMaterials() ? 0 : 1);
    attributes.IGNSECVIEWCUT(definition->cutInSections() ? 0 : 1);
}

void MetaExportTreeItemIterator::FoundRefPart(AssRefItemC *reference, MetaExportDataC &record)
{
    if (tracing())
        trace(QStringLiteral("     %1").arg(definitionName(reference)));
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
            if (tracing()) {
                trace(QStringLiteral("     Set Matrix for this SubAsm from %1:").arg(definitionName(reference)));
                trace(QStringLiteral("       SubAsmMatrixRel -> %1  SubAsmMatriXInv -> %2")
                              .arg(translationText(record.matrix1, 'g', 6), translationText(inverse, 'g', 6)));
                trace(QStringLiteral("     Reset the matrix of the first part:"));
                trace(QStringLiteral("       OldPartMatrix -> %1").arg(translationText(p, 'f', 3)));
            }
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
        // A one-part assembly of an assembly table may describe its part
        // with the assembly's texts.
        const AssRefItemC *source = record.singlePartTexts ? nullptr : reference;
        writePartTexts(part, record, reference, source);
        const MetaExportMassPropertiesS mass =
                m_classValues.isEmpty() ? MetaExportMassPropertiesS() : partMassProperties(reference);
        writeClassification(part.objPARTATTR(), variableTable(record, source),
                            m_classValues.isEmpty() ? nullptr : &mass);
        part.INSTID(reference->refId());
        exportAttachments(reference, part);
        const PColor colour = reference->getColor();
        const double rgb[3] = {double(colour.redF()), double(colour.greenF()), double(colour.blueF())};
        part.objRGBCOLOR().setValues(rgb, 3);
        for (int i = 0; i < placements.size(); ++i) {
            matrixC4x4 m = conditioned(placements.at(i));
            if (exportSubAssemblyStructure() && !inMainAssembly) {
                const matrixC4x4 old = m;
                m = record.matrix3 * m;
                if (tracing()) {
                    trace(QStringLiteral("     Multiply the inverse subassembly matrix with the actual matrix:"));
                    trace(QStringLiteral("       OldPartMatrix -> %1").arg(translationText(old, 'f', 3)));
                    trace(QStringLiteral("       NewPartMatrix -> %1").arg(translationText(m, 'f', 3)));
                }
            } else if (exportSubAssemblyStructure() && tracing()) {
                trace(QStringLiteral("     No matrix set because this part is in the main assembly!"));
            }
            const int id = placeCopy(part, m, record, reference, placed);
            if (id >= 0)
                exportRuleMates(reference, id, placementSuffix(i, int(placements.size())));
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
        group->objASMATTR().AUTHOR(mzComStringC(definition->author()));
        group->objASMATTR().COMPANY(mzComStringC(definition->company()));
        group->objASMPREFS().DESIGNUNITBASE(factor);
        group->objASMPREFS().UNITBASE(factor);
        group->NAME(mzComStringC(key + QStringLiteral("_Group_<HASH>")));
        group->SHORTNAME(mzComStringC());
        group->MIDENT(mzComStringC());
        it = m_groupDocuments.insert(key, group);
        addMember(node, matrixC4x4(), record, dynamic_cast<const AssRefItemC *>(root()));
    }
    record.assemblyDocument = it->get();
}

void MetaExportTreeItemIterator::writeClassification(m3dDocAttrC attributes, const PRefPtr<TavoTab> &table,
                                                     const MetaExportMassPropertiesS *calculated) const
{
    mDocClassifyListC list = mDocClassifyListC::newNode(true);
    if (table)
        m_classValues.exportVariableClassMapping(
                list, table->variables(), [&table](int index) { return table->GetValue(index); });
    if (calculated)
        m_classValues.writeCalculatedClassValues(list, *calculated);
    attributes.storeClassificationInfo(list);
}

int MetaExportTreeItemIterator::memberId(const AssRefItemC *reference) const
{
    const int serial = m_members.serialOf(reference);
    return serial > 0 ? serial : -1;
}

void MetaExportTreeItemIterator::exportRuleMates(AssRefItemC *reference, int id, const QString &suffix)
{
    const AssRuleC *rule = reference->rule();
    if (!rule || !m_main || !m_main->exportMates() || !rule->targetPoint())
        return;
    // The own side is the target point when the reference's definition
    // owns it, else the rule's own point.
    const AssConnectionPointC *target = rule->targetPoint()->finalTarget();
    const bool ownsTarget = target->ownerItem() == reference->definition();
    const AssConnectionPointC *own = ownsTarget ? target : rule->ownPoint();
    if (!own)
        return;
    const bool suffixOnOwn = ownsTarget && !rule->targetPoint()->target();
    exportConnectionMates(reference, id, own->finalTarget()->name(), suffix, suffixOnOwn);
}

void MetaExportTreeItemIterator::exportConnectionMates(AssRefItemC *reference, int id, const QString &ownName,
                                                       const QString &suffix, bool suffixOnOwn)
{
    const AssRuleC *rule = reference->rule();
    AssRefConnectionPointC *attach = reference->attachPoint();
    if (!rule || !attach || !attach->owner())
        return;
    const AssRefItemC *partner = attach->owner();
    int partnerId = memberId(partner);
    QString partnerName;
    if (partnerId < 0 && isUnusedDummyPart(partner)) {
        // Unused dummies are not exported: the mate binds to the first real
        // part up their chain of attachments.
        AssRefConnectionPointC *point = partner->attachPoint();
        while (point && point->owner() && isUnusedDummyPart(point->owner()))
            point = point->owner()->attachPoint();
        const AssRefItemC *owner = point ? point->owner() : nullptr;
        if (!owner || owner == reference || memberId(owner) < 0)
            return;
        partnerId = memberId(owner);
        partnerName = point->definition() ? point->definition()->name() : QString();
    }
    if (id < 0 || partnerId < 0)
        return;

    QString ownText = ownName;
    if (partnerName.isEmpty()) {
        const AssConnectionPointC *target = rule->targetPoint() ? rule->targetPoint()->finalTarget() : nullptr;
        const bool ownsTarget = target && target->ownerItem() == reference->definition();
        const AssConnectionPointC *side = ownsTarget ? rule->ownPoint() : target;
        if (side)
            partnerName = side->finalTarget()->name();
    }
    if (suffixOnOwn)
        ownText += suffix;
    else
        partnerName += suffix;

    const auto value = [reference](const QString &formula) {
        return reference->evaluateInParentScope(formula).getValue();
    };
    const auto limit = [reference](bool free, const QString &formula, double &out) {
        if (!free || formula.isEmpty())
            return false;
        out = reference->evaluateInParentScope(formula).getValue();
        return true;
    };
    MetaExportMateS translation{m3dMateTransZC::classKey(), value(rule->getTranslation()), rule->translationFree()};
    translation.hasMin = limit(rule->translationFree(), rule->getTranslationMin(), translation.min);
    translation.hasMax = limit(rule->translationFree(), rule->getTranslationMax(), translation.max);
    MetaExportMateS rotation{m3dMateRotateZC::classKey(), value(rule->getRotation()), rule->rotationFree()};
    rotation.hasMin = limit(rule->rotationFree(), rule->getRotationMin(), rotation.min);
    rotation.hasMax = limit(rule->rotationFree(), rule->getRotationMax(), rotation.max);
    const MetaExportMateS swivel{m3dMateSwivelC::classKey(), value(rule->getSwivel()), rule->swivelFree()};
    const MetaExportMateS tilt{m3dMateTiltC::classKey(), value(rule->getTilt()), rule->tiltFree()};

    m3dAsmC target;
    QString ownMember, partnerMember;
    resolveMateMembers(target, ownMember, partnerMember, ownText, partnerName, id, partnerId);
    for (const MetaExportMateS &mate : {translation, rotation, swivel, tilt})
        writeMate(target, mate, partnerMember, ownMember);
}

void MetaExportTreeItemIterator::resolveMateMembers(m3dAsmC &target, QString &name1, QString &name2,
                                                    const QString &connection1, const QString &connection2,
                                                    int id1, int id2) const
{
    m_members.resolveMateAssembly(target, name1, name2, connection1, connection2, id1, id2,
                                  m3dDocumentC(m_result, false));
}

void MetaExportTreeItemIterator::writeMate(m3dAsmC &document, const MetaExportMateS &mate, const QString &first,
                                           const QString &second)
{
    if (!document.node())
        return;
    m3dMateC written = document.objMATES().append(mate.key);
    if (mate.free)
        written.FREEVAL(mate.value);
    else
        written.VALUE(mate.value);
    if (mate.hasMax)
        written.MAXVAL(mate.max);
    if (mate.hasMin)
        written.MINVAL(mate.min);
    written.objMEMBER().setObjectStrings(mzComStringC(first), mzComStringC(second));
}

int MetaExportTreeItemIterator::lastMemberOfDefinition(const QString &name) const
{
    // Of several exported references of the definition the latest member
    // wins, so that the choice does not depend on hash order.
    int found = -1;
    const QHash<const void *, int> &serials = m_members.serialsByItem();
    for (auto it = serials.cbegin(); it != serials.cend(); ++it) {
        const auto *reference = static_cast<const AssRefItemC *>(it.key());
        if (it.value() > found && reference->definition() && reference->definition()->displayName() == name)
            found = it.value();
    }
    return found;
}

void MetaExportTreeItemIterator::exportDefinitionMates(AssRefItemC *reference)
{
    const auto *definition = dynamic_cast<const AssItemBaseAssemblyC *>(reference->definition());
    if (!definition)
        return;
    const auto ownerName = [](const AssConnectionPointC *point) {
        return point && point->ownerItem() ? point->ownerItem()->displayName() : QString();
    };
    const auto pointName = [](const AssConnectionPointC *point) {
        return point ? point->finalTarget()->name() : QString();
    };

    for (const AssConnectionPairS &pair : definition->connectionPairs()) {
        const int first = memberId(RefFindAliasTreeItemIterator::findAlias(ownerName(pair.first), reference, true));
        const int second = memberId(RefFindAliasTreeItemIterator::findAlias(ownerName(pair.second), reference, true));
        if (first < 0 || second < 0)
            continue;
        m3dAsmC target;
        QString name1, name2;
        resolveMateMembers(target, name1, name2, pointName(pair.first), pointName(pair.second), first, second);
        writeMate(target, {m3dMateTransZC::classKey(), 0.0, true}, name1, name2);
        writeMate(target, {m3dMateRotateZC::classKey(), 0.0, true}, name1, name2);
    }

    for (const AssConstraintS &constraint : definition->constraints()) {
        const int first = lastMemberOfDefinition(ownerName(constraint.first));
        const int second = lastMemberOfDefinition(ownerName(constraint.second));
        const mzComStringC key = constraintKey(constraint.kindBits);
        if (first < 0 || second < 0 || key.isEmpty())
            continue;
        m3dAsmC target;
        QString name1, name2;
        resolveMateMembers(target, name1, name2, pointName(constraint.first), pointName(constraint.second), first,
                           second);
        writeMate(target,
                  {key, constraint.free ? constraint.freeValue : constraint.value, constraint.free},
                  name1, name2);
    }
}
