#include "TavoCore/qt/PConfigBlock.h"

#include "TavoCore/qt/PConfig_p.h"
#include "TavoCore/qt/PSpinLock.h"
#include "TavoCore/qt/PConfigSettings.h"

#include <QHash>
#include <QList>

#include <algorithm>

namespace {

struct KeyEntry
{
    PRefPtr<PConfigItem> item;
    bool active = false; // whether the item is in activeItems
};

bool activeFlags(int flags)
{
    return !(flags & (PConfigItem::CommentedOut | PConfigItem::Inactive));
}

// Removals come mostly from the end (discarding runs backwards), so search
// from there.
void removeFromList(QList<PRefPtr<PConfigItem>> &list, const PConfigItem *item)
{
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
        if (list.at(i).data() == item) {
            list.removeAt(i);
            return;
        }
    }
}

} // namespace

class PConfigBlockPrivate : public PPrivateData<PConfigBlock>
{
public:
    PConfigBlockPrivate(PConfigBlock *owner, const PRefPtr<PConfigSettings> &s, const QString &n)
        : PPrivateData<PConfigBlock>(owner)
        , settings(s)
        , name(n)
    {
    }

    QString normalizeKey(const QString &key) const
    {
        return PConfigSettings::normalizeKey(settings.data(), key);
    }

    // Under the lock: the hash entry of this very item, or null.
    KeyEntry *entryOf(const PConfigItem *item)
    {
        const auto it = itemsByKey.find(normalizeKey(item->key()));
        return it != itemsByKey.end() && it->item.data() == item ? &*it : nullptr;
    }

    void setActive(KeyEntry &entry, bool active)
    {
        if (entry.active == active)
            return;
        entry.active = active;
        if (active)
            activeItems.append(entry.item);
        else
            removeFromList(activeItems, entry.item.data());
    }

    // Under the lock: a new item that becomes the key's item.
    PRefPtr<PConfigItem> enterItem(const QString &nk, const PRefPtr<PConfigItem> &item, bool active)
    {
        KeyEntry entry;
        entry.item = item;
        const auto it = itemsByKey.insert(nk, entry);
        allItems.append(item);
        setActive(*it, active);
        item->value()->setModified(true);
        return item;
    }

    // Under the lock: the key's item is gone; its first further entry, if
    // any, takes the place.
    void promoteFurther(const QString &nk)
    {
        const auto further = furtherEntries.find(nk);
        if (further == furtherEntries.end())
            return;
        KeyEntry entry;
        entry.item = further->takeFirst();
        if (further->isEmpty())
            furtherEntries.erase(further);
        const auto it = itemsByKey.insert(nk, entry);
        setActive(*it, activeFlags(entry.item->flags()));
    }

    PRefPtr<PConfigSettings> settings;
    mutable PReadWriteSpinLock lock;
    QString name;
    QString comment;
    QList<PRefPtr<PConfigItem>> activeItems;
    QList<PRefPtr<PConfigItem>> allItems;
    // One entry per key, active or not; the flag spares a search of the
    // active list on every lookup.
    QHash<QString, KeyEntry> itemsByKey;
    // Inactive entries that stay beside the key's item (addEntry), in file
    // order. They are in allItems, never in activeItems.
    QHash<QString, QList<PRefPtr<PConfigItem>>> furtherEntries;
    int flags = 0;
};

PConfigBlock::PConfigBlock(const PRefPtr<PConfigSettings> &settings, const QString &name)
    : d(new PConfigBlockPrivate(this, settings, name))
{
}

PConfigBlock::~PConfigBlock()
{
    QList<PRefPtr<PConfigItem>> active, all;
    QHash<QString, KeyEntry> byKey;
    QHash<QString, QList<PRefPtr<PConfigItem>>> further;
    {
        PWriteSpinLocker locker(&d->lock);
        active.swap(d->activeItems);
        all.swap(d->allItems);
        byKey.swap(d->itemsByKey);
        further.swap(d->furtherEntries);
    }
    delete d;
}

QString PConfigBlock::name() const
{
    PReadSpinLocker locker(&d->lock);
    return d->name;
}

void PConfigBlock::setName(const QString &name)
{
    PWriteSpinLocker locker(&d->lock);
    d->name = name;
}

