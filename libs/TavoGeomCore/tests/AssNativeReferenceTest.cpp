#include "metaTestUtil.h"

#include "TavoGeomCore/asskernel/AssItemNativeC.h"
#include "TavoGeomCore/asskernel/AssMainC.h"
#include "TavoGeomCore/asskernel/AssNativePoolReaderC.h"
#include "TavoGeomCore/asskernel/AssNativeRefExport.h"
#include "TavoGeomCore/asskernel/AssPoolC.h"
#include "TavoGeomCore/asskernel/AssPoolItemNativeC.h"
#include "TavoGeomCore/asskernel/AssRefItemNativeC.h"
#include "TavoGeomCore/schema/kFormDoc.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace S = metaTreeStore;

namespace {

const QString dataDir = QStringLiteral(NPO_TEST_DATA "/native");
const QString gearFile = dataDir + QStringLiteral("/gear.pol");

void setUpReader(AssNativePoolReaderC &reader, AssMainC *main)
{
    reader.setMain(main);
    reader.setUsePool(true);
    reader.setPoolDirectory(dataDir);
    reader.setProjectFile(dataDir + QStringLiteral("/gear.prj"));
}

struct RefTreeDeleter {
    void operator()(AssRefItemC *reference) const { AssRefItemC::deleteTree(reference); }
};
typedef std::unique_ptr<AssRefItemNativeC, RefTreeDeleter> RefTreeT;

// The pool pass and then the reference pass over gear.pol.
struct GearAssembly {
    AssMainC main;
    std::unique_ptr<AssItemNativeC> items;
    RefTreeT refs;

    GearAssembly()
    {
        AssNativePoolReaderC pool;
        setUpReader(pool, &main);
        items.reset(pool.loadPoolFile(gearFile, nullptr));
        AssNativePoolReaderC placer;
        setUpReader(placer, &main);
        refs.reset(placer.loadReferenceFile(gearFile, items.get(), nullptr, nullptr, nullptr, true, true));
        EXPECT_FALSE(placer.failed()) << placer.errorText().toStdString();
        EXPECT_EQ(placer.registeredCount(), 0);
    }
    ~GearAssembly()
    {
        refs.reset(); // references before their items and the document
    }
};

AssRefItemNativeC *childRef(AssRefItemC *reference, int index)
{
    return static_cast<AssRefItemNativeC *>(reference->childAt(index));
}

QStringList valueTexts(const AssVarRecordListT &list)
{
    QStringList out;
    for (const AssVarRecordS &r : list)
        out << r.name + u'=' + r.value;
    return out;
}

QStringList childKeys(metaTreePtrT node)
{
    QStringList keys;
    for (metaTreePtrT c = node ? node->firstChild : nullptr; c; c = c->next)
        keys << S::text(c);
    return keys;
}

} // namespace

