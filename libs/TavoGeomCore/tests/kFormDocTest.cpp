#include "metaSchemaTestUtil.h"

#include "TavoGeomCore/schema/kFormDoc.h"

#include <QFile>
#include <QTemporaryDir>

namespace S = metaTreeStore;

namespace {

QString textOf(metaTreePtrT node)
{
    return metaTestWrite(node, true);
}

} // namespace

TEST(kFormDoc, KeyedAccessorsOfTheDocumentClasses)
{
    META_TEST_STR_KEY(kFormGlobalHeaderC, DESTPRJDIR);
    META_TEST_INT_KEY(kFormGlobalHeaderC, RMTMPFILES);
    META_TEST_CHILD_KEY(kFormHeaderC, HEADER, kFormGlobalHeaderC);
    META_TEST_CHILD_KEY(kFormHeaderC, DOCUMENT, kFormDocBaseC);
    META_TEST_CHILD_KEY(kFormUpgradeHeaderC, DOCUMENT, kFormDocUpgradeC);

    META_TEST_STR_KEY(kFormDocBaseRootC, CADIDENT);
    META_TEST_STR_KEY(kFormDocBaseRootC, MIDENT);
    META_TEST_STR_KEY(kFormDocBaseRootC, CADSYSTEM);
    META_TEST_STR_KEY(kFormDocBaseC, DEFAULTNB);
    META_TEST_STR_KEY(kFormDocBaseC, DEFAULTNN);
    META_TEST_STR_KEY(kFormDocBaseC, DEFAULTNT);
    META_TEST_STR_KEY(kFormDocBaseC, DEFAULTLINA);
    META_TEST_CHILD_KEY(kFormDocBaseC, MEMBERS, kFormMemberSetC);
    META_TEST_CHILD_KEY(kFormDocBaseC, CURVARSET, kFormCurVarSetC);
    META_TEST_CHILD_KEY(kFormDocBaseC, RGBCOLOR, kFormColorRGBC);

    META_TEST_STR_KEY(kFormDocCheckinC, PREVIEW);
    META_TEST_STR_KEY(kFormDocCheckinC, PREVIEW3D);
    META_TEST_STR_KEY(kFormDocCheckinC, EXTENSION);
    META_TEST_STR_KEY(kFormDocCheckinC, DEFTABFILE);
    META_TEST_INT_KEY(kFormDocCheckinC, SHOW3D);
    META_TEST_STR_KEY(kFormDocCheckinC, TVAUTOCREATEPRVFROMVIEW);
    META_TEST_CHILD_KEY(kFormDocCheckinC, VARIABLES, kFormVariableSetC);
    META_TEST_CHILD_KEY(kFormDocCheckinC, VARSETTABLE, kFormVarTableC);
    META_TEST_CHILD_KEY(kFormDocCheckinC, VARIANTS, kFormVariantsC);
    META_TEST_CHILD_KEY(kFormDocCheckinC, USEDFILES, kFormDocUsedFilesC);
    META_TEST_CHILD_KEY(kFormDocCheckinC, WANTFILES, kFormDocWantFilesC);
    META_TEST_CHILD_KEY(kFormDocCheckinC, BITMAPS, kFormDocBitmapsFilesC);
    META_TEST_CHILD_KEY(kFormDocCheckinC, VIEWNAMES, kFormDocViewNamesC);
    META_TEST_CHILD_KEY(kFormDocCheckinC, TVAUTOCREATEBMPFROMVIEW, kFormDocAutoCreateViewsC);

    META_TEST_STR_KEY(kFormDocPoolC, VISNAME);
    META_TEST_STR_KEY(kFormDocPoolC, VISDESC);
    META_TEST_DOUBLE_KEY(kFormDocPoolC, UNITBASE);
    META_TEST_STR_KEY(kFormDocCheckoutC, NORMIDENT);
    META_TEST_STR_KEY(kFormDocCheckoutC, PRJPATH);
    META_TEST_CHILD_KEY(kFormDocCheckoutC, WANTFILES, kFormDocWantFilesC);
    META_TEST_CHILD_KEY(kFormDocCheckoutC, CREAOPTS, mDocumentCreationOptionsC);
    META_TEST_STR_KEY(kFormDocRefC, RELATIVEPATH);
    META_TEST_STR_KEY(kFormDocRefC, DOCFILENAME);
    META_TEST_CHILD_KEY(kFormDocRefC, VARIANTREFS, kFormVariantRefsC);
    META_TEST_STR_KEY(kFormDocRefC, CADIDENT);
    META_TEST_CHILD_KEY(kFormDocUpgradeC, USEDFILES, kFormDocUsedFilesC);
    META_TEST_CHILD_KEY(kFormDocUpgradeC, VARSETTABLE, kFormVarTableC);
    META_TEST_CHILD_KEY(kFormDocUpgradeC, VARIANTS, kFormVariantsC);
}

