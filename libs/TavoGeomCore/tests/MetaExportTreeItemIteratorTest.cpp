#include "AssExportTestSupport.h"
#include "metaTestUtil.h"

#include "TavoGeomCore/asskernel/AssItemNativeC.h"
#include "TavoGeomCore/asskernel/AssMainC.h"
#include "TavoGeomCore/asskernel/AssPoolC.h"
#include "TavoGeomCore/asskernel/AssPoolItemC.h"
#include "TavoGeomCore/asskernel/AssRefItemNativeC.h"
#include "TavoGeomCore/asskernel/AssRefToolBodyC.h"
#include "TavoGeomCore/asskernel/AssRuleC.h"
#include "TavoGeomCore/asskernel/MetaExportTreeItemIterator.h"
#include "TavoGeomCore/schema/MetaExportRules.h"
#include "TavoGeomCore/schema/m3dPart.h"

#include "TavoCore/tests/PConfigTestUtil.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace S = metaTreeStore;

using namespace asstest;

namespace {

AssRefItemNativeC *addNative(AssItemNativeC *definition, AssRefItemC *parent, AssMainC *main,
                             const QList<matrixC4x4> &placements)
{
    auto *reference = new AssRefItemNativeC(definition, parent, main);
    static_cast<AssRefItemBaseAssemblyC *>(parent)->appendChild(reference);
    reference->setPlacementCount(int(placements.size()));
    for (int i = 0; i < placements.size(); ++i)
        reference->setPlacement(placements.at(i), i);
    return reference;
}

// root: native A at x 10 (with a native child of its own), sub-assembly
// SUB with native B at y 20 and native C placed twice at z 30 and z 40.
struct ExportFixture {
    AssemblyItem rootItem{nullptr, nullptr, QStringLiteral("Root"), QStringLiteral("root")};
    AssemblyItem subItem{nullptr, nullptr, QStringLiteral("Sub"), QStringLiteral("sub")};
    AssItemNativeC nativeA{nullptr, nullptr, QStringLiteral("A"), QStringLiteral("a")};
    AssItemNativeC nativeB{nullptr, nullptr, QStringLiteral("B"), QStringLiteral("b")};
    AssItemNativeC nativeC{nullptr, nullptr, QStringLiteral("C"), QStringLiteral("c")};
    AssItemNativeC nativeD{nullptr, nullptr, QStringLiteral("D"), QStringLiteral("d")};
    AssMainC main;
    std::unique_ptr<AssRefItemC, RefTreeDeleter> root;
    AssRefItemC *sub = nullptr;

    explicit ExportFixture(bool withA = true)
    {
        root.reset(new AssemblyRef(&rootItem, nullptr, &main, QString()));
        if (withA) {
            AssRefItemNativeC *a = addNative(&nativeA, root.get(), &main, {translation(10, 0, 0)});
            addNative(&nativeD, a, &main, {translation(1, 1, 1)});
        }
        sub = new AssemblyRef(&subItem, root.get(), &main, QStringLiteral("SUB"));
        addNative(&nativeB, sub, &main, {translation(0, 20, 0)});
        addNative(&nativeC, sub, &main, {translation(0, 0, 30), translation(0, 0, 40)});
    }

    metaTreePtrT run(MetaExportTreeItemIterator &exporter) { return exporter.exportTree(); }
};

} // namespace

