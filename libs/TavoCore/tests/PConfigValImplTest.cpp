// Values, items and blocks of configurations.

#include "TavoCore/qt/PConfig.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

PRefPtr<PConfigValImpl> valueOf(const QString &text)
{
    PRefPtr<PConfigValImpl> v(new PConfigValImpl);
    if (!text.isNull())
        v->setValue(text);
    return v;
}

PRefPtr<PConfigSettings> settings(bool caseInsensitive = true)
{
    return PRefPtr<PConfigSettings>(new PConfigSettings(caseInsensitive, caseInsensitive));
}

} // namespace

TEST(PConfigValImpl, ToBoolAcceptsYesJaTrueAndOne)
{
    for (const char *text : {"Yes", "JA", "TRUE", "1", "01"})
        EXPECT_TRUE(valueOf(QString::fromLatin1(text))->toBool()) << text;
    for (const char *text : {"2", "on", "y", "1.0", ""})
        EXPECT_FALSE(valueOf(QString::fromLatin1(text))->toBool()) << text;
    EXPECT_FALSE(valueOf(QString())->toBool());
}

TEST(PConfigValImpl, ToIntTruncatesTheNumberRead)
{
    const struct {
        const char *text;
        int expected;
    } cases[] = {{"3.9", 3}, {"-3.9", -3}, {"1e3", 1000}, {"abc", 0}, {"", 0}, {"5000000000", INT_MIN}};
    for (const auto &c : cases)
        EXPECT_EQ(valueOf(QString::fromLatin1(c.text))->toInt(), c.expected) << c.text;
}

TEST(PConfigValImpl, TypedWritersAndTheirConversions)
{
    PRefPtr<PConfigValImpl> v(new PConfigValImpl);
    EXPECT_FALSE(v->isModified());
    v->setBool(true);
    EXPECT_EQ(v->toString(), "YES");
    EXPECT_TRUE(v->toBool());
    EXPECT_TRUE(v->isModified());
    v->setBool(false);
    EXPECT_EQ(v->toString(), "NO");
    EXPECT_FALSE(v->toBool());

    v->setDouble(1.5, 2);
    EXPECT_EQ(v->toString(), "1.50");
    v->setDouble(2, 0);
    EXPECT_EQ(v->toString(), "2");
    v->setDoubleList({1, 2.5}, QLatin1Char(';'), 1);
    EXPECT_EQ(v->toString(), "1.0;2.5");
    EXPECT_EQ(v->toDoubleList(QLatin1Char(';')), (QList<double>{1.0, 2.5}));
    v->setDoubleList({}, QLatin1Char(';'), 1);
    EXPECT_TRUE(v->toString().isNull());

    v->setStringList({"x", "y'z", "a,b"}, QLatin1Char(','), QLatin1Char('\''));
    EXPECT_EQ(v->toString(), "'x','y''z','a,b'");
    EXPECT_EQ(v->toStringList(QLatin1Char(','), QLatin1Char('\'')), (QStringList{"x", "y'z", "a,b"}));

    *v = 42;
    EXPECT_EQ(v->toString(), "42");
    *v = QStringLiteral("7, x, -3");
    EXPECT_EQ(v->toIntList(), (QList<int>{7, 0, -3}));

    v->setModified(false);
    EXPECT_FALSE(v->isModified());
}

TEST(PConfigValImpl, UnboundValueCreatesBlockAndItemOnFirstWrite)
{
    PRefPtr<PConfig> config = PConfig::create(true);
    PRefPtr<PConfigValImpl> v = config->value("x", "b", "500000");
    EXPECT_EQ(v->toString(), "500000");
    EXPECT_FALSE(v->isModified());
    EXPECT_FALSE(config->hasBlock("b"));

    v->setValue("7");
    ASSERT_TRUE(config->hasItem("x", "b"));
    PRefPtr<PConfigItem> item = config->getItem("x", "b");
    EXPECT_EQ(item->defaultText(), "500000");
    EXPECT_EQ(v->toString(), "7");
    EXPECT_TRUE(v->isModified());
    EXPECT_EQ(config->value("x", "b", "500000")->toString(), "7");
    EXPECT_TRUE(config->isModified());

    // A later write through the same reference reaches the stored value.
    v->setInt(8);
    EXPECT_EQ(item->value()->toString(), "8");
}

