#include "metaSchemaTestUtil.h"

#include "TavoGeomCore/schema/mDocument.h"
#include "TavoGeomCore/schema/mObjPoint3d.h"

namespace S = metaTreeStore;

TEST(mDocument, KeyedAccessorsOfTheMetadataClasses)
{
    META_TEST_STR_KEY(mDocumentC, NAME);
    META_TEST_STR_KEY(mDocumentC, SHORTNAME);
    META_TEST_STR_KEY(mDocumentC, MIDENT);
    META_TEST_INT_KEY(mDocumentC, INSTID);
    META_TEST_CHILD_KEY(mDocumentC, ATTACHSET, mAttachmentsC);

    META_TEST_STR_KEY(mDocumentAttrC, DESC);
    META_TEST_STR_KEY(mDocumentAttrC, AUTHOR);
    META_TEST_STR_KEY(mDocumentAttrC, COMPANY);
    META_TEST_STR_KEY(mDocumentAttrC, CHANGEDATE);
    META_TEST_STR_KEY(mDocumentAttrC, VERSION);
    META_TEST_STR_KEY(mDocumentAttrC, VERSIONPRJ);
    META_TEST_STR_KEY(mDocumentAttrC, VERSIONGEOM);
    META_TEST_INT_KEY(mDocumentAttrC, EXCLFROMBOM);
    META_TEST_STR_KEY(mDocumentAttrC, CLASSIFICATIONINFO);
    META_TEST_CHILD_KEY(mDocumentAttrC, DOCCLASSINFO, mDocumentClassInfoC);
    META_TEST_CHILD_KEY(mDocumentAttrC, EXTATTRLIST, mExtAttrListC);
    META_TEST_CHILD_KEY(mDocumentAttrC, EXTLANGATTR, mExtAttrLanguageListC);

    META_TEST_DOUBLE_KEY(mDocumentPrefsC, UNITBASE);
    META_TEST_DOUBLE_KEY(mDocumentPrefsC, DESIGNUNITBASE);
    META_TEST_CHILD_KEY(mDocumentClassInfoC, DOCCLASSLST, mDocumentClassListC);

    META_TEST_STR_KEY(mExtAttrBaseC, DESC);
    META_TEST_STR_KEY(mExtAttrBaseC, NAME);
    META_TEST_STR_KEY(mExtAttrBaseC, CUSTOM);
    META_TEST_STR_KEY(mExtAttrStrC, VALUE);
    META_TEST_DOUBLE_KEY(mExtAttrValC, VALUE);
    META_TEST_STR_KEY(mExtAttrVarC, VALUE);
    META_TEST_STR_KEY(mExtAttrVarC, UNIT);
    META_TEST_STR_KEY(mExtAttrVarC, TYPE);
    META_TEST_STR_KEY(mExtAttrVarC, SOURCETYPE);
    META_TEST_INT_KEY(mExtAttrVarC, DATATYPE);
    META_TEST_INT_KEY(mExtAttrVarC, VISIBLE);
    META_TEST_CHILD_KEY(mExtAttrLanguagePairC, ATTRLANGIDENT, mExtAttrLanguageIdentC);
    META_TEST_CHILD_KEY(mExtAttrLanguagePairC, EXTATTRLIST, mExtAttrListC);

    META_TEST_STR_KEY(mDocClassifyInfoC, NAME);
    META_TEST_CHILD_KEY(mDocClassifyInfoC, DOCCLASSIFYIDLIST, mDocClassifyIdListC);
    META_TEST_STR_KEY(mDocClassifyIdInfoC, CLASSID);
    META_TEST_STR_KEY(mDocClassifyIdInfoC, INSTID);
    META_TEST_CHILD_KEY(mDocClassifyIdInfoC, DOCCLASSPARENTLST, mDocClassifyIdInfoParentListC);
    META_TEST_CHILD_KEY(mDocClassifyIdInfoC, DOCCLASSIFYVARLIST, mDocClassifyVarListC);
    META_TEST_STR_KEY(mDocClassifyVarInfoC, VARID);
    META_TEST_STR_KEY(mDocClassifyVarInfoC, VARNAME);
    META_TEST_STR_KEY(mDocClassifyVarInfoC, TABVAR);
    META_TEST_STR_KEY(mDocClassifyVarInfoC, VALUE);
    META_TEST_STR_KEY(mDocClassifyVarInfoC, UNIT);
}