TEST(MetaExportTreeItemIterator, FlattensSubAssembliesIntoWorldPlacedMembers)
{
    ExportFixture fx;
    MetaExportTreeItemIterator exporter(fx.root.get(), &fx.main, {});
    EXPECT_FALSE(exporter.exportSubAssemblyStructure());
    const metaTreePtrT tree = fx.run(exporter);
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree, exporter.result());
    m3dAsmC assembly(tree, false);
    EXPECT_TRUE(assembly.isKey(m3dAsmC::classKey()));
    // A (its native child D is part of A's document), then B and C twice.
    EXPECT_EQ(memberTranslations(tree), QStringList({"10 0 0", "0 20 0", "0 0 30", "0 0 40"}));
    m3dMembersC members(tree, false);
    for (int i = 0; i < members.count(); ++i) {
        SCOPED_TRACE(i);
        const m3dDocumentC document = members.at(i).document();
        EXPECT_TRUE(document.isKey(m3dPartC::classKey()));
        // The native description travels as the part's geometry.
        EXPECT_TRUE(m3dPartC(document.node(), false).hasGEOMREPS());
    }
    // Assembly-like members are counted, no part serials are handed out.
    EXPECT_EQ(exporter.members().memberCount(), 4);

    // The root has no number text: its content names it.
    const QString subSignature = MetaExportRulesC::groupSignature({{QString(), false}, {QString(), false}});
    EXPECT_EQ(assembly.NAME().toQString(),
              MetaExportRulesC::groupSignature({{QString(), false}, {subSignature, false}}));

    // The caller takes the tree over.
    metaTreePtrT taken = exporter.takeResult();
    EXPECT_EQ(exporter.result(), nullptr);
    S::freeNode(taken);
}

TEST(MetaExportTreeItemIterator, KeepsSubAssemblyDocumentsWithTheSetting)
{
    ExportFixture fx;
    fx.main.setExportSubAssemblyStructure(true);
    MetaExportTreeItemIterator exporter(fx.root.get(), &fx.main, {{QStringLiteral("splitpattern"), QStringLiteral("1")}});
    EXPECT_EQ(exporter.options().value(QStringLiteral("splitpattern")), QStringLiteral("1"));
    const metaTreePtrT tree = fx.run(exporter);
    ASSERT_TRUE(tree);
    EXPECT_EQ(memberTranslations(tree), QStringList({"10 0 0", "0 0 0"}));
    const m3dDocumentC subDocument = m3dMembersC(tree, false).at(1).document();
    ASSERT_TRUE(subDocument.isKey(m3dAsmC::classKey()));
    m3dAsmC sub(subDocument.node(), false);
    EXPECT_EQ(sub.NAME().toQString(), QStringLiteral("SUB"));
    EXPECT_EQ(memberTranslations(sub.node()), QStringList({"0 20 0", "0 0 30", "0 0 40"}));
    EXPECT_EQ(exporter.members().memberCount(), 5);
}

TEST(MetaExportTreeItemIterator, RemovesSubAssemblyThatIsTheOnlyChild)
{
    ExportFixture fx(false);
    fx.main.setExportSubAssemblyStructure(true);
    fx.main.setRemoveEmptySubAssemblies(true);
    MetaExportTreeItemIterator exporter(fx.root.get(), &fx.main, {});
    const metaTreePtrT tree = fx.run(exporter);
    ASSERT_TRUE(tree);
    EXPECT_EQ(memberTranslations(tree), QStringList({"0 20 0", "0 0 30", "0 0 40"}));
}

TEST(MetaExportTreeItemIterator, SettingsComeFromTheSetupFile)
{
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/ordomain.cfg");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("[COMMON]\nExportSubAssemblyStructure=1\nRemoveEmptySubAssemblies=true\n");
    out.close();
    AssMainC main;
    main.readExportSettings(file);
    EXPECT_TRUE(main.exportSubAssemblyStructure());
    EXPECT_FALSE(main.removeUnusedDummyParts());
    EXPECT_TRUE(main.removeEmptySubAssemblies());
    main.readExportSettings(dir.path() + QStringLiteral("/missing.cfg"));
    EXPECT_FALSE(main.exportSubAssemblyStructure());
}

TEST(MetaExportTreeItemIterator, NothingToExportGivesNoTree)
{
    AssMainC main;
    MetaExportTreeItemIterator none(nullptr, &main, {});
    EXPECT_EQ(none.exportTree(), nullptr);
}

