#pragma once
// The records of the on-disk B-tree and the tree's private state.
//
// Base information record, at the tree's start offset (o = offset width):
//   rootOffset (o), reservedOffset (o), tag 512, entryCount, keyLength,
//   order, minFill, -1, -1, flags (int32 each), and with flag 2 the string
//   table's directory offset (o).
// Node record, one storage block each: count, 2t+1 child offsets, 2t values
// (o bytes each; with 4-byte offsets only the low 32 bits of a value), then
// 2t key slots in one of three layouts:
//   A (o = 4):              k bytes, zero-padded
//   B (o = 8):              int32 length, then k bytes
//   C (o = 8, flag 2):      the key's place in the string table (int32
//                           block, int32 position)

#include "TavoCore/qt/PDiskTree.h"
#include "TavoCore/qt/PStorageFile.h"

#include <QHash>
#include <QList>

#include <set>
#include <vector>

class PBTreeOnDiskPrivate;
class PDiskTreeSearchCPrivate;

// A key's place in the string table; -1 in either half means none.
struct StringPos {
    qint32 block = -1;
    qint32 position = -1;

    bool isNone() const { return block == -1 || position == -1; }
    // Block index in the low, position in the high 32 bits.
    quint64 toNumber() const { return quint64(quint32(block)) | quint64(quint32(position)) << 32; }
};

struct PDiskTreeEntry {
    qint64 value = -1;
    QByteArray key; // may be empty while the key still lies in the string table
    StringPos keyRef;
};

using PDiskTreeCompare = int (*)(const QByteArray &, const QByteArray &);

class PDiskTreeNode : public ReferencableObject
{
public:
    explicit PDiskTreeNode(PBTreeOnDiskPrivate *tree);
    ~PDiskTreeNode() override;

    // The key of entry i, fetched from the string table when needed.
    const QByteArray &getKey(int i, bool *error = nullptr);
    // The first index below count whose key is not less than key; count when
    // there is none.
    int lowerBound(const QByteArray &key, PDiskTreeCompare compare, bool *error = nullptr);
    // Entries i.. and children i+1.. move up one place. Refused (false) when
    // the node is full.
    bool insertAt(const PDiskTreeEntry &entry, int i, qint64 rightChild);
    // Entries i+1.. and children i+1.. move down one place.
    void removeAt(int i);
    void setEntry(int i, const PDiskTreeEntry &entry) { entries[i] = entry; }
    void setChild(int i, qint64 offset) { children[i] = offset; }
    void clear();
    bool isLeaf() const { return children.at(0) == -1; }

    bool read(qint64 offset);
    bool write(qint64 offset);

    PBTreeOnDiskPrivate *tree;
    int count = 0;
    std::vector<PDiskTreeEntry> entries;
    std::vector<qint64> children;
};

using PDiskTreeNodeRef = refHandle<PDiskTreeNode>;

// One block of the string table: strings, each an int32 length and its bytes.
struct StringBlock {
    qint64 offset = -1; // -1 until first written
    int used = 0;
    QByteArray data; // empty until loaded or created
    bool dirty = false;

    // The position of the string's length field, -1 when it does not fit.
    int append(const QByteArray &s);
    QByteArray get(int position) const;
    bool read(PStorageFile *file);
    bool write(PStorageFile *file);
};

// The keys of trees created with the string-table option (layout C). Strings
// are added and never removed; a block, once read, stays in memory.
class PDiskTreeStringTableC
{
public:
    StringPos addString(const QByteArray &s);
    QByteArray getString(StringPos pos, bool *error = nullptr);
    bool load();
    bool save();

    qint64 directoryOffset = -1;
    int capacity = 0;
    int blockSize = 0;
    QList<StringBlock> blocks;
    PRefPtr<PStorageFile> file;

private:
    // Gives a block its bytes: a new block fresh ones, another its stored
    // ones. False when those cannot be read.
    bool prepare(StringBlock &block);
};

struct baseInfoStruct {
    qint64 rootOffset = -1;
    qint64 reservedOffset = -1;
    qint32 tag = 0;
    qint32 entryCount = 0;
    qint32 keyLength = 0;
    qint32 order = 0;
    qint32 minFill = 0;
    qint32 reserved1 = -1;
    qint32 reserved2 = -1;
    qint32 flags = 0;
    qint64 stringTableOffset = -1;

    enum { stringTableFlag = 2 };
    bool hasStringTable() const { return flags & stringTableFlag; }
};

struct CacheSlot {
    qint64 offset = -1;
    // The use number of the slot's last use, counted without ageing; its
    // aged stamp is this minus the ageing so far, 0 at the least.
    qint64 stamp = 0;
    PDiskTreeNodeRef node;
    bool dirty = false;
};

// Slots with a stamp above 0 form a list from the least to the most recently
// used (equal stamps occur only at 0). The links lie apart from the slots, in
// one small array, so that keeping the order touches little memory.
struct CacheLink {
    int prev = -1;
    int next = -1;
    bool listed = false;
};

