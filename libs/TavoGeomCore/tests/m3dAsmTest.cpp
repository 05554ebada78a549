#include "metaSchemaTestUtil.h"

#include "TavoGeomCore/meta/metaTreeTextReader.h"
#include "TavoGeomCore/schema/m3dAsm.h"
#include "TavoGeomCore/schema/m3dPart.h"

#include <QFile>
#include <QTemporaryDir>

namespace S = metaTreeStore;

namespace {

// A placement: a turn about z by a quarter (turns) and a translation.
void placement(double m[16], double tx, double ty, double tz, int turns = 0)
{
    mObjMatrix4x4C::identity(m);
    if (turns % 4 == 1) {
        m[0] = 0, m[1] = 1; // x axis onto y
        m[4] = -1, m[5] = 0;
    }
    m[12] = tx, m[13] = ty, m[14] = tz;
}

m3dPartC addPartMember(m3dAsmC &assembly, const char *name, double tx, int turns = 0)
{
    m3dMemberC member = assembly.members().append();
    double m[16];
    placement(m, tx, 0, 0, turns);
    member.setMatrix(m);
    m3dPartC part = member.objPART();
    part.NAME(mzComStringC(name));
    m3dBoundingBoxC box = part.objBBOX3D();
    box.objPOINTS3D().appendPoint(0, 0, 0);
    box.objPOINTS3D().appendPoint(10, 4, 2);
    return part;
}

void addMate(m3dAsmC &assembly, const char *key, bool free, double value, const char *first, const char *second)
{
    m3dMateC mate = assembly.objMATES().append(mzComStringC(key));
    m3dMateTransZC typed(mate, -1);
    if (free)
        typed.FREEVAL(value);
    else
        typed.VALUE(value);
    if (free) {
        typed.MINVAL(0.0);
        typed.MAXVAL(2 * value);
    }
    typed.objMEMBER().setObjectStrings(mzComStringC(first), mzComStringC(second));
}

double translationX(m3dGeomOpBaseC object)
{
    double m[16];
    object.getMatrix(m);
    return m[12];
}

QString textOf(metaTreePtrT node)
{
    return metaTestWrite(node, true);
}

} // namespace

TEST(m3dAsm, KeyedAccessorsOfMates)
{
    META_TEST_DOUBLE_KEY(m3dMateC, VALUE);
    META_TEST_DOUBLE_KEY(m3dMateC, FREEVAL);
    META_TEST_DOUBLE_KEY(m3dMateC, MINVAL);
    META_TEST_DOUBLE_KEY(m3dMateC, MAXVAL);
    META_TEST_CHILD_KEY(m3dMateC, MEMBER, m3dMateMembersC);
    META_TEST_DOUBLE_KEY(m3dMateTiltC, VALUE);
    META_TEST_CHILD_KEY(m3dMateTransZC, MAT, mObjMatrix4x4C);
}

TEST(m3dAsm, MembersArePlacedWithTheirMatrices)
{
    m3dAsmC assembly = m3dAsmC::createNode(true);
    EXPECT_EQ(assembly.members().count(), 0);
    EXPECT_FALSE(assembly.members().at(0).hasNode());
    assembly.NAME(mzComStringC("box"));
    addPartMember(assembly, "A", 0);
    addPartMember(assembly, "B", 50, 1);
    m3dMembersC members = assembly.members();
    ASSERT_EQ(members.count(), 2);
    EXPECT_EQ(members.node(), assembly.node());
    EXPECT_EQ(metaTestChild(assembly.node(), 1), members.at(0).node()); // appended after NAME
    EXPECT_FALSE(members.at(2).hasNode());

    m3dMemberC second = members.at(1);
    double m[16];
    ASSERT_TRUE(second.getMatrix(m));
    double x = 10, y = 0, z = 0; // a corner of B's box
    mObjMatrix4x4C::transformPosition(m, x, y, z);
    EXPECT_EQ(x, 50.0);
    EXPECT_EQ(y, 10.0);
    EXPECT_EQ(second.document().NAME().toQString(), QStringLiteral("B"));

    // The document knows its member, a document on its own does not.
    m3dMemberDocumentC inner(second.document().node(), false);
    EXPECT_EQ(inner.parentAsMember().node(), second.node());
    EXPECT_FALSE(m3dMemberDocumentC(assembly.node(), false).parentAsMember().hasNode());
    EXPECT_EQ(inner.collectPartNodes(), metaTreePtrListC{inner.node()}); // through the part's class

    EXPECT_EQ(assembly.collectPartNodes(), (metaTreePtrListC{members.at(0).document().node(), inner.node()}));
}