TEST(PConfigValImpl, TwoUnboundValuesOfOneMissingItem)
{
    PRefPtr<PConfig> config = PConfig::create(true);
    PRefPtr<PConfigValImpl> first = config->value("k", "b", "d");
    PRefPtr<PConfigValImpl> second = config->value("k", "b", "d");
    first->setValue("1");
    second->setValue("2");
    EXPECT_EQ(config->getBlock("b")->entryCount(), 1);
    EXPECT_EQ(config->value("k", "b")->toString(), "2");
    EXPECT_EQ(first->toString(), "2");
}

TEST(PConfigValImpl, UnboundValueOfABlock)
{
    PRefPtr<PConfigBlock> block(new PConfigBlock(settings(), "b"));
    PRefPtr<PConfigValImpl> v = block->value("k", "def");
    EXPECT_EQ(v->toString(), "def");
    EXPECT_EQ(block->entryCount(), 0);
    v->setValue("x");
    ASSERT_TRUE(block->getItem("k"));
    EXPECT_EQ(block->getItem("k")->value()->toString(), "x");
}

TEST(PConfigItem, FirstValueIsMadeOnDemand)
{
    PRefPtr<PConfigItem> nullItem(new PConfigItem(settings(), "k", QString()));
    EXPECT_EQ(nullItem->valueCount(), 0);
    PRefPtr<PConfigValImpl> v = nullItem->value();
    EXPECT_TRUE(v->isEmpty());
    EXPECT_FALSE(v->isModified());
    EXPECT_EQ(nullItem->valueCount(), 1);

    PRefPtr<PConfigItem> emptyItem(new PConfigItem(settings(), "k", QStringLiteral("")));
    EXPECT_EQ(emptyItem->valueCount(), 1);
    EXPECT_TRUE(emptyItem->value()->isModified());

    emptyItem->value(2);
    EXPECT_EQ(emptyItem->valueCount(), 3);
    EXPECT_FALSE(emptyItem->value(1)->isModified());
    EXPECT_FALSE(emptyItem->value(2)->isModified());
    PRefPtr<PConfigValImpl> added = emptyItem->addValue();
    EXPECT_EQ(emptyItem->valueCount(), 4);
    EXPECT_EQ(added.data(), emptyItem->value(3).data());
}

TEST(PConfigItem, ApplyDefaultFillsOnlyAnEmptyValue)
{
    PRefPtr<PConfigItem> item(new PConfigItem(settings(), "k", "a"));
    item->applyDefault("b");
    EXPECT_EQ(item->value()->toString(), "a");
    EXPECT_EQ(item->defaultText(), "b");
    item->applyDefault(QString());
    EXPECT_EQ(item->defaultText(), "b");
    item->value()->setValue("");
    item->applyDefault("c");
    EXPECT_EQ(item->value()->toString(), "c");
}

TEST(PConfigItem, ReadMarkersTakesTheFirstMarkerLine)
{
    const struct {
        const char *comment;
        int flags;
        int expected;
    } cases[] = {
        {"plain\n#=\n#!\n", 0, PConfigItem::Fixed},
        {"#! why\n", 0, PConfigItem::Override},
        {"#!", 0, PConfigItem::Plain}, // an unterminated line is not examined
        {"#=\n", PConfigItem::CommentedOut, PConfigItem::CommentedOut},
        {"#=\n", PConfigItem::Inactive, PConfigItem::Inactive | PConfigItem::Fixed},
        {"", PConfigItem::Override | PConfigItem::Fixed, PConfigItem::Plain},
    };
    for (const auto &c : cases) {
        PRefPtr<PConfigItem> item(new PConfigItem(settings(), "k", "v"));
        item->setFlags(c.flags);
        item->setComment(QString::fromLatin1(c.comment));
        item->readMarkers();
        EXPECT_EQ(item->flags(), c.expected) << c.comment;
    }
    PRefPtr<PConfigItem> item(new PConfigItem(settings(), "k", "v"));
    item->setFlags(PConfigItem::CommentedOut);
    EXPECT_TRUE(item->testFlag(PConfigItem::CommentedOut | PConfigItem::Inactive));
    item->setFlags(PConfigItem::Inactive);
    EXPECT_TRUE(item->testFlag(12));
    item->setFlags(PConfigItem::Plain);
    EXPECT_FALSE(item->testFlag(12));
}

