#include "metaSchemaTestUtil.h"

#include "TavoGeomCore/schema/m3dAsm.h"
#include "TavoGeomCore/schema/m3dPart.h"
#include "TavoGeomCore/schema/m3dPartDetailLevel.h"

namespace S = metaTreeStore;

namespace {

const double kTranslateX10[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1};

QString textOf(metaTreePtrT node)
{
    return metaTestWrite(node, true);
}

} // namespace

TEST(m3dDocument, KeyedAccessorsOfTheDocumentClasses)
{
    META_TEST_STR_KEY(m3dPartC, NAME3DB);
    META_TEST_STR_KEY(m3dPartC, NAME); // of the document metadata, through the second base
    META_TEST_INT_KEY(m3dPartC, INSTID);
    META_TEST_CHILD_KEY(m3dPartC, PARTATTR, m3dPartAttrC);
    META_TEST_CHILD_KEY(m3dPartC, PARTPREFS, m3dPartDocPrefsC);
    META_TEST_CHILD_KEY(m3dPartC, RGBCOLOR, m3dColorRGBC);
    META_TEST_CHILD_KEY(m3dPartC, GEOMREPS, m3dGeomRepresentationsC);
    META_TEST_CHILD_KEY(m3dPartC, TOOLDOCS, m3dToolDocumentsC);
    META_TEST_CHILD_KEY(m3dPartC, BBOX3D, m3dBoundingBoxC);
    META_TEST_CHILD_KEY(m3dPartC, ATTACHSET, mAttachmentsC);
    metaSchemaCheckChildKey<m3dPartC>(
            "PARTLOD", [](m3dPartC &o) { return o.hasChild(m3dPartDetailLevelC::classKey()) ? 1 : 0; },
            [](m3dPartC &o) { return o.objPartLod(); });
    META_TEST_CHILD_KEY(m3dAsmC, ASMATTR, m3dAsmAttrC);
    META_TEST_CHILD_KEY(m3dAsmC, ASMPREFS, m3dAsmDocPrefsC);
    META_TEST_CHILD_KEY(m3dAsmC, MATES, m3dMatesC);
    META_TEST_INT_KEY(m3dPartAttrC, IGNSECVIEWCUT);
    META_TEST_STR_KEY(m3dPartAttrC, AUTHOR);
    META_TEST_CHILD_KEY(m3dAsmAttrC, EXTATTRLIST, mExtAttrListC);
    META_TEST_DOUBLE_KEY(m3dAsmDocPrefsC, UNITBASE);
    META_TEST_STR_KEY(m3dToolDocumentC, TOOLDOCCPINSNAME);
    META_TEST_CHILD_KEY(m3dToolDocumentC, MAT, mObjMatrix4x4C);
    META_TEST_CHILD_KEY(m3dMemberC, PART, m3dPartC);
    META_TEST_CHILD_KEY(m3dMemberC, ASSEMBLY, m3dAsmC);
    META_TEST_CHILD_KEY(m3dMemberC, EXTATTRLIST, mExtAttrListC);
    META_TEST_STR_KEY(m3dGeomRepresentationC, NAME);
    META_TEST_CHILD_KEY(m3dGeomRepresentationC, GEOMREPCONTENT, metaObjectC);
    META_TEST_CHILD_KEY(m3dBoundingBoxC, POINTS3D, mObjPoints3dC);
}