TEST(AssNativeReferences, ReferencePassPlacesTheItems)
{
    GearAssembly gear;
    ASSERT_TRUE(gear.items && gear.refs);
    AssRefItemNativeC *top = gear.refs.get();
    EXPECT_EQ(top->definition(), gear.items.get());
    EXPECT_EQ(top->getKind(), AssRefBaseC::KindAssembly);
    ASSERT_NE(top->nativePoolItem(), nullptr);
    EXPECT_EQ(top->nativePoolItem()->userCount(), 1);

    EXPECT_EQ(valueTexts(top->currentValues()), QStringList({"Length=120", "Name=hub"}));
    const QList<AssVarRecordListT> &table = top->nativePoolItem()->valueTable();
    ASSERT_EQ(table.size(), 2);
    EXPECT_EQ(valueTexts(table.at(0)), QStringList({"Length=100"}));
    EXPECT_EQ(valueTexts(table.at(1)), QStringList({"Length=120", "Name=hub"}));
    EXPECT_EQ(gear.items->variants().size(), 2); // the factory's pass skips the variants
    ASSERT_TRUE(top->hasOwnColor());
    EXPECT_FLOAT_EQ(top->getColor().redF(), 0.8f);
    EXPECT_FLOAT_EQ(top->getColor().greenF(), 0.1f);

    // SHAFT twice (both documents name a registered item), then BOLT.
    ASSERT_EQ(top->childCount(), 3);
    AssRefItemNativeC *shaft = childRef(top, 0);
    AssRefItemNativeC *shaftAgain = childRef(top, 1);
    AssRefItemNativeC *bolt = childRef(top, 2);
    EXPECT_EQ(shaft->parent(), top);
    EXPECT_EQ(shaft->definition(), gear.items->childAt(0));
    EXPECT_EQ(shaftAgain->definition(), shaft->definition());
    EXPECT_NE(shaftAgain->poolItem(), shaft->poolItem()); // native items are never shared
    // Colours: 0, 0, 0.5 is set; negative components count as not above 0.
    EXPECT_TRUE(shaft->hasOwnColor());
    EXPECT_FLOAT_EQ(shaft->getColor().blueF(), 0.5f);
    EXPECT_FALSE(shaftAgain->hasOwnColor());
    EXPECT_EQ(shaftAgain->getColor().argb(), gear.main.defaultColor().argb());
    ASSERT_EQ(shaft->childCount(), 1);
    EXPECT_FALSE(childRef(shaft, 0)->hasOwnColor()); // 0, 0, 0

    // The document reference prescribes its two current values over the
    // three of its file, and its own colour.
    EXPECT_EQ(bolt->nativeDefinition()->cadIdent(), QStringLiteral("BOLT"));
    EXPECT_EQ(valueTexts(bolt->currentValues()), QStringList({"Dia=8", "Len=40"}));
    EXPECT_TRUE(bolt->hasOwnColor());
    EXPECT_FLOAT_EQ(bolt->getColor().greenF(), 0.25f);

    // Every placed reference has its pool item in the document's pool.
    EXPECT_EQ(gear.main.pool()->items().size(), 5);
    gear.refs.reset();
    EXPECT_TRUE(gear.main.pool()->items().isEmpty());
}

TEST(AssNativeReferences, DocumentReferenceWithoutValuesKeepsThoseOfItsFile)
{
    AssMainC main;
    AssNativePoolReaderC pool;
    setUpReader(pool, &main);
    std::unique_ptr<AssItemNativeC> gear(pool.loadPoolFile(gearFile, nullptr));
    ASSERT_TRUE(gear);

    metaTestTree element(QStringLiteral(
            "DOCUMENTREF{CADIDENT{\"BOLT\"} VARIANTREFS{VARIANTREF{VARNAME{\"Dia\"} VARVALUE{\"8\"}}}}"));
    kFormDocRefC reference(element.node, false);
    AssNativePoolReaderC placer;
    setUpReader(placer, &main);
    placer.registerItems(gear.get());
    RefTreeT parent(new AssRefItemNativeC(gear.get(), nullptr, &main));
    AssRefItemNativeC *bolt = placer.loadDocumentReference(reference, parent.get());
    ASSERT_TRUE(bolt);
    EXPECT_EQ(bolt->parent(), parent.get());
    ASSERT_EQ(parent->childCount(), 1);
    EXPECT_EQ(parent->childAt(0), bolt);
    EXPECT_EQ(valueTexts(bolt->currentValues()), QStringList({"Dia=6", "Len=30", "Head=hex"}));
    EXPECT_FALSE(bolt->hasOwnColor());
    // The registry stays filled for the outer pass.
    EXPECT_GT(placer.registeredCount(), 0);

    kFormVariantRefsC refs = reference.objVARIANTREFS();
    const AssVariantRecordListT &variants = bolt->nativeDefinition()->variants();
    ASSERT_EQ(variants.size(), 1);
    EXPECT_EQ(AssNativePoolReaderC::applyVariantRefs(refs, variants), variants.at(0));

    // Unknown idents: no reference, no error.
    metaTestTree unknown(QStringLiteral("DOCUMENTREF{CADIDENT{\"NOPE\"}}"));
    kFormDocRefC unknownRef(unknown.node, false);
    EXPECT_EQ(placer.loadDocumentReference(unknownRef, parent.get()), nullptr);
    EXPECT_FALSE(placer.failed());
}

