#include "AssExportTestSupport.h"
#include "metaTestUtil.h"

#include "TavoGeomCore/asskernel/AssConnectionPointC.h"
#include "TavoGeomCore/asskernel/AssItemNativeC.h"
#include "TavoGeomCore/asskernel/AssNativePoolReaderC.h"
#include "TavoGeomCore/asskernel/AssRefItemNativeC.h"
#include "TavoGeomCore/asskernel/AssRuleC.h"
#include "TavoGeomCore/asskernel/MetaExportTreeItemIterator.h"
#include "TavoGeomCore/schema/m3dMate.h"
#include "TavoGeomCore/schema/m3dPart.h"
#include "TavoGeomCore/schema/mRCClass.h"

#include "TavoCore/qt/PMessage.h"
#include "TavoCore/tests/PConfigTestUtil.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace asstest;
namespace S = metaTreeStore;

namespace {

struct TreeGuard {
    metaTreePtrT node;
    ~TreeGuard() { S::freeNode(node); }
};

PRefPtr<TavoTab> widthTable()
{
    PRefPtr<TavoTab> table(new TavoTab);
    table->variables().AddVariable(MerkmalVar::StatusData, QStringLiteral("WIDTH"), QStringLiteral("Width"),
                                   QStringLiteral("mm"), QLatin1Char('Z'), 0, 0);
    table->AppendLine({QStringLiteral("40")});
    table->SetCurrentLine(0);
    table->setNN(QStringLiteral("Frame"));
    return table;
}

metaTreePtrT memberDocument(metaTreePtrT assembly, int index)
{
    return m3dMembersC(assembly, false).at(index).document().node();
}

QString extendedValue(m3dDocAttrC attributes, const char *name)
{
    const mExtAttrBaseC entry = attributes.objEXTATTRLIST().findByName(mzComStringC(name));
    return entry.node() ? mExtAttrBaseC(entry).getValueAsString().toQString() : QStringLiteral("<none>");
}

// The language pairs of a document as "LANG: NAME=VALUE ..." lines.
QStringList languageLists(m3dDocAttrC attributes)
{
    QStringList out;
    mExtAttrLanguageListC languages = attributes.objEXTLANGATTR();
    for (int i = 0; i < languages.count(); ++i) {
        mExtAttrLanguagePairC pair = languages.at(i);
        QString line = pair.ATTRLANGIDENT().toQString() + QLatin1Char(':');
        mExtAttrListC list = pair.objEXTATTRLIST();
        for (int j = 0; j < list.count(); ++j) {
            mExtAttrBaseC entry = list.at(j);
            line += QLatin1Char(' ') + entry.NAME().toQString() + QLatin1Char('=') +
                    entry.getValueAsString().toQString();
        }
        out.append(line);
    }
    return out;
}

} // namespace

TEST(AssMainExport, EntryExportsTheLoadedTreeAndDropsAnEmptyOne)
{
    AssemblyItem rootItem(nullptr, nullptr, QStringLiteral("Root"), QStringLiteral("root"));
    PartItem partItem(nullptr, nullptr, QStringLiteral("P"), QStringLiteral("p"));
    AssMainC main;
    EXPECT_EQ(main.exportMeta({}), nullptr); // nothing loaded

    RefTreeT root(new AssemblyRef(&rootItem, nullptr, &main, QStringLiteral("ROOT")));
    new PartRef(&partItem, root.get(), &main, QStringLiteral("P"), {0, 0, 0}, {1, 1, 1}, translation(2, 0, 0));
    main.setRootReference(root.get());
    {
        TreeGuard tree{main.exportMeta({})};
        ASSERT_TRUE(tree.node);
        EXPECT_EQ(memberTranslations(tree.node), QStringList({"2 0 0"}));
    }
    // Only a dummy part: the document holds no part and is no export.
    partItem.setDummyFlag(true);
    EXPECT_EQ(main.exportMeta({}), nullptr);
}

