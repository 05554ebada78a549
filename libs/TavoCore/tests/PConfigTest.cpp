// The configuration object: access by (key, block), lists, ids, files.

#include "TavoCore/qt/PConfig.h"

#include "PConfigTestUtil.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace PConfigTest;

TEST(PConfig, CaseInsensitiveLookupKeepsTheStoredNames)
{
    PRefPtr<PConfig> config = fromBytes("[SERVER]\nPORT=80\n");
    ASSERT_TRUE(config->getItem("Port", "Server"));
    EXPECT_EQ(config->value("port", "server")->toInt(), 80);
    EXPECT_EQ(config->items("server"), QStringList{"PORT"});
    EXPECT_EQ(config->blocks(), QStringList{"SERVER"});

    PRefPtr<PConfig> sensitive = fromBytes("[SERVER]\nPORT=80\n", false);
    EXPECT_FALSE(sensitive->getItem("Port", "SERVER"));
    EXPECT_FALSE(sensitive->getItem("PORT", "Server"));
    EXPECT_TRUE(sensitive->getItem("PORT", "SERVER"));
}

TEST(PConfig, ValueWithDefault)
{
    PRefPtr<PConfig> config = PConfig::create(true);
    EXPECT_EQ(config->value("x", "b", "5")->toInt(), 5);
    EXPECT_FALSE(config->hasBlock("b"));
    EXPECT_FALSE(config->isModified());
    config->value("x", "b", "5")->setValue("7");
    EXPECT_TRUE(config->hasBlock("b"));
    EXPECT_TRUE(config->hasItem("x", "b"));
    EXPECT_EQ(config->value("x", "b", "5")->toInt(), 7);
    EXPECT_TRUE(config->isModified());

    // An existing empty item answers the default until something is written.
    config->addItem("e", "b", "");
    EXPECT_EQ(config->value("e", "b", "d")->toString(), "d");
    PRefPtr<PConfigValImpl> own = config->value("e", "b", "");
    EXPECT_EQ(own.data(), config->getItem("e", "b")->value().data());
}

TEST(PConfig, NumberedLists)
{
    PRefPtr<PConfig> config =
            fromBytes("[b]\nFile2=two\nfile0=zero\nFileX=x\nFile-1=minus\nOther=o\nFile99999999=huge\n");
    QStringList list{"stale"};
    config->readNumberedList("File", "b", list, -1);
    EXPECT_EQ(list, (QStringList{"zero", "", "two"})); // far indexes are not materialised
    config->readNumberedList("File", "b", list, 2);
    EXPECT_EQ(list, QStringList{"zero"});

    PRefPtr<PConfig> lang = fromBytes("[b]\nLang1=a\nLang01=b\n");
    lang->readNumberedList("lang", "b", list);
    EXPECT_EQ(list, (QStringList{"", "b"}));

    PRefPtr<PConfig> out = PConfig::create(true);
    out->writeNumberedList("p", "b", {"a", "b"}, 4);
    EXPECT_EQ(out->items("b"), (QStringList{"p0", "p1", "p2", "p3"}));
    EXPECT_EQ(out->value("p1", "b")->toString(), "b");
    EXPECT_EQ(out->value("p3", "b")->toString(), "");
    out->addItem("q5", "c", "keep");
    out->writeNumberedList("q", "c", {"a", "b"}, -1);
    EXPECT_EQ(out->items("c"), (QStringList{"q5", "q0", "q1"}));
}

TEST(PConfig, RenameBlock)
{
    PRefPtr<PConfig> config = fromBytes("[A]\nk=1\n[B]\nk=2\n[C]\nk=3\n");
    EXPECT_FALSE(config->renameBlock("A", "B"));
    EXPECT_FALSE(config->renameBlock("missing", "D"));
    EXPECT_FALSE(config->renameBlock("A", "a")); // the same block under the new name
    EXPECT_TRUE(config->renameBlock("A", "D"));
    EXPECT_EQ(config->blocks(), (QStringList{"D", "B", "C"}));
    EXPECT_FALSE(config->hasBlock("A"));
    EXPECT_EQ(config->value("k", "d")->toInt(), 1);
}

TEST(PConfig, RegisteredItems)
{
    PRefPtr<PConfig> config = PConfig::create(true);
    EXPECT_EQ(config->registerItem(7, "k", "b", "one"), 1);
    EXPECT_EQ(config->getItemById(7).data(), config->getItem("k", "b").data());
    EXPECT_EQ(config->value("k", "b")->toString(), "one");

    // The first registration of an id stays; the second applies its default.
    config->registerItem(7, "other", "b", "two");
    EXPECT_FALSE(config->hasItem("other", "b"));
    EXPECT_EQ(config->getItem("k", "b")->defaultText(), "two");
    EXPECT_FALSE(config->getItemById(8));

    config->removeItem("k", "b");
    EXPECT_FALSE(config->getItemById(7));
    config->addItem("k", "b", "again");
    EXPECT_EQ(config->getItemById(7)->value()->toString(), "again");
}