TEST(mDocument, ClassKeys)
{
    metaSchemaCheckClassKeys({
        {mDocumentClassInfoC::classKey(), "DOCCLASSINFO"},
        {mDocumentClassListC::classKey(), "DOCCLASSLST"},
        {mExtAttrStrC::classKey(), "EXTATTRSTR"},
        {mExtAttrValC::classKey(), "EXTATTRVAL"},
        {mExtAttrVarC::classKey(), "EXTATTRVAR"},
        {mExtAttrListC::classKey(), "EXTATTRLIST"},
        {mExtAttrLanguageIdentC::classKey(), "ATTRLANGIDENT"},
        {mExtAttrLanguagePairC::classKey(), "PAIR"},
        {mExtAttrLanguageListC::classKey(), "EXTLANGATTR"},
        {mDocClassifyListC::classKey(), "DOCCLASSIFYLIST"},
        {mDocClassifyInfoC::classKey(), "DOCCLASSIFYINFO"},
        {mDocClassifyIdListC::classKey(), "DOCCLASSIFYIDLIST"},
        {mDocClassifyIdInfoC::classKey(), "DOCCLASSIFYIDINFO"},
        {mDocClassifyIdInfoParentListC::classKey(), "DOCCLASSPARENTLST"},
        {mDocClassifyVarListC::classKey(), "DOCCLASSIFYVARLIST"},
        {mDocClassifyVarInfoC::classKey(), "DOCCLASSIFYVARINFO"},
        {mObjPoint3dC::classKey(), "POINT3D"},
        {mObjPoints3dC::classKey(), "POINTS3D"},
        {mObjMatrix4x4C::classKey(), "MAT"},
        {mAttachmentsC::classKey(), "ATTACHSET"},
        {mAttachmentC::classKey(), "ATTACH"},
        {mAttachmentDataC::classKey(), "ATTDATA"},
    });
}

TEST(mDocument, SameKeyOtherTypeReadsEmpty)
{
    metaTestTree tree(QStringLiteral("PART"));
    mDocumentC(tree.node, false).INSTID(7);
    int ok = 1;
    EXPECT_TRUE(mDocClassifyIdInfoC(tree.node, false).INSTID(&ok).isEmpty());
    EXPECT_EQ(ok, 0);
    mDocClassifyIdInfoC(tree.node, false).INSTID(mzComStringC("x")); // another kind: not written
    EXPECT_EQ(mDocumentC(tree.node, false).INSTID(&ok), 7);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(metaTestWrite(tree.node), QStringLiteral("PART{INSTID{7}}"));
}

