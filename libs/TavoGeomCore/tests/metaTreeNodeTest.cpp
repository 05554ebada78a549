#include "metaTestUtil.h"

#include "TavoGeomCore/meta/metaTreeNode.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <thread>

namespace S = metaTreeStore;

TEST(metaTreeNode, IdsAndSerialsCountUpAndCopiesKeepTheId)
{
    metaTreePtrT a = S::newName(QStringLiteral("A"));
    metaTreePtrT b = S::newEmpty();
    EXPECT_EQ(b->id, a->id + 1);
    EXPECT_EQ(b->serial, a->serial + 1);
    metaTreePtrT c = S::copyNode(a);
    EXPECT_EQ(c->id, a->id);
    EXPECT_GT(c->serial, b->serial);
    EXPECT_EQ(S::text(c), QStringLiteral("A"));
    S::freeNode(a);
    S::freeNode(b);
    S::freeNode(c);
}

TEST(metaTreeNode, TokenEqualityAndIntegerReads)
{
    metaTreePtrT e1 = S::newEmpty(), e2 = S::newEmpty();
    metaTreePtrT z = S::newDoubleValue(0.0), nz = S::newDoubleValue(-0.0);
    metaTreePtrT nan = S::newDoubleValue(std::nan(""));
    metaTreePtrT n1 = S::newName(QStringLiteral("x")), s1 = S::newString(QStringLiteral("x"));
    EXPECT_FALSE(S::compareKeys(e1, e2));
    EXPECT_TRUE(S::compareKeys(z, nz));
    EXPECT_FALSE(S::compareKeys(nan, nan));
    EXPECT_FALSE(S::compareKeys(n1, s1)); // kinds differ
    EXPECT_TRUE(S::nameEquals(n1, QStringLiteral("x")));
    EXPECT_FALSE(S::nameEquals(s1, QStringLiteral("x")));

    const struct {
        double value;
        int expected;
    } cases[] = {{2.9, 2}, {-2.9, -2}, {3000000000.0, INT_MIN}, {-2147483648.9, INT_MIN + 0},
                 {2147483648.0, INT_MIN}, {-2147483649.0, INT_MIN}, {std::nan(""), INT_MIN}};
    for (const auto &c : cases) {
        S::setDoubleValue(z, c.value);
        EXPECT_EQ(S::intValue(z), c.expected) << c.value;
    }
    S::setIntValue(z, 7);
    EXPECT_TRUE(S::isValue(z));
    EXPECT_EQ(S::doubleValue(z), 7.0);

    S::setTokenIndex(z, 0x1000005);
    EXPECT_EQ(z->token.index(), 5u);
    S::setString(z, QStringLiteral("t")); // setters keep the index
    EXPECT_EQ(z->token.index(), 5u);
    S::copyToken(e1, n1);
    EXPECT_EQ(e1->id, n1->id);
    EXPECT_TRUE(S::nameEquals(e1, QStringLiteral("x")));
    S::copyToken(e1, e2); // an Empty source empties
    EXPECT_EQ(e1->token.kind(), metaTreeTokenEmpty);
    for (metaTreePtrT n : {e1, e2, z, nz, nan, n1, s1})
        S::freeNode(n);
}

TEST(metaTreeNode, LinkingMovesChainsAndKeepsTheInvariants)
{
    metaTestTree tree(QStringLiteral("P{A,B,C}"));
    metaTestTree loose(QStringLiteral("X,Y"));
    metaTreePtrT p = tree.node;
    S::appendChildren(loose.node, p); // X and Y move together
    loose.node = nullptr;
    EXPECT_EQ(metaTestWrite(p), QStringLiteral("P{A,B,C,X,Y}"));
    EXPECT_EQ(metaTestChild(p, 4)->parent, p);

    S::insertBefore(S::detach(metaTestChild(p, 3)), metaTestChild(p, 0)); // X to the front
    EXPECT_EQ(metaTestWrite(p), QStringLiteral("P{X,A,B,C,Y}"));
    EXPECT_EQ(p->firstChild->previous, nullptr);
    metaTreePtrT x = S::detach(metaTestChild(p, 0));
    S::insertAfter(x, metaTestChild(p, 1));
    EXPECT_EQ(metaTestWrite(p), QStringLiteral("P{A,B,X,C,Y}"));

    metaTreePtrT tail = S::splitChain(metaTestChild(p, 3));
    EXPECT_EQ(metaTestWrite(p), QStringLiteral("P{A,B,X}"));
    EXPECT_EQ(tail->parent, nullptr);
    EXPECT_EQ(tail->next->parent, nullptr);
    S::prependChildren(tail, p);
    EXPECT_EQ(metaTestWrite(p), QStringLiteral("P{C,Y,A,B,X}"));

    EXPECT_EQ(S::insertNewNamedChild(p, QStringLiteral("N"), 0), p->firstChild);
    S::insertNewNamedChild(p, QStringLiteral("M"), 99);
    S::insertNewNamedChild(p, QStringLiteral("K"), 2);
    EXPECT_EQ(metaTestWrite(p), QStringLiteral("P{N,C,K,Y,A,B,X,M}"));
    EXPECT_EQ(S::chainLengthFrom(p->firstChild), 8);
    EXPECT_EQ(S::positionInChain(S::lastSibling(p->firstChild)), 8);
    EXPECT_EQ(S::nthSibling(p->firstChild, 8), nullptr);
    EXPECT_EQ(S::nthSibling(p->firstChild, -1), nullptr);
    EXPECT_EQ(S::firstSibling(metaTestChild(p, 5)), p->firstChild);
    EXPECT_EQ(S::root(metaTestChild(p, 5)), p);

    // Freeing the first child frees the whole chain and empties the parent.
    S::freeNode(p->firstChild);
    EXPECT_EQ(p->firstChild, nullptr);
}