QString PConfigBlock::comment() const
{
    PReadSpinLocker locker(&d->lock);
    return d->comment;
}

void PConfigBlock::setComment(const QString &comment)
{
    PWriteSpinLocker locker(&d->lock);
    d->comment = comment;
}

int PConfigBlock::flags() const
{
    PReadSpinLocker locker(&d->lock);
    return d->flags;
}

void PConfigBlock::setFlags(int flags)
{
    PWriteSpinLocker locker(&d->lock);
    d->flags = flags;
}

bool PConfigBlock::testFlag(int mask) const
{
    return flags() & mask;
}

void PConfigBlock::clearFlags(int mask)
{
    PWriteSpinLocker locker(&d->lock);
    d->flags &= ~mask;
}

int PConfigBlock::itemCount() const
{
    PReadSpinLocker locker(&d->lock);
    return int(d->activeItems.size());
}

PRefPtr<PConfigItem> PConfigBlock::itemAt(int index) const
{
    PReadSpinLocker locker(&d->lock);
    return d->activeItems.at(index);
}

int PConfigBlock::entryCount() const
{
    PReadSpinLocker locker(&d->lock);
    return int(d->allItems.size());
}

PRefPtr<PConfigItem> PConfigBlock::entryAt(int index) const
{
    PReadSpinLocker locker(&d->lock);
    return d->allItems.at(index);
}

QList<PRefPtr<PConfigItem>> PConfigBlock::activeItems() const
{
    PReadSpinLocker locker(&d->lock);
    return d->activeItems;
}

QList<PRefPtr<PConfigItem>> PConfigBlock::entries() const
{
    PReadSpinLocker locker(&d->lock);
    return d->allItems;
}

PRefPtr<PConfigItem> PConfigBlock::findItem(const QString &key) const
{
    const QString nk = d->normalizeKey(key);
    PReadSpinLocker locker(&d->lock);
    const auto it = d->itemsByKey.constFind(nk);
    return it != d->itemsByKey.cend() ? it->item : PRefPtr<PConfigItem>();
}

PRefPtr<PConfigItem> PConfigBlock::getItem(const QString &key) const
{
    const QString nk = d->normalizeKey(key);
    PReadSpinLocker locker(&d->lock);
    const auto it = d->itemsByKey.constFind(nk);
    return it != d->itemsByKey.cend() && it->active ? it->item : PRefPtr<PConfigItem>();
}

PRefPtr<PConfigValImpl> PConfigBlock::settingValue(const QString &key, const QString &defaultText) const
{
    const QString nk = d->normalizeKey(key);
    // The item is asked under the block's lock (block before item stripe),
    // which spares counting a reference to it on this frequent path.
    PReadSpinLocker locker(&d->lock);
    const auto it = d->itemsByKey.constFind(nk);
    if (it == d->itemsByKey.cend() || !it->active)
        return PRefPtr<PConfigValImpl>();
    PRefPtr<PConfigValImpl> v = it->item->value();
    if (defaultText.isEmpty() || !v->isEmpty())
        return v;
    return PRefPtr<PConfigValImpl>();
}

PRefPtr<PConfigValImpl> PConfigBlock::value(const QString &key, const QString &defaultText)
{
    if (PRefPtr<PConfigValImpl> v = settingValue(key, defaultText))
        return v;
    return PRefPtr<PConfigValImpl>(new PConfigValImplNew(PRefPtr<PConfigBlock>(this), key, defaultText));
}

PRefPtr<PConfigItem> PConfigBlock::addItem(const QString &key, const QString &value, int flags)
{
    const QString nk = d->normalizeKey(key);
    const bool active = activeFlags(flags);
    // One step under the lock, so that two threads adding one new key make
    // one item.
    PWriteSpinLocker locker(&d->lock);
    auto it = d->itemsByKey.find(nk);
    PRefPtr<PConfigItem> item;
    if (it == d->itemsByKey.end()) {
        item = d->enterItem(nk, createItem(d->settings, key, value), active);
    } else {
        item = it->item;
        item->applyDefault(value);
        if (active && !it->active) {
            item->value()->setValue(value);
            d->setActive(*it, true);
        }
    }
    item->setFlags(flags);
    return item;
}