TEST(kFormDoc, ClassKeys)
{
    metaSchemaCheckClassKeys({
        {kFormHeaderC::classKey(), "CHECKINOUT"},       {kFormGlobalHeaderC::classKey(), "HEADER"},
        {kFormUpgradeHeaderC::classKey(), "UPGRADE"},   {kFormDocBaseRootC::classKey(), "DOCUMENT"},
        {kFormDocBaseC::classKey(), "DOCUMENT"},        {kFormDocCheckinC::classKey(), "DOCUMENT"},
        {kFormDocPoolC::classKey(), "DOCUMENT"},        {kFormDocCheckoutC::classKey(), "DOCUMENT"},
        {kFormDocRefC::classKey(), "DOCUMENTREF"},      {kFormDocUpgradeC::classKey(), "DOCUMENT"},
        {kFormMemberSetC::classKey(), "MEMBERS"},       {kFormMemberRefSetC::classKey(), "MEMBERS"},
        {kFormDocUsedFilesC::classKey(), "USEDFILES"},  {kFormDocWantFilesC::classKey(), "WANTFILES"},
        {kFormDocBitmapsFilesC::classKey(), "BITMAPS"}, {kFormDocViewNamesC::classKey(), "VIEWNAMES"},
        {kFormDocAutoCreateViewsC::classKey(), "TVAUTOCREATEBMPFROMVIEW"},
        {kFormColorRGBC::classKey(), "RGBCOLOR"},       {mDocumentCreationOptionsC::classKey(), "CREAOPTS"},
    });
}

TEST(kFormDoc, HeadersAndReads)
{
    kFormHeaderC header = kFormHeaderC::create(true);
    EXPECT_TRUE(header.ownsNode());
    EXPECT_EQ(textOf(header.node()), QStringLiteral("CHECKINOUT"));
    kFormDocBaseC root = header.objDOCUMENT();
    EXPECT_EQ(header.objDOCUMENT().node(), root.node());

    kFormDocCheckinC checkin(root);
    EXPECT_EQ(checkin.hasPREVIEW(), 0);
    int ok = 1;
    EXPECT_TRUE(checkin.CADIDENT(&ok).isEmpty());
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(checkin.hasCADIDENT(), 1);
    EXPECT_EQ(textOf(header.node()), QStringLiteral("CHECKINOUT{DOCUMENT{CADIDENT}}"));

    // A view made with ownership 1 from a view that does not own takes the node.
    metaTreePtrT read = S::newName(QStringLiteral("CHECKINOUT"));
    {
        kFormHeaderC owner(metaObjectC(read, false), 1);
        EXPECT_TRUE(owner.ownsNode());
        EXPECT_EQ(owner.node(), read);
    } // freed here; ASan tells otherwise

    kFormUpgradeHeaderC upgrade = kFormUpgradeHeaderC::create(true);
    upgrade.objDOCUMENT().objUSEDFILES().appendStringValue(mzComStringC("a.prt"));
    EXPECT_EQ(textOf(upgrade.node()), QStringLiteral("UPGRADE{DOCUMENT{USEDFILES{\"a.prt\"}}}"));
}

TEST(kFormDoc, MembersAndReferencesShareOneNode)
{
    metaTestTree tree(QStringLiteral("DOCUMENT{MEMBERS{DOCUMENT{CADIDENT{\"a\"}}DOCUMENTREF{CADIDENT{\"r\"}}"
                                     "DOCUMENT{CADIDENT{\"b\"}}}}"));
    kFormDocBaseC document(tree.node, false);
    kFormMemberSetC members = document.objMEMBERS();
    EXPECT_EQ(members.count(), 2);
    EXPECT_EQ(document.objMemberRefs().count(), 1);
    EXPECT_EQ(members.at(1).node(), metaTestChild(members.node(), 2));
    EXPECT_EQ(members.at(1).CADIDENT().toQString(), QStringLiteral("b"));
    EXPECT_FALSE(members.at(2).hasNode());
    EXPECT_EQ(document.objMemberRefs().at(0).CADIDENT().toQString(), QStringLiteral("r"));

    kFormDocBaseRootC created = kFormDocBaseRootC::create(false);
    created.CADIDENT(mzComStringC("c"));
    kFormDocBaseC appended = members.append(created.node());
    EXPECT_EQ(appended.node(), created.node());
    EXPECT_EQ(appended.node()->parent, members.node());
    EXPECT_EQ(members.count(), 3);
    const metaTreePtrT empty = members.append().node();
    EXPECT_EQ(empty, metaTestChild(members.node(), 4));
    EXPECT_EQ(textOf(empty), QStringLiteral("DOCUMENT"));
}