TEST(MetaExportTreeItemIterator, AddMemberNumbersPartsAndPlacesToolDocuments)
{
    AssMainC main;
    MetaExportTreeItemIterator exporter(nullptr, &main, {});
    PartItem definition(&main, nullptr, QStringLiteral("P"), QStringLiteral("p"));
    PartRef part(&definition, nullptr);

    metaTestTree assembly(QStringLiteral("ASSEMBLY"));
    m3dAsmC document(assembly.node, false);
    MetaExportDataC record;
    record.nodeKind = MetaExportDataC::MemberNode;
    record.assemblyDocument = &document;
    record.memberPath = {1, 2, 0};
    EXPECT_EQ(exporter.addMember(S::newName(QStringLiteral("PART")), translation(5, 0, 0), record, &part), 1);
    EXPECT_EQ(exporter.addMember(S::newName(QStringLiteral("PART")), translation(6, 0, 0), record, &part), 2);
    EXPECT_EQ(exporter.members().serialOf(&part), 2);
    EXPECT_EQ(exporter.members().indexOf(1), 0);
    EXPECT_EQ(exporter.members().indexOf(2), 1);
    EXPECT_EQ(exporter.members().pathOf(1), QStringLiteral("@1@2@1"));
    EXPECT_EQ(exporter.members().pathOf(2), QStringLiteral("@2@2@1"));
    EXPECT_EQ(memberTranslations(assembly.node), QStringList({"5 0 0", "6 0 0"}));

    // Tool bodies go to the host document as tool documents.
    metaTestTree host(QStringLiteral("PART"));
    m3dPartC hostDocument(host.node, false);
    record.nodeKind = MetaExportDataC::ToolDocumentNode;
    record.toolDocumentOwner = &hostDocument;
    EXPECT_EQ(exporter.addMember(S::newName(QStringLiteral("PART")), translation(0, 7, 0), record, &part), -1);
    EXPECT_EQ(metaTestWrite(host.node).left(25), QStringLiteral("PART{TOOLDOCS{TOOLDOC{MAT"));

    // Nowhere to go: the node is freed (the sanitizer watches for leaks).
    MetaExportDataC lost;
    lost.nodeKind = MetaExportDataC::MemberNode;
    EXPECT_EQ(exporter.addMember(S::newName(QStringLiteral("PART")), matrixC4x4(), lost, &part), -1);
}

TEST(MetaExportTreeItemIterator, UnusedDummyPartTest)
{
    AssemblyItem owner(nullptr, nullptr, QStringLiteral("O"), QStringLiteral("o"));
    PartItem dummy(nullptr, &owner, QStringLiteral("D"), QStringLiteral("d"));
    AssRuleC still(&dummy, QStringLiteral("still"));
    AssRuleC swivelled(&dummy, QStringLiteral("swivel"));
    swivelled.setSwivel(QStringLiteral("5"));
    AssRuleC formula(&dummy, QStringLiteral("formula"));
    formula.setTranslation(QStringLiteral("3-1"));
    AssRuleC unknown(&dummy, QStringLiteral("unknown"));
    unknown.setTranslation(QStringLiteral("L/2"));

    PartRef atRest(&dummy, &still), free(&dummy, nullptr), turned(&dummy, &swivelled), computed(&dummy, &formula),
            unresolved(&dummy, &unknown);
    EXPECT_FALSE(MetaExportTreeItemIterator::isUnusedDummyPart(&atRest));
    owner.setDummyFlag(true); // the owner's flag makes its parts dummies
    EXPECT_TRUE(MetaExportTreeItemIterator::isUnusedDummyPart(&atRest));
    EXPECT_TRUE(MetaExportTreeItemIterator::isUnusedDummyPart(&free));
    EXPECT_FALSE(MetaExportTreeItemIterator::isUnusedDummyPart(&turned));
    EXPECT_FALSE(MetaExportTreeItemIterator::isUnusedDummyPart(&computed));
    // Without a level to place it in, L names nothing: the formula gives 0.
    EXPECT_TRUE(MetaExportTreeItemIterator::isUnusedDummyPart(&unresolved));
}

