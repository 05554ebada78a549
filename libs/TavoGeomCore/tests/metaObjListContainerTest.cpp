#include "metaTestUtil.h"

#include "TavoGeomCore/meta/metaObjKeyContainer.h"
#include "TavoGeomCore/meta/metaObjListContainer.h"

#include <gtest/gtest.h>

#include <thread>

namespace S = metaTreeStore;

TEST(metaObjListContainer, IndexedAccessFollowsTheTree)
{
    metaTestTree tree(QStringLiteral("L{A,B,C,D,E}"));
    metaObjListContainerC list(tree.node, false);
    EXPECT_EQ(list.count(), 5);
    EXPECT_EQ(list.nodeAt(4), metaTestChild(tree.node, 4));
    EXPECT_EQ(list.nodeAt(5), nullptr);
    EXPECT_EQ(list.nodeAt(-1), nullptr);
    int ok = 1;
    EXPECT_EQ(list.nodeAtChecked(9, &ok), nullptr);
    EXPECT_EQ(ok, 0);

    metaTreePtrT c = metaTestChild(tree.node, 2);
    S::freeNode(S::detach(metaTestChild(tree.node, 1)));
    EXPECT_EQ(list.nodeAt(1), c);
    EXPECT_EQ(list.count(), 4);

    // Appending is not counted as a modification; a complete cache sees it.
    metaTreePtrT f = S::appendNewStringChild(tree.node, QStringLiteral("f"));
    EXPECT_EQ(list.count(), 5);
    EXPECT_EQ(list.lastNode(), f);

    // Another thread refills from the start and sees the same list.
    int otherCount = 0;
    metaTreePtrT otherLast = nullptr;
    std::thread([&] {
        otherCount = list.count();
        otherLast = list.lastNode();
    }).join();
    EXPECT_EQ(otherCount, 5);
    EXPECT_EQ(otherLast, f);

    metaTestTree other(QStringLiteral("M{X}"));
    metaObjListContainerC second(other.node, false);
    list.assign(second);
    EXPECT_EQ(list.count(), 1);
    metaObjListContainerC copy(list);
    EXPECT_EQ(copy.nodeAt(0), other->firstChild);
}

TEST(metaObjListContainer, KeyedElementsAreMadeOnDemand)
{
    metaTestTree tree(QStringLiteral("L{A,POINT3D{1},B}"));
    metaObjListContainerC list(tree.node, false);
    EXPECT_EQ(list.countKey(mzComStringC("POINT3D")), 1);
    metaTreePtrT third = list.nodeAtKeyEnsured(mzComStringC("POINT3D"), 2);
    EXPECT_EQ(list.countKey(mzComStringC("POINT3D")), 3);
    EXPECT_EQ(metaTestWrite(tree.node), QStringLiteral("L{A,POINT3D{1}B,POINT3D,POINT3D}"));
    EXPECT_EQ(third, metaTestChild(tree.node, 4));
    QList<metaTreePtrT> nodes;
    EXPECT_EQ(list.nodesWithKey(mzComStringC("POINT3D"), nodes), 3);
    EXPECT_EQ(nodes.at(1), metaTestChild(tree.node, 3));
    EXPECT_EQ(list.firstNodeWithKey(mzComStringC("POINT3D")), metaTestChild(tree.node, 1));
    // Plain access after keyed access reads the plain list.
    EXPECT_EQ(list.count(), 5);
    EXPECT_EQ(list.nodeAt(2), metaTestChild(tree.node, 2));
}

TEST(metaObjListContainer, TextAndValueLists)
{
    metaTestTree tree(QStringLiteral("T{\"a\",\"b\",\"c\"}"));
    metaObjListStrContainerC texts(tree.node, false);
    int ok = 1;
    texts.setAt(7, mzComStringC("x"), &ok);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(texts.count(), 3);
    texts.setAt(1, mzComStringC("B"), &ok);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(texts.indexOf(mzComStringC("c")), 2);
    EXPECT_EQ(texts.indexOf(mzComStringC("C")), -1);
    texts.padStringValues(20, mzComStringC("-"));
    const metaTextArray values = texts.values();
    EXPECT_EQ(values.count(), 20);
    EXPECT_EQ(values.blockCount(), 3);
    EXPECT_EQ(values.at(1).toQString(), QStringLiteral("B"));
    EXPECT_EQ(values.at(19).toQString(), QStringLiteral("-"));
    metaTextArray copy(values);
    EXPECT_EQ(copy.toStringList(), values.toStringList());

    metaTestTree numbers(QStringLiteral("P{1.5,-2.5,3e9}"));
    metaObjListValContainerT<double> doubles(numbers.node, false);
    metaObjListValContainerT<int> ints(numbers.node, false);
    EXPECT_EQ(doubles.values(), (std::vector<double>{1.5, -2.5, 3e9}));
    EXPECT_EQ(ints.values(), (std::vector<int>{1, -2, INT_MIN}));
    metaObjPoint3dC point(numbers.node, false);
    point.set(1, 2, 3);
    EXPECT_EQ(metaTestWrite(numbers.node), QStringLiteral("P{1,2,3}"));
    EXPECT_TRUE(metaObjListValContainerT<double>().values().empty());
}

namespace {
class metaTestItemC : public metaObjectC
{
    META_OBJECT_CLASS(metaTestItemC, metaObjectC, "ITEM")
    META_ATTR_STR(NAME)
};
} // namespace

