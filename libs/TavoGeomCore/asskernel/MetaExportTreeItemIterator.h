#pragma once
// The meta export of a loaded assembly: a visible walk of the reference
// tree that builds an m3d document tree. Every assembly level that keeps a
// document of its own becomes an assembly document (m3dAsmC) placed as a
// member of its parent's document; native references become part
// documents, one member per placement. Without the sub-assembly structure
// setting, sub-assemblies are flattened into the document above them and
// their parts carry world matrices.
//
// The walk carries a MetaExportDataC by reference: a level that opens a
// document hands a copy to its children and restores what it changed on
// the caller's record (depth, member path) before it returns.

#include "TavoGeomCore/asskernel/RefAssemblyTreeIterator.h"
#include "TavoGeomCore/schema/MetaExportData.h"
#include "TavoGeomCore/schema/MetaExportMemberTable.h"
#include "TavoGeomCore/schema/MetaExportTableVariables.h"
#include "TavoGeomCore/schema/m3dAsm.h"
#include "TavoGeomCore/schema/m3dPart.h"
#include "TavoGeomCore/tavotab/TavoTab.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class AssMainC;

class MetaExportTreeItemIterator : public RefAssemblyTreeOnlyVisibleIterator<MetaExportDataC &>
{
public:
    typedef QHash<QString, QString> OptionsT;

    MetaExportTreeItemIterator(AssRefItemC *root, AssMainC *main, const OptionsT &options);
    ~MetaExportTreeItemIterator() override;

    // Runs the export from the root with a top-level record that shares the
    // error record; the exported tree, or null when nothing was exported.
    metaTreePtrT exportTree(const PRefPtr<MetaExportErrorC> &error = PRefPtr<MetaExportErrorC>());
    // The root document exported so far, or null. It stays with the
    // exporter until taken.
    metaTreePtrT result() const { return m_result; }
    // Hands the root document over to the caller.
    metaTreePtrT takeResult();

    const OptionsT &options() const { return m_options; }
    AssMainC *mainObject() const { return m_main; }
    bool exportSubAssemblyStructure() const { return m_members.exportSubAssemblyStructure(); }
    bool removeUnusedDummyParts() const { return m_removeUnusedDummyParts; }
    bool removeEmptySubAssemblies() const { return m_removeEmptySubAssemblies; }
    const MetaExportMemberTableC &members() const { return m_members; }

    void setClassSystemSource(const PRefPtr<IndexTreeC> &source) { m_classValues.setClassSystemSource(source); }
    void setClassificationFilter(const PRefPtr<PRefObject> &filter) { m_classificationFilter = filter; }
    PRefPtr<PRefObject> classificationFilter() const { return m_classificationFilter; }
    // The calculated class values and the mappings of table variables to
    // class attributes, from the application's configuration or the given.
    void loadCalculatedClassValues()
    {
        m_classValues.loadCalculatedClassValues();
        m_classValues.loadVariableClassMappings();
    }
    void loadCalculatedClassValues(const PRefPtr<PConfig> &config)
    {
        m_classValues.loadCalculatedClassValues(config);
        m_classValues.loadVariableClassMappings(config);
    }
    const MetaExportClassValuesC &classValues() const { return m_classValues; }
    const MetaExportTableVariablesC &tableVariables() const { return m_tableVariables; }

    // The number text of a reference (its pool item's NB, resolved and
    // translated); empty without a pool item.
    static QString numberText(const AssRefItemC *reference);
    // The content name of an assembly: the hash of its children's texts (a
    // sub-assembly's own signature, else the number text), a blank and the
    // text of the last child whose definition carries the naming flag.
    static QString groupSignature(const AssRefItemC *assembly);
    // A dummy part that places nothing: a seat of exactly one inserted part,
    // or a rule whose four placement formulas all give 0 in the level the
    // part is placed in (a formula that does not parse gives 0; one whose
    // value is no number counts as non-zero, so such a part is kept).
    static bool isUnusedDummyPart(const AssRefItemC *reference);

    // One EXTATTRVAR per exported variable of the reference's part table
    // (without reference: of the assembly's root table), values of its
    // current line; nothing without a main object or a loaded table.
    void exportTableVariables(mExtAttrListC &list, const MetaExportDataC &record,
                              const AssRefItemC *reference) const;
    // One language pair per language: "default" first with every text and
    // variable, then each export language of the assembly with what differs
    // from "default". Without reference the assembly's texts and table.
    void exportLanguageAttributes(mExtAttrLanguageListC &languages, const MetaExportDataC &record,
                                  const AssRefItemC *reference) const;
    // The reference's class instances, each as meta-tree text, in the
    // attribute's class list; nothing without instances.
    static void writeClassInstances(m3dDocAttrC attributes, const AssRefItemC *reference);
    // The previews of the reference as attachments of the document, as the
    // options "attachmentLevel", "attachmentImageX" and "attachmentImageY"
    // ask: level 0 the top document only, 2 none, any other every document;
    // none without a level.
    void exportAttachments(const AssRefItemC *reference, m3dDocumentC &document) const;

    // The volume and centre of the part's mesh in the definition's length
    // unit; an empty record without a mesh.
    static MetaExportMassPropertiesS partMassProperties(const AssRefItemC *reference);