TEST(AssMainExport, AssemblyDocumentsCarryTheirDefinitionAndUnit)
{
    AssemblyItem rootItem(nullptr, nullptr, QStringLiteral("Root"), QStringLiteral("root"));
    rootItem.setUnitBase(25.4);
    rootItem.setAuthor(QStringLiteral("Ada"));
    rootItem.setDescription(QStringLiteral("Frame"));
    rootItem.setMultiSolidFlag(true);
    PartItem partItem(nullptr, nullptr, QStringLiteral("P"), QStringLiteral("p"));
    partItem.setColour(PColor(0.25f, 0.5f, 1.0f, 0.0f));
    AssMainC main;
    RefTreeT root(new AssemblyRef(&rootItem, nullptr, &main, QStringLiteral("ROOT")));
    new PartRef(&partItem, root.get(), &main, QStringLiteral("P"), {0, 0, 0}, {1, 1, 1}, matrixC4x4());
    main.setRootReference(root.get());
    main.setExportLanguages({QStringLiteral("en")});
    static_cast<PartRef *>(root->childAt(0))->texts()->texts.lina = {{QString(), QStringLiteral("L-1")},
                                                                     {QStringLiteral("en"), QStringLiteral("L-1e")}};

    TreeGuard tree{main.exportMeta({})};
    ASSERT_TRUE(tree.node);
    m3dAsmC assembly(tree.node, false);
    EXPECT_DOUBLE_EQ(assembly.objASMPREFS().UNITBASE(), 25.4);
    EXPECT_DOUBLE_EQ(assembly.objASMPREFS().DESIGNUNITBASE(), 25.4);
    EXPECT_EQ(assembly.objASMATTR().AUTHOR().toQString(), QStringLiteral("Ada"));
    EXPECT_EQ(assembly.objASMATTR().DESC().toQString(), QStringLiteral("Frame"));
    EXPECT_EQ(assembly.INSTID(), root->refId());
    EXPECT_EQ(extendedValue(assembly.objASMATTR(), "TAVO_MULTISOLIDPART"), QStringLiteral("1"));
    EXPECT_EQ(extendedValue(assembly.objASMATTR(), "NB"), QStringLiteral("ROOT"));

    // "default" lists everything, a language only what differs.
    m3dPartC part(memberDocument(tree.node, 0), false);
    // The part's colour is its definition's while the reference has none.
    double rgb[3] = {0, 0, 0};
    ASSERT_EQ(part.objRGBCOLOR().count(), 3);
    for (int i = 0; i < 3; ++i)
        rgb[i] = part.objRGBCOLOR().at(i);
    EXPECT_EQ(QStringLiteral("%1 %2 %3").arg(rgb[0]).arg(rgb[1]).arg(rgb[2]), QStringLiteral("0.25 0.5 1"));
    EXPECT_EQ(languageLists(part.objPARTATTR()),
              QStringList({"default: NN= NT= NB=P NBSYN=P LINA=L-1", "en: LINA=L-1e"}));
    EXPECT_EQ(languageLists(assembly.objASMATTR()),
              QStringList({"default: NN= NT= NB=ROOT NBSYN=ROOT LINA=", "en:"}));
}

TEST(AssMainExport, RootOfAnAssemblyTableTakesTheAssemblysTable)
{
    AssemblyItem rootItem(nullptr, nullptr, QStringLiteral("Root"), QStringLiteral("root"));
    PartItem partItem(nullptr, nullptr, QStringLiteral("P"), QStringLiteral("p"));
    AssMainC main;
    RefTreeT root(new AssemblyRef(&rootItem, nullptr, &main, QStringLiteral("ROOT")));
    new PartRef(&partItem, root.get(), &main, QStringLiteral("P"), {0, 0, 0}, {1, 1, 1}, matrixC4x4());
    main.setRootReference(root.get());
    main.setAssemblyTable(widthTable());
    EXPECT_TRUE(main.hasRootTable());

    TreeGuard tree{main.exportMeta({})};
    ASSERT_TRUE(tree.node);
    m3dAsmC assembly(tree.node, false);
    EXPECT_EQ(extendedValue(assembly.objASMATTR(), "NN"), QStringLiteral("Frame"));
    EXPECT_EQ(extendedValue(assembly.objASMATTR(), "WIDTH"), QStringLiteral("40"));
    // The part keeps its own texts and has no table.
    m3dPartC part(memberDocument(tree.node, 0), false);
    EXPECT_EQ(extendedValue(part.objPARTATTR(), "NB"), QStringLiteral("P"));
    EXPECT_EQ(extendedValue(part.objPARTATTR(), "WIDTH"), QStringLiteral("<none>"));
}

