#include "metaTestUtil.h"

#include "TavoGeomCore/meta/metaObject.h"
#include "TavoGeomCore/meta/mzIMetaTreeApi.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace S = metaTreeStore;

TEST(metaObject, OwnershipOnCopyAssignmentAndOverride)
{
    auto *owner = new metaObjectC(mzComStringC("A{B}"), true, false);
    ASSERT_TRUE(owner->hasNode());
    metaObjectC copy(*owner);
    EXPECT_NE(copy.node(), owner->node());
    EXPECT_TRUE(copy.ownsNode());
    delete owner; // the copy stays intact
    EXPECT_EQ(copy.writeToString().toQString(), QStringLiteral("A{B}"));

    metaObjectC view(copy.node(), false);
    metaObjectC viewCopy(view);
    EXPECT_EQ(viewCopy.node(), copy.node());
    EXPECT_FALSE(viewCopy.ownsNode());
    metaObjectC forcedOwner(copy, 0); // a copy, then not owned
    EXPECT_FALSE(forcedOwner.ownsNode());
    metaTreePtrT orphan = forcedOwner.node();

    metaObjectC assigned;
    assigned = copy;
    EXPECT_NE(assigned.node(), copy.node());
    assigned = assigned;
    assigned = view; // the owned copy is freed, the view shared
    EXPECT_EQ(assigned.node(), copy.node());
    EXPECT_FALSE(assigned.ownsNode());
    S::freeNode(orphan);

    metaObjectC key(mzComStringC("KEY"), true);
    EXPECT_TRUE(key.isKey(mzComStringC("KEY")));
    metaObjectC broken(mzComStringC("A{"), true, false);
    EXPECT_FALSE(broken.hasNode());
}

TEST(metaObject, KeyedChildren)
{
    metaObjectC o(mzComStringC("O{X{1},Y,X{2},X{3},\"s\"}"), true, false);
    EXPECT_EQ(o.childCount(), 5);
    EXPECT_EQ(o.findChildKeyNr(1, mzComStringC("X")), o.nthChild(2));
    EXPECT_EQ(o.indexOfChildWithKey(mzComStringC("X"), o.nthChild(3)), 2);
    EXPECT_EQ(o.indexOfChild(o.nthChild(4)), 4);
    EXPECT_EQ(o.indexOfChild(nullptr), -1);
    EXPECT_EQ(o.nextChildWithKey(o.nthChild(0), mzComStringC("X")), o.nthChild(2));
    metaTreePtrT x = o.getOrAddChild(mzComStringC("Z"));
    EXPECT_EQ(o.getOrAddChild(mzComStringC("Z")), x);
    EXPECT_EQ(o.childCount(), 6);
    EXPECT_EQ(metaObjectC(o.nthChild(4), false).keyText(), QString()); // a String node

    EXPECT_EQ(o.removeAllChildren(mzComStringC("X")), 3);
    EXPECT_EQ(o.writeToString().toQString(), QStringLiteral("O{Y,\"s\",Z}"));
    EXPECT_FALSE(o.removeChild(mzComStringC("X")));

    metaObjectC value(mzComStringC("V{1}"), true, false);
    metaTreePtrT y = o.setChild(mzComStringC("Y"), value, true);
    EXPECT_EQ(y, o.nthChild(0)); // keeps its position
    metaObjectC other(mzComStringC("W"), true, false);
    o.setChild(mzComStringC("Y"), other, false); // taken over: no double free
    EXPECT_FALSE(other.ownsNode());
    EXPECT_EQ(o.writeToString().toQString(), QStringLiteral("O{Y{W}\"s\",Z}"));

    metaTreePtrT ins = o.insertChild(o.nthChild(2), o.nthChild(0), S::newName(QStringLiteral("I")), false);
    EXPECT_EQ(ins, o.nthChild(2)); // before wins over after
    o.addChild(mzComStringC("A"), S::newName(QStringLiteral("I")), false);
    o.appendStringValue(mzComStringC("t"));
    EXPECT_EQ(o.writeToString().toQString(), QStringLiteral("O{Y{W}\"s\",I,Z,A{I}\"t\"}"));
    EXPECT_TRUE(o.removeNthChild(1));
    EXPECT_TRUE(o.removeChildKeyNr(0, mzComStringC("A")));
    o.setStringValues({QStringLiteral("p"), QStringLiteral("q")});
    EXPECT_EQ(o.writeToString().toQString(), QStringLiteral("O{\"p\",\"q\"}"));

    o.assignContent(o.node(), true); // its own subtree as the source
    EXPECT_EQ(o.writeToString().toQString(), QStringLiteral("O{\"p\",\"q\"}"));
}

TEST(metaObject, AncestorsPatternsAndEmptyObjects)
{
    metaObjectC tree(mzComStringC("R{A{B{C}},P{X{1},X{2,3}}}"), true, false);
    metaTreePtrT c = metaTestChild(metaTestChild(tree.nthChild(0), 0), 0);
    metaObjectC cv(c, false);
    EXPECT_EQ(cv.findAncestor(mzComStringC("A")), tree.nthChild(0));
    EXPECT_EQ(cv.findAncestor(mzComStringC()), cv.parentNode());
    EXPECT_EQ(cv.findAncestor(mzComStringC("Q")), nullptr);
    EXPECT_EQ(metaTreeFindByKey(tree.node(), mzComStringC("C"), 3), c);
    EXPECT_EQ(metaTreeFindByKey(tree.node(), mzComStringC("C"), 2), nullptr);

    metaObjectC p(tree.nthChild(1), false);
    metaObjectC pattern(mzComStringC("X{3}"), true, false);
    EXPECT_EQ(p.findChildMatching(pattern), p.nthChild(1));
    metaObjectC anyX(mzComStringC("X"), true, false);
    QList<metaTreePtrT> found;
    EXPECT_EQ(p.findAllMatching(anyX, found), 2);

    metaObjectC empty;
    mzComStringC text("left");
    EXPECT_EQ(empty.writeToString(text, false, 0), 0);
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(empty.getOrAddChild(mzComStringC("X")), nullptr);
    EXPECT_EQ(empty.childCount(), 0);
    EXPECT_FALSE(empty.removeChild(mzComStringC("X")));
    EXPECT_FALSE(empty.detachNode(true));
    EXPECT_EQ(empty.cloneNode(true), nullptr);
    EXPECT_EQ(empty.keyText(), QString());

    metaObjectC detached(c, false);
    EXPECT_TRUE(detached.detachNode(true)); // frees C at the end of the test
    EXPECT_EQ(tree.writeToString().toQString(), QStringLiteral("R{A{B}P{X{1}X{2,3}}}"));
}

TEST(metaObject, FilesRoundTrip)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("o.mtr"));
    metaObjectC o(mzComStringC(QStringLiteral("A{\"\u00e4\"},B")), true, false);
    EXPECT_EQ(o.writeToFile(mzComStringC(path), true, 1), 1);
    metaObjectC back(metaObjectC::FromFile(), mzComStringC(path), true, false);
    EXPECT_EQ(back.writeToString().toQString(), QStringLiteral("A{\"\u00e4\"}"));
    EXPECT_EQ(metaObjectC().writeToFile(mzComStringC(path), true, 0), 0);
}