TEST(mDocument, ExtendedAttributesOfEveryKind)
{
    mDocumentAttrC attr(S::newName(QStringLiteral("ASMATTR")), true);
    mExtAttrListC list = attr.objEXTATTRLIST();
    mExtAttrValC val(list.append(mzComStringC("EXTATTRVAL")));
    val.VALUE(2.5);
    EXPECT_EQ(metaTestWrite(list.node(), true), QStringLiteral("EXTATTRLIST{EXTATTRVAL{VALUE{2.5}}}"));

    // A read of an absent attribute leaves the attribute behind, empty.
    mExtAttrStrC str(list.append(mzComStringC("EXTATTRSTR")));
    int ok = 1;
    EXPECT_TRUE(str.DESC(&ok).isEmpty());
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(metaTestWrite(str.node(), true), QStringLiteral("EXTATTRSTR{DESC}"));
    str.NAME(mzComStringC("Material"));
    str.VALUE(mzComStringC("Steel"));

    mExtAttrVarC var(list.append(mzComStringC("EXTATTRVAR")), -1);
    var.NAME(mzComStringC("Length"));
    var.VALUE(mzComStringC("25"));
    var.UNIT(mzComStringC("mm"));

    mExtAttrValC tiny(list.append(mzComStringC("EXTATTRVAL")));
    tiny.VALUE(1e-20);
    mExtAttrValC unset(list.append(mzComStringC("EXTATTRVAL")));

    EXPECT_EQ(list.count(), 5);
    // Text forms through the generic view, which finds the class by key.
    const char *const texts[] = {"2.5", "Steel", "25", "1e-20", "0"};
    for (int i = 0; i < list.count(); ++i)
        EXPECT_EQ(list.at(i).getValueAsString().toQString(), QLatin1String(texts[i])) << i;
    EXPECT_EQ(mExtAttrValC(list.at(0)).getValueAsString().toQString(), QStringLiteral("2.5"));
    val.VALUE(0.1);
    EXPECT_EQ(list.at(0).getValueAsString().toQString(), QStringLiteral("0.1"));
    val.VALUE(1.0 / 3.0);
    EXPECT_EQ(list.at(0).getValueAsString().toQString(), QStringLiteral("0.33333333333333"));
    EXPECT_FALSE(list.at(1).isVar());
    EXPECT_TRUE(list.at(2).isVar());

    // A key no class is registered for, and an entry without node.
    mExtAttrBaseC odd(list.append(mzComStringC("EXTATTRODD")));
    EXPECT_TRUE(odd.getValueAsString().isEmpty());
    EXPECT_TRUE(mExtAttrBaseC().getValueAsString().isEmpty());

    EXPECT_EQ(list.findByName(mzComStringC("length")).node(), var.node());
    EXPECT_EQ(list.findByName(mzComStringC("nothing")).node(), nullptr);
    EXPECT_EQ(list.findByName(mzComStringC("Material")).node(), str.node());

    // An entry made on its own and appended later.
    mExtAttrStrC extra = mExtAttrStrC::createNew(true);
    extra.VALUE(mzComStringC("x"));
    list.appendChildNode(extra.node(), true);
    EXPECT_EQ(list.at(list.count() - 1).getValueAsString().toQString(), QStringLiteral("x"));
}

TEST(mDocument, LanguageDictionaryOfAttributeLists)
{
    mDocumentAttrC attr(S::newName(QStringLiteral("PARTATTR")), true);
    mExtAttrLanguageListC languages = attr.objEXTLANGATTR();
    for (const char *language : {"default", "de"}) {
        mExtAttrLanguagePairC pair = languages.append();
        pair.ATTRLANGIDENT(mzComStringC(language));
        mExtAttrStrC(pair.objEXTATTRLIST().append(mzComStringC("EXTATTRSTR"))).VALUE(mzComStringC(language));
    }
    EXPECT_EQ(languages.count(), 2);
    EXPECT_EQ(languages.at(1).ATTRLANGIDENT().toQString(), QStringLiteral("de"));
    EXPECT_EQ(languages.at(1).objEXTATTRLIST().at(0).getValueAsString().toQString(), QStringLiteral("de"));
    EXPECT_EQ(metaTestWrite(languages.node(), true),
              QStringLiteral("EXTLANGATTR{PAIR{ATTRLANGIDENT{\"default\"}EXTATTRLIST{EXTATTRSTR{VALUE{\"default\"}}}}"
                             "PAIR{ATTRLANGIDENT{\"de\"}EXTATTRLIST{EXTATTRSTR{VALUE{\"de\"}}}}}"));
}

