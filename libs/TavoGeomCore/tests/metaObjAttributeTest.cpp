#include "metaTestUtil.h"

#include "TavoGeomCore/meta/metaObjAttribute.h"

#include <gtest/gtest.h>

namespace S = metaTreeStore;

namespace {

// A schema class as the schema code writes them.
class metaTestPartC : public metaObjectC
{
    META_OBJECT_CLASS(metaTestPartC, metaObjectC, "TESTPART")
    META_ATTR_STR(NAME)
    META_ATTR_INT(SIZE)
    META_ATTR_DOUBLE(WEIGHT)
    META_ATTR_KEY(KIND)
    META_CHILD(SUB, metaTestPartC)
};

} // namespace

TEST(metaObjAttribute, ThreeAccessorsOfEveryKey)
{
    metaTestPartC part = metaTestPartC::newNode(true);
    EXPECT_TRUE(part.isKey(metaTestPartC::classKey()));
    EXPECT_EQ(part.hasNAME(), 0);
    EXPECT_EQ(part.childCount(), 0); // has... adds nothing

    int ok = 7;
    EXPECT_TRUE(part.NAME(&ok).isEmpty()); // a read of an absent key adds it, empty
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(part.hasNAME(), 1);
    EXPECT_EQ(part.writeToString().toQString(), QStringLiteral("TESTPART{NAME}"));

    part.NAME(mzComStringC("bolt"));
    part.SIZE(-3);
    part.WEIGHT(2.5);
    part.KIND(mzComStringC("STD"));
    part.objSUB().NAME(mzComStringC("inner"));
    EXPECT_EQ(part.writeToString().toQString(),
              QStringLiteral("TESTPART{NAME{\"bolt\"}SIZE{-3}WEIGHT{2.5}KIND{STD}SUB{NAME{\"inner\"}}}"));
    EXPECT_EQ(part.NAME(&ok).toQString(), QStringLiteral("bolt"));
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(part.SIZE(), -3);
    EXPECT_EQ(part.WEIGHT(), 2.5);
    EXPECT_EQ(part.KIND().toQString(), QStringLiteral("STD"));
    EXPECT_EQ(part.objSIZE().get(), -3);
    EXPECT_EQ(metaObjDoubleC(part.objSIZE()).get(&ok), -3.0);
    EXPECT_EQ(part.objWEIGHT().node(), part.findChild(mzComStringC("WEIGHT")));
    EXPECT_FALSE(part.objNAME().ownsNode());
    EXPECT_EQ(part.hasSUB(), 1);

    // One value, two views: ints are Values.
    part.WEIGHT(7.9);
    EXPECT_EQ(metaObjIntC(part.objWEIGHT()).get(), 7);
    part.WEIGHT(-7.9);
    EXPECT_EQ(metaObjIntC(part.objWEIGHT()).get(), -7);

    metaTestPartC none;
    EXPECT_EQ(none.SIZE(&ok), 0);
    EXPECT_EQ(ok, 0);
    none.NAME(mzComStringC("x"));
    EXPECT_EQ(none.hasNAME(), 0);
    EXPECT_FALSE(none.objSUB().hasNode());
}

TEST(metaObjAttribute, ReadsAndWritesByTokenKind)
{
    metaTestTree tree(QStringLiteral("A{SIZE{5}NAME{abc}TWO{\"s\",1}EMPTY,BIG{3000000000}}"));
    metaObjectC a(tree.node, false);
    int ok = 0;
    metaTreePtrT size = a.findChild(mzComStringC("SIZE"));
    EXPECT_EQ(metaObjIntC(size, false).get(&ok), 5);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(metaObjDoubleC(size, false).get(&ok), 5.0);
    EXPECT_TRUE(metaObjStrC(size, false).get(&ok).isEmpty());
    EXPECT_EQ(ok, 0);

    metaTreePtrT name = a.findChild(mzComStringC("NAME"));
    metaObjStrC(name, false).set(mzComStringC("x")); // a Name token stays
    EXPECT_EQ(metaObjKeyC(name, false).get(&ok).toQString(), QStringLiteral("abc"));
    EXPECT_EQ(ok, 1);

    EXPECT_EQ(metaObjIntC(a.findChild(mzComStringC("TWO")), false).get(&ok), 0);
    EXPECT_EQ(ok, 0); // only the first child counts
    EXPECT_EQ(metaObjIntC(a.findChild(mzComStringC("BIG")), false).get(&ok), INT_MIN);

    metaObjStrC empty(a.findChild(mzComStringC("EMPTY")), false);
    empty.set(mzComStringC("x"));
    empty.set(mzComStringC("y"));
    EXPECT_EQ(metaTestWrite(empty.node(), true), QStringLiteral("EMPTY{\"y\"}"));

    metaTreePtrT str = metaTestChild(a.findChild(mzComStringC("TWO")), 0);
    metaObjDoubleNodeC(str, false).set(1.5);
    EXPECT_EQ(S::text(str), QStringLiteral("s"));
    EXPECT_EQ(metaObjStrNodeC(str, false).get(&ok).toQString(), QStringLiteral("s"));
    metaTreePtrT one = str->next;
    metaObjIntNodeC(one, false).set(4);
    EXPECT_EQ(metaObjDoubleNodeC(one, false).get(), 4.0);
    EXPECT_EQ(metaObjIntNodeC(nullptr, false).get(&ok), 0);
    EXPECT_EQ(ok, 0);
}