TEST(MetaExportTreeItemIterator, ToolBodiesBecomeToolDocumentsOfTheirPart)
{
    AssItemNativeC plate(nullptr, nullptr, QStringLiteral("Plate"), QStringLiteral("plate"));
    AssItemNativeC screw(nullptr, nullptr, QStringLiteral("Screw"), QStringLiteral("screw"));
    AssMainC main;
    std::unique_ptr<AssRefItemC, RefTreeDeleter> inserted(new AssRefItemNativeC(&screw, nullptr, &main));
    inserted->setPlacementCount(1);
    inserted->setPlacement(translation(0, 0, 5), 0);
    std::unique_ptr<AssRefItemC, RefTreeDeleter> root(new AssRefItemNativeC(&plate, nullptr, &main));
    root->setPlacementCount(1);

    auto *seat = new AssRefToolBodyC(root.get(), QStringLiteral("Seat"), QStringLiteral("S1"), QString());
    metaTestTree instance(QStringLiteral(
            "RCCINS{NAME{\"Seat\"} RCIPL{RCIPS{NAME{\"CPNameInsert\"} EXPR{\"Ins\"}}}}"));
    seat->takeClassInstance(mRCClassInstanceC(instance.node, false));
    S::freeNode(S::detach(metaTestChild(instance.node, 1))); // the tool body keeps its own copy
    EXPECT_EQ(seat->getInsertPointName(), QStringLiteral("Ins"));
    EXPECT_EQ(seat->getKind(), AssRefBaseC::KindToolBody);
    seat->setInserted(inserted.get());
    EXPECT_EQ(inserted->link(), seat);
    root->appendToolBody(seat);

    MetaExportTreeItemIterator exporter(root.get(), &main, {});
    const metaTreePtrT tree = exporter.exportTree();
    ASSERT_TRUE(tree);
    m3dPartC part(tree, false);
    ASSERT_TRUE(part.isKey(m3dPartC::classKey()));
    m3dToolDocumentsC tools(part.findChild(m3dToolDocumentsC::classKey()), false);
    ASSERT_EQ(tools.count(), 1);
    m3dToolDocumentC tool = tools.at(0);
    EXPECT_EQ(tool.TOOLDOCCPINSNAME().toQString(), QStringLiteral("Ins"));
    EXPECT_TRUE(tool.document().isKey(m3dPartC::classKey()));
    double m[16];
    ASSERT_TRUE(tool.getMatrix(m));
    EXPECT_DOUBLE_EQ(m[14], 5.0);

    root.reset(); // the tool body goes with its owner and unlinks the screw
    EXPECT_EQ(inserted->link(), nullptr);
}

namespace {

// root: part P1 (box centred at the origin) and sub-assembly SUB with part
// P2 (box centred at x 10, placed at x 100) and part P3 (the same box at
// x 200).
struct PartFixture {
    AssemblyItem rootItem{nullptr, nullptr, QStringLiteral("Root"), QStringLiteral("root")};
    AssemblyItem subItem{nullptr, nullptr, QStringLiteral("Sub"), QStringLiteral("sub")};
    PartItem p1{nullptr, nullptr, QStringLiteral("P1"), QStringLiteral("p1")};
    PartItem p2{nullptr, nullptr, QStringLiteral("P2"), QStringLiteral("p2")};
    AssMainC main;
    std::unique_ptr<AssRefItemC, RefTreeDeleter> root;

    PartFixture()
    {
        root.reset(new AssemblyRef(&rootItem, nullptr, &main, QStringLiteral("ROOT")));
        new PartRef(&p1, root.get(), &main, QStringLiteral("P1"), {-5, -5, -5}, {5, 5, 5}, matrixC4x4());
        auto *sub = new AssemblyRef(&subItem, root.get(), &main, QStringLiteral("SUB"));
        new PartRef(&p2, sub, &main, QStringLiteral("P2"), {5, -5, -5}, {15, 5, 5}, translation(100, 0, 0));
        new PartRef(&p2, sub, &main, QStringLiteral("P3"), {5, -5, -5}, {15, 5, 5}, translation(200, 0, 0));
    }
};

PRefPtr<PConfig> centreOfGravityConfig()
{
    PRefPtr<PConfig> config = PConfig::create(true);
    PConfigTest::parseBytes(config, QByteArray("[CALCEDCLASSVALUES]\nVAL0=SYS,C,CX,cog_x\nVAL1=SYS,C,V,Volume\n"));
    return config;
}

QString classificationOf(m3dDocAttrC attributes)
{
    return attributes.CLASSIFICATIONINFO().toQString();
}

} // namespace