TEST(m3dAsm, MatesAreWrittenAndScaledByKind)
{
    m3dAsmC assembly = m3dAsmC::createNode(true);
    addMate(assembly, "TRANSZ", true, 5, "A", "B");
    addMate(assembly, "ROTATEZ", false, 90, "B", "C");
    m3dMatesC mates = assembly.objMATES();
    ASSERT_EQ(mates.count(), 2);
    EXPECT_TRUE(mates.at(0).isFree());
    EXPECT_FALSE(mates.at(0).isValue());
    EXPECT_TRUE(mates.at(1).isValue());
    EXPECT_EQ(textOf(mates.node()),
              QStringLiteral("MATES{TRANSZ{FREEVAL{5}MINVAL{0}MAXVAL{10}MEMBER{\"A\",\"B\"}}"
                             "ROTATEZ{VALUE{90}MEMBER{\"B\",\"C\"}}}"));

    EXPECT_EQ(mates.scale(2.0), 1);
    EXPECT_EQ(textOf(mates.node()),
              QStringLiteral("MATES{TRANSZ{FREEVAL{10}MINVAL{0}MAXVAL{20}MEMBER{\"A\",\"B\"}}"
                             "ROTATEZ{VALUE{90}MEMBER{\"B\",\"C\"}}}"));
    EXPECT_EQ(mates.at(1).scale(2.0), 0); // an angle: the rotation has no scaling

    const struct {
        const char *before;
        double factor;
        const char *after;
    } cases[] = {
        {"TRANSZ{VALUE{10}MINVAL{-4}}", 0.5, "TRANSZ{VALUE{5}MINVAL{-2}}"},
        {"TRANSZ{VALUE{10}FREEVAL{3}MINVAL{0}MAXVAL{20}}", 2, "TRANSZ{VALUE{20}FREEVAL{3}MINVAL{0}MAXVAL{40}}"},
        {"TRANSZ{FREEVAL{3}}", 2, "TRANSZ{FREEVAL{6}}"},
        {"TRANSZ", 2, "TRANSZ"},
        {"ROTATEZ{VALUE{90}}", 2, "ROTATEZ{VALUE{90}}"},
        {"SWIVEL{VALUE{30}MINVAL{-4}}", 2, "SWIVEL{VALUE{30}MINVAL{-4}}"},
        {"TILT{FREEVAL{1}}", 2, "TILT{FREEVAL{1}}"},
        {"SLIDE{VALUE{1}}", 2, "SLIDE{VALUE{1}}"},
    };
    for (const auto &c : cases) {
        metaTestTree tree(QString::fromLatin1("MATES{%1}").arg(QLatin1String(c.before)));
        EXPECT_EQ(m3dMatesC(tree.node, false).scale(c.factor), 1);
        EXPECT_EQ(textOf(tree->firstChild), QLatin1String(c.after)) << c.before;
        const double shift[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 5, 5, 1};
        EXPECT_EQ(m3dMateC(tree->firstChild, false).transform(shift), 0) << c.before;
    }
}

TEST(m3dAsm, MateMemberPairs)
{
    const struct {
        const char *before;
        const char *after;
    } cases[] = {
        {"MEMBER", "MEMBER{\"A\",\"B\"}"},
        {"MEMBER{\"x\"}", "MEMBER{\"A\",\"B\"}"},
        {"MEMBER{\"x\",\"y\",\"z\"}", "MEMBER{\"A\",\"B\",\"z\"}"},
    };
    for (const auto &c : cases) {
        metaTestTree tree(QLatin1String(c.before));
        m3dMateMembersC pair(tree.node, false);
        EXPECT_TRUE(pair.setObjectStrings(mzComStringC("A"), mzComStringC("B")));
        EXPECT_EQ(textOf(tree.node), QLatin1String(c.after));
        EXPECT_EQ(pair.at(1).toQString(), QStringLiteral("B"));
    }
    EXPECT_TRUE(m3dMateMembersC().setObjectStrings(mzComStringC("A"), mzComStringC("B")));
}