TEST(PConfigBlock, KeysAreNormalisedByTheSettings)
{
    PRefPtr<PConfigBlock> insensitive(new PConfigBlock(settings(true), "b"));
    insensitive->addItem("Port", "1", 0);
    insensitive->addItem("PORT", "2", 0);
    EXPECT_EQ(insensitive->entryCount(), 1);
    EXPECT_EQ(insensitive->itemAt(0)->key(), "Port");
    EXPECT_EQ(insensitive->getItem("port")->value()->toString(), "1");

    PRefPtr<PConfigBlock> sensitive(new PConfigBlock(settings(false), "b"));
    sensitive->addItem("Port", "1", 0);
    sensitive->addItem("PORT", "2", 0);
    EXPECT_EQ(sensitive->entryCount(), 2);
    EXPECT_FALSE(sensitive->getItem("port"));
}

TEST(PConfigBlock, InactiveItemsAreFoundButNotActive)
{
    PRefPtr<PConfigBlock> block(new PConfigBlock(settings(), "b"));
    block->addItem("first", "1", 0);
    PRefPtr<PConfigItem> inactive = block->addItem("k", "A", PConfigItem::Inactive);
    block->addItem("last", "1", 0);
    EXPECT_EQ(block->findItem("k").data(), inactive.data());
    EXPECT_FALSE(block->getItem("k"));
    EXPECT_EQ(block->entryCount(), 3);
    EXPECT_EQ(block->itemCount(), 2);

    // Reviving puts the item at the end of the active order.
    PRefPtr<PConfigItem> revived = block->addItem("k", "B", 0);
    EXPECT_EQ(revived.data(), inactive.data());
    EXPECT_EQ(block->itemCount(), 3);
    EXPECT_EQ(block->itemAt(2).data(), inactive.data());
    EXPECT_EQ(block->entryAt(1).data(), inactive.data());
    EXPECT_EQ(revived->value()->toString(), "B");
    EXPECT_EQ(revived->defaultText(), "B");
    EXPECT_EQ(revived->flags(), 0);

    // A flag change takes effect through updateItemState.
    revived->setFlags(PConfigItem::CommentedOut);
    block->updateItemState(revived);
    EXPECT_FALSE(block->getItem("k"));
    EXPECT_EQ(block->itemCount(), 2);
}

TEST(PConfigBlock, AddItemOnAnActiveItemOnlyChangesTheDefault)
{
    PRefPtr<PConfigBlock> block(new PConfigBlock(settings(), "b"));
    PRefPtr<PConfigItem> item = block->addItem("k", "A", PConfigItem::Fixed);
    block->addItem("k", "B", 0);
    EXPECT_EQ(item->value()->toString(), "A");
    EXPECT_EQ(item->defaultText(), "B");
    EXPECT_EQ(item->flags(), 0);
}

TEST(PConfigBlock, ValueOfAnEmptyItemAnswersTheDefault)
{
    PRefPtr<PConfigBlock> block(new PConfigBlock(settings(), "b"));
    PRefPtr<PConfigItem> item = block->addItem("k", "", 0);
    PRefPtr<PConfigValImpl> v = block->value("k", "X");
    EXPECT_NE(v.data(), item->value().data());
    EXPECT_EQ(v->toString(), "X");
    EXPECT_EQ(block->value("k", "").data(), item->value().data());
    EXPECT_FALSE(block->removeItem("missing"));
    EXPECT_TRUE(block->removeItem("K"));
    EXPECT_EQ(block->entryCount(), 0);
    EXPECT_EQ(item->value()->toString(), ""); // the removed item still works
}