TEST(AssMainExport, TraceLinesFollowTheWalk)
{
    AssemblyItem rootItem(nullptr, nullptr, QStringLiteral("Root"), QStringLiteral("root"));
    PartItem partItem(nullptr, nullptr, QStringLiteral("P1"), QStringLiteral("p1"));
    AssMainC main;
    RefTreeT root(new AssemblyRef(&rootItem, nullptr, &main, QStringLiteral("ROOT")));
    new PartRef(&partItem, root.get(), &main, QStringLiteral("P"), {0, 0, 0}, {1, 1, 1}, matrixC4x4());
    main.setRootReference(root.get());

    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("trace.log"));
    startMessagesToFile(log);
    TreeGuard quiet{main.exportMeta({})};
    main.setTraceEnabled(true);
    TreeGuard traced{main.exportMeta({})};
    stopMessagesToFile();

    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_EQ(text.count(QStringLiteral("Entering assembly")), 1) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("000 Entering assembly Root"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("     P1"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("  0 Leaving assembly Root"))) << text.toStdString();
}

TEST(AssMainExport, PreviewsBecomeAttachmentsAsTheOptionsSay)
{
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("front.png"));
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(picture));
    const qint64 fileSize = QFileInfo(picture).size();

    AssemblyItem rootItem(nullptr, nullptr, QStringLiteral("Root"), QStringLiteral("root"));
    PartItem partItem(nullptr, nullptr, QStringLiteral("P"), QStringLiteral("p"));
    AssMainC main;
    RefTreeT root(new AssemblyRef(&rootItem, nullptr, &main, QStringLiteral("ROOT")));
    auto *part = new PartRef(&partItem, root.get(), &main, QStringLiteral("P"), {0, 0, 0}, {1, 1, 1}, matrixC4x4());
    for (AssRefItemC *reference : {root.get(), static_cast<AssRefItemC *>(part)})
        reference->poolItem()->previews() = {{QStringLiteral("Front"), QString(), picture, QString()},
                                             {QStringLiteral("Top"), QString(), QString(), QString()}};
    main.setRootReference(root.get());

    const auto attachmentCount = [](metaTreePtrT document) {
        const metaTreePtrT set = m3dDocumentC(document, false).findChild(mAttachmentsC::classKey());
        return set ? mAttachmentsC(set, false).count() : 0;
    };
    struct Case {
        QHash<QString, QString> options;
        int root, part;
    } cases[] = {
            {{{QStringLiteral("attachmentImageX"), QStringLiteral("10")}}, 0, 0}, // no level, no attachments
            {{{QStringLiteral("attachmentLevel"), QStringLiteral("0")}}, 1, 0},
            {{{QStringLiteral("attachmentLevel"), QStringLiteral("3")}}, 1, 1},
            {{{QStringLiteral("attachmentLevel"), QStringLiteral("2")}}, 0, 0},
            {{{QStringLiteral("attachmentLevel"), QStringLiteral("x")}}, 1, 0}, // not a number reads 0
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.options.keys().join(QLatin1Char(',')).toStdString());
        TreeGuard tree{main.exportMeta(c.options)};
        ASSERT_TRUE(tree.node);
        EXPECT_EQ(attachmentCount(tree.node), c.root);
        EXPECT_EQ(attachmentCount(memberDocument(tree.node, 0)), c.part);
    }

    // Without sizes the picture file is stored as it is.
    TreeGuard tree{main.exportMeta({{QStringLiteral("attachmentLevel"), QStringLiteral("1")}})};
    mAttachmentC attachment = m3dDocumentC(tree.node, false).objATTACHSET().at(0);
    EXPECT_EQ(attachment.IDENT().toQString(), QStringLiteral("techpreview"));
    EXPECT_EQ(attachment.DSPNAME().toQString(), QStringLiteral("Front"));
    EXPECT_EQ(attachment.MIMETYPE().toQString(), QStringLiteral("image"));
    EXPECT_EQ(attachment.NAME().toQString(), QStringLiteral("front.png"));
    EXPECT_EQ(attachment.objATTDATA().SIZE(), fileSize);
}

namespace {

const QString nativeDir = QStringLiteral(NPO_TEST_DATA "/native");

} // namespace

