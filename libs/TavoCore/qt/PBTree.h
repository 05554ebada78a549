#pragma once
// A keyed item store: items of any size, found by keys of any length, kept in
// a pair of storage files. The tree file holds an on-disk B-tree keyed by the
// first 80 bytes of the item keys; the data file holds, per key prefix, a
// chain of entry lists whose entries carry the full key and the offset of
// the item's value, a sizeable buffer that is rewritten in place.
//
// A store has no lock of its own: callers serialise their use of one store.

#include "TavoCore/qt/PString.h"

#include <QByteArray>
#include <QIODevice>

// An item of the store: a key and a value.
class PBTreeItemBase
{
public:
    virtual ~PBTreeItemBase();
    virtual QByteArray key() const = 0;
    virtual void setKey(const QByteArray &key) = 0;
    virtual void setValue(const QByteArray &value) = 0;
    virtual QByteArray value() const = 0;
    // A new item of the same kind with the same key and value, owned by the
    // caller.
    virtual PBTreeItemBase *clone() const = 0;
};

class PBTreeItemRaw : public PBTreeItemBase
{
public:
    explicit PBTreeItemRaw(const QByteArray &key = QByteArray());
    ~PBTreeItemRaw() override;

    QByteArray key() const override { return m_key; }
    void setKey(const QByteArray &key) override { m_key = key; }
    void setValue(const QByteArray &value) override { m_value = value; }
    QByteArray value() const override { return m_value; }
    PBTreeItemBase *clone() const override;

private:
    QByteArray m_key;
    QByteArray m_value;
};

class PBTreePrivate;

class PBTree
{
public:
    PBTree();
    ~PBTree();

    // 1 when the store is usable, -1 otherwise. A data file that was never
    // initialised can only be opened for writing.
    int open(const PString &treePath, const PString &dataPath, QIODevice::OpenMode mode);
    // Flushes the B-tree, then the data file.
    void flush();

    // Stores the item as a new entry: 1 when it was stored, -1 otherwise.
    // A key inserted twice has two entries, and lookups find the older one;
    // to replace, call findEntry() and update().
    int insert(const PBTreeItemBase &item);
    // The file position of the key's entry in the data file, -1 when absent.
    qint64 findEntry(const QByteArray &key);
    // Stores the item's value for the entry: 1, or -1 when the value could
    // not be stored.
    int update(const PBTreeItemBase &item, qint64 entryPosition);
    // True when the key's entry exists; item receives the stored key and
    // value when the value can be read back.
    bool find(const QByteArray &key, PBTreeItemBase &item);
    // 1 when an entry was removed, 0 when the key is absent.
    int remove(const QByteArray &key);

private:
    Q_DISABLE_COPY(PBTree)
    PBTreePrivate *d;
};
