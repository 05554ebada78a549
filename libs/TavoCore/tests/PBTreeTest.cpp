#include "TavoCore/qt/PBTree.h"
#include "TavoCore/qt/PStorageFile.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>

namespace {

class PBTreeTest : public ::testing::Test
{
protected:
    QString tree() const { return m_dir.filePath(QStringLiteral("items.tree")); }
    QString data() const { return m_dir.filePath(QStringLiteral("items.data")); }
    int open(PBTree &store, QIODevice::OpenMode mode = QIODevice::ReadWrite) { return store.open(tree(), data(), mode); }

    QTemporaryDir m_dir;
};

PBTreeItemRaw item(const QByteArray &key, const QByteArray &value)
{
    PBTreeItemRaw raw(key);
    raw.setValue(value);
    return raw;
}

QByteArray valueOf(PBTree &store, const QByteArray &key)
{
    PBTreeItemRaw found;
    return store.find(key, found) ? found.value() : QByteArrayLiteral("<absent>");
}

// An entry's fields as the data file holds them (8-byte offsets).
struct EntryFields {
    qint64 keyOffset = 0;
    qint32 flag = 0;
    qint64 valueOffset = 0;
};

EntryFields entryAt(const QString &dataPath, qint64 position)
{
    PRefPtr<PStorageFile> file(new PStorageFile(dataPath, QIODevice::ReadOnly, 0, 10));
    EntryFields e;
    file->seek(position);
    file->readOffset(e.keyOffset);
    file->readInt32(e.flag);
    file->readOffset(e.valueOffset);
    return e;
}

TEST_F(PBTreeTest, OpeningNewAndExistingFiles)
{
    PBTree store;
    EXPECT_EQ(open(store, QIODevice::ReadOnly), -1) << "no files yet";
    EXPECT_EQ(open(store), 1);
    {
        PRefPtr<PStorageFile> file(new PStorageFile(data(), QIODevice::ReadOnly, 0, 10));
        EXPECT_NE(file->rootOffset(), -1) << "the data file got its root block";
    }
    PBTree again;
    EXPECT_EQ(open(again, QIODevice::ReadOnly), 1);

    // A data file without a root can only be opened for writing.
    const QString bare = m_dir.filePath(QStringLiteral("bare.data"));
    PRefPtr<PStorageFile>(new PStorageFile(bare, QIODevice::ReadWrite, 0, 10));
    PBTree other;
    EXPECT_EQ(other.open(tree(), bare, QIODevice::ReadOnly), -1);
    EXPECT_EQ(other.insert(item("k", "v")), -1) << "an unusable store stores nothing";
}

TEST_F(PBTreeTest, ItemsAreStoredFoundUpdatedAndRemoved)
{
    {
        PBTree store;
        ASSERT_EQ(open(store), 1);
        EXPECT_EQ(store.insert(item("alpha", "one")), 1);
        EXPECT_EQ(store.insert(item("beta", QByteArray(5000, 'b'))), 1);
        EXPECT_EQ(store.insert(item(QByteArray(), "empty key")), 1);

        const qint64 entry = store.findEntry("alpha");
        ASSERT_NE(entry, -1);
        const EntryFields before = entryAt(data(), entry);
        EXPECT_EQ(before.flag, 1);
        EXPECT_EQ(store.update(item("alpha", QByteArray(300, 'l')), entry), 1);
        EXPECT_EQ(entryAt(data(), entry).valueOffset, before.valueOffset) << "rewritten in place";
        store.flush();
    }
    PBTree store;
    ASSERT_EQ(open(store), 1);
    PBTreeItemRaw found;
    ASSERT_TRUE(store.find("alpha", found));
    EXPECT_EQ(found.key(), QByteArrayLiteral("alpha"));
    EXPECT_EQ(found.value(), QByteArray(300, 'l'));
    EXPECT_EQ(valueOf(store, "beta"), QByteArray(5000, 'b'));
    EXPECT_EQ(valueOf(store, QByteArray()), QByteArrayLiteral("empty key"));
    EXPECT_EQ(valueOf(store, "gamma"), QByteArrayLiteral("<absent>"));

    EXPECT_EQ(store.remove("gamma"), 0);
    const qint64 entry = store.findEntry("beta");
    EXPECT_EQ(store.remove("beta"), 1);
    const EntryFields removed = entryAt(data(), entry);
    EXPECT_EQ(removed.keyOffset, -1);
    EXPECT_EQ(removed.flag, 0);
    EXPECT_EQ(removed.valueOffset, -1);
    EXPECT_FALSE(store.find("beta", found));

    // Inserted again, the key gets a new entry behind the empty slot.
    EXPECT_EQ(store.insert(item("beta", "back")), 1);
    EXPECT_GT(store.findEntry("beta"), entry);
    EXPECT_EQ(valueOf(store, "beta"), QByteArrayLiteral("back"));

    std::unique_ptr<PBTreeItemBase> copy(found.clone());
    EXPECT_EQ(copy->key(), found.key());
    EXPECT_EQ(copy->value(), found.value());
}

TEST_F(PBTreeTest, KeysSharingAPrefixShareListsOfTen)
{
    PBTree store;
    ASSERT_EQ(open(store), 1);
    const QByteArray prefix(80, 'p');
    QList<qint64> entries;
    for (int i = 0; i < 12; ++i) {
        ASSERT_EQ(store.insert(item(prefix + QByteArray::number(i), QByteArray::number(i * i))), 1);
        entries.append(store.findEntry(prefix + QByteArray::number(i)));
    }
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(valueOf(store, prefix + QByteArray::number(i)), QByteArray::number(i * i));
    // Entries of one list are 20 bytes apart; the 11th key starts a new list.
    EXPECT_EQ(entries[9] - entries[0], 9 * 20);
    EXPECT_NE(entries[10] - entries[9], 20);
    EXPECT_EQ(entries[11] - entries[10], 20);
    EXPECT_EQ(valueOf(store, prefix), QByteArrayLiteral("<absent>")) << "the bare prefix is no key";
}

TEST_F(PBTreeTest, AKeyInsertedTwiceIsFoundWithItsFirstValue)
{
    PBTree store;
    ASSERT_EQ(open(store), 1);
    EXPECT_EQ(store.insert(item("k", "first")), 1);
    EXPECT_EQ(store.insert(item("k", "second")), 1);
    EXPECT_EQ(valueOf(store, "k"), QByteArrayLiteral("first"));
    EXPECT_EQ(store.remove("k"), 1);
    EXPECT_EQ(valueOf(store, "k"), QByteArrayLiteral("second"));
}

TEST_F(PBTreeTest, ADamagedListFailsLookupsAndInserts)
{
    qint64 entry = -1;
    {
        PBTree store;
        ASSERT_EQ(open(store), 1);
        store.insert(item("key", "value"));
        entry = store.findEntry("key");
        store.flush();
    }
    // The list header lies before its first entry: 16 + W bytes.
    const qint64 list = entry - 24;
    {
        PRefPtr<PStorageFile> file(new PStorageFile(data(), QIODevice::ReadWrite, 0, 10));
        file->seek(list);
        file->writeInt32(1234);
    }
    PBTree store;
    ASSERT_EQ(open(store), 1);
    EXPECT_EQ(store.findEntry("key"), -1);
    EXPECT_EQ(store.insert(item("key", "v")), -1);
    EXPECT_EQ(store.insert(item("other", "v")), 1) << "another prefix has its own list";
    EXPECT_EQ(valueOf(store, "other"), QByteArrayLiteral("v"));
}

} // namespace