TEST(m3dDocument, ClassKeys)
{
    metaSchemaCheckClassKeys({
        {m3dPartC::classKey(), "PART"},          {m3dAsmC::classKey(), "ASSEMBLY"},
        {m3dPartAttrC::classKey(), "PARTATTR"},  {m3dAsmAttrC::classKey(), "ASMATTR"},
        {m3dPartDocPrefsC::classKey(), "PARTPREFS"}, {m3dAsmDocPrefsC::classKey(), "ASMPREFS"},
        {m3dBoundingBoxC::classKey(), "BBOX3D"}, {m3dToolDocumentC::classKey(), "TOOLDOC"},
        {m3dToolDocumentsC::classKey(), "TOOLDOCS"}, {m3dGeomRepresentationC::classKey(), "GEOMREP"},
        {m3dGeomRepresentationsC::classKey(), "GEOMREPS"}, {m3dColorRGBC::classKey(), "RGBCOLOR"},
        {m3dMemberC::classKey(), "MEMBER"},      {m3dMatesC::classKey(), "MATES"},
        {m3dMateTransZC::classKey(), "TRANSZ"},  {m3dMateRotateZC::classKey(), "ROTATEZ"},
        {m3dMateSwivelC::classKey(), "SWIVEL"},  {m3dMateTiltC::classKey(), "TILT"},
        {m3dMateMembersC::classKey(), "MEMBER"},
    });
}

TEST(m3dDocument, BlocksAreViewsOfTheSameNodes)
{
    metaTestTree tree(QStringLiteral("ASSEMBLY"));
    m3dDocumentC document(tree.node, false);
    m3dDocAttrC block = document.attributes(); // through the registered assembly class
    ASSERT_TRUE(block.isKey(mzComStringC("ASMATTR")));
    block.AUTHOR(mzComStringC("me"));
    m3dAsmC assembly(tree.node, false);
    EXPECT_EQ(assembly.objASMATTR().AUTHOR().toQString(), QStringLiteral("me"));
    EXPECT_EQ(metaSchemaNode(assembly.objASMATTR()), metaSchemaNode(block));
    EXPECT_TRUE(document.preferences().isKey(mzComStringC("ASMPREFS")));

    metaTestTree part(QStringLiteral("PART"));
    m3dPartC p(part.node, false);
    int ok = 1;
    EXPECT_EQ(p.objPARTATTR().IGNSECVIEWCUT(&ok), 0);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(textOf(part.node), QStringLiteral("PART{PARTATTR{IGNSECVIEWCUT}}"));
    const metaTreePtrT prefs = metaSchemaNode(m3dDocumentC(part.node, false).preferences());
    EXPECT_EQ(prefs, p.findChild(mzComStringC("PARTPREFS")));

    // A document class nobody registered: defaults, nothing added.
    metaTestTree drawing(QStringLiteral("DRAWING"));
    m3dDocumentC other(drawing.node, false);
    EXPECT_FALSE(other.attributes().hasNode());
    EXPECT_FALSE(other.preferences().hasNode());
    EXPECT_TRUE(other.collectDocumentNodes().isEmpty());
    other.setUnitBase(25.4, true);
    EXPECT_EQ(other.scale(2.0), 0);
    EXPECT_EQ(drawing->firstChild, nullptr);
    EXPECT_EQ(m3dDocumentC().scale(2.0), 0);
    EXPECT_TRUE(m3dDocumentC().collectPartNodes().isEmpty());

    // Assignment shares the node, or copies one that the other owns.
    m3dDocumentC shared;
    shared = document;
    EXPECT_EQ(shared.node(), tree.node);
    EXPECT_FALSE(shared.ownsNode());
    m3dDocumentC owner(S::newName(QStringLiteral("PART")), true);
    shared = owner;
    EXPECT_TRUE(shared.ownsNode());
    EXPECT_NE(shared.node(), owner.node());
    EXPECT_TRUE(shared.isPart());
}