TEST(metaObjKeyContainer, ElementsOfOneKey)
{
    metaTestTree tree(QStringLiteral("C{ITEM{NAME{\"a\"}}OTHER,ITEM{NAME{\"b\"}}}"));
    metaObjKeyContainerTemplateC<metaTestItemC> items(tree.node, false);
    EXPECT_EQ(items.count(), 2);
    EXPECT_EQ(items.at(1).NAME().toQString(), QStringLiteral("b"));
    EXPECT_FALSE(items.at(2).hasNode());
    items.append().NAME(mzComStringC("c"));
    EXPECT_EQ(items.count(), 3);
    EXPECT_EQ(items.at(2).NAME().toQString(), QStringLiteral("c"));
    metaObjListObjectCommonBaseTemplateC<metaTestItemC> all(tree.node, false);
    int ok = 0;
    EXPECT_TRUE(all.at(1, &ok).isKey(mzComStringC("OTHER")));
    EXPECT_EQ(ok, 1);
}

namespace {
class metaTestLanguageC : public metaObjKeyC
{
    META_OBJECT_CLASS(metaTestLanguageC, metaObjKeyC, "LANG")
};
class metaTestTextsC : public metaObjListStrContainerC
{
    META_OBJECT_CLASS(metaTestTextsC, metaObjListStrContainerC, "TEXTS")
};
} // namespace

TEST(metaObjKeyContainer, DictionariesAndRemoval)
{
    metaTestTree tree(QStringLiteral("DICT"));
    metaObjDictTemplateC<metaTestLanguageC, metaTestTextsC> dict(tree.node, false);
    auto de = dict.append();
    de.key().set(mzComStringC("de"));
    de.value().appendStringValue(mzComStringC("Welle"));
    auto en = dict.append();
    EXPECT_EQ(en.hasKey(), 0);
    en.key().set(mzComStringC("en"));
    en.value().appendStringValue(mzComStringC("shaft"));
    EXPECT_EQ(metaTestWrite(tree.node),
              QStringLiteral("DICT{PAIR{LANG{de}TEXTS{\"Welle\"}}PAIR{LANG{en}TEXTS{\"shaft\"}}}"));
    EXPECT_EQ(dict.count(), 2);
    EXPECT_EQ(dict.at(1).value().at(0).toQString(), QStringLiteral("shaft"));

    EXPECT_EQ(dict.removeAtKey(mzComStringC("PAIR"), 5), 0);
    EXPECT_EQ(dict.removeAtKey(mzComStringC("PAIR"), 0), 1);
    EXPECT_EQ(dict.count(), 1);
    EXPECT_EQ(dict.at(0).key().get().toQString(), QStringLiteral("en"));
    dict.addChild(mzComStringC("PAIR"));
    EXPECT_EQ(dict.removeAllKey(mzComStringC("PAIR")), 2);
    EXPECT_EQ(dict.count(), 0);
}

TEST(metaObjListContainer, ValueSearchAndPoints)
{
    metaTestTree tree(QStringLiteral("P{1,2.5,\"x\",3}"));
    metaObjListValContainerT<double> values(tree.node, false);
    EXPECT_EQ(values.indexOf(2.5), 1);
    EXPECT_EQ(values.indexOf(0.0), -1); // the string is no number
    values.appendValue(0);
    EXPECT_EQ(values.indexOf(0.0), 4);
    metaObjPoint3dC point(tree.node, false);
    double x, y, z;
    EXPECT_FALSE(point.get(x, y, z));
    point.set(1, -2, 3.5);
    ASSERT_TRUE(point.get(x, y, z));
    EXPECT_EQ(z, 3.5);
    metaObjListStrContainerC strings(tree.node, false);
    EXPECT_TRUE(strings.removeAt(0));
    EXPECT_FALSE(strings.removeAt(2));
    EXPECT_EQ(metaTestWrite(tree.node), QStringLiteral("P{-2,3.5}"));
}

TEST(metaObjListContainer, Point2dReadsExactlyTwoNumbers)
{
    struct Case
    {
        const char *text;
        bool ok;
        double x, y;
    } cases[] = {
            {"POINT{1.5,-2}", true, 1.5, -2},
            {"POINT{1,2,3}", false, 0, 0},
            {"POINT{7}", false, 0, 0},
            {"POINT{1,\"2\"}", false, 0, 0},
            {"POINT", false, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        metaTestTree tree(QString::fromLatin1(c.text));
        double x = 9, y = 9;
        EXPECT_EQ(metaObjPoint2dC(tree.node, false).get(x, y), c.ok);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
    double x = 9, y = 9;
    EXPECT_FALSE(metaObjPoint2dC().get(x, y));
    EXPECT_EQ(x, 0.0);
}

TEST(metaObjListContainer, OneContainerReadFromSeveralThreads)
{
    metaTreePtrT list = S::newName(QStringLiteral("L"));
    for (int i = 0; i < 500; ++i)
        S::appendNewIntChild(list, i);
    metaObjListValContainerT<int> values(list, true);
    std::vector<std::thread> threads;
    std::vector<int> wrong(6, 0);
    for (size_t t = 0; t < wrong.size(); ++t) {
        threads.emplace_back([&values, &wrong, t] {
            for (int round = 0; round < 20; ++round) {
                const int n = values.count();
                for (int i = n - 1; i >= 0; i -= 7)
                    if (values.at(i) != i)
                        ++wrong[t];
                if (n != 500)
                    ++wrong[t];
            }
        });
    }
    for (auto &t : threads)
        t.join();
    for (int w : wrong)
        EXPECT_EQ(w, 0);
}