TEST(PConfigBlock, ReadMarkers)
{
    PRefPtr<PConfigBlock> block(new PConfigBlock(settings(), "b"));
    block->setComment("#~\n#!\n");
    block->readMarkers();
    EXPECT_EQ(block->flags(), PConfigBlock::HeaderOnly);

    block->setFlags(PConfigBlock::HeaderOnly | PConfigBlock::Replace | PConfigBlock::Fixed);
    block->setComment("plain comment\n");
    block->readMarkers();
    EXPECT_EQ(block->flags(), PConfigBlock::Replace | PConfigBlock::Fixed);
}

namespace {

PRefPtr<PConfigBlock> makeBlock(int flags, const QList<QPair<QString, int>> &items)
{
    PRefPtr<PConfigBlock> block(new PConfigBlock(settings(), "b"));
    for (const auto &item : items)
        block->addItem(item.first, item.first + "-value", item.second);
    block->setFlags(flags);
    return block;
}

} // namespace

TEST(PConfigBlock, MergeFollowsTheMarkers)
{
    // A fixed local block stays as it is.
    PRefPtr<PConfigBlock> fixed = makeBlock(PConfigBlock::Fixed, {{"a", 0}});
    PRefPtr<PConfigBlock> incoming = makeBlock(0, {{"c", 0}});
    incoming->setComment("# new\n");
    EXPECT_FALSE(fixed->merge(incoming));
    EXPECT_EQ(fixed->comment(), "");
    EXPECT_EQ(fixed->flags(), PConfigBlock::Fixed);
    EXPECT_FALSE(fixed->getItem("c"));

    // A header-only incoming block brings comment and flags, not items.
    PRefPtr<PConfigBlock> local = makeBlock(0, {{"a", 0}});
    PRefPtr<PConfigBlock> headerOnly = makeBlock(PConfigBlock::HeaderOnly, {{"c", 0}});
    headerOnly->setComment("#~\n");
    EXPECT_FALSE(local->merge(headerOnly));
    EXPECT_EQ(local->flags(), PConfigBlock::HeaderOnly);
    EXPECT_EQ(local->comment(), "#~\n");
    EXPECT_FALSE(local->getItem("c"));

    // Replace drops the local entries that are not fixed.
    local = makeBlock(0, {{"a", 0}, {"b", PConfigItem::Fixed}});
    PRefPtr<PConfigBlock> replace = makeBlock(PConfigBlock::Replace, {{"c", 0}});
    EXPECT_TRUE(local->merge(replace));
    EXPECT_FALSE(local->findItem("a"));
    EXPECT_TRUE(local->getItem("b"));
    EXPECT_TRUE(local->getItem("c"));
}

TEST(PConfigBlock, MergeOfPlainOverrideAndInactiveEntries)
{
    PRefPtr<PConfigBlock> local(new PConfigBlock(settings(), "b"));
    local->addItem("x", "1", 0);
    local->addItem("empty", "", 0);
    local->addItem("o", "local", 0);
    local->addItem("fixed", "local", PConfigItem::Fixed);

    PRefPtr<PConfigBlock> other(new PConfigBlock(settings(), "b"));
    other->addItem("x", "2", 0);
    other->addItem("empty", "2", 0);
    other->addItem("o", "remote", 0)->setFlags(PConfigItem::Override);
    other->addItem("fixed", "remote", PConfigItem::Override);
    other->addItem("off", "3", PConfigItem::Inactive)->setComment("# off\n");

    EXPECT_TRUE(local->merge(other));
    PRefPtr<PConfigItem> x = local->getItem("x");
    EXPECT_EQ(x->value()->toString(), "1");
    EXPECT_EQ(x->defaultText(), "2");
    EXPECT_EQ(x->flags(), PConfigItem::Plain);
    EXPECT_EQ(local->getItem("empty")->value()->toString(), "2");
    PRefPtr<PConfigItem> o = local->getItem("o");
    EXPECT_EQ(o->value()->toString(), "remote");
    EXPECT_EQ(o->defaultText(), "");
    EXPECT_EQ(o->flags(), PConfigItem::Override);
    EXPECT_EQ(local->getItem("fixed")->value()->toString(), "local");
    PRefPtr<PConfigItem> off = local->findItem("off");
    ASSERT_TRUE(off);
    EXPECT_FALSE(local->getItem("off"));
    EXPECT_EQ(off->value()->toString(), "3");
    EXPECT_EQ(off->comment(), "# off\n");
    EXPECT_FALSE(local->merge(local));
}