TEST(m3dDocument, GeometricOperationsReachTheClassOfTheKey)
{
    metaTestTree tree(QStringLiteral("X{PART{BBOX3D{POINTS3D{POINT3D{1,2,3}POINT3D{4,5,6}}}}"
                                     "GEOMREP{NAME{\"NATIVE\"}GEOMREPCONTENT{N{1}}}"
                                     "TRANSZ{VALUE{10}}ROTATEZ{VALUE{90}}7}"));
    metaTreePtrT part = metaTestChild(tree.node, 0);
    metaTreePtrT rep = metaTestChild(tree.node, 1);
    metaTreePtrT transZ = metaTestChild(tree.node, 2);
    metaTreePtrT rotateZ = metaTestChild(tree.node, 3);
    EXPECT_EQ(m3dGeomOpBaseC(part, false).scale(2.0), 1);
    EXPECT_EQ(textOf(part), QStringLiteral("PART{BBOX3D{POINTS3D{POINT3D{2,4,6}POINT3D{8,10,12}}}ITEMS,TOOLDOCS}"));
    EXPECT_EQ(m3dGeomOpBaseC(rep, false).scale(2.0), 0);
    EXPECT_EQ(m3dGeomOpBaseC(rep, false).transform(kTranslateX10), 0);
    EXPECT_EQ(m3dGeomOpBaseC(transZ, false).scale(2.0), 1);
    EXPECT_EQ(m3dGeomOpBaseC(transZ, false).transform(kTranslateX10), 0);
    EXPECT_EQ(m3dGeomOpBaseC(rotateZ, false).scale(2.0), 0);
    EXPECT_EQ(m3dGeomOpBaseC(metaTestChild(tree.node, 4), false).scale(2.0), 0); // a value token
    EXPECT_EQ(textOf(transZ), QStringLiteral("TRANSZ{VALUE{20}}"));
    EXPECT_EQ(textOf(rotateZ), QStringLiteral("ROTATEZ{VALUE{90}}"));
    EXPECT_EQ(textOf(rep), QStringLiteral("GEOMREP{NAME{\"NATIVE\"}GEOMREPCONTENT{N{1}}}"));

    EXPECT_EQ(m3dGeomOpBaseC(part, false).transform(kTranslateX10), 1);
    EXPECT_EQ(textOf(part), QStringLiteral("PART{BBOX3D{POINTS3D{POINT3D{12,4,6}POINT3D{18,10,12}}}ITEMS,TOOLDOCS}"));

    // A box without points: scaling leaves an empty point list, transforming does not.
    m3dBoundingBoxC box = m3dBoundingBoxC::newNode(true);
    EXPECT_EQ(box.transform(kTranslateX10), 1);
    EXPECT_EQ(textOf(box.node()), QStringLiteral("BBOX3D"));
    EXPECT_EQ(box.scale(3.0), 1);
    EXPECT_EQ(textOf(box.node()), QStringLiteral("BBOX3D{POINTS3D}"));
    box.objPOINTS3D().append();
    box.transform(kTranslateX10); // a point without values counts as the origin
    EXPECT_EQ(textOf(box.node()), QStringLiteral("BBOX3D{POINTS3D{POINT3D{10,0,0}}}"));

    // After each call the prototypes hold what they held before: no node.
    metaInterfaceRegistry *registry = m3dGeomOpBaseC::registry();
    for (const char *key : {"PART", "TRANSZ", "BBOX3D", "ASSEMBLY", "MEMBER", "MATES", "TOOLDOC", "TOOLDOCS"})
        EXPECT_EQ(metaInterfaceRegistry::findHelper(registry, QLatin1String(key))->node(), nullptr) << key;
}