TEST(AssNativeReferences, UnregisteredDocumentsGiveNoReference)
{
    AssMainC main;
    // A fresh reader whose tree lacks the top ident: null, failed, and no
    // error text yet.
    AssItemNativeC other(&main, nullptr, QString(), QStringLiteral("OTHER"));
    other.setCadIdent(QStringLiteral("OTHER"));
    AssNativePoolReaderC reader;
    setUpReader(reader, &main);
    EXPECT_EQ(reader.loadReferenceFile(gearFile, &other, nullptr, nullptr, nullptr, true, true), nullptr);
    EXPECT_TRUE(reader.failed());
    EXPECT_TRUE(reader.errorText().isEmpty());
    EXPECT_TRUE(reader.errorFile().isEmpty());

    // Only the top registered: its members are skipped with their subtrees,
    // and a parent given keeps the top reference out of its children.
    AssItemNativeC gear(&main, nullptr, QString(), QStringLiteral("GEAR"));
    gear.setCadIdent(QStringLiteral("GEAR"));
    RefTreeT parent(new AssRefItemNativeC(&gear, nullptr, &main));
    AssNativePoolReaderC placer;
    setUpReader(placer, &main);
    RefTreeT top(placer.loadReferenceFile(gearFile, &gear, parent.get(), nullptr, nullptr, true, false));
    ASSERT_TRUE(top);
    EXPECT_FALSE(placer.failed());
    EXPECT_EQ(top->parent(), parent.get());
    EXPECT_EQ(parent->childCount(), 0);
    EXPECT_EQ(top->childCount(), 0);
    EXPECT_EQ(gear.variants().size(), 2); // merged: variants not skipped
}