    // Places a document: at the top level it becomes the root document
    // (-1); inside an assembly document it becomes a new member with the
    // (stored, transposed) matrix: a part reference gets a serial, an
    // assembly-like one its 0-based member index; for tool bodies it
    // becomes a tool document of the host document (-1). The node belongs
    // to the tree afterwards; a node that cannot be placed is freed (-1).
    int addMember(metaTreePtrT document, const matrixC4x4 &matrix, MetaExportDataC &record,
                  const AssRefItemC *reference);

    // The record has a place for a document: the top level, an assembly
    // document, or a host for tool documents.
    static bool canPlace(const MetaExportDataC &record);

protected:
    void FoundRefAssembly(AssRefItemC *reference, MetaExportDataC &record) override;
    void FoundRefPart(AssRefItemC *reference, MetaExportDataC &record) override;
    void FoundConnectionPoint(AssRefBaseC *entry, MetaExportDataC &record) override { visitAsMember(entry, record); }
    void FoundToolBody(AssRefBaseC *entry, MetaExportDataC &record) override { visitAsToolDocument(entry, record); }

    // An entry of a reference's connection points: visited with a copy of
    // the record as member level without host document; what it adds to
    // the mass comes back into the record.
    void visitAsMember(AssRefBaseC *entry, MetaExportDataC &record);
    // An entry of the tool bodies: visited with a copy as tool-document
    // level; nothing comes back.
    void visitAsToolDocument(AssRefBaseC *entry, MetaExportDataC &record);

private:
    Q_DISABLE_COPY(MetaExportTreeItemIterator)

    // The texts a document is described with.
    struct DocumentTextsS {
        QString nb, nn, nt, nbsyn, lina, identity;
        PRefPtr<TavoTab> table;
    };
    // One degree of freedom of a mate.
    struct MetaExportMateS {
        mzComStringC key;
        double value = 0.0;
        bool free = false;
        bool hasMin = false;
        double min = 0.0;
        bool hasMax = false;
        double max = 0.0;
    };

    bool tracing() const;
    void trace(const QString &text) const;

    // A reference's texts (its pool item's); without reference the
    // assembly's, for the root of an assembly-table project.
    DocumentTextsS documentTexts(const AssRefItemC *reference) const;
    static void appendDocumentTexts(mExtAttrListC &list, const DocumentTextsS &texts);
    // The table whose variables a document lists; null when none is loaded.
    static PRefPtr<TavoTab> variableTable(const MetaExportDataC &record, const AssRefItemC *reference);

    void exportNativeReference(AssRefItemC *reference, MetaExportDataC &record);
    // Texts, table variables and flags of a part document; source is the
    // reference the texts come from (null: the assembly's).
    void writePartTexts(m3dPartC &part, const MetaExportDataC &record, const AssRefItemC *reference,
                        const AssRefItemC *source) const;
    // Places a deep copy of the part; placed collects the copies in the tree.
    // The member id addMember gave.
    int placeCopy(const m3dPartC &part, const matrixC4x4 &matrix, MetaExportDataC &record,
                  const AssRefItemC *reference, QList<metaTreePtrT> &placed);
    // " n" for placement n of several, else nothing.
    static QString placementSuffix(int index, int count);
    static void carryToolDocuments(const m3dPartC &part, const QList<metaTreePtrT> &placed);
    void exportAssemblyDocument(AssRefItemC *reference, MetaExportDataC &record);
    // Switches the record to the group document of the reference's
    // definition, making it on first use.
    void enterGroup(AssRefItemC *reference, MetaExportDataC &record);
    // The document's classification text: the mapped table variables, then
    // (with calculated) the calculated class values of the mass record.
    void writeClassification(m3dDocAttrC attributes, const PRefPtr<TavoTab> &table,
                             const MetaExportMassPropertiesS *calculated) const;

    // The serial of an exported part reference, -1 for anything else.
    int memberId(const AssRefItemC *reference) const;
    int lastMemberOfDefinition(const QString &name) const;
    // The mates of the rule that inserted the reference, placed as member
    // id; nothing without rule or with mates switched off.
    void exportRuleMates(AssRefItemC *reference, int id, const QString &suffix);
    // Translation, rotation, swivel and tilt of the rule between the
    // reference (own connection point ownName) and the reference it is
    // attached to; the suffix goes to the own name or the partner's.
    void exportConnectionMates(AssRefItemC *reference, int id, const QString &ownName, const QString &suffix,
                               bool suffixOnOwn);
    // The connection pairs and constraints of an assembly definition.
    void exportDefinitionMates(AssRefItemC *reference);
    void resolveMateMembers(m3dAsmC &target, QString &name1, QString &name2, const QString &connection1,
                            const QString &connection2, int id1, int id2) const;
    static void writeMate(m3dAsmC &document, const MetaExportMateS &mate, const QString &first,
                          const QString &second);

    // The whole assembly's box, written into every assembly document; made
    // on first use.
    const QPair<vectorC3d, vectorC3d> &assemblyBox();

    OptionsT m_options;
    std::optional<QPair<vectorC3d, vectorC3d>> m_assemblyBox;
    metaTreePtrT m_result = nullptr;
    AssMainC *m_main;
    MetaExportMemberTableC m_members;
    bool m_removeUnusedDummyParts = false;
    bool m_removeEmptySubAssemblies = false;
    MetaExportClassValuesC m_classValues;
    MetaExportTableVariablesC m_tableVariables;
    // Group documents live in the tree; the views only point at them.
    QHash<QString, std::shared_ptr<m3dAsmC>> m_groupDocuments;
    PRefPtr<PRefObject> m_classificationFilter;
};