TEST(mDocument, ClassificationResultsAndTheirTextForm)
{
    mDocClassifyListC list = createClassifyList(true);
    ASSERT_TRUE(list.isKey(mzComStringC("DOCCLASSIFYLIST")));
    mDocClassifyInfoC info = list.append();
    info.NAME(mzComStringC("DIN"));
    mDocClassifyIdInfoC screw = info.objDOCCLASSIFYIDLIST().append();
    screw.CLASSID(mzComStringC("SCREW"));
    screw.objDOCCLASSPARENTLST().appendStringValue(mzComStringC("FASTENER"));
    mDocClassifyVarInfoC var = screw.objDOCCLASSIFYVARLIST().append();
    var.VARNAME(mzComStringC("d"));
    var.VALUE(mzComStringC("8"));
    var.UNIT(mzComStringC("mm"));
    mDocClassifyIdInfoC nut = info.objDOCCLASSIFYIDLIST().append();
    nut.CLASSID(mzComStringC("FASTENER"));

    EXPECT_EQ(list.findByName(mzComStringC("DIN")).node(), info.node());
    EXPECT_EQ(list.findByName(mzComStringC("din")).node(), nullptr);
    EXPECT_EQ(info.findClassId(mzComStringC("FASTENER")).node(), screw.node()); // by its parent
    EXPECT_EQ(info.findClassId(mzComStringC("FASTENER"), 1).node(), nut.node());
    EXPECT_EQ(info.findClassId(mzComStringC("FASTENER"), 2).node(), nullptr);
    EXPECT_EQ(info.findClassId(mzComStringC("BOLT")).node(), nullptr);
    EXPECT_FALSE(mDocClassifyIdInfoC().isClassOrDerived(mzComStringC("SCREW")));
    const QString before = metaTestWrite(list.node(), true);

    mDocumentAttrC attr(S::newName(QStringLiteral("PARTATTR")), true);
    EXPECT_FALSE(attr.storeClassificationInfo(mDocClassifyListC(info.node(), false)));
    EXPECT_EQ(attr.hasCLASSIFICATIONINFO(), 0);
    EXPECT_FALSE(attr.loadClassificationInfo().hasNode());
    ASSERT_TRUE(attr.storeClassificationInfo(list));
    EXPECT_EQ(list.writeToString(true).toQString(), before); // finds add nothing
    mDocClassifyListC back = attr.loadClassificationInfo();
    ASSERT_TRUE(back.hasNode());
    EXPECT_TRUE(back.ownsNode());
    EXPECT_EQ(back.node()->parent, nullptr);
    EXPECT_EQ(metaTestWrite(back.node(), true), before);

    attr.CLASSIFICATIONINFO(mzComStringC("DOCCLASSIFYLIST{"));
    EXPECT_FALSE(attr.loadClassificationInfo().hasNode());
    attr.CLASSIFICATIONINFO(mzComStringC("OTHER{}"));
    EXPECT_FALSE(attr.loadClassificationInfo().hasNode());
}

TEST(mDocument, PointsAndMatrices)
{
    mObjPoints3dC points = mObjPoints3dC::newNode(true);
    points.appendPoint(1, 2, 3);
    points.appendPoint(4, 5, 6);
    EXPECT_EQ(metaTestWrite(points.node(), true), QStringLiteral("POINTS3D{POINT3D{1,2,3}POINT3D{4,5,6}}"));
    EXPECT_EQ(points.count(), 2);
    EXPECT_EQ(points.removeAllPoints(), 2);
    EXPECT_EQ(points.count(), 0);

    mObjMatrix4x4C mat = mObjMatrix4x4C::newNode(true);
    double m[16];
    EXPECT_FALSE(mat.getMatrix(m));
    EXPECT_EQ(m[0], 1.0);
    EXPECT_EQ(m[12], 0.0);
    double placement[16];
    mObjMatrix4x4C::identity(placement);
    placement[12] = 10;
    placement[14] = -2;
    mat.setMatrix(placement);
    const metaTreePtrT first = mat.node()->firstChild;
    mat.scaleTranslation(2);
    EXPECT_EQ(mat.node()->firstChild, first); // same shape: written in place
    ASSERT_TRUE(mat.getMatrix(m));
    EXPECT_EQ(m[12], 20.0);
    EXPECT_EQ(m[14], -4.0);
    EXPECT_EQ(m[0], 1.0);

    // MAT * m: a quarter turn about z after the placement turns its
    // translation too.
    const double turn[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    mat.postMultiply(turn);
    ASSERT_TRUE(mat.getMatrix(m));
    EXPECT_EQ(m[12], 0.0);
    EXPECT_EQ(m[13], 20.0);
    EXPECT_EQ(m[1], 1.0);
    double x = 1, y = 0, z = 0;
    mObjMatrix4x4C::transformPosition(m, x, y, z);
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(y, 21.0);
    EXPECT_EQ(z, -4.0);

    metaTestTree bad(QStringLiteral("MAT{1,2,3,\"s\",5,6,7,8,9,10,11,12,13,14,15,16}"));
    EXPECT_FALSE(mObjMatrix4x4C(bad.node, false).getMatrix(m));
    EXPECT_EQ(m[3], 0.0);
}
