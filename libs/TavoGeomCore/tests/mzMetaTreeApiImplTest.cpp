#include "metaTestUtil.h"

#include "TavoGeomCore/meta/mzIMetaTreeApi.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(mzMetaTreeApiImpl, OneStoreForAllThreadsAndItsInterfaceId)
{
    std::vector<mzIMetaTreeApi *> seen(8);
    std::vector<std::thread> threads;
    for (auto &s : seen)
        threads.emplace_back([&s] { s = metaTreeApi(); });
    for (auto &t : threads)
        t.join();
    for (auto *s : seen)
        EXPECT_EQ(s, metaTreeApi());

    mzComPtrC out;
    EXPECT_EQ(metaTreeApi()->queryInterface(mzIIDS("MZIMETATREEAPI"), out), 0u);
    EXPECT_EQ(static_cast<void *>(out.get()), static_cast<void *>(metaTreeApi()));
    EXPECT_EQ(metaTreeApi()->queryInterface(mzIIDS("mzINothing"), out), 1u);
    EXPECT_FALSE(out);
}

TEST(mzMetaTreeApiImpl, OperationsAnswerThroughOutParameters)
{
    mzIMetaTreeApi *api = metaTreeApi();
    metaTreePtrT parent = metaTreeNewKey(mzComStringC("P"));
    metaTreePtrT text = nullptr, str = nullptr;
    api->appendNewTextChild(parent, mzComStringC("t"), text);
    api->appendNewStringChild(parent, mzComStringC("t"), str);
    int equal = 0;
    api->compareKeys(text, str, equal);
    EXPECT_EQ(equal, 1);

    mzComStringC name, string;
    api->nameText(str, name);
    api->stringText(parent, string);
    EXPECT_EQ(name.toQString(), QStringLiteral("t"));
    EXPECT_EQ(string.toQString(), QStringLiteral("P"));

    metaTreePtrT v = nullptr;
    api->appendNewDoubleChild(parent, -2.5, v);
    int i = 0;
    api->intValue(v, i);
    EXPECT_EQ(i, -2);
    api->setVariantValue(v, mzComVariantC(QVariant(QStringLiteral("q"))));
    bool isVariant = false;
    api->isVariant(v, isVariant);
    mzComVariantC back;
    api->variantValue(v, back);
    EXPECT_TRUE(isVariant);
    EXPECT_EQ(back.toQVariant(), QVariant(QStringLiteral("q")));

    int64_t id = 0;
    api->setNodeId(v, 42);
    api->nodeId(v, id);
    EXPECT_EQ(id, 42);
    metaTreePtrT copy = metaTreeCopyNode(v);
    api->nodeId(copy, id);
    EXPECT_EQ(id, 42);
    api->freeNode(copy);
    api->freeNode(nullptr);

    EXPECT_EQ(metaTreeFirstChild(parent), text);
    EXPECT_EQ(metaTreeNextSibling(text), str);
    EXPECT_EQ(metaTreePreviousSibling(str), text);
    EXPECT_EQ(metaTreeParentNode(str), parent);
    EXPECT_EQ(metaTreeNthSibling(text, 2), v);
    EXPECT_EQ(metaTreeNodeText(parent).toQString(), QStringLiteral("P"));
    EXPECT_EQ(metaTreeTokenToString(str).toQString(), QStringLiteral("\"t\""));
    // The variant has no text form; its place stays behind the separator.
    EXPECT_EQ(metaTreeWriteToString(parent, 1, 0).toQString(), QStringLiteral("P{\"t\",\"t\",}"));
    metaTreePtrT x = metaTreeInsertNewNamedChild(parent, mzComStringC("X"), 1);
    EXPECT_EQ(metaTreeNthSibling(text, 1), x);
    EXPECT_EQ(metaTreeDetachNode(x), x);
    api->freeNode(x);
    metaTreePtrT read = metaTreeReadString(mzComStringC("P{\"t\"}"));
    EXPECT_EQ(metaTreeCoversPattern(read, parent, 1), 1);
    EXPECT_EQ(metaTreeFindPattern(read, parent, 1), parent);
    api->freeNode(read);
    api->freeNode(parent);
}