TEST(AssNativeReferences, ExportWritesCheckoutDocuments)
{
    GearAssembly gear;
    ASSERT_TRUE(gear.refs);
    gear.main.setCurrentViewIndex(1);
    gear.refs->updatePreviews();
    gear.refs->nativePoolItem()->setNormIdent(QStringLiteral("Gear 120 mm"));

    metaObjectC tree(exportNativeReference(gear.refs.get()), true);
    ASSERT_TRUE(tree.isKey(mzComStringC("CHECKINOUT")));
    kFormDocCheckoutC document(tree.findChild(mzComStringC("DOCUMENT")), false);
    ASSERT_TRUE(document.hasNode());
    EXPECT_EQ(childKeys(document.node()),
              QStringList({"CADIDENT", "DEFAULTNB", "DEFAULTNN", "DEFAULTNT", "DEFAULTLINA", "CADSYSTEM",
                           "NORMIDENT", "PRJPATH", "MIDENT", "VIEWNAME", "WANTFILES", "CURVARSET", "VARIABLES",
                           "USERDATA", "MEMBERS"}));
    EXPECT_EQ(document.CADIDENT().toQString(), QStringLiteral("GEAR"));
    EXPECT_EQ(document.NORMIDENT().toQString(), QStringLiteral("Gear 120 mm"));
    EXPECT_EQ(document.PRJPATH().toQString(), QDir::toNativeSeparators(dataDir + QStringLiteral("/SWX/GEAR/GEAR.tab")));
    EXPECT_TRUE(document.MIDENT().toQString().contains(QStringLiteral("{A=View2},{VTYP=NATIVE},{POOLID=GEAR},"
                                                                       "{CADSYSTEM=SWX}")));
    EXPECT_EQ(metaObjStrC(document.findChild(mzComStringC("VIEWNAME")), false).get().toQString(),
              QStringLiteral("View2"));
    EXPECT_EQ(metaTestWrite(document.findChild(mzComStringC("WANTFILES")), true),
              QStringLiteral("WANTFILES{\"gear.sldasm\"}"));
    EXPECT_EQ(metaTestWrite(document.findChild(mzComStringC("USERDATA")), true),
              QStringLiteral("USERDATA{ERPNUMBER{\"4711\"}REVISION{3}}"));

    // Current values, and descriptions completed from the item's; read back
    // they give the same records.
    AssVarRecordListT values;
    kFormCurVarSetC current = document.objCURVARSET();
    AssNativePoolReaderC::readVariableValues(current, values);
    EXPECT_EQ(valueTexts(values), QStringList({"Length=120", "Name=hub"}));
    AssVarRecordListT descriptions;
    kFormVariableSetC variables(document.findChild(mzComStringC("VARIABLES")), false);
    AssNativePoolReaderC::readVariableDescriptions(variables, descriptions);
    ASSERT_EQ(descriptions.size(), 2);
    // Completed from the description: text, type and flags, not the names.
    EXPECT_TRUE(descriptions.at(0).tabName.isEmpty());
    EXPECT_EQ(descriptions.at(0).name, QStringLiteral("Length"));
    EXPECT_EQ(descriptions.at(0).desc, QStringLiteral("Length of the hub"));
    EXPECT_EQ(descriptions.at(0).type, QStringLiteral("Z"));
    EXPECT_EQ(descriptions.at(0).precision, 2);
    EXPECT_EQ(descriptions.at(0).hidden, 1);
    EXPECT_EQ(descriptions.at(1).precision, 10);
    EXPECT_EQ(metaTestWrite(variables.at(1).findChild(mzComStringC("VARPREC")), true),
              QStringLiteral("VARPREC{10}"));

    // One member document per child reference, in order; a leaf has an
    // empty "MEMBERS".
    kFormMemberSetC members = document.objMEMBERS();
    ASSERT_EQ(members.count(), 3);
    EXPECT_EQ(members.at(0).CADIDENT().toQString(), QStringLiteral("SHAFT"));
    EXPECT_EQ(members.at(2).CADIDENT().toQString(), QStringLiteral("BOLT"));
    kFormMemberSetC keyMembers = members.at(0).objMEMBERS().at(0).objMEMBERS();
    ASSERT_TRUE(keyMembers.hasNode());
    EXPECT_EQ(keyMembers.node()->firstChild, nullptr);
    EXPECT_EQ(metaTestWrite(members.at(2).findChild(mzComStringC("CURVARSET")), true),
              QStringLiteral("CURVARSET{VAR{VARNAME{\"Dia\"}VARVALUE{\"8\"}}VAR{VARNAME{\"Len\"}VARVALUE{\"40\"}}}"));

    // The exported file reads back as a pool file.
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString path = temp.filePath(QStringLiteral("export.pol"));
    ASSERT_NE(tree.writeToFile(mzComStringC(path), true, 0), 0);
    AssNativePoolReaderC reader;
    setUpReader(reader, &gear.main);
    std::unique_ptr<AssItemNativeC> back(reader.loadPoolFile(path, nullptr));
    ASSERT_TRUE(back);
    EXPECT_FALSE(reader.failed());
    EXPECT_EQ(back->cadIdent(), QStringLiteral("GEAR"));
    EXPECT_EQ(back->childCount(), 2); // SHAFT's second document is the registered item
}

TEST(AssNativeReferences, ExportWithoutDocumentHasNoViewName)
{
    AssItemNativeC item(nullptr, nullptr, QString(), QStringLiteral("LONE"));
    item.setCadIdent(QStringLiteral("LONE"));
    RefTreeT reference(new AssRefItemNativeC(&item, nullptr, nullptr));
    metaObjectC tree(exportNativeReference(reference.get()), true);
    const metaTreePtrT document = tree.findChild(mzComStringC("DOCUMENT"));
    ASSERT_NE(document, nullptr);
    EXPECT_FALSE(childKeys(document).contains(QStringLiteral("VIEWNAME")));
    EXPECT_EQ(metaTestWrite(metaObjectC(document, false).findChild(mzComStringC("MEMBERS")), true),
              QStringLiteral("MEMBERS"));
}