TEST(metaTreeNode, FreeingAChainTailLeavesNoDanglingSibling)
{
    metaTestTree tree(QStringLiteral("P{A,B{C},D}"));
    S::freeNode(metaTestChild(tree.node, 1)); // B and D go
    EXPECT_EQ(metaTestWrite(tree.node), QStringLiteral("P{A}"));
}

TEST(metaTreeNode, CopiesCompareAndNumber)
{
    metaTestTree tree(QStringLiteral("A{B,C{D}},E"));
    metaTreePtrT deep = S::deepCopy(tree.node);
    metaTreePtrT chain = S::copyChain(tree.node);
    EXPECT_EQ(metaTestWrite(deep), QStringLiteral("A{B,C{D}}"));
    EXPECT_EQ(metaTestWrite(chain), QStringLiteral("A{B,C{D}}E"));
    EXPECT_TRUE(S::treesEqual(chain, tree.node, true));
    EXPECT_FALSE(S::treesEqual(deep, tree.node, true)); // E is missing
    EXPECT_FALSE(S::treesEqual(chain, tree.node, false)); // not the same nodes
    EXPECT_TRUE(S::treesEqual(tree.node, tree.node, false));
    EXPECT_EQ(metaTestChild(metaTestChild(chain, 1), 0)->id,
              metaTestChild(metaTestChild(tree.node, 1), 0)->id);

    int counter = 1;
    S::numberNodes(deep, counter);
    EXPECT_EQ(counter, 5);
    EXPECT_EQ(deep->token.index(), 1u);
    EXPECT_EQ(metaTestChild(metaTestChild(deep, 1), 0)->token.index(), 4u);

    metaTestTree target(QStringLiteral("T{X,Y}"));
    S::assignNode(target.node, deep);
    EXPECT_EQ(target->firstChild, nullptr);
    EXPECT_EQ(target->serial, deep->serial);
    EXPECT_EQ(S::text(target.node), QStringLiteral("A"));
    S::freeNode(deep);
    S::freeNode(chain);
}

TEST(metaTreeNode, PatternsAndOrder)
{
    metaTestTree tree(QStringLiteral("R{X{1},Y,X{2,3},Z}"));
    metaTestTree pattern(QStringLiteral("X{3},Z"));
    EXPECT_EQ(S::findPattern(pattern.node, tree->firstChild, true), metaTestChild(tree.node, 2));
    metaTestTree missing(QStringLiteral("Z,X"));
    EXPECT_EQ(S::findPattern(missing.node, tree->firstChild, true), nullptr);

    metaTestTree twoX(QStringLiteral("X,X")), oneX(QStringLiteral("X")), xyx(QStringLiteral("X,Y,X"));
    EXPECT_FALSE(S::coversPattern(twoX.node, oneX.node, false));
    EXPECT_TRUE(S::coversPattern(twoX.node, xyx.node, false));
    EXPECT_TRUE(S::coversPattern(twoX.node, oneX.node, true));
    EXPECT_TRUE(S::coversPattern(nullptr, oneX.node, false));
    EXPECT_FALSE(S::coversPattern(oneX.node, nullptr, false));

    metaTreePtrT a = metaTestChild(tree.node, 0), b = metaTestChild(tree.node, 1);
    EXPECT_TRUE(S::isAncestorOrEarlier(a, a, true));
    EXPECT_TRUE(S::isAncestorOrEarlier(a, b, false));
    EXPECT_FALSE(S::isAncestorOrEarlier(a, b, true));
    EXPECT_FALSE(S::isAncestorOrEarlier(b, a, false));
    EXPECT_TRUE(S::isAncestorOrEarlier(tree.node, a->firstChild, true));
    EXPECT_FALSE(S::isAncestorOrEarlier(a, oneX.node, false)); // other tree
}