PRefPtr<PConfigItem> PConfigBlock::addEntry(const QString &key, const QString &value, int flags)
{
    const QString nk = d->normalizeKey(key);
    const bool active = activeFlags(flags);
    PWriteSpinLocker locker(&d->lock);
    const auto it = d->itemsByKey.find(nk);
    PRefPtr<PConfigItem> item;
    if (it == d->itemsByKey.end()) {
        item = d->enterItem(nk, createItem(d->settings, key, value), active);
    } else if (active) {
        if (it->active) {
            item = it->item;
            item->applyDefault(value);
        } else {
            // The inactive item stays where it is, beside the new one.
            d->furtherEntries[nk].prepend(it->item);
            d->itemsByKey.erase(it);
            item = d->enterItem(nk, createItem(d->settings, key, value), true);
        }
    } else {
        // Reading a file again meets its inactive lines again.
        const auto sameText = [&value](const PRefPtr<PConfigItem> &entry) {
            return !activeFlags(entry->flags()) && entry->value()->toString() == value;
        };
        QList<PRefPtr<PConfigItem>> &further = d->furtherEntries[nk];
        if (sameText(it->item)) {
            item = it->item;
        } else {
            const auto found = std::find_if(further.cbegin(), further.cend(), sameText);
            if (found != further.cend())
                item = *found;
        }
        if (!item) {
            item = createItem(d->settings, key, value);
            further.append(item);
            d->allItems.append(item);
            item->value()->setModified(true);
        } else if (further.isEmpty()) {
            d->furtherEntries.remove(nk);
        }
    }
    item->setFlags(flags);
    return item;
}

bool PConfigBlock::removeItem(const QString &key)
{
    const QString nk = d->normalizeKey(key);
    PRefPtr<PConfigItem> item; // released after the lock
    QList<PRefPtr<PConfigItem>> further;
    PWriteSpinLocker locker(&d->lock);
    const auto it = d->itemsByKey.find(nk);
    if (it == d->itemsByKey.end())
        return false;
    item = it->item;
    d->itemsByKey.erase(it);
    further = d->furtherEntries.take(nk);
    removeFromList(d->activeItems, item.data());
    removeFromList(d->allItems, item.data());
    for (const PRefPtr<PConfigItem> &entry : qAsConst(further))
        removeFromList(d->allItems, entry.data());
    return true;
}

void PConfigBlock::removeEntry(const PRefPtr<PConfigItem> &item)
{
    if (!item)
        return;
    const QString nk = d->normalizeKey(item->key());
    PWriteSpinLocker locker(&d->lock);
    const auto it = d->itemsByKey.find(nk);
    if (it != d->itemsByKey.end() && it->item.data() == item.data()) {
        d->itemsByKey.erase(it);
        removeFromList(d->activeItems, item.data());
        d->promoteFurther(nk);
    } else {
        const auto further = d->furtherEntries.find(nk);
        if (further == d->furtherEntries.end() || !further->removeOne(item))
            return;
        if (further->isEmpty())
            d->furtherEntries.erase(further);
    }
    removeFromList(d->allItems, item.data());
}

PRefPtr<PConfigItem> PConfigBlock::createItem(const PRefPtr<PConfigSettings> &settings, const QString &key,
                                              const QString &value)
{
    return PRefPtr<PConfigItem>(new PConfigItem(settings, key, value));
}

void PConfigBlock::updateItemState(const PRefPtr<PConfigItem> &item)
{
    if (!item)
        return;
    const bool active = activeFlags(item->flags());
    const QString nk = d->normalizeKey(item->key());
    PWriteSpinLocker locker(&d->lock);
    if (KeyEntry *entry = d->entryOf(item.data())) {
        d->setActive(*entry, active);
        return;
    }
    // A further entry that became active takes the place of an inactive
    // item; beside an active one it stays out of the active list.
    const auto key = d->itemsByKey.find(nk);
    const auto further = d->furtherEntries.find(nk);
    if (!active || key == d->itemsByKey.end() || key->active || further == d->furtherEntries.end()
        || !further->removeOne(item))
        return;
    further->prepend(key->item);
    key->item = item;
    d->setActive(*key, true);
}