TEST(PConfig, PrefixSearches)
{
    PRefPtr<PConfig> insensitive = fromBytes("[tab]\nCol1=1\nCOL2=2\nRow1=3\n[Table2]\n[other]\n");
    QStringList keys{"kept"};
    insensitive->findKeys("TAB", "col", keys);
    EXPECT_EQ(keys, (QStringList{"kept", "Col1", "COL2"}));
    QStringList blocks;
    insensitive->findBlocks("TA", blocks);
    EXPECT_EQ(blocks, (QStringList{"tab", "Table2"}));

    PRefPtr<PConfig> sensitive = fromBytes("[tab]\nCol1=1\nCOL2=2\n", false);
    keys.clear();
    sensitive->findKeys("tab", "col", keys);
    EXPECT_TRUE(keys.isEmpty());
}

TEST(PConfig, BlocksAreUniqueAndTheDefaultBlockComesFirst)
{
    PRefPtr<PConfig> config = PConfig::create(true);
    config->addBlock("x");
    config->addBlock("X");
    config->addBlock("y");
    PRefPtr<PConfigBlock> def = config->addBlock("<DEFAULT>");
    EXPECT_EQ(config->blocks(), (QStringList{"<DEFAULT>", "x", "y"}));
    EXPECT_EQ(config->indexOfBlock(def), 0);
    EXPECT_TRUE(config->removeBlock("Y"));
    EXPECT_FALSE(config->removeBlock("y"));
    EXPECT_EQ(config->blockCount(), 2);

    // Threads adding the same new names end with one block and item each.
    PRefPtr<PConfig> shared = PConfig::create(true);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([shared, t] {
            for (int i = 0; i < 200; ++i)
                shared->value(QString::number(i % 10), QString::number(i % 7), "d")->setInt(t);
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(shared->blockCount(), 7);
    for (int b = 0; b < 7; ++b)
        EXPECT_EQ(shared->getBlock(QString::number(b))->entryCount(), 10);
}

TEST(PConfig, ClearKeepsRemovedBlocksWorking)
{
    PRefPtr<PConfig> config = fromBytes("[b]\nk=1\n");
    config->registerItem(1, "k", "b", "");
    PRefPtr<PConfigBlock> block = config->getBlock("b");
    config->clear();
    EXPECT_FALSE(config->getBlock("b"));
    EXPECT_FALSE(config->getItemById(1));
    EXPECT_EQ(config->blockCount(), 0);
    EXPECT_EQ(block->getItem("k")->value()->toString(), "1");
}

TEST(PConfig, DiscardUnmodifiedKeepsLocalChanges)
{
    PRefPtr<PConfig> config = fromBytes("[b]\na=1\nb=2\n[c]\nc=3\n");
    EXPECT_FALSE(config->isModified());
    config->value("a", "b")->setValue("changed");
    config->discardUnmodified();
    EXPECT_EQ(config->items("b"), QStringList{"a"});
    EXPECT_TRUE(config->items("c").isEmpty());
}

TEST(PConfig, MergeConfigurations)
{
    PRefPtr<PConfig> local = fromBytes("[a]\nx=1\n");
    PRefPtr<PConfig> other = fromBytes("[a]\nx=2\ny=3\n[new]\nz=4\n# tail\n");
    EXPECT_TRUE(local->merge(local));
    EXPECT_TRUE(local->merge(other));
    EXPECT_EQ(local->value("x", "a")->toString(), "1");
    EXPECT_EQ(local->value("y", "a")->toString(), "3");
    EXPECT_EQ(local->value("z", "new")->toString(), "4");
    EXPECT_NE(local->getBlock("new").data(), other->getBlock("new").data());
    EXPECT_EQ(local->trailingComment(), "# tail\n");
}

class PConfigFile : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

TEST_F(PConfigFile, LoadResults)
{
    PRefPtr<PConfig> config = PConfig::create(true);
    EXPECT_EQ(config->load(QString()), -1);
    EXPECT_TRUE(config->fileName().isNull());
    EXPECT_EQ(config->load(QLatin1String("")), 0);
    EXPECT_EQ(config->save(), -2);

    const QString file = path("later.cfg");
    EXPECT_EQ(config->load(file), 0);
    EXPECT_FALSE(config->changedOnDisk());
    ASSERT_TRUE(writeBytes(file, "[b]\nk=1\n"));
    EXPECT_TRUE(config->changedOnDisk());
    EXPECT_EQ(config->reloadIfChanged(), 1);
    EXPECT_EQ(config->value("k", "b")->toInt(), 1);
    EXPECT_FALSE(config->changedOnDisk());
    EXPECT_EQ(config->reloadIfChanged(), 0);
}

TEST_F(PConfigFile, LoadingASecondFileAddsToTheFirst)
{
    ASSERT_TRUE(writeBytes(path("one.cfg"), "[a]\nx=1\ny=1\n"));
    ASSERT_TRUE(writeBytes(path("two.cfg"), "[a]\ny=2\n[b]\nz=2\n"));
    PRefPtr<PConfig> config = PConfig::createFromFile(path("one.cfg"), true);
    EXPECT_EQ(config->load(path("two.cfg")), 1);
    EXPECT_EQ(config->value("x", "a")->toInt(), 1);
    EXPECT_EQ(config->value("y", "a")->toInt(), 2);
    EXPECT_EQ(config->value("z", "b")->toInt(), 2);
    EXPECT_EQ(config->fileName(), path("two.cfg"));
}

TEST_F(PConfigFile, SaveWritesAndReadsBack)
{
    const QString file = path("rw.cfg");
    PRefPtr<PConfig> config = PConfig::createFromFile(file, true);
    config->value("name", "General")->setValue("Ünïcode €");
    config->value("count", "General")->setInt(3);
    EXPECT_EQ(config->save(), 1);
    EXPECT_FALSE(config->isModified());
    EXPECT_FALSE(config->changedOnDisk());
    EXPECT_TRUE(readBytes(file).startsWith(Utf8Mark));

    PRefPtr<PConfig> back = PConfig::createFromFile(file, true);
    EXPECT_EQ(back->value("NAME", "general")->toString(), "Ünïcode €");
    EXPECT_EQ(back->value("count", "General")->toInt(), 3);

    const QString copy = path("copy.cfg");
    EXPECT_EQ(config->saveAs(copy), 1);
    EXPECT_EQ(config->fileName(), file);
    EXPECT_EQ(PConfig::createFromFile(copy, true)->value("count", "General")->toInt(), 3);

    EXPECT_EQ(config->saveAs(path("no/such/folder/x.cfg")), -2);
}

TEST_F(PConfigFile, FlushOnDeleteWritesOnlyChanges)
{
    const QString file = path("flush.cfg");
    ASSERT_TRUE(writeBytes(file, "[b]\nk=1\n"));
    {
        PRefPtr<PConfig> config = PConfig::createFromFile(file, true);
        config->setFlushOnDelete(true);
    }
    EXPECT_EQ(readBytes(file), "[b]\nk=1\n");
    {
        PRefPtr<PConfig> config = PConfig::createFromFile(file, true);
        config->setFlushOnDelete(true);
        config->value("k", "b")->setInt(2);
    }
    EXPECT_EQ(readBytes(file), Utf8Mark + "[b]\nk=2\n");
}

namespace {

// Gives a file a modification time that differs from the one remembered.
void touch(const QString &file, int seconds)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(seconds), QFileDevice::FileModificationTime));
}

} // namespace

