#include "TavoCore/qt/PDiskTree_p.h"
#include "TavoCore/qt/PStorageFile.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <random>

namespace {

PRefPtr<PStorageFile> openStorage(const QString &path, QIODevice::OpenMode mode = QIODevice::ReadWrite,
                                  int pageSize = 0)
{
    return PRefPtr<PStorageFile>(new PStorageFile(path, mode, pageSize, 100));
}

struct TreeShape {
    int keyLength = 16;
    int order = 10;
    int minimum = 10;
    bool stringTable = false;
    int cacheSize = 10000;
};

PRefPtr<PBTreeOnDisk> openTree(const PRefPtr<PStorageFile> &file, const TreeShape &shape = TreeShape(),
                               qint64 start = -1, PBTreeOnDisk::createMode mode = PBTreeOnDisk::openOrCreate)
{
    return PRefPtr<PBTreeOnDisk>(new PBTreeOnDisk(file, shape.cacheSize, mode, shape.keyLength, start,
                                                  PBTreeOnDisk::defaultStyle, shape.order, shape.minimum,
                                                  shape.stringTable));
}

QByteArray numberedKey(int i)
{
    return QByteArray::number(i).rightJustified(8, '0');
}

// Keys in ascending order from a full walk.
QList<QByteArray> walkForward(PBTreeOnDisk &tree)
{
    QList<QByteArray> keys;
    PRefPtr<PDiskTreeSearchC> search(new PDiskTreeSearchC);
    for (bool ok = tree.firstEntry(*search); ok; ok = tree.nextEntry(*search))
        keys.append(search->key());
    return keys;
}

::testing::AssertionResult treeIsSound(PBTreeOnDisk &tree)
{
    QString problem;
    if (tree.verify(&problem))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << problem.toStdString();
}

class PDiskTreeTest : public ::testing::Test
{
protected:
    QString path(const char *name) const { return m_dir.filePath(QLatin1String(name)); }
    QTemporaryDir m_dir;
};

// The tests insert even numbers; odd ones are never there.
QByteArray absentKey(int even)
{
    return numberedKey(even + 1);
}

// A storage file with 4-byte offsets, as old files have them: header, first
// free-space node and nothing else.
void writeNarrowStorage(const QString &path)
{
    QByteArray bytes(12 + 272, '\0');
    qToLittleEndian(qint32(-1), bytes.data());
    qToLittleEndian(qint32(284), bytes.data() + 4);
    qToLittleEndian(qint32(272), bytes.data() + 8);
    qToLittleEndian(qint32(4662), bytes.data() + 12);
    qToLittleEndian(qint32(12), bytes.data() + 12 + 264);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The keys of the node at offset, in order.
QList<QByteArray> nodeKeys(PBTreeOnDisk &tree, qint64 offset)
{
    QList<QByteArray> keys;
    PDiskTreeNodeRef node = tree.d_func()->readNode(offset);
    for (int i = 0; node && i < node->count; ++i)
        keys.append(node->getKey(i));
    return keys;
}

struct RandomCase {
    const char *name;
    int pageSize;
    bool narrow;
    TreeShape shape;
    int keys;
};

class PDiskTreeRandomTest : public ::testing::TestWithParam<RandomCase>
{
protected:
    QTemporaryDir m_dir;
};

// Keys inserted, found, walked and removed in random order, with the tree's
// invariants checked after the deletes and after reopening the file. The
// counts here suit the sanitizer build; NPO_BTREE_KEYS raises them, and
// tools/test runs the first layout with 1,000,000 keys in a Release build.
TEST_P(PDiskTreeRandomTest, InsertFindWalkRemove)
{
    const RandomCase &c = GetParam();
    const int envKeys = qEnvironmentVariableIntValue("NPO_BTREE_KEYS");
    const int n = envKeys > 0 ? envKeys : c.keys;
    const QString file = m_dir.filePath(QStringLiteral("tree.bt"));
    if (c.narrow)
        writeNarrowStorage(file);
    auto storage = [&]() { return openStorage(file, QIODevice::ReadWrite, c.pageSize); };

    std::vector<int> order(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        order[size_t(i)] = 2 * i;
    std::mt19937 random(4711);
    std::shuffle(order.begin(), order.end(), random);
    {
        PRefPtr<PBTreeOnDisk> tree = openTree(storage(), c.shape);
        ASSERT_TRUE(tree->isValid());
        for (int i : order)
            ASSERT_TRUE(tree->insert(numberedKey(i), i)) << i;
        EXPECT_FALSE(tree->insert(numberedKey(order[7]), -5)) << "a present key is refused";
        EXPECT_EQ(tree->find(numberedKey(order[7])), order[7]) << "and keeps its value";
        EXPECT_EQ(tree->count(), n);
        std::shuffle(order.begin(), order.end(), random);
        for (int i : order) {
            ASSERT_EQ(tree->find(numberedKey(i)), i);
            ASSERT_EQ(tree->find(absentKey(i)), -1);
        }
        ASSERT_TRUE(treeIsSound(*tree));
    }
    {
        PRefPtr<PBTreeOnDisk> tree = openTree(storage(), c.shape);
        ASSERT_TRUE(tree->isValid());
        EXPECT_EQ(tree->count(), n);
        ASSERT_TRUE(treeIsSound(*tree));
        const QList<QByteArray> keys = walkForward(*tree);
        ASSERT_EQ(keys.size(), n);
        EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
        EXPECT_TRUE(std::adjacent_find(keys.begin(), keys.end()) == keys.end());
        PRefPtr<PDiskTreeSearchC> search(new PDiskTreeSearchC);
        int backwards = 0;
        for (bool ok = tree->lastEntry(*search); ok; ok = tree->prevEntry(*search))
            ASSERT_EQ(search->key(), keys.at(n - 1 - backwards++));
        EXPECT_EQ(backwards, n);

        std::shuffle(order.begin(), order.end(), random);
        for (int k = 0; k < n / 2; ++k) {
            QByteArray removedKey;
            qint64 value = -1;
            ASSERT_TRUE(tree->remove(numberedKey(order[size_t(k)]), removedKey, value));
            ASSERT_EQ(value, order[size_t(k)]);
            ASSERT_EQ(removedKey, numberedKey(order[size_t(k)]));
        }
        EXPECT_EQ(tree->count(), n - n / 2);
        ASSERT_TRUE(treeIsSound(*tree));
        qint64 untouched = 77;
        EXPECT_FALSE(tree->remove(numberedKey(order[0]), untouched));
        EXPECT_EQ(untouched, 77);
    }
    {
        PRefPtr<PBTreeOnDisk> tree = openTree(storage(), c.shape);
        ASSERT_TRUE(treeIsSound(*tree));
        EXPECT_EQ(walkForward(*tree).size(), n - n / 2);
        for (int k = 0; k < n / 2; ++k)
            ASSERT_EQ(tree->find(numberedKey(order[size_t(k)])), -1);
        for (int k = n / 2; k < n; ++k) {
            qint64 value = -1;
            ASSERT_TRUE(tree->remove(numberedKey(order[size_t(k)]), value)) << k;
            ASSERT_EQ(value, order[size_t(k)]);
        }
        EXPECT_EQ(tree->count(), 0);
        EXPECT_EQ(tree->rootOffset(), -1);
        ASSERT_TRUE(treeIsSound(*tree));
        EXPECT_TRUE(tree->insert(numberedKey(1), 1)) << "a new root after emptying";
        EXPECT_TRUE(treeIsSound(*tree));
    }
}

TreeShape shape(int keyLength, int order, int minimum, bool stringTable, int cacheSize)
{
    TreeShape s;
    s.keyLength = keyLength;
    s.order = order;
    s.minimum = minimum;
    s.stringTable = stringTable;
    s.cacheSize = cacheSize;
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, PDiskTreeRandomTest,
    ::testing::Values(RandomCase{"PlainFileOrder10", 0, false, shape(16, 10, 10, false, 10000), 10000},
                      RandomCase{"SmallCacheOrder3", 0, false, shape(8, 3, 3, false, 8), 2000},
                      RandomCase{"PagedFileMinimum1", 5000, false, shape(8, 2, 1, false, 32), 2000},
                      RandomCase{"StringTable", 0, false, shape(12, 4, 4, true, 64), 2000},
                      RandomCase{"NarrowFile", 0, true, shape(8, 5, 5, false, 64), 2000}),
    [](const ::testing::TestParamInfo<RandomCase> &info) { return std::string(info.param.name); });

TEST_F(PDiskTreeTest, NodeSizesOfTheThreeLayouts)
{
    const TreeShape big = shape(250, 10, 10, false, 20);
    EXPECT_EQ(openTree(openStorage(path("b.bt")), big)->nodeSize(), 5412);
    TreeShape withStrings = big;
    withStrings.stringTable = true;
    EXPECT_EQ(openTree(openStorage(path("c.bt")), withStrings)->nodeSize(), 492);
    writeNarrowStorage(path("a.bt"));
    PRefPtr<PBTreeOnDisk> narrow = openTree(openStorage(path("a.bt")), withStrings);
    EXPECT_TRUE(narrow->usesStringTable());
    EXPECT_EQ(narrow->nodeSize(), 5168) << "4-byte offsets keep the keys in the nodes";
}

TEST_F(PDiskTreeTest, SplitsAndMergesOfAnOrderTwoTree)
{
    PRefPtr<PStorageFile> storage = openStorage(path("t.bt"));
    PRefPtr<PBTreeOnDisk> tree = openTree(storage, shape(4, 2, 2, false, 20));
    const qint64 endBefore = storage->endOffset();
    for (char c : {'1', '2', '3', '4', '5'})
        ASSERT_TRUE(tree->insert(QByteArray(1, c), c - '0'));
    EXPECT_EQ(tree->count(), 5);
    const qint64 root = tree->rootOffset();
    EXPECT_EQ(nodeKeys(*tree, root), (QList<QByteArray>{"3"}));
    PDiskTreeNodeRef rootNode = tree->d_func()->readNode(root);
    EXPECT_EQ(nodeKeys(*tree, rootNode->children[0]), (QList<QByteArray>{"1", "2"}));
    EXPECT_EQ(nodeKeys(*tree, rootNode->children[1]), (QList<QByteArray>{"4", "5"}));
    const qint64 rightLeaf = rootNode->children[1];
    rootNode = nullptr;
    const int blockBytes = (tree->nodeSize() + 7) & ~3;
    EXPECT_EQ(tree->nodeSize(), 108);
    EXPECT_EQ(storage->endOffset() - endBefore, 3 * blockBytes) << "three node blocks";

    // Removing 1 leaves a leaf of one key below minFill 2 whose sibling
    // cannot lend: the two merge with the separator into the new root.
    qint64 value = 0;
    ASSERT_TRUE(tree->remove(QByteArray("1"), value));
    EXPECT_EQ(value, 1);
    EXPECT_EQ(nodeKeys(*tree, tree->rootOffset()), (QList<QByteArray>{"2", "3", "4", "5"}));
    EXPECT_TRUE(tree->d_func()->readNode(tree->rootOffset())->isLeaf());
    EXPECT_TRUE(treeIsSound(*tree));
    EXPECT_EQ(storage->endOffset(), root - 4) << "the old root's block was the last one";
    EXPECT_EQ(storage->allocate(tree->nodeSize()), rightLeaf) << "the right leaf's block was given back";
}

TEST_F(PDiskTreeTest, BorrowingDependsOnTheMinimum)
{
    // Order 2 with minFill 1: a leaf may shrink to one key.
    {
        PRefPtr<PBTreeOnDisk> tree = openTree(openStorage(path("m1.bt")), shape(4, 2, 1, false, 20));
        for (char c : {'1', '2', '3', '4', '5'})
            tree->insert(QByteArray(1, c), 0);
        tree->remove(QByteArray("1"));
        EXPECT_EQ(nodeKeys(*tree, tree->rootOffset()), (QList<QByteArray>{"3"}));
        EXPECT_TRUE(treeIsSound(*tree));
    }
    // minFill 2: a sibling with three keys lends one, with two it never does.
    PRefPtr<PBTreeOnDisk> tree = openTree(openStorage(path("m2.bt")), shape(4, 2, 2, false, 20));
    for (char c : {'1', '2', '3', '4', '5', '6'})
        tree->insert(QByteArray(1, c), 0);
    EXPECT_EQ(nodeKeys(*tree, tree->rootOffset()), (QList<QByteArray>{"3"}));
    tree->remove(QByteArray("1"));
    EXPECT_EQ(nodeKeys(*tree, tree->rootOffset()), (QList<QByteArray>{"4"})) << "borrowed from the right";
    EXPECT_TRUE(treeIsSound(*tree));
}

TEST_F(PDiskTreeTest, RemovingAKeyOfAnInnerNode)
{
    PRefPtr<PBTreeOnDisk> tree = openTree(openStorage(path("inner.bt")), shape(4, 2, 1, false, 20));
    for (int i = 1; i <= 9; ++i)
        tree->insert(QByteArray::number(i), i * 10);
    const QList<QByteArray> rootKeys = nodeKeys(*tree, tree->rootOffset());
    ASSERT_FALSE(rootKeys.isEmpty());
    QByteArray removedKey;
    qint64 removedValue = 0;
    ASSERT_TRUE(tree->remove(rootKeys.first(), removedKey, removedValue));
    EXPECT_EQ(removedKey, rootKeys.first());
    EXPECT_EQ(removedValue, rootKeys.first().toInt() * 10);
    EXPECT_TRUE(treeIsSound(*tree));
    EXPECT_EQ(walkForward(*tree).size(), 8);
}

TEST_F(PDiskTreeTest, KeysAreCutToTheKeyLength)
{
    PRefPtr<PBTreeOnDisk> tree = openTree(openStorage(path("cut.bt")), shape(4, 3, 3, false, 20));
    EXPECT_TRUE(tree->insert(QByteArrayLiteral("abcdef"), 1));
    EXPECT_FALSE(tree->insert(QByteArrayLiteral("abcdXY"), 2)) << "the same key once cut";
    EXPECT_EQ(tree->find(QByteArrayLiteral("abcd")), 1);
    QByteArray found;
    qint64 value = -1;
    EXPECT_TRUE(tree->findKeyAndValue(QByteArrayLiteral("abcdzz"), found, value));
    EXPECT_EQ(found, QByteArrayLiteral("abcd"));
    EXPECT_EQ(tree->compareKeys("ab", "abc"), -1);
    EXPECT_GT(tree->compareKeys("\xff", "a"), 0) << "bytes compare unsigned";
    EXPECT_EQ(tree->compareKeys("ab", "ab"), 0);
}

TEST_F(PDiskTreeTest, LayoutAStoresZeroPaddedKeysAndLow32BitValues)
{
    writeNarrowStorage(path("a.bt"));
    qint64 root = -1;
    {
        PRefPtr<PBTreeOnDisk> tree = openTree(openStorage(path("a.bt")), shape(4, 2, 2, false, 20));
        tree->insert(QByteArrayLiteral("ab"), -2);
        tree->insert(QByteArrayLiteral("wxyz"), (Q_INT64_C(1) << 32) + 5);
        root = tree->rootOffset();
    }
    QFile file(path("a.bt"));
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    // count, 5 children, 4 values, then the key slots of 4 bytes.
    const qsizetype keys = root + 4 + 5 * 4 + 4 * 4;
    EXPECT_EQ(bytes.mid(keys, 8), QByteArray("ab\0\0wxyz", 8));
    PRefPtr<PBTreeOnDisk> tree = openTree(openStorage(path("a.bt")), shape(4, 2, 2, false, 20));
    EXPECT_EQ(tree->find(QByteArrayLiteral("ab")), -2);
    EXPECT_EQ(tree->find(QByteArrayLiteral("wxyz")), 5);
}

TEST_F(PDiskTreeTest, StringTable)
{
    PRefPtr<PStorageFile> storage = openStorage(path("s.bt"));
    storage->allocate(0);
    PDiskTreeStringTableC strings;
    strings.file = storage;
    strings.blockSize = 5 * 250 * 10;
    const StringPos pos = strings.addString(QByteArray(10, 's'));
    EXPECT_EQ(pos.block, 0);
    EXPECT_EQ(pos.position, 0);
    ASSERT_EQ(strings.blocks.size(), 1);
    EXPECT_EQ(strings.blocks.first().data.size(), 12500);
    EXPECT_EQ(strings.blocks.first().used, 14);
    EXPECT_TRUE(strings.getString({0, -1}).isEmpty());
    EXPECT_EQ(strings.getString(pos), QByteArray(10, 's'));

    // More than 50 blocks: the directory's capacity doubles from 50 to 100.
    PDiskTreeStringTableC many;
    many.file = storage;
    many.blockSize = 20;
    for (int i = 0; i < 55; ++i)
        EXPECT_EQ(many.addString(QByteArray(12, char('A' + i % 26))).block, i);
    ASSERT_TRUE(many.save());
    EXPECT_EQ(many.capacity, 100);

    PDiskTreeStringTableC loaded;
    loaded.file = storage;
    loaded.directoryOffset = many.directoryOffset;
    ASSERT_TRUE(loaded.load());
    EXPECT_EQ(loaded.blocks.size(), 55);
    EXPECT_EQ(loaded.getString({54, 0}), QByteArray(12, char('A' + 54 % 26)));
}

TEST_F(PDiskTreeTest, OpeningAndCreating)
{
    PRefPtr<PStorageFile> storage = openStorage(path("o.bt"));
    qint64 first = -1;
    {
        PRefPtr<PBTreeOnDisk> tree = openTree(storage, shape(8, 10, 20, false, 20));
        ASSERT_TRUE(tree->isValid());
        first = tree->startOffset();
        EXPECT_EQ(storage->rootOffset(), first) << "the base information became the root record";
        EXPECT_EQ(tree->minFill(), 10) << "the smaller of order and minimum";
        EXPECT_EQ(tree->find(QByteArrayLiteral("none")), -1);
        tree->insert(QByteArrayLiteral("k"), 42);
        ASSERT_TRUE(tree->flush());
    }
    qint64 second = -1;
    {
        PRefPtr<PBTreeOnDisk> again = openTree(storage, shape(99, 3, 3, false, 20));
        EXPECT_EQ(again->startOffset(), first);
        EXPECT_EQ(again->keyLength(), 8) << "an opened tree keeps its own shape";
        EXPECT_EQ(again->count(), 1);
        PRefPtr<PBTreeOnDisk> fresh = openTree(storage, shape(8, 10, 10, false, 20), -1, PBTreeOnDisk::alwaysCreate);
        second = fresh->startOffset();
        EXPECT_NE(second, first);
        EXPECT_EQ(fresh->count(), 0);
        fresh->insert(QByteArrayLiteral("other"), 7);
    }
    EXPECT_EQ(openTree(storage, TreeShape(), second)->find(QByteArrayLiteral("other")), 7);
    EXPECT_EQ(openTree(storage, TreeShape(), first)->find(QByteArrayLiteral("k")), 42);
}

TEST_F(PDiskTreeTest, ReplaceValue)
{
    {
        PRefPtr<PBTreeOnDisk> tree = openTree(openStorage(path("r.bt")));
        tree->insert(QByteArrayLiteral("k"), 1);
        qint64 old = 0;
        EXPECT_FALSE(tree->replaceValue(QByteArrayLiteral("x"), 5, old));
        EXPECT_EQ(old, -1);
        EXPECT_TRUE(tree->replaceValue(QByteArrayLiteral("k"), 2, old));
        EXPECT_EQ(old, 1);
        EXPECT_TRUE(tree->flush());
    }
    QFile file(path("r.bt"));
    file.open(QIODevice::ReadOnly);
    const QByteArray before = file.readAll();
    file.close();
    {
        PRefPtr<PBTreeOnDisk> tree = openTree(openStorage(path("r.bt"), QIODevice::ReadOnly));
        EXPECT_EQ(tree->find(QByteArrayLiteral("k")), 2);
        qint64 old = 0;
        EXPECT_TRUE(tree->replaceValue(QByteArrayLiteral("k"), 3, old));
    }
    file.open(QIODevice::ReadOnly);
    EXPECT_EQ(file.readAll(), before) << "a tree on a read-only file writes nothing";
}

TEST_F(PDiskTreeTest, NodeCacheEvictsTheLeastRecentlyUsed)
{
    PRefPtr<PStorageFile> storage = openStorage(path("c.bt"));
    QList<qint64> leaves;
    {
        PRefPtr<PBTreeOnDisk> tree = openTree(storage, shape(4, 2, 2, false, 50));
        for (int i = 0; i < 20; ++i)
            tree->insert(QByteArray::number(i + 10), i);
        // The leaves, level by level from the root down.
        QList<qint64> level{tree->rootOffset()};
        while (!level.isEmpty() && !tree->d_func()->readNode(level.first())->isLeaf()) {
            QList<qint64> next;
            for (qint64 offset : std::as_const(level)) {
                PDiskTreeNodeRef node = tree->d_func()->readNode(offset);
                for (int i = 0; i <= node->count; ++i)
                    next.append(node->children[size_t(i)]);
            }
            level = next;
        }
        leaves = level;
    }
    ASSERT_GE(leaves.size(), 3);
    // Two slots; opening loads the root into the first.
    PRefPtr<PBTreeOnDisk> tree = openTree(storage, shape(4, 2, 2, false, 2));
    PBTreeOnDiskPrivate *d = tree->d_func();
    const qint64 a = leaves[0], b = leaves[1], c = leaves[2];
    d->readNode(a);
    d->readNode(b);
    d->readNode(a);
    d->readNode(c);
    EXPECT_TRUE(d->slotOfOffset.contains(a));
    EXPECT_FALSE(d->slotOfOffset.contains(b));
    EXPECT_TRUE(d->slotOfOffset.contains(c));
    EXPECT_TRUE(treeIsSound(*tree));
}

TEST_F(PDiskTreeTest, Iteration)
{
    PRefPtr<PBTreeOnDisk> tree = openTree(openStorage(path("i.bt")), shape(2, 2, 2, false, 20));
    PRefPtr<PDiskTreeSearchC> s(new PDiskTreeSearchC);
    EXPECT_FALSE(tree->firstEntry(*s));
    EXPECT_FALSE(tree->lastEntry(*s));
    EXPECT_FALSE(tree->seekEntry(QByteArrayLiteral("a"), *s));
    EXPECT_FALSE(tree->nextEntry(*s));
    EXPECT_FALSE(tree->prevEntry(*s));

    tree->insert(QByteArrayLiteral("b"), 1);
    tree->insert(QByteArrayLiteral("dx"), 2);
    tree->insert(QByteArrayLiteral("f"), 3);
    EXPECT_FALSE(tree->seekEntry(QByteArrayLiteral("c"), *s));
    ASSERT_TRUE(tree->nextEntry(*s));
    EXPECT_EQ(s->key(), QByteArrayLiteral("dx"));
    EXPECT_FALSE(tree->seekEntry(QByteArrayLiteral("c"), *s));
    ASSERT_TRUE(tree->prevEntry(*s));
    EXPECT_EQ(s->key(), QByteArrayLiteral("b"));

    ASSERT_TRUE(tree->seekEntry(QByteArrayLiteral("dxx"), *s)) << "cut to the key length";
    EXPECT_EQ(s->value(), 2);
    ASSERT_TRUE(tree->nextEntry(*s));
    EXPECT_EQ(s->key(), QByteArrayLiteral("f"));
    EXPECT_FALSE(tree->nextEntry(*s));
    EXPECT_FALSE(tree->prevEntry(*s)) << "past the end the position is empty";

    ASSERT_TRUE(tree->firstEntry(*s));
    EXPECT_FALSE(tree->prevEntry(*s));
    ASSERT_TRUE(tree->lastEntry(*s));
    EXPECT_EQ(s->key(), QByteArrayLiteral("f"));
    EXPECT_FALSE(tree->nextEntry(*s));
}

TEST_F(PDiskTreeTest, Clear)
{
    PRefPtr<PStorageFile> storage = openStorage(path("clear.bt"));
    PRefPtr<PBTreeOnDisk> tree = openTree(storage, shape(8, 2, 2, false, 20));
    tree->clear();
    EXPECT_EQ(tree->count(), 0);
    const qint64 empty = storage->endOffset();
    for (int i = 0; i < 200; ++i)
        tree->insert(numberedKey(i), i);
    const qint64 full = storage->endOffset();
    tree->clear();
    EXPECT_EQ(tree->count(), 0);
    EXPECT_EQ(tree->rootOffset(), -1);
    EXPECT_EQ(tree->find(numberedKey(3)), -1);
    EXPECT_TRUE(tree->insert(numberedKey(3), 3));
    EXPECT_TRUE(treeIsSound(*tree));
    tree->clear();
    for (int i = 0; i < 200; ++i)
        tree->insert(numberedKey(i), i);
    EXPECT_LT(storage->endOffset() - full, (full - empty) / 10) << "the node blocks were given back and used again";
}

TEST_F(PDiskTreeTest, DamagedTreesFailWithoutCrashOrWrite)
{
    const QString file = path("damaged.bt");
    qint64 root = -1;
    qint64 child = -1;
    {
        PRefPtr<PBTreeOnDisk> tree = openTree(openStorage(file), shape(8, 2, 2, false, 20));
        for (int i = 0; i < 40; ++i)
            tree->insert(numberedKey(i), i);
        root = tree->rootOffset();
        child = tree->d_func()->readNode(root)->children[0];
    }
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    const QByteArray good = f.readAll();
    f.close();
    auto damaged = [&good](qint64 at, qint64 value, int width) {
        QByteArray b = good;
        if (width == 8)
            qToLittleEndian(value, b.data() + at);
        else
            qToLittleEndian(qint32(value), b.data() + at);
        return b;
    };
    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"child count", damaged(child, 99, 4)},
        {"child in a circle", damaged(child + 4, child, 8)},
        {"child beyond the end", damaged(root + 4, Q_INT64_C(1) << 40, 8)},
        {"key length", damaged(root + 4 + 5 * 8 + 4 * 8, 1000, 4)},
    };
    for (const auto &c : cases) {
        for (QIODevice::OpenMode mode : {QIODevice::ReadOnly, QIODevice::ReadWrite}) {
            {
                QFile out(file);
                out.open(QIODevice::WriteOnly | QIODevice::Truncate);
                out.write(c.bytes);
            }
            {
                PRefPtr<PBTreeOnDisk> tree = openTree(openStorage(file, mode), shape(8, 2, 2, false, 20));
                for (int i = 0; i < 40; ++i)
                    tree->find(numberedKey(i));
                walkForward(*tree);
                EXPECT_FALSE(tree->verify()) << c.what;
                EXPECT_FALSE(tree->isValid()) << c.what;
            }
            f.open(QIODevice::ReadOnly);
            EXPECT_EQ(f.readAll(), c.bytes) << c.what << ": looking up must not write";
            f.close();
        }
    }
    // A start offset that holds no tree.
    PRefPtr<PBTreeOnDisk> tree = openTree(openStorage(file), TreeShape(), child);
    EXPECT_FALSE(tree->isValid());
    EXPECT_EQ(tree->find(numberedKey(1)), -1);
    EXPECT_FALSE(tree->insert(numberedKey(1), 1));
}

} // namespace