TEST(m3dAsm, ScalingAndTransformingTheWholeAssembly)
{
    m3dAsmC assembly = m3dAsmC::createNode(true);
    addPartMember(assembly, "A", 20);
    addPartMember(assembly, "B", 50, 1);
    const QString unchanged = textOf(assembly.node());
    EXPECT_EQ(assembly.scale(1.0), 1);
    EXPECT_EQ(textOf(assembly.node()), unchanged); // not even MATES is added

    addMate(assembly, "TRANSZ", false, 7, "A", "B");
    addMate(assembly, "ROTATEZ", false, 90, "A", "B");
    m3dGeomOpBaseC generic(assembly.node(), false);
    EXPECT_EQ(generic.scale(2.0), 1);
    m3dMembersC members = assembly.members();
    EXPECT_EQ(translationX(members.at(0)), 40.0);
    EXPECT_EQ(translationX(members.at(1)), 100.0);
    double m[16];
    members.at(1).getMatrix(m);
    EXPECT_EQ(m[1], 1.0); // the rotation stays
    double x, y, z;
    m3dPartC(members.at(1).document().node(), false).objBBOX3D().objPOINTS3D().at(1).get(x, y, z);
    EXPECT_EQ(x, 20.0);
    EXPECT_EQ(y, 8.0);
    EXPECT_EQ(m3dMateC(assembly.objMATES().at(0)).VALUE(), 14.0);
    EXPECT_EQ(m3dMateC(assembly.objMATES().at(1)).VALUE(), 90.0);

    // Moving the assembly moves the placements, not the parts.
    const QString partBefore = textOf(members.at(0).document().node());
    const double shift[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
    EXPECT_EQ(generic.transform(shift), 1);
    members.at(1).getMatrix(m);
    EXPECT_EQ(m[12], 101.0);
    EXPECT_EQ(m[13], 2.0);
    EXPECT_EQ(m[14], 3.0);
    EXPECT_EQ(textOf(members.at(0).document().node()), partBefore);

    // A single member: its document and its translation.
    EXPECT_EQ(m3dGeomOpBaseC(members.at(0).node(), false).scale(0.5), 1);
    EXPECT_EQ(translationX(members.at(0)), 20.5);
}

TEST(m3dAsm, NestedDocumentsAndUnitBase)
{
    m3dAsmC top = m3dAsmC::createNode(true);
    addPartMember(top, "A", 25.4);
    m3dMemberC inner = top.members().append();
    m3dAsmC sub = inner.objASSEMBLY();
    addPartMember(sub, "C", 50.8);
    addPartMember(sub, "D", 0);
    addPartMember(top, "E", 0);
    top.members().append(); // a member without document

    QStringList names;
    for (metaTreePtrT n : top.collectPartNodes())
        names << m3dPartC(n, false).NAME().toQString();
    EXPECT_EQ(names, QStringList({"A", "C", "D", "E"}));
    const metaTreePtrListC documents = m3dDocumentC(top.node(), false).collectDocumentNodes();
    ASSERT_EQ(documents.size(), 6);
    EXPECT_EQ(documents[0], top.node());
    EXPECT_EQ(documents[2], sub.node());
    EXPECT_EQ(m3dDocumentC(documents[3], false).NAME().toQString(), QStringLiteral("C"));

    // Without recursion only the top's own placements change.
    const QString subBefore = textOf(sub.node());
    top.setUnitBase(25.4, false);
    EXPECT_DOUBLE_EQ(translationX(top.members().at(0)), 1.0);
    EXPECT_EQ(top.objASMPREFS().UNITBASE(), 25.4);
    EXPECT_EQ(textOf(sub.node()), subBefore);
    const QString once = textOf(top.node());
    top.setUnitBase(25.4, false);
    EXPECT_EQ(textOf(top.node()), once);

    // With it every document below converts by its own unit base, once.
    top.setUnitBase(25.4, true);
    EXPECT_DOUBLE_EQ(translationX(sub.members().at(0)), 2.0);
    EXPECT_EQ(sub.objASMPREFS().UNITBASE(), 25.4);
    double x, y, z;
    m3dPartC(documents[3], false).objBBOX3D().objPOINTS3D().at(1).get(x, y, z);
    EXPECT_DOUBLE_EQ(x, 10 / 25.4);
    EXPECT_EQ(m3dPartC(documents[3], false).objPARTPREFS().UNITBASE(), 25.4);
    const QString twice = textOf(top.node());
    top.setUnitBase(25.4, true);
    EXPECT_EQ(textOf(top.node()), twice);
}

TEST(m3dAsm, ReleasingANewAssembly)
{
    m3dAsmC assembly(25.4);
    ASSERT_TRUE(assembly.ownsNode());
    addPartMember(assembly, "A", 254);
    metaTestTree holder(QStringLiteral("HOLDER"));
    S::appendChildren(assembly.node(), holder.node);

    metaTreePtrT released = nullptr;
    assembly.releaseNode(released, true);
    ASSERT_EQ(released, assembly.node());
    EXPECT_FALSE(assembly.ownsNode());
    EXPECT_EQ(released->parent, nullptr);
    EXPECT_EQ(holder->firstChild, nullptr);
    EXPECT_DOUBLE_EQ(translationX(assembly.members().at(0)), 10.0);
    EXPECT_EQ(assembly.objASMPREFS().UNITBASE(), 25.4);
    S::freeNode(released);
}

TEST(m3dAsm, ContainersAreCreatedOnFirstAccess)
{
    metaTestTree tree(QStringLiteral("PART{NAME{\"p\"}}"));
    m3dDocumentC document(tree.node, false);
    EXPECT_EQ(document.hasMATES(), 0);
    EXPECT_EQ(document.objTOOLDOCS().count(), 0);
    EXPECT_EQ(document.objMATES().count(), 0);
    EXPECT_EQ(textOf(tree.node), QStringLiteral("PART{NAME{\"p\"}TOOLDOCS,MATES}"));
    m3dToolDocumentC tool = document.objTOOLDOCS().append();
    tool.objPART().NAME(mzComStringC("cutter"));
    EXPECT_EQ(document.objTOOLDOCS().count(), 1);
    EXPECT_EQ(document.objTOOLDOCS().at(0).document().NAME().toQString(), QStringLiteral("cutter"));

    metaTestTree mates(QStringLiteral("MATES{TRANSZ,ROTATEZ}"));
    EXPECT_EQ(m3dMatesC(mates.node, false).count(), 2);

    m3dBoundingBoxC box = m3dBoundingBoxC::newNode(true);
    box.objPOINTS3D().appendPoint(1, 2, 3);
    EXPECT_EQ(textOf(box.node()), QStringLiteral("BBOX3D{POINTS3D{POINT3D{1,2,3}}}"));

    m3dPartC part = m3dPartC::newNode(true);
    m3dGeomRepresentationC rep = part.objGEOMREPS().append();
    rep.NAME(mzComStringC("NATIVE"));
    part.objRGBCOLOR().set(0.8, 0.8, 0.8);
    EXPECT_EQ(textOf(part.node()), QStringLiteral("PART{GEOMREPS{GEOMREP{NAME{\"NATIVE\"}}}RGBCOLOR{0.8,0.8,0.8}}"));
}

namespace {

// An assembly with every kind of metadata, two placed parts, mates and an
// attachment, as the export builds them.
metaTreePtrT buildGearBox()
{
    m3dAsmC assembly(1.0);
    assembly.NAME(mzComStringC("Getriebe"));
    assembly.SHORTNAME(mzComStringC("GB"));
    assembly.MIDENT(mzComStringC("4711"));
    assembly.INSTID(1);

    m3dAsmAttrC attr = assembly.objASMATTR();
    attr.AUTHOR(QStringLiteral("Jürgen Weiß"));
    attr.COMPANY(mzComStringC("Tessaro"));
    attr.CHANGEDATE(mzComStringC("2024-05-01"));
    attr.VERSION(mzComStringC("3"));
    attr.EXCLFROMBOM(0);
    attr.objDOCCLASSINFO().objDOCCLASSLST().appendStringValue(mzComStringC("RCCLASS{NAME{\"GEAR\"}}"));
    mExtAttrLanguageListC languages = attr.objEXTLANGATTR();
    for (const char *language : {"default", "de"}) {
        mExtAttrLanguagePairC pair = languages.append();
        pair.ATTRLANGIDENT(mzComStringC(language));
        mExtAttrVarC var(pair.objEXTATTRLIST().append(mzComStringC("EXTATTRVAR")));
        var.NAME(mzComStringC("L"));
        var.DESC(qstrcmp(language, "de") == 0 ? QStringLiteral("Länge") : QStringLiteral("length"));
        var.VALUE(mzComStringC("120.5"));
        var.UNIT(mzComStringC("mm"));
        var.DATATYPE(2);
        var.VISIBLE(1);
    }
    mExtAttrValC mass(attr.objEXTATTRLIST().append(mzComStringC("EXTATTRVAL")));
    mass.NAME(mzComStringC("Mass"));
    mass.VALUE(2.125);
    mDocClassifyListC classes = createClassifyList(true);
    mDocClassifyIdInfoC id = classes.append().objDOCCLASSIFYIDLIST().append();
    id.CLASSID(mzComStringC("GEAR"));
    attr.storeClassificationInfo(classes);
    assembly.objASMPREFS().UNITBASE(1.0);

    const char *const names[] = {"Welle", "Rad"};
    for (int i = 0; i < 2; ++i) {
        m3dPartC part = addPartMember(assembly, names[i], 50.0 * i, i);
        part.objPARTATTR().IGNSECVIEWCUT(i);
        part.objRGBCOLOR().set(0.8, 0.8, 0.8);
        part.NAME3DB(mzComStringC(QStringLiteral("%1.3db").arg(QLatin1String(names[i]))));
        m3dGeomRepresentationC rep = part.objGEOMREPS().append();
        rep.NAME(mzComStringC("NATIVE"));
        rep.setContent(S::newName(QStringLiteral("NATIVEDOC")), false);
        mExtAttrStrC pos(assembly.members().at(i).objEXTATTRLIST().append(mzComStringC("EXTATTRSTR")));
        pos.NAME(mzComStringC("Pos"));
        pos.VALUE(mzComStringC(QString::number(i + 1)));
    }
    addMate(assembly, "TRANSZ", true, 12.5, "1", "2");
    addMate(assembly, "ROTATEZ", false, -90, "1", "2");

    mAttachmentC note = assembly.objATTACHSET().append();
    note.IDENT(mzComStringC("notes"));
    note.DSPNAME(mzComStringC("Notizen"));
    note.MIMETYPE(mzComStringC("text/plain"));
    note.NAME(mzComStringC("notes.txt"));
    const QByteArray bytes("Zahnrad\n\0\xff", 10);
    note.objATTDATA().setData(bytes.constData(), int(bytes.size()), 0);

    metaTreePtrT node = nullptr;
    assembly.releaseNode(node, true);
    return node;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(m3dAsm, DocumentWrittenAndReadBackUnchanged)
{
    const QString fixture = QStringLiteral(NPO_TEST_DATA "/meta_assembly.mtr");
    const metaObjectC built(buildGearBox(), true);
    ASSERT_TRUE(built.hasNode());
    QTemporaryDir dir;
    const QString written = dir.filePath(QStringLiteral("gearbox.mtr"));
    ASSERT_EQ(built.writeToFile(mzComStringC(written), true, 1), 1);
    const QByteArray expected = fileBytes(fixture);
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(fileBytes(written), expected);

    // Read back: the same tree, written again to the same bytes.
    metaObjectC read(metaObjectC::FromFile(), mzComStringC(fixture), true, true);
    ASSERT_TRUE(read.hasNode());
    EXPECT_TRUE(S::treesEqual(read.node(), built.node(), true));
    const QString again = dir.filePath(QStringLiteral("again.mtr"));
    ASSERT_EQ(read.writeToFile(mzComStringC(again), true, 1), 1);
    EXPECT_EQ(fileBytes(again), expected);

    // And through the schema views.
    m3dAsmC assembly(read.node(), false);
    EXPECT_EQ(assembly.objASMATTR().AUTHOR().toQString(), QStringLiteral("Jürgen Weiß"));
    EXPECT_EQ(assembly.members().count(), 2);
    EXPECT_EQ(assembly.members().at(1).document().NAME().toQString(), QStringLiteral("Rad"));
    EXPECT_EQ(translationX(assembly.members().at(1)), 50.0);
    EXPECT_EQ(assembly.objASMATTR().loadClassificationInfo().at(0).findClassId(mzComStringC("GEAR")).CLASSID().toQString(),
              QStringLiteral("GEAR"));
    mAttachmentDataC data = assembly.objATTACHSET().at(0).objATTDATA();
    QByteArray bytes(data.SIZE(), '\0');
    ASSERT_EQ(data.getData(bytes.data(), int(bytes.size())), 10);
    EXPECT_EQ(bytes, QByteArray("Zahnrad\n\0\xff", 10));
}