TEST(kFormDoc, UserDataIsKeptAsGiven)
{
    metaTestTree tree(QStringLiteral("DOCUMENT{USERDATA{OLD{1}}}"));
    kFormDocBaseC document(tree.node, false);
    EXPECT_EQ(document.USERDATA(nullptr, false), document.findChild(mzComStringC("USERDATA")));
    EXPECT_EQ(textOf(tree.node), QStringLiteral("DOCUMENT{USERDATA}"));

    metaTestTree data(QStringLiteral("MINE{X{\"y\"}}"));
    document.USERDATA(data.node, true);
    EXPECT_EQ(data->parent, nullptr);
    EXPECT_EQ(textOf(tree.node), QStringLiteral("DOCUMENT{USERDATA{MINE{X{\"y\"}}}}"));
    metaTreePtrT given = S::newName(QStringLiteral("GIVEN"));
    const metaTreePtrT holder = document.USERDATA(given, false);
    EXPECT_EQ(given->parent, holder);
    EXPECT_EQ(textOf(tree.node), QStringLiteral("DOCUMENT{USERDATA{GIVEN}}"));
    EXPECT_EQ(document.USERDATA(), holder);
    EXPECT_EQ(kFormDocBaseC().USERDATA(), nullptr);
    EXPECT_EQ(kFormDocBaseC().USERDATA(given, true), nullptr);
}

TEST(kFormDoc, ColourValuesAreWrittenInPlaceOrRebuilt)
{
    metaTestTree tree(QStringLiteral("RGBCOLOR{\"r\",0,0}"));
    kFormColorRGBC colour(tree.node, false);
    const metaTreePtrT first = tree->firstChild;
    colour.setValues(std::vector<double>{0.5, 0.25, 1});
    EXPECT_EQ(tree->firstChild, first); // three children: overwritten, also the text
    EXPECT_EQ(textOf(tree.node), QStringLiteral("RGBCOLOR{0.5,0.25,1}"));
    const std::vector<double> two{1, 2};
    colour.setValues(two);
    EXPECT_EQ(textOf(tree.node), QStringLiteral("RGBCOLOR{1,2}"));
    colour.appendValues(two.data(), 2);
    colour.appendValues(two.data(), 0);
    EXPECT_EQ(textOf(tree.node), QStringLiteral("RGBCOLOR{1,2,1,2}"));
    EXPECT_EQ(colour.count(), 4);
    kFormColorRGBC().setValues(two);
}

TEST(kFormDoc, CheckoutDocumentBuiltAsTheExportDoesWrittenAndReadBack)
{
    kFormHeaderC header = kFormHeaderC::create(true);
    header.objHEADER().DESTPRJDIR(mzComStringC("/projects/gear"));
    header.objHEADER().RMTMPFILES(1);
    kFormDocBaseRootC root = kFormDocBaseRootC::create(false);
    kFormDocCheckoutC checkout(root);
    checkout.CADIDENT(mzComStringC("GB-100"));
    checkout.CADSYSTEM(mzComStringC("SWX"));
    checkout.NORMIDENT(QStringLiteral("DIN 912 – M8"));
    checkout.PRJPATH(mzComStringC("gear"));
    checkout.objWANTFILES().appendStringValue(mzComStringC("gb100.sldasm"));
    checkout.objCREAOPTS();
    checkout.DEFAULTNB(mzComStringC("Gear $L. mm"));
    kFormVarValueC length = checkout.objCURVARSET().append();
    length.VARNAME(mzComStringC("L"));
    length.VARVALUE(mzComStringC("120"));
    checkout.objRGBCOLOR().set(0.8, 0.8, 0.8);
    kFormDocRefC ref = checkout.objMemberRefs().append();
    ref.CADIDENT(mzComStringC("SHAFT"));
    ref.RELATIVEPATH(mzComStringC("parts"));
    ref.DOCFILENAME(mzComStringC("shaft.pol"));
    kFormVariantRefC variant = ref.objVARIANTREFS().append();
    variant.VARNAME(mzComStringC("D"));
    variant.VARVALUE(mzComStringC("20"));
    header.appendChildNode(root.node(), false);

    QTemporaryDir dir;
    const QString written = dir.filePath(QStringLiteral("checkout.mtr"));
    ASSERT_EQ(header.writeToFile(mzComStringC(written), true, 1), 1);
    const auto bytes = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QString fixture = QStringLiteral(NPO_TEST_DATA "/meta_checkout.mtr");
    EXPECT_EQ(bytes(written), bytes(fixture));

    kFormHeaderC read(metaObjectC(metaObjectC::FromFile(), mzComStringC(fixture), true, true), 1);
    ASSERT_TRUE(read.hasNode());
    EXPECT_TRUE(S::treesEqual(read.node(), header.node(), true));
    kFormDocCheckoutC back(read.objDOCUMENT());
    EXPECT_EQ(back.NORMIDENT().toQString(), QStringLiteral("DIN 912 – M8"));
    EXPECT_EQ(back.resolveDefaultNB().toQString(), QStringLiteral("Gear 120 mm"));
    EXPECT_EQ(back.objMemberRefs().at(0).objVARIANTREFS().at(0).VARVALUE().toQString(), QStringLiteral("20"));
    EXPECT_EQ(read.objHEADER().RMTMPFILES(), 1);
}
