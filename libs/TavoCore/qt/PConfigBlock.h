#pragma once
// A named block of a configuration: its entries in file order, the active ones
// in the order they became active, and a hash of normalised keys.

#include "TavoCore/qt/reference.h"
#include "TavoCore/qt/PConfigItem.h"
#include "TavoCore/qt/PConfigValImpl.h"

#include <QString>

class PConfigSettings;
class PConfigBlockPrivate;

class PConfigBlock : public PRefObject
{
public:
    enum Flag {
        HeaderOnly = 1, // "#~": a merge takes only comment and flags
        Replace = 2,    // "#!": a merge first drops the local entries not Fixed
        Fixed = 4       // "#=": a merge leaves this block alone
    };

    PConfigBlock(const PRefPtr<PConfigSettings> &settings, const QString &name);
    ~PConfigBlock() override;

    QString name() const;

    QString comment() const;
    void setComment(const QString &comment);

    int flags() const;
    void setFlags(int flags);
    bool testFlag(int mask) const;
    void clearFlags(int mask);

    // Active items.
    int itemCount() const;
    PRefPtr<PConfigItem> itemAt(int index) const;
    // Every item, active or not, in file order.
    int entryCount() const;
    PRefPtr<PConfigItem> entryAt(int index) const;
    QList<PRefPtr<PConfigItem>> activeItems() const;
    QList<PRefPtr<PConfigItem>> entries() const;

    // Any item of the key, active or not.
    PRefPtr<PConfigItem> findItem(const QString &key) const;
    // The active item of the key.
    PRefPtr<PConfigItem> getItem(const QString &key) const;
    // The item's first value, or an unbound value answering the default while
    // the item is missing or empty.
    PRefPtr<PConfigValImpl> value(const QString &key, const QString &defaultText);

    // Creates the item or applies the value as default to the existing one;
    // an item that becomes active again moves to the end of the active order.
    virtual PRefPtr<PConfigItem> addItem(const QString &key, const QString &value, int flags);
    // Removes every entry of the key.
    virtual bool removeItem(const QString &key);
    // Factory of this block's items; the item is not entered.
    virtual PRefPtr<PConfigItem> createItem(const PRefPtr<PConfigSettings> &settings, const QString &key,
                                            const QString &value);

    // An entry line that must stay an entry of its own, as in files whose keys
    // hold several values: an inactive line of a key that has an item is kept
    // beside it (the key's inactive entry of the same text is taken again),
    // and an active line of a key whose entries are all inactive becomes the
    // key's item while they stay. Without an entry of the key, as addItem.
    // The further entries keep their place among the entries and no lookup
    // sees them.
    PRefPtr<PConfigItem> addEntry(const QString &key, const QString &value, int flags);

    // Puts the item into or out of the active list after its flags changed.
    void updateItemState(const PRefPtr<PConfigItem> &item);
    // Takes HeaderOnly, Replace or Fixed from the first marker line of the comment.
    void readMarkers();

    bool copyFrom(const PRefPtr<PConfigBlock> &other);
    bool merge(const PRefPtr<PConfigBlock> &other);

private:
    friend class PConfig;
    // Renamed by the configuration, under this block's lock.
    void setName(const QString &name);
    // Removes this one entry; a further entry of its key takes its place.
    void removeEntry(const PRefPtr<PConfigItem> &item);
    // The first value of the active item when it answers the setting: when
    // the default is empty or the value is not; else null.
    PRefPtr<PConfigValImpl> settingValue(const QString &key, const QString &defaultText) const;

    Q_DISABLE_COPY(PConfigBlock)

    PConfigBlockPrivate *d;
};