TEST_F(PConfigFile, ReloadKeepingChanges)
{
    const QString file = path("reload.cfg");
    ASSERT_TRUE(writeBytes(file, "[b]\ngone=1\nkept=1\nchanged=1\n"));
    PRefPtr<PConfig> config = PConfig::createFromFile(file, true);
    config->value("changed", "b")->setValue("local");
    config->value("gone", "b")->setValue("local too");

    ASSERT_TRUE(writeBytes(file, "[b]\nkept=2\nchanged=2\nnew=2\n"));
    touch(file, 10);
    ASSERT_TRUE(config->changedOnDisk());
    EXPECT_EQ(config->reloadKeepingChanges(), 1);
    EXPECT_EQ(config->value("kept", "b")->toString(), "2");
    EXPECT_EQ(config->value("new", "b")->toString(), "2");
    EXPECT_EQ(config->value("changed", "b")->toString(), "local");
    EXPECT_EQ(config->value("gone", "b")->toString(), "local too");

    // An unchanged entry that vanished from the file goes.
    ASSERT_TRUE(writeBytes(file, "[b]\nchanged=3\n"));
    touch(file, 20);
    EXPECT_EQ(config->reloadIfChanged(), 1);
    EXPECT_FALSE(config->hasItem("kept", "b"));
    EXPECT_FALSE(config->hasItem("new", "b"));
    EXPECT_TRUE(config->hasItem("gone", "b"));
}

TEST_F(PConfigFile, UpdateConfigFileMergesBothSides)
{
    const QString file = path("update.cfg");
    ASSERT_TRUE(writeBytes(file, "[b]\nmine=1\n"));
    PRefPtr<PConfig> config = PConfig::createFromFile(file, true);
    config->value("mine", "b")->setValue("local");
    ASSERT_TRUE(writeBytes(file, "[b]\nmine=remote\ntheirs=2\n"));
    EXPECT_EQ(config->updateConfigFile(), 1);
    EXPECT_EQ(readBytes(file), Utf8Mark + "[b]\nmine=local\ntheirs=2\n");
}
