#include "metaTestUtil.h"

#include "TavoGeomCore/meta/metaObjectCRC.h"
#include "TavoGeomCore/meta/metaObjectRef.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>


namespace S = metaTreeStore;

namespace {

// CRC-32 (ISO-HDLC) bit by bit, independent of the library's table.
uint32_t crc32Of(const QByteArray &bytes)
{
    uint32_t crc = 0xffffffffu;
    for (char c : bytes) {
        crc ^= uint8_t(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

} // namespace

TEST(metaObjectRef, WrittenAsPositionReadBackAsTarget)
{
    metaObjectC doc(mzComStringC("DOC{A,B{C},LINKS}"), true, false);
    metaObjectC links(doc.findChild(mzComStringC("LINKS")), false);
    metaObjectRefC toRoot(links.addEmptyChild(metaObjectRefC::classKey()), false);
    toRoot.setTarget(doc.node());
    metaObjectRefC toC(links.addEmptyChild(metaObjectRefC::classKey()), false);
    toC.setTarget(metaTestChild(doc.nthChild(1), 0));
    metaObjectRefC none(links.addEmptyChild(metaObjectRefC::classKey()), false);
    EXPECT_EQ(toRoot.target(), doc.node());
    EXPECT_EQ(toRoot.ordinal(), 0); // memory form

    const QString written = doc.writeToString(true, 0).toQString();
    EXPECT_EQ(toRoot.ordinal(), 0); // the tree keeps its memory form
    EXPECT_EQ(toRoot.target(), doc.node());
    EXPECT_TRUE(written.contains(QStringLiteral("MOREF{REFTRGPTR{CODE{0}SIZE{4}DATA{\"0g0000\"}}}")))
            << written.toStdString();
    EXPECT_TRUE(written.contains(QStringLiteral("DATA{\"100000\"}"))) << written.toStdString(); // C is 4th

    metaObjectC back(mzComStringC(written), true, true);
    metaObjectC backLinks(back.findChild(mzComStringC("LINKS")), false);
    EXPECT_EQ(metaObjectRefC(backLinks.nthChild(0), false).target(), back.node());
    EXPECT_EQ(metaObjectRefC(backLinks.nthChild(1), false).target(), metaTestChild(back.nthChild(1), 0));
    EXPECT_EQ(metaObjectRefC(backLinks.nthChild(2), false).target(), nullptr);
    EXPECT_EQ(metaObjectRefC(backLinks.nthChild(0), false).ordinal(), 0);
    EXPECT_EQ(back.writeToString(true, 0).toQString(), written);

    // Without finishing, the stored form stays.
    metaObjectC raw(mzComStringC(written), true, false);
    EXPECT_EQ(metaObjectRefC(metaTestChild(raw.findChild(mzComStringC("LINKS")), 0), false).ordinal(), 1);

    // A deleted target is written as no target.
    metaObjectC(doc.nthChild(1), false).detachNode(true); // freed at once by the temporary
    EXPECT_EQ(toC.target(), nullptr);
    EXPECT_TRUE(doc.writeToString(true, 0).toQString().contains(QStringLiteral("SIZE{4}DATA{\"000000\"}")));
}

TEST(metaObjectRef, NearestCopyWins)
{
    metaObjectC doc(mzComStringC("DOC{PART{X}}"), true, false);
    metaTreePtrT part = doc.nthChild(0);
    metaObjectRefC ref(S::appendNewNameChild(part, QStringLiteral("MOREF")), false);
    ref.setTarget(part->firstChild);
    // A copy of the part keeps the ids; its reference finds the copy's X.
    metaTreePtrT copy = S::deepCopy(part);
    S::appendChildren(copy, doc.node());
    metaObjectRefC copiedRef(metaTestChild(copy, 1), false);
    EXPECT_EQ(copiedRef.target(), copy->firstChild);
    EXPECT_EQ(ref.target(), part->firstChild);
}

TEST(metaObjectCRC, ChecksumOfTheParentIgnoresNumbersAndRecords)
{
    metaObjectC doc(mzComStringC("P{NAME{\"x\"}SIZE{5}MOCRC}"), true, false);
    const QString text = doc.writeToString(true, 0).toQString();
    const QByteArray expectedText("PNAME\"x\"SIZEVAL");
    const int32_t expected = int32_t(crc32Of(expectedText));
    metaObjectCRCC record(doc.findChild(mzComStringC("MOCRC")), false);
    EXPECT_EQ(record.CRCVALUE(), expected);
    EXPECT_EQ(record.CRCTYPE(), 0);
    EXPECT_EQ(metaTreeChecksumText(doc.node(), true).text(), QString::fromLatin1(expectedText));
    EXPECT_TRUE(text.contains(QStringLiteral("MOCRC{CRCTYPE{0}CRCVALUE{%1}}").arg(expected)));

    metaObjectC(doc.findChild(mzComStringC("SIZE")), false).clearChildren();
    S::appendNewIntChild(doc.findChild(mzComStringC("SIZE")), 99);
    doc.writeToString(true, 0);
    EXPECT_EQ(record.CRCVALUE(), expected); // numbers do not count
    metaObjStrC(doc.findChild(mzComStringC("NAME")), false).set(mzComStringC("y"));
    doc.writeToString(true, 0);
    EXPECT_NE(record.CRCVALUE(), expected);

    // A record with a reference sums its target; one without subject stays.
    metaObjectC tree(mzComStringC("R{A{\"a\"}B{MOCRC}}"), true, false);
    metaObjectCRCC refRecord(metaTestChild(tree.nthChild(1), 0), false);
    refRecord.objMOREF().setTarget(tree.nthChild(0));
    tree.writeToString(true, 0);
    const QByteArray aText("A\"a\"");
    EXPECT_EQ(uint32_t(refRecord.CRCVALUE()), crc32Of(aText));
    metaObjectCRCC alone = metaObjectCRCC::newNode(true);
    alone.writeToString(true, 0);
    EXPECT_EQ(alone.hasCRCVALUE(), 0);
}

TEST(metaObjectRef, FixtureReadsAndWritesBackByteForByte)
{
    const QString source = QStringLiteral(NPO_TEST_DATA "/meta_references.mtr");
    metaObjectC doc(metaObjectC::FromFile(), mzComStringC(source), true, true);
    ASSERT_TRUE(doc.hasNode());
    metaObjectC links(doc.findChild(mzComStringC("LINKS")), false);
    metaTreePtrT target = metaObjectRefC(links.nthChild(0), false).target();
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(S::text(target), QStringLiteral("GEAR"));
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("copy.mtr"));
    EXPECT_EQ(doc.writeToFile(mzComStringC(copy), false, 1), 1);
    QFile a(source), b(copy);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(b.readAll(), a.readAll());
}