// A frame assembly holding the native gear of a pool file, a plate and a
// bolt inserted at the plate by a rule; exported through the main object.
TEST(AssMainExport, NativePoolAssemblyExportsEndToEnd)
{
    AssemblyItem rootItem(nullptr, nullptr, QStringLiteral("Frame"), QStringLiteral("frame"));
    PartItem plate(nullptr, nullptr, QStringLiteral("Plate"), QStringLiteral("plate"));
    PartItem bolt(nullptr, nullptr, QStringLiteral("Bolt"), QStringLiteral("bolt"));
    auto *top = new AssConnectionPointC(&rootItem, QStringLiteral("Top"), &plate, nullptr);
    auto *head = new AssConnectionPointC(&rootItem, QStringLiteral("Head"), &bolt, nullptr);
    plate.addConnectionPoint(top);
    bolt.addConnectionPoint(head);
    AssRuleC rule(&rootItem, QStringLiteral("bolt"));
    rule.setTargetPoint(top);
    rule.setOwnPoint(head);
    rule.setTranslation(QStringLiteral("12.5"));
    rootItem.addConstraint({top, head, AssConstraintS::Tilt, 4.0, 0.0, false});
    std::unique_ptr<AssItemNativeC> items; // the pool pass's definitions outlive the references
    AssMainC main;

    RefTreeT root(new AssemblyRef(&rootItem, nullptr, &main, QStringLiteral("FRAME")));
    root->poolItem()->setTable(widthTable());

    AssNativePoolReaderC poolReader;
    poolReader.setMain(&main);
    poolReader.setUsePool(true);
    poolReader.setPoolDirectory(nativeDir);
    poolReader.setProjectFile(nativeDir + QStringLiteral("/gear.prj"));
    items.reset(poolReader.loadPoolFile(nativeDir + QStringLiteral("/gear.pol"), nullptr));
    ASSERT_TRUE(items) << poolReader.errorText().toStdString();
    AssNativePoolReaderC placer;
    placer.setMain(&main);
    placer.setUsePool(true);
    placer.setPoolDirectory(nativeDir);
    placer.setProjectFile(nativeDir + QStringLiteral("/gear.prj"));
    AssRefItemNativeC *gear = placer.loadReferenceFile(nativeDir + QStringLiteral("/gear.pol"), items.get(),
                                                       root.get(), nullptr, nullptr, false, true);
    ASSERT_TRUE(gear) << placer.errorText().toStdString();
    gear->setPlacementCount(1);
    gear->setPlacement(translation(0, 50, 0), 0);

    auto *plateRef = new PartRef(&plate, root.get(), &main, QStringLiteral("PL-1"), {0, 0, 0}, {100, 100, 10},
                                 matrixC4x4());
    auto instances = std::make_unique<mRCClassInstanceListC>(S::newName(QStringLiteral("RCCINSLST")), true);
    for (const char *name : {"Plate", "Steel"})
        instances->append().NAME(mzComStringC(name));
    plateRef->setClassInstances(std::move(instances));
    RefTreeT boltRef(new PartRef(&bolt, root.get(), &main, QStringLiteral("M8"), {0, 0, 0}, {8, 8, 30},
                                 translation(10, 10, 12.5), &rule,
                                 plateRef->findConnectionPoint(QStringLiteral("Top"))));
    main.setRootReference(root.get());

    TreeGuard tree{main.exportMeta({})};
    ASSERT_TRUE(tree.node);
    m3dAsmC assembly(tree.node, false);
    // Members: the gear (a native part document), the plate, the bolt.
    EXPECT_EQ(memberTranslations(tree.node), QStringList({"0 50 0", "0 0 0", "10 10 12.5"}));
    m3dPartC gearPart(memberDocument(tree.node, 0), false);
    EXPECT_TRUE(gearPart.hasGEOMREPS());
    EXPECT_EQ(gearPart.objGEOMREPS().count(), 1);
    EXPECT_EQ(m3dPartC(memberDocument(tree.node, 1), false).NAME().toQString(), QStringLiteral("PL-1"));

    // Mates: the rule's four, then the tilt constraint; the gear counts as
    // member 1.
    QStringList mates;
    m3dMatesC list(assembly.findChild(m3dMatesC::classKey()), false);
    for (int i = 0; i < list.count(); ++i) {
        m3dMateC mate = list.at(i);
        mates << QStringLiteral("%1 %2 %3,%4")
                         .arg(S::text(mate.node()))
                         .arg(mate.VALUE())
                         .arg(mate.objMEMBER().at(0).toQString(), mate.objMEMBER().at(1).toQString());
    }
    EXPECT_EQ(mates, QStringList({"TRANSZ 12.5 Top@2,Head@3", "ROTATEZ 0 Top@2,Head@3", "SWIVEL 0 Top@2,Head@3",
                                  "TILT 0 Top@2,Head@3", "TILT 4 Top@2,Head@3"}));

    // The frame's table variables, the plate's class instances.
    EXPECT_EQ(extendedValue(assembly.objASMATTR(), "WIDTH"), QStringLiteral("40"));
    mDocumentClassListC classes =
            m3dPartC(memberDocument(tree.node, 1), false).objPARTATTR().objDOCCLASSINFO().objDOCCLASSLST();
    ASSERT_EQ(classes.count(), 2);
    metaTestTree steel(classes.at(1).toQString());
    EXPECT_EQ(mRCClassInstanceC(steel.node, false).NAME().toQString(), QStringLiteral("Steel"));
}