void PConfigBlock::readMarkers()
{
    PWriteSpinLocker locker(&d->lock);
    int flags = d->flags & ~HeaderOnly;
    forEachCommentLine(d->comment, [&flags](QStringView line) {
        if (line.startsWith(QLatin1String("#~")))
            flags = HeaderOnly;
        else if (line.startsWith(QLatin1String("#!")))
            flags = Replace;
        else if (line.startsWith(QLatin1String("#=")))
            flags = Fixed;
        else
            return false;
        return true;
    });
    d->flags = flags;
}

bool PConfigBlock::copyFrom(const PRefPtr<PConfigBlock> &other)
{
    if (!other || other.data() == this)
        return false;
    QString comment;
    int flags;
    QList<PRefPtr<PConfigItem>> items;
    {
        PReadSpinLocker locker(&other->d->lock);
        comment = other->d->comment;
        flags = other->d->flags;
        items = other->d->allItems;
    }
    QList<PRefPtr<PConfigItem>> oldActive, oldAll;
    QHash<QString, KeyEntry> oldByKey;
    QHash<QString, QList<PRefPtr<PConfigItem>>> oldFurther;
    {
        PWriteSpinLocker locker(&d->lock);
        oldActive.swap(d->activeItems);
        oldAll.swap(d->allItems);
        oldByKey.swap(d->itemsByKey);
        oldFurther.swap(d->furtherEntries);
        d->comment = comment;
        d->flags = flags;
    }
    // Only the first value of each item is copied. A key met again is one of
    // the other block's further entries or its item beside them.
    for (const PRefPtr<PConfigItem> &o : qAsConst(items)) {
        const QString key = o->key();
        const QString text = o->value()->toString();
        const PRefPtr<PConfigItem> item =
                findItem(key) ? addEntry(key, text, o->flags()) : addItem(key, text, o->flags());
        item->setComment(o->comment());
    }
    return true;
}

bool PConfigBlock::merge(const PRefPtr<PConfigBlock> &other)
{
    if (!other)
        return false;
    if (testFlag(Fixed))
        return false;
    int otherFlags;
    QString otherComment;
    {
        PReadSpinLocker locker(&other->d->lock);
        otherFlags = other->d->flags;
        otherComment = other->d->comment;
    }
    {
        PWriteSpinLocker locker(&d->lock);
        d->flags = otherFlags;
        d->comment = otherComment;
    }
    if (otherFlags & HeaderOnly)
        return false;
    if (other.data() == this)
        return false;

    if (otherFlags & Replace) {
        for (const PRefPtr<PConfigItem> &item : entries()) {
            if (!item->testFlag(PConfigItem::Fixed))
                removeEntry(item);
        }
    }

    // The other block's items first; its further entries then join as such,
    // so that they touch no item of this block.
    QList<PRefPtr<PConfigItem>> further;
    for (const PRefPtr<PConfigItem> &o : other->entries()) {
        const QString key = o->key();
        if (other->findItem(key).data() != o.data()) {
            further.append(o);
            continue;
        }
        const QString comment = o->comment();
        const PRefPtr<PConfigItem> local = getItem(key);
        if (local && local->testFlag(PConfigItem::Fixed))
            continue;
        const int flags = o->flags();
        const QString text = o->value()->toString();
        PRefPtr<PConfigItem> item;
        if (flags & (PConfigItem::Inactive | PConfigItem::CommentedOut)) {
            item = addItem(key, QString(QLatin1String("")), flags);
            item->value()->setValue(text);
            item->setComment(comment);
            updateItemState(item); // its flags keep it out of the active list
        } else if (flags & PConfigItem::Override) {
            item = addItem(key, QString(QLatin1String("")), 0);
            item->setFlags(PConfigItem::Override);
            item->value()->setValue(text);
            item->setComment(comment);
        } else {
            item = addItem(key, text, 0);
            item->setFlags(PConfigItem::Plain);
            item->setComment(comment);
        }
    }
    for (const PRefPtr<PConfigItem> &o : qAsConst(further)) {
        const QString key = o->key();
        const PRefPtr<PConfigItem> local = getItem(key);
        if (local && local->testFlag(PConfigItem::Fixed))
            continue;
        const PRefPtr<PConfigItem> item = addEntry(key, o->value()->toString(), o->flags());
        item->setComment(o->comment());
    }
    return true;
}