TEST(MetaExportTreeItemIterator, PartsBecomeNumberedMembersWithTheirMassInTheAssembly)
{
    PartFixture fx;
    MetaExportTreeItemIterator exporter(fx.root.get(), &fx.main, {});
    exporter.loadCalculatedClassValues(centreOfGravityConfig());
    const metaTreePtrT tree = exporter.exportTree();
    ASSERT_TRUE(tree);
    EXPECT_EQ(memberTranslations(tree), QStringList({"0 0 0", "100 0 0", "200 0 0"}));
    // Part members get serials and paths: the root document is entry 1.
    EXPECT_EQ(exporter.members().pathOf(1), QStringLiteral("@1@1"));
    EXPECT_EQ(exporter.members().pathOf(3), QStringLiteral("@3@1"));
    m3dAsmC assembly(tree, false);
    EXPECT_EQ(assembly.NAME().toQString(), QStringLiteral("ROOT"));

    // Three boxes of 1000 mm^3 centred at x 0, 110 and 210: the centre is 106.667.
    const QString root = classificationOf(assembly.objASMATTR());
    EXPECT_TRUE(root.contains(QStringLiteral("106.667"))) << root.toStdString();
    EXPECT_TRUE(root.contains(QStringLiteral("\"0.003000000\""))) << root.toStdString();
    // A part writes its own values, in its own coordinates.
    const QString part = classificationOf(m3dPartC(m3dMembersC(tree, false).at(1).document().node(), false).objPARTATTR());
    EXPECT_TRUE(part.contains(QStringLiteral("10.000"))) << part.toStdString();
}

TEST(MetaExportTreeItemIterator, SubAssemblyPartsArePlacedRelativeToTheFirstPart)
{
    PartFixture fx;
    fx.main.setExportSubAssemblyStructure(true);
    MetaExportTreeItemIterator exporter(fx.root.get(), &fx.main, {});
    exporter.loadCalculatedClassValues(centreOfGravityConfig());
    const metaTreePtrT tree = exporter.exportTree();
    ASSERT_TRUE(tree);
    // P1 at the origin; SUB placed where its first part is.
    EXPECT_EQ(memberTranslations(tree), QStringList({"0 0 0", "100 0 0"}));
    m3dAsmC sub(m3dMembersC(tree, false).at(1).document().node(), false);
    EXPECT_EQ(memberTranslations(sub.node()), QStringList({"0 0 0", "100 0 0"}));
    EXPECT_EQ(exporter.members().pathOf(exporter.members().serialOf(fx.root->childAt(1)->childAt(1))),
              QStringLiteral("@2@2@1"));
    // The sub-assembly's centre in its own frame, the root's in the world.
    const QString subValues = classificationOf(sub.objASMATTR());
    EXPECT_TRUE(subValues.contains(QStringLiteral("60.000"))) << subValues.toStdString();
    const QString rootValues = classificationOf(m3dAsmC(tree, false).objASMATTR());
    EXPECT_TRUE(rootValues.contains(QStringLiteral("106.667"))) << rootValues.toStdString();
}