TEST(metaTreeNode, ModificationCounterIsPerThreadAndCountsTheRightOperations)
{
    metaTestTree tree(QStringLiteral("P{A,B{C,D},E}"));
    int g = metaTreeGeneration();
    S::appendNewStringChild(tree.node, QStringLiteral("s")); // creation and link: not counted
    S::setName(tree->firstChild, QStringLiteral("A2"));
    metaTreePtrT copy = S::deepCopy(tree.node);
    EXPECT_EQ(metaTreeGeneration(), g);
    S::freeNode(S::detach(metaTestChild(tree.node, 0)));
    EXPECT_EQ(metaTreeGeneration(), g + 2);
    int other = -1;
    std::thread([&other] { other = metaTreeGeneration(); }).join();
    EXPECT_EQ(other, 0);

    g = metaTreeGeneration();
    S::clearChildren(metaTestChild(tree.node, 0)); // B: 1 + 2 freed
    EXPECT_EQ(metaTreeGeneration(), g + 3);
    g = metaTreeGeneration();
    S::freeNode(copy); // P, A2, B, C, D, E, s
    EXPECT_EQ(metaTreeGeneration(), g + 7);
}

TEST(metaTreeNode, DeepTreesNeedNoRecursion)
{
    const int depth = 200000;
    QString text = QString(QStringLiteral("N{")).repeated(depth) + QString(QLatin1Char('}')).repeated(depth);
    metaTestTree tree(text);
    ASSERT_NE(tree.node, nullptr);
    metaTreePtrT copy = S::deepCopy(tree.node);
    EXPECT_TRUE(S::treesEqual(copy, tree.node, true));
    EXPECT_EQ(metaTestWrite(copy), QString(QStringLiteral("N{")).repeated(depth - 1) + QStringLiteral("N")
                                           + QString(QLatin1Char('}')).repeated(depth - 1));
    S::freeNode(copy);
}

namespace {

// Checks the links of a chain and everything below it.
bool wellFormed(metaTreePtrT chain, metaTreePtrT parent)
{
    metaTreePtrT previous = nullptr;
    for (metaTreePtrT n = chain; n; n = n->next) {
        if (n->parent != parent || n->previous != previous)
            return false;
        if (!n->firstChild != !n->lastChild || (n->firstChild && S::chainLengthFrom(n->firstChild) == 0))
            return false;
        if (n->firstChild) {
            metaTreePtrT last = n->firstChild;
            while (last->next)
                last = last->next;
            if (last != n->lastChild || !wellFormed(n->firstChild, n))
                return false;
        }
        previous = n;
    }
    return true;
}

} // namespace

TEST(metaTreeNode, RandomLinkingKeepsTheTreeWellFormed)
{
    metaTestTree tree(QStringLiteral("R{A{B,C},D,E{F{G}},H}"));
    std::vector<metaTreePtrT> nodes;
    S::walkPreOrder(tree.node, true, [&nodes](metaTreePtrT n, int) { nodes.push_back(n); });
    uint32_t seed = 12345;
    auto random = [&seed](size_t n) {
        seed = seed * 1103515245u + 12345u;
        return size_t((seed >> 8) % n);
    };
    for (int step = 0; step < 3000; ++step) {
        metaTreePtrT a = nodes[1 + random(nodes.size() - 1)];
        metaTreePtrT b = nodes[random(nodes.size())];
        // Never move a node into its own subtree.
        if (S::isAncestorOrEarlier(a, b, true))
            continue;
        switch (random(6)) {
        case 0: S::appendChildren(S::detach(a), b); break;
        case 1: S::prependChildren(S::detach(a), b); break;
        case 2: if (b != tree.node) S::insertAfter(S::detach(a), b); break;
        case 3: if (b != tree.node) S::insertBefore(S::detach(a), b); break;
        case 4: if (b != tree.node) S::appendToChain(S::detach(a), b); break;
        case 5: {
            metaTreePtrT n = S::appendNewNameChild(b, QStringLiteral("N"));
            nodes.push_back(n);
            break;
        }
        }
        ASSERT_TRUE(wellFormed(tree.node, nullptr)) << step;
    }
    ASSERT_EQ(S::chainLengthFrom(tree.node), 1);
}