class PBTreeOnDiskPrivate : public PPrivateData<PBTreeOnDisk>
{
public:
    enum Layout { layoutA, layoutB, layoutC };
    // Results of the recursive insertion and removal steps.
    enum { carryUp = 0, done = 1, notDone = 2 };

    explicit PBTreeOnDiskPrivate(PBTreeOnDisk *owner);
    ~PBTreeOnDiskPrivate() override;

    // Base information
    bool WriteBaseInfo(const baseInfoStruct &bi);
    bool readBaseInfo(baseInfoStruct &bi);
    void saveInfo();
    bool loadInfo();
    void infoReInit();
    bool plausibleInfo() const;

    // Node cache
    PDiskTreeNodeRef readNode(qint64 offset);
    void writeNode(qint64 offset, const PDiskTreeNodeRef &node);
    void deleteFromCache(qint64 offset);
    void flushCache();
    int getFreeSlot();
    PDiskTreeNodeRef newNode();
    void resetRoot();
    void loadRoot();
    void checkCache(int slot);
    void touchSlot(int slot);
    void unlistSlot(int slot);
    void ageCache();
    qint32 agedStamp(int slot) const;

    // Lookup and iteration: the node that holds key (null when none does),
    // its offset and the key's index in it.
    PDiskTreeNodeRef lookup(const QByteArray &key, qint64 &offset, int &index, bool *error);
    // Places the position at the smallest or the greatest key.
    bool placeAtEnd(PDiskTreeSearchCPrivate *search, bool last);

    // Insertion and removal
    int insertRec(const QByteArray &key, qint64 value, qint64 a, int depth);
    int insertStep(const QByteArray &key, qint64 value, qint64 a, int depth);
    bool splitNode(int i);
    int removeRec(const QByteArray &key, qint64 a, int depth);
    bool swapWithSuccessor(int i);
    int restoreNode(int i);
    // Puts entry into the parent at a in place of its entry index, and gives
    // back the entry that was there.
    bool exchangeSeparator(qint64 a, int index, PDiskTreeEntry &entry);
    bool borrowFromLeft(int i);
    bool borrowFromRight(int i);
    bool mergeChildren(int j);
    void freeSubtree(qint64 offset, int depth);

    QByteArray cutKey(const QByteArray &key) const { return key.size() > info.keyLength ? key.left(info.keyLength) : key; }
    bool usable() const { return nodeSize > 0; }
    bool tooDeep(int depth);
    void nodeNotRead();
    void fail(const QString &text);
    QString fileName() const;
    int minimumOf(qint64 offset) const { return offset == info.rootOffset ? 1 : info.minFill; }

    bool verifyNode(qint64 offset, int depth, int &leafDepth, const QByteArray *low, const QByteArray *high,
                    qint64 &keys, QString &problem);

    // A damaged tree may hold child offsets that lead in a circle; no tree
    // of int32 keys is deeper than this.
    static constexpr int maxDepth = 64;

    PDiskTreeNodeRef root;
    PDiskTreeCompare compare = nullptr;
    qint64 start = -1;
    int nodeSize = 0;
    QByteArray nodeBuffer;
    std::vector<CacheSlot> cache;
    std::vector<CacheLink> links;
    int cacheCapacity = 0;
    int cacheUsed = 0;
    int useCounter = 0;
    QHash<qint64, int> slotOfOffset;
    PRefPtr<PStorageFile> file;
    PDiskTreeStringTableC strings;
    bool valid = true;
    baseInfoStruct info;
    bool infoChanged = false;

    Layout layout = layoutB;
    int offsetWidth = 8;
    // Order of eviction: the slots whose aged stamp is 0, by index, then the
    // list. Ageing moves slots from the list's head into that set.
    std::set<int> zeroSlots;
    qint64 agedBy = 0;
    int lruHead = -1;
    int lruTail = -1;

    // State of insertion and removal: the current node and its offset, the
    // entry carried up with the offset of the node right of it, and what a
    // removal took out.
    qint64 curOffset = -1;
    PDiskTreeNodeRef curNode;
    PDiskTreeEntry carried;
    qint64 carriedRight = -1;
    QByteArray removedKey;
    qint64 removedValue = -1;
};

class PDiskTreeSearchCPrivate : public PPrivateData<PDiskTreeSearchC>
{
public:
    explicit PDiskTreeSearchCPrivate(PDiskTreeSearchC *owner) : PPrivateData(owner) {}

    void reset();
    void push(qint64 offset);
    void pop();
    void setPosition(int i);
    qint64 currentNode() const { return pathOffsets.isEmpty() ? -1 : pathOffsets.last(); }
    int currentPosition() const { return pathPositions.isEmpty() ? 0 : pathPositions.last(); }
    bool deliver(PDiskTreeNode *node, int i);

    QList<qint64> pathOffsets;
    QList<int> pathPositions;
    QByteArray key;
    qint64 value = 0;
    bool found = false;
};
