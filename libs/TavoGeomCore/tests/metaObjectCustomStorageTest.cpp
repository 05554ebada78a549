#include "metaTestUtil.h"

#include "TavoGeomCore/meta/metaObjectCustomStorage.h"

#include <gtest/gtest.h>

namespace S = metaTreeStore;

TEST(metaObjectCustomStorage, TreesWithoutCustomStorageAreWrittenAsTheyAre)
{
    metaTestTree plain(QStringLiteral("A{B,C}"));
    EXPECT_FALSE(metaTreeHasCustomStorage(plain.node, false));
    EXPECT_EQ(metaTreePrepareForWrite(plain.node, false), nullptr);
    metaTestTree withRef(QStringLiteral("A{B},C{MOREF}"));
    EXPECT_FALSE(metaTreeHasCustomStorage(withRef.node, true));
    EXPECT_TRUE(metaTreeHasCustomStorage(withRef.node, false));
    EXPECT_EQ(metaTreePrepareForWrite(withRef.node, true), nullptr);
    metaTreePtrT copy = metaTreePrepareForWrite(withRef.node, false);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(metaTestWrite(copy), QStringLiteral("A{B}C{MOREF{REFTRGPTR{CODE{0}SIZE{4}DATA{\"000000\"}}}}"));
    S::freeNode(copy);

    // A base object of a registered key hands the call to the class.
    metaObjectCustomStorageC probe(withRef->next->firstChild, false);
    EXPECT_EQ(probe.prepareWrite(withRef.node), 1);
    metaObjectCustomStorageC unknown(withRef.node, false);
    EXPECT_EQ(unknown.prepareWrite(withRef.node), 0);
    EXPECT_EQ(unknown.storedCopy(withRef.node), nullptr);
}

TEST(metaObjectCustomStorage, NodeIndexAndSearchById)
{
    metaTestTree tree(QStringLiteral("A{B,C{D}}"));
    metaTreeNodeIndex index;
    index.rebind(tree.node);
    metaTreePtrT c = metaTestChild(tree.node, 1);
    EXPECT_EQ(index.ordinalOf(tree.node), 1);
    EXPECT_EQ(index.ordinalOf(tree->firstChild), 2);
    EXPECT_EQ(index.ordinalOf(c), 3);
    EXPECT_EQ(index.ordinalOf(c->firstChild), 4);
    EXPECT_EQ(index.nodeAt(0), nullptr);
    EXPECT_EQ(index.nodeAt(5), nullptr);
    EXPECT_EQ(index.nodeAt(4), c->firstChild);
    EXPECT_EQ(index.ordinalOf(nullptr), 0);
    metaTreePtrT stranger = S::newName(QStringLiteral("X"));
    EXPECT_EQ(index.ordinalOf(stranger), 0);
    S::appendChildren(stranger, c); // counted: a forced refresh sees it
    EXPECT_EQ(index.ordinalOf(stranger), 0);
    EXPECT_EQ(index.ordinalOf(stranger, true), 5);

    metaTestTree wide(QStringLiteral("A{B{E},C}"));
    metaTreePtrT e = wide->firstChild->firstChild;
    EXPECT_EQ(metaTreeFindNodeById(metaTestChild(wide.node, 1), e->id, nullptr), e);
    metaTreePtrT d = c->firstChild;
    EXPECT_EQ(metaTreeFindNodeById(tree->firstChild, d->id, nullptr), d);
    EXPECT_EQ(metaTreeFindNodeById(tree->firstChild, -5, nullptr), nullptr);
}