TEST(m3dDocument, PartGeometryAndUnitBase)
{
    metaTestTree tree(QStringLiteral("PART{PARTCONSTITEMS,BBOX3D{POINTS3D{POINT3D{0,0,0}POINT3D{10,20,30}}}"
                                     "TOOLDOCS{TOOLDOC{MAT{1,0,0,0,0,1,0,0,0,0,1,0,10,0,0,1}"
                                     "PART{BBOX3D{POINTS3D{POINT3D{1,1,1}}}}}}}"));
    m3dPartC part(tree.node, false);
    ASSERT_EQ(part.collectPartNodes(), metaTreePtrListC{tree.node});
    ASSERT_EQ(m3dDocumentC(tree.node, false).collectDocumentNodes(), metaTreePtrListC{tree.node});

    // The tool document's own placement stays; its part is scaled.
    part.scale(2.0);
    EXPECT_EQ(textOf(tree.node),
              QStringLiteral("PART{PARTCONSTITEMS,BBOX3D{POINTS3D{POINT3D{0,0,0}POINT3D{20,40,60}}}"
                             "TOOLDOCS{TOOLDOC{MAT{1,0,0,0,0,1,0,0,0,0,1,0,10,0,0,1}"
                             "PART{BBOX3D{POINTS3D{POINT3D{2,2,2}}}ITEMS,TOOLDOCS}}}ITEMS}"));

    // 25.4 restates the part in inches; the tool document follows, its unit base stays.
    m3dDocumentC(tree.node, false).setUnitBase(25.4, true);
    double x = 0, y = 0, z = 0;
    ASSERT_TRUE(part.objBBOX3D().objPOINTS3D().at(1).get(x, y, z));
    EXPECT_DOUBLE_EQ(x, 20 / 25.4);
    EXPECT_EQ(part.objPARTPREFS().UNITBASE(), 25.4);
    m3dToolDocumentC tool = part.objTOOLDOCS().at(0);
    ASSERT_TRUE(m3dPartC(tool.document().node(), false).objBBOX3D().objPOINTS3D().at(0).get(x, y, z));
    EXPECT_DOUBLE_EQ(x, 2 / 25.4);
    EXPECT_EQ(m3dPartC(tool.document().node(), false).hasPARTPREFS(), 0);
    const QString converted = textOf(tree.node);
    part.setUnitBase(25.4, true); // the same base again: nothing
    part.setUnitBase(0.0, true);
    EXPECT_EQ(textOf(tree.node), converted);

    // A tool document without a document does nothing and says so.
    m3dToolDocumentC empty = m3dToolDocumentC::newNode(true);
    EXPECT_EQ(empty.scale(2.0), 0);
    EXPECT_EQ(empty.transform(kTranslateX10), 0);
    EXPECT_EQ(m3dToolDocumentsC::newNode(true).scale(2.0), 1);
}

TEST(m3dDocument, DocumentContainers)
{
    metaTestTree tree(QStringLiteral("MEMBER{ASSEMBLY,PART{NAME{\"p\"}}}"));
    m3dMemberC member(tree.node, false);
    EXPECT_TRUE(member.document().isPart()); // a part wins over an assembly
    EXPECT_EQ(member.document().NAME().toQString(), QStringLiteral("p"));

    metaTestTree bare(QStringLiteral("MEMBER"));
    EXPECT_FALSE(m3dMemberC(bare.node, false).document().hasNode());
    EXPECT_EQ(bare->firstChild, nullptr);

    // A new document replaces the old one, taken over or copied.
    metaTreePtrT fresh = S::newName(QStringLiteral("ASSEMBLY"));
    m3dMemberC(bare.node, false).setDocument(fresh, true);
    EXPECT_EQ(bare->firstChild, fresh);
    metaTestTree source(QStringLiteral("PART{NAME{\"q\"}},NEXT"));
    m3dMemberC(bare.node, false).setDocument(source.node, false);
    EXPECT_EQ(textOf(bare.node), QStringLiteral("MEMBER{PART{NAME{\"q\"}}}"));
    EXPECT_EQ(textOf(source.node), QStringLiteral("PART{NAME{\"q\"}}"));
    EXPECT_NE(source->next, nullptr);

    // A geometric representation holds one content node.
    m3dGeomRepresentationC rep = m3dGeomRepresentationC::newNode(true);
    rep.setContent(source.node, true);
    rep.setContent(source.node, true);
    rep.setContent(S::newName(QStringLiteral("NATIVEDOC")), false);
    EXPECT_EQ(textOf(rep.node()), QStringLiteral("GEOMREP{GEOMREPCONTENT{NATIVEDOC}}"));
    rep.setContent(nullptr, false);
    EXPECT_EQ(textOf(rep.node()), QStringLiteral("GEOMREP{GEOMREPCONTENT}"));
}