TEST(PConfigBlock, CopyFromTakesTheFirstValueOnly)
{
    PRefPtr<PConfigBlock> source(new PConfigBlock(settings(), "src"));
    PRefPtr<PConfigItem> item = source->addItem("k", "1", PConfigItem::Plain);
    item->addValue()->setValue("2");
    item->addValue()->setValue("3");
    item->setComment("# c\n");
    source->addItem("gone", "x", PConfigItem::CommentedOut);
    source->setComment("# block\n");

    PRefPtr<PConfigBlock> target(new PConfigBlock(settings(), "dst"));
    target->addItem("old", "x", 0);
    EXPECT_TRUE(target->copyFrom(source));
    EXPECT_FALSE(target->findItem("old"));
    EXPECT_EQ(target->comment(), "# block\n");
    PRefPtr<PConfigItem> copy = target->getItem("k");
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.data(), item.data());
    EXPECT_EQ(copy->valueCount(), 1);
    EXPECT_EQ(copy->value()->toString(), "1");
    EXPECT_EQ(copy->defaultText(), "1");
    EXPECT_EQ(copy->comment(), "# c\n");
    EXPECT_TRUE(target->findItem("gone"));
    EXPECT_FALSE(target->getItem("gone"));
    EXPECT_FALSE(target->copyFrom(target));
}

TEST(PConfigBlock, EntriesKeptApartStayInactiveThroughCopiesAndMerges)
{
    PRefPtr<PConfigBlock> source(new PConfigBlock(settings(), "src"));
    source->addEntry("k", "0", PConfigItem::CommentedOut);
    PRefPtr<PConfigItem> active = source->addEntry("k", "1", 0);
    PRefPtr<PConfigItem> off = source->addEntry("k", "2", PConfigItem::Inactive);
    EXPECT_EQ(source->addEntry("k", "2", PConfigItem::Inactive).data(), off.data()); // met again
    EXPECT_EQ(source->getItem("k").data(), active.data());
    EXPECT_EQ(source->findItem("k").data(), active.data());
    EXPECT_EQ(source->itemCount(), 1);
    ASSERT_EQ(source->entryCount(), 3);
    // A further entry turned active beside an active item stays out.
    off->setFlags(0);
    source->updateItemState(off);
    EXPECT_EQ(source->itemCount(), 1);
    off->setFlags(PConfigItem::Inactive);

    const auto texts = [](const PRefPtr<PConfigBlock> &block) {
        QStringList list;
        for (const PRefPtr<PConfigItem> &item : block->entries())
            list << QStringLiteral("%1:%2").arg(item->value()->toString()).arg(item->flags());
        return list;
    };
    PRefPtr<PConfigBlock> copy(new PConfigBlock(settings(), "dst"));
    EXPECT_TRUE(copy->copyFrom(source));
    EXPECT_EQ(texts(copy), (QStringList{"0:4", "1:0", "2:8"}));
    EXPECT_EQ(copy->getItem("k")->value()->toString(), "1");

    // The merged further entries change nothing that is active here.
    PRefPtr<PConfigBlock> local(new PConfigBlock(settings(), "b"));
    local->addItem("k", "5", 0);
    EXPECT_TRUE(local->merge(source));
    EXPECT_EQ(local->getItem("k")->value()->toString(), "5");
    EXPECT_EQ(local->itemCount(), 1);
    EXPECT_EQ(texts(local), (QStringList{"5:1", "0:4", "2:8"}));

    // Replace drops the further entries but not a fixed item; removing the
    // key removes all of its entries.
    PRefPtr<PConfigBlock> replace(new PConfigBlock(settings(), "b"));
    replace->setFlags(PConfigBlock::Replace);
    local->getItem("k")->setFlags(PConfigItem::Fixed);
    EXPECT_TRUE(local->merge(replace));
    EXPECT_EQ(texts(local), QStringList{"5:16"});
    EXPECT_TRUE(source->removeItem("k"));
    EXPECT_EQ(source->entryCount(), 0);
    EXPECT_FALSE(source->findItem("k"));
}
