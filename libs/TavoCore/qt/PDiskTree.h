#pragma once
// The on-disk B-tree: a sorted map from byte-string keys to signed 64-bit
// values inside a storage file, one node per storage block, so that maps far
// larger than memory can be searched, changed and kept across runs.
//
// Keys are cut to the tree's key length before every operation and compared
// bytewise as unsigned bytes, the shorter key first when one is a prefix of
// the other. Nodes are read and written through a cache of the most recently
// used nodes; changes reach the file when the cache writes them: on
// eviction, on flush() and in the destructor of a tree whose file is open
// for writing.
//
// A tree has no lock: one thread at a time may use it.

#include "TavoCore/qt/reference.h"

#include <QByteArray>
#include <QString>

class PStorageFile;
class PBTreeOnDiskPrivate;
class PDiskTreeSearchCPrivate;

// A position in a tree for walking its keys in order. It holds no node
// between steps, only the offsets of the nodes from the root down and an
// index per node; it stays meaningful while the tree is not changed by
// insertion or removal.
class PDiskTreeSearchC : public PRefObject
{
public:
    PDiskTreeSearchC();
    ~PDiskTreeSearchC() override;

    // The key and value of the current entry.
    QByteArray key() const;
    qint64 value() const;

private:
    Q_DISABLE_COPY(PDiskTreeSearchC)
    friend class PBTreeOnDisk;
    PDiskTreeSearchCPrivate *d;
};

class PBTreeOnDisk : public PRefObject
{
public:
    enum createMode {
        // Open the tree at the file's root record, creating it there when
        // the file has none.
        openOrCreate = 0,
        // Create a new tree when no start is given.
        alwaysCreate = 1,
    };
    enum styleMode { defaultStyle = 0 };

    // Opens the tree whose base information lies at start (or, with start -1,
    // at the file's root record unless mode is alwaysCreate), or creates one.
    // keyLength, order, minimum and useStringTable matter only for a new
    // tree; a node holds up to 2 * order keys and, except the root, at least
    // min(order, minimum). Check isValid() afterwards.
    PBTreeOnDisk(const PRefPtr<PStorageFile> &file, int cacheSize, createMode mode, int keyLength, qint64 start,
                 styleMode style, int order, int minimum, bool useStringTable);
    ~PBTreeOnDisk() override;

    // False once any read or write of the tree has failed.
    bool isValid() const;
    // The offset to keep in order to open this tree again.
    qint64 startOffset() const;
    int count() const;
    int compareKeys(const QByteArray &a, const QByteArray &b) const;

    // Whether the key is in the tree; on success the stored key and value.
    // value is -1 when the key is absent; *error is set when a node or a key
    // could not be read.
    bool findKeyAndValue(const QByteArray &key, QByteArray &foundKey, qint64 &value, bool *error = nullptr);
    // The key's value, -1 when absent.
    qint64 find(const QByteArray &key);
    // Gives an existing key a new value; oldValue is -1 when it is absent.
    bool replaceValue(const QByteArray &key, qint64 newValue, qint64 &oldValue);

    // False when the key is present already (its value stays) or a node
    // could not be read.
    bool insert(const QByteArray &key, qint64 value);
    bool remove(const QByteArray &key, QByteArray &removedKey, qint64 &removedValue);
    bool remove(const QByteArray &key, qint64 &removedValue);
    void remove(const QByteArray &key);
    // Removes every key and gives every node block back to the file.
    void clear();

    // Writes every changed node and the base information, then flushes the
    // storage file; the result is that of the file's flush.
    bool flush();

    // Walking the keys. seekEntry() is true when the key is in the tree;
    // otherwise the position stands where the key would go, so that
    // nextEntry() yields the next greater and prevEntry() the next smaller
    // key.
    bool seekEntry(const QByteArray &key, PDiskTreeSearchC &search);
    bool firstEntry(PDiskTreeSearchC &search);
    bool lastEntry(PDiskTreeSearchC &search);
    bool nextEntry(PDiskTreeSearchC &search);
    bool prevEntry(PDiskTreeSearchC &search);

    // The tree's shape, from its base information.
    int keyLength() const;
    int order() const;
    int minFill() const;
    bool usesStringTable() const;
    qint64 rootOffset() const;
    int nodeSize() const;

    // Walks the whole tree and checks its invariants: key counts within the
    // bounds, all leaves at one depth, keys ascending, the stored count.
    // Returns false and describes the first violation in *problem.
    bool verify(QString *problem = nullptr);

    PBTreeOnDiskPrivate *d_func() const { return d; }

private:
    Q_DISABLE_COPY(PBTreeOnDisk)
    PBTreeOnDiskPrivate *d;
};
