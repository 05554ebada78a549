#include "metaTestUtil.h"

#include "TavoGeomCore/meta/mzIMetaTreeApi.h"

#include <gtest/gtest.h>

namespace S = metaTreeStore;

TEST(metaTreeTextWriter, NumbersAndStrings)
{
    const struct {
        double value;
        const char *text;
    } cases[] = {{1e-15, "0"}, {-1e-15, "0"}, {0.1, "0.1"}, {1234567.891, "1234567.891"}, {1e20, "1e+20"},
                 {-3, "-3"}, {1.0 / 3, "0.33333333333333"}};
    for (const auto &c : cases) {
        metaTreePtrT n = S::newDoubleValue(c.value);
        EXPECT_EQ(metaTreeTextWriter::tokenText(n), QString::fromLatin1(c.text));
        S::freeNode(n);
    }
    metaTreePtrT s = S::newString(QStringLiteral("a\\b\n\"c\""));
    EXPECT_EQ(metaTreeTextWriter::tokenText(s), QStringLiteral("\"a\\\\b\\n\\\"c\\\"\""));
    metaTestTree back(metaTreeTextWriter::tokenText(s));
    EXPECT_EQ(S::text(back.node), S::text(s));
    S::freeNode(s);
}

TEST(metaTreeTextWriter, CompactAndIndentedForms)
{
    metaTestTree tree(QStringLiteral("A{B,C{D}}"));
    EXPECT_EQ(metaTestWrite(tree.node), QStringLiteral("A{B,C{D}}"));
    EXPECT_EQ(metaTestWrite(tree.node, false, 1), QStringLiteral("A{\n\tB,C{\n\t\tD\n\t}\n}"));
    EXPECT_EQ(metaTestWrite(tree.node, false, 2), metaTestWrite(tree.node, false, 1));

    // Variant and Empty tokens have no text; their sections are written.
    metaTreePtrT v = S::newVariant(QVariant(5));
    S::appendNewNameChild(v, QStringLiteral("K"));
    S::appendChildren(S::newEmpty(), tree.node);
    EXPECT_EQ(metaTestWrite(v), QStringLiteral("{K}"));
    S::freeNode(v);
}

TEST(metaTreeTextWriter, SingleNodesAndAppendingTargets)
{
    metaTestTree chain(QStringLiteral("A{x},B,C"));
    EXPECT_EQ(metaTestWrite(chain.node, true), QStringLiteral("A{x}"));
    EXPECT_EQ(metaTestWrite(metaTestChild(nullptr, 0), true), QString());
    metaTreePtrT b = chain->next;
    EXPECT_EQ(metaTestWrite(b, true), QStringLiteral("B"));
    EXPECT_EQ(metaTestWrite(b, true, 1), QStringLiteral("B"));

    mzComStringC target("pre:");
    metaTreeApi()->writeString(b, 0, 0, target);
    metaTreeApi()->writeToString(chain.node, target, 1, 0);
    metaTreeApi()->tokenToString(chain.node, target);
    EXPECT_EQ(target.toQString(), QStringLiteral("pre:B,CA{x}A"));
    mzComStringC nodeOnly, chainText;
    metaTreeApi()->writeNodeToString(chain.node, nodeOnly, 0);
    metaTreeApi()->writeChainToString(chain.node, chainText, 0);
    EXPECT_EQ(nodeOnly.toQString(), QStringLiteral("A{x}"));
    EXPECT_EQ(chainText.toQString(), QStringLiteral("A{x}B,C"));
}

TEST(metaTreeTextWriter, LargeTreesReachTheTargetWhole)
{
    metaTreePtrT list = S::newName(QStringLiteral("L"));
    const QString big(1500000, QLatin1Char('x'));
    for (int i = 0; i < 3; ++i)
        S::appendNewStringChild(list, big);
    for (int i = 0; i < 100000; ++i) // appending does not walk the children
        S::appendNewIntChild(list, i);
    const QString text = metaTestWrite(list);
    EXPECT_EQ(text.size(), 2 + 3 * (1500000 + 3) + 488890 + 99999 + 1);
    metaTestTree back(text);
    EXPECT_TRUE(S::treesEqual(back.node, list, true));
    S::freeNode(list);
}