TEST(AssMainExport, MappedTableVariablesAreClassified)
{
    AssemblyItem rootItem(nullptr, nullptr, QStringLiteral("Root"), QStringLiteral("root"));
    PartItem partItem(nullptr, nullptr, QStringLiteral("P"), QStringLiteral("p"));
    AssMainC main;
    RefTreeT root(new AssemblyRef(&rootItem, nullptr, &main, QStringLiteral("ROOT")));
    new PartRef(&partItem, root.get(), &main, QStringLiteral("P"), {0, 0, 0}, {1, 1, 1}, matrixC4x4());
    root->poolItem()->setTable(widthTable());

    MetaExportTreeItemIterator exporter(root.get(), &main, {});
    exporter.loadCalculatedClassValues(PConfigTest::fromBytes("[VARTOCLASSMAPPING]\n"
                                                              "MAP0=width,SYS,C,W\n"
                                                              "MAP1=MISSING,SYS,C,X\n"
                                                              "MAP2=VAR@KEY,SYS,C,Y\n"));
    ASSERT_EQ(exporter.classValues().variableClassMappings().size(), 3);
    const metaTreePtrT tree = exporter.exportTree();
    ASSERT_TRUE(tree);
    mDocClassifyListC list = m3dAsmC(tree, false).objASMATTR().loadClassificationInfo();
    ASSERT_TRUE(list.node());
    const QString text = metaTestWrite(list.node());
    EXPECT_TRUE(text.contains(QStringLiteral("VARNAME{\"W\"}VALUE{\"40\"}TABVAR{\"width\"}UNIT{\"mm\"}")))
            << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("\"X\""))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("\"Y\""))) << text.toStdString();
    // A part without table still gets its (empty) classification.
    m3dPartC part(memberDocument(tree, 0), false);
    EXPECT_EQ(part.objPARTATTR().hasCLASSIFICATIONINFO(), 1);
}

TEST(AssMainExport, AssemblyBoxCoversEveryPlacedPart)
{
    AssemblyItem rootItem(nullptr, nullptr, QStringLiteral("Root"), QStringLiteral("root"));
    PartItem partItem(nullptr, nullptr, QStringLiteral("P"), QStringLiteral("p"));
    AssMainC main;
    vectorC3d min, max;
    EXPECT_FALSE(main.getBoundingBox(min, max));
    EXPECT_EQ(min.x, 1e300);

    RefTreeT root(new AssemblyRef(&rootItem, nullptr, &main, QStringLiteral("ROOT")));
    new PartRef(&partItem, root.get(), &main, QStringLiteral("A"), {0, 0, 0}, {2, 1, 1}, translation(10, 0, 0));
    // Turned a quarter about z: x becomes y.
    matrixC4x4 turned = translation(0, 0, 5);
    turned.data()[0] = 0;
    turned.data()[1] = -1;
    turned.data()[4] = 1;
    turned.data()[5] = 0;
    new PartRef(&partItem, root.get(), &main, QStringLiteral("B"), {0, 0, 0}, {2, 1, 1}, turned);
    main.setRootReference(root.get());
    ASSERT_TRUE(main.getBoundingBox(min, max));
    EXPECT_EQ(QStringLiteral("%1 %2 %3 / %4 %5 %6").arg(min.x).arg(min.y).arg(min.z).arg(max.x).arg(max.y).arg(max.z),
              QStringLiteral("-1 0 0 / 12 2 6"));

    TreeGuard tree{main.exportMeta({})};
    ASSERT_TRUE(tree.node);
    mObjPoints3dC corners = m3dAsmC(tree.node, false).objBBOX3D().objPOINTS3D();
    ASSERT_EQ(corners.count(), 2);
    EXPECT_EQ(corners.at(0).at(0), -1.0);
    EXPECT_EQ(corners.at(1).at(2), 6.0);
}