TEST(MetaExportTreeItemIterator, DummyPartsAreLeftOutUnlessTheyPlaceSomething)
{
    PartFixture fx;
    fx.p1.setDummyFlag(true);
    {
        MetaExportTreeItemIterator exporter(fx.root.get(), &fx.main, {});
        EXPECT_EQ(memberTranslations(exporter.exportTree()), QStringList({"100 0 0", "200 0 0"}));
    }
    // With the setting only unused dummies go; P1 has no rule, so it places nothing.
    fx.main.setRemoveUnusedDummyParts(true);
    MetaExportTreeItemIterator exporter(fx.root.get(), &fx.main, {});
    EXPECT_EQ(memberTranslations(exporter.exportTree()), QStringList({"100 0 0", "200 0 0"}));
}

TEST(MetaExportTreeItemIterator, PartTableVariablesAndTitleGoIntoTheAttributes)
{
    PartFixture fx;
    PRefPtr<TavoTab> table(new TavoTab);
    table->variables().AddVariable(MerkmalVar::StatusData, QStringLiteral("LENGTH"), QString(), QStringLiteral("mm"),
                                   QLatin1Char('Z'), 0, 0);
    table->variables().AddVariable(MerkmalVar::StatusData, QStringLiteral("Label"), QString(), QString(),
                                   QLatin1Char('T'), 0, 0);
    table->AppendLine({QStringLiteral("100"), QStringLiteral("short")});
    table->AppendLine({QStringLiteral("120"), QStringLiteral("long")});
    table->SetCurrentLine(1);
    table->setVisibleVariables({1});
    table->setNT(QStringLiteral("Hex bolt"));
    fx.root->childAt(0)->poolItem()->setTable(table);
    EXPECT_EQ(fx.root->childAt(0)->getNT(true), QStringLiteral("Hex bolt"));

    MetaExportTreeItemIterator exporter(fx.root.get(), &fx.main, {});
    const metaTreePtrT tree = exporter.exportTree();
    ASSERT_TRUE(tree);
    m3dPartC part(m3dMembersC(tree, false).at(0).document().node(), false);
    mExtAttrListC attributes = part.objPARTATTR().objEXTATTRLIST();
    EXPECT_EQ(mExtAttrStrC(attributes.findByName(mzComStringC("NT"))).VALUE().toQString(), QStringLiteral("Hex bolt"));
    const QString text = metaTestWrite(attributes.node());
    EXPECT_TRUE(text.contains(QStringLiteral("EXTATTRVAR{NAME{\"LENGTH\"}"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("VALUE{\"120\"}"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("VALUE{\"long\"}"))) << text.toStdString();
    // Parts without a table have no variables.
    const QString other = metaTestWrite(
            m3dPartC(m3dMembersC(tree, false).at(1).document().node(), false).objPARTATTR().objEXTATTRLIST().node());
    EXPECT_FALSE(other.contains(QStringLiteral("EXTATTRVAR"))) << other.toStdString();
}

TEST(MetaExportTreeItemIterator, OnePartAssemblyIsExportedAsItsPart)
{
    AssemblyItem rootItem(nullptr, nullptr, QStringLiteral("Root"), QStringLiteral("root"));
    PartItem partItem(nullptr, nullptr, QStringLiteral("P"), QStringLiteral("p"));
    AssMainC main;
    std::unique_ptr<AssRefItemC, RefTreeDeleter> root(new AssemblyRef(&rootItem, nullptr, &main, QStringLiteral("R")));
    new PartRef(&partItem, root.get(), &main, QStringLiteral("P"), {0, 0, 0}, {1, 1, 1}, translation(3, 0, 0));
    {
        MetaExportTreeItemIterator exporter(root.get(), &main, {});
        const metaTreePtrT tree = exporter.exportTree();
        ASSERT_TRUE(tree);
        EXPECT_TRUE(m3dAsmC(tree, false).isKey(m3dAsmC::classKey()));
    }
    rootItem.setOnePartFlag(true);
    MetaExportTreeItemIterator exporter(root.get(), &main, {});
    const metaTreePtrT tree = exporter.exportTree();
    ASSERT_TRUE(tree);
    m3dPartC part(tree, false);
    EXPECT_TRUE(part.isKey(m3dPartC::classKey()));
    EXPECT_EQ(part.NAME().toQString(), QStringLiteral("P"));
}
