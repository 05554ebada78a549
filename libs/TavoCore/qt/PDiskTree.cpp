#include "TavoCore/qt/PDiskTree_p.h"

#include "TavoCore/qt/PLittleEndian.h"
#include "TavoCore/qt/PStorageLog.h"


#include <climits>
#include <cstdio>
#include <cstring>

MZCOM_LOG_CATEGORY(s_log, "tessaro.libs.TavoCore.qt.PDiskTree");

using namespace PLittleEndian;

namespace {

constexpr qint32 baseInfoTag = 512;
// Bounds of a plausible base information record.
constexpr qint32 maxKeyLength = 1 << 20;
constexpr qint32 maxOrder = 1 << 20;
constexpr qint64 maxNodeSize = 64 << 20;

// Nesting depth of insertRec over the whole process.
int s_insertNesting = 0;

int compareBytes(const QByteArray &a, const QByteArray &b)
{
    const qsizetype n = qMin(a.size(), b.size());
    if (n > 0)
        if (const int c = memcmp(a.constData(), b.constData(), size_t(n)))
            return c;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

qint64 nodeSizeOf(PBTreeOnDiskPrivate::Layout layout, qint64 t, qint64 k)
{
    switch (layout) {
    case PBTreeOnDiskPrivate::layoutA:
        return 2 * t * (4 + k) + 4 + 4 * (2 * t + 1);
    case PBTreeOnDiskPrivate::layoutB:
        return 2 * t * (8 + k + 4) + 4 + 8 * (2 * t + 1);
    case PBTreeOnDiskPrivate::layoutC:
        break;
    }
    return 2 * t * (8 + 8) + 4 + 8 * (2 * t + 1);
}

const QByteArray &emptyKey()
{
    static const QByteArray empty;
    return empty;
}

} // namespace

// ---------------------------------------------------------------------------
// Nodes

PDiskTreeNode::PDiskTreeNode(PBTreeOnDiskPrivate *owner)
    : tree(owner), entries(size_t(2 * owner->info.order)), children(size_t(2 * owner->info.order + 1), -1)
{
}

PDiskTreeNode::~PDiskTreeNode() = default;

const QByteArray &PDiskTreeNode::getKey(int i, bool *error)
{
    if (i < 0 || i >= int(entries.size())) {
        tree->fail(QStringLiteral("i out of bounds"));
        if (error)
            *error = true;
        return emptyKey();
    }
    PDiskTreeEntry &entry = entries[i];
    if (entry.key.isEmpty() && !entry.keyRef.isNone())
        entry.key = tree->strings.getString(entry.keyRef, error);
    return entry.key;
}

int PDiskTreeNode::lowerBound(const QByteArray &key, PDiskTreeCompare compare, bool *error)
{
    if (count <= 0 || compare(getKey(0, error), key) >= 0)
        return 0;
    if (compare(getKey(count - 1, error), key) < 0)
        return count;
    int lo = 0;
    int hi = count - 1;
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        if (compare(getKey(mid, error), key) < 0)
            lo = mid;
        else
            hi = mid;
    }
    return hi;
}

bool PDiskTreeNode::insertAt(const PDiskTreeEntry &entry, int i, qint64 rightChild)
{
    if (count >= int(entries.size()) || i < 0 || i > count)
        return false;
    for (int j = count; j > i; --j)
        entries[j] = entries[j - 1];
    for (int j = count + 1; j > i + 1; --j)
        children[j] = children[j - 1];
    entries[i] = entry;
    children[i + 1] = rightChild;
    ++count;
    return true;
}

void PDiskTreeNode::removeAt(int i)
{
    for (int j = i; j + 1 < count; ++j)
        entries[j] = entries[j + 1];
    for (int j = i + 1; j < count; ++j)
        children[j] = children[j + 1];
    --count;
}

void PDiskTreeNode::clear()
{
    count = 0;
    std::fill(children.begin(), children.end(), -1);
}

bool PDiskTreeNode::read(qint64 offset)
{
    PStorageFile *file = tree->file.data();
    char *buffer = tree->nodeBuffer.data();
    if (!file->seek(offset) || !file->readRaw(buffer, tree->nodeSize))
        return false;
    const int o = tree->offsetWidth;
    const int k = tree->info.keyLength;
    const char *p = buffer;
    const qint32 n = takeInt32(p);
    for (qint64 &child : children)
        child = takeOffset(p, o);
    for (PDiskTreeEntry &entry : entries)
        entry.value = takeOffset(p, o);
    for (PDiskTreeEntry &entry : entries) {
        switch (tree->layout) {
        case PBTreeOnDiskPrivate::layoutA:
            entry.key = QByteArray(p, qsizetype(qstrnlen(p, uint(k))));
            entry.keyRef = StringPos();
            p += k;
            break;
        case PBTreeOnDiskPrivate::layoutB: {
            const qint32 length = takeInt32(p);
            if (length < 0 || length > k) // no key may be read from outside its slot
                return false;
            entry.key = QByteArray(p, length);
            entry.keyRef = StringPos();
            p += k;
            break;
        }
        case PBTreeOnDiskPrivate::layoutC:
            entry.key.clear();
            entry.keyRef.block = takeInt32(p);
            entry.keyRef.position = takeInt32(p);
            break;
        }
    }
    count = n;
    return true;
}

bool PDiskTreeNode::write(qint64 offset)
{
    PBTreeOnDiskPrivate *t = tree;
    char *buffer = t->nodeBuffer.data();
    const int o = t->offsetWidth;
    const int k = t->info.keyLength;
    char *p = buffer;
    putInt32(p, count);
    for (qint64 child : std::as_const(children))
        putOffset(p, child, o);
    for (const PDiskTreeEntry &entry : std::as_const(entries))
        putOffset(p, entry.value, o);
    for (int i = 0; i < int(entries.size()); ++i) {
        switch (t->layout) {
        case PBTreeOnDiskPrivate::layoutA: {
            const QByteArray &key = getKey(i);
            const int n = int(qMin<qsizetype>(key.size(), k));
            memcpy(p, key.constData(), size_t(n));
            memset(p + n, 0, size_t(k - n));
            p += k;
            break;
        }
        case PBTreeOnDiskPrivate::layoutB: {
            const QByteArray &key = getKey(i);
            const int n = int(qMin<qsizetype>(key.size(), k));
            putInt32(p, n);
            memcpy(p, key.constData(), size_t(n));
            p += k;
            break;
        }
        case PBTreeOnDiskPrivate::layoutC: {
            PDiskTreeEntry &entry = entries[i];
            if (entry.keyRef.isNone()) {
                entry.keyRef = t->strings.addString(getKey(i));
                entry.key.clear();
                t->infoChanged = true; // the string table is saved with the base information
            }
            putInt32(p, entry.keyRef.block);
            putInt32(p, entry.keyRef.position);
            break;
        }
        }
    }
    PStorageFile *file = t->file.data();
    return file->seek(offset) && file->writeRaw(buffer, uint(t->nodeSize));
}

// ---------------------------------------------------------------------------
// String table

int StringBlock::append(const QByteArray &s)
{
    if (qint64(used) + 4 + s.size() > data.size())
        return -1;
    const int at = used;
    char *p = data.data() + at;
    putInt32(p, qint32(s.size()));
    memcpy(p, s.constData(), size_t(s.size()));
    used += 4 + int(s.size());
    dirty = true;
    return at;
}

QByteArray StringBlock::get(int position) const
{
    if (position < 0 || qint64(position) + 4 > data.size())
        return QByteArray();
    const char *p = data.constData() + position;
    const qint32 length = takeInt32(p);
    if (length <= 0 || qint64(position) + 4 + length > data.size())
        return QByteArray();
    return QByteArray(p, length);
}

bool StringBlock::read(PStorageFile *file)
{
    if (offset == -1 || !file->seek(offset))
        return false;
    qint32 size = 0;
    qint32 usedBytes = 0;
    if (!file->readInt32(size) || size < 0 || qint64(size) > file->endOffset() - offset || !file->readInt32(usedBytes))
        return false;
    QByteArray bytes;
    if (!file->readBytes(bytes, uint(size)))
        return false;
    data = bytes;
    used = qBound(0, usedBytes, size);
    return true;
}

bool StringBlock::write(PStorageFile *file)
{
    if (offset == -1) {
        offset = file->allocate(int(data.size()) + 8);
        if (offset == -1)
            return false;
    }
    const bool ok = file->seek(offset) && file->writeInt32(int(data.size())) && file->writeInt32(used)
                    && file->writeBytes(data);
    if (ok)
        dirty = false;
    return ok;
}

bool PDiskTreeStringTableC::prepare(StringBlock &block)
{
    if (!block.data.isEmpty())
        return true;
    if (block.offset == -1) {
        block.data = QByteArray(blockSize, '\0');
        return true;
    }
    return block.read(file.data());
}

StringPos PDiskTreeStringTableC::addString(const QByteArray &s)
{
    if (blocks.isEmpty())
        blocks.append(StringBlock());
    prepare(blocks.last());
    int position = blocks.last().append(s);
    if (position == -1) {
        blocks.append(StringBlock());
        prepare(blocks.last());
        position = blocks.last().append(s);
    }
    return {qint32(blocks.size() - 1), position};
}

QByteArray PDiskTreeStringTableC::getString(StringPos pos, bool *error)
{
    if (pos.position == -1 || pos.block < 0 || pos.block >= blocks.size())
        return QByteArray();
    StringBlock &block = blocks[pos.block];
    if (!prepare(block)) {
        PSTORAGE_ERROR(s_log, QStringLiteral("Error reading string"));
        if (error)
            *error = true;
        return QByteArray();
    }
    return block.get(pos.position);
}

bool PDiskTreeStringTableC::save()
{
    const int width = file->offsetSize();
    if (capacity == 0 || capacity < blocks.size()) {
        if (directoryOffset != -1) {
            file->deallocate(directoryOffset);
            directoryOffset = -1;
        }
        if (capacity == 0)
            capacity = 50;
        while (capacity < blocks.size())
            capacity *= 2;
        directoryOffset = file->allocate(width * capacity + 8);
        if (directoryOffset == -1)
            return false;
    }
    for (StringBlock &block : blocks)
        if (block.dirty)
            block.write(file.data());
    if (!file->seek(directoryOffset) || !file->writeInt32(capacity) || !file->writeInt32(int(blocks.size())))
        return false;
    for (const StringBlock &block : std::as_const(blocks))
        if (!file->writeOffset(block.offset))
            return false;
    return true;
}

bool PDiskTreeStringTableC::load()
{
    if (directoryOffset == -1)
        return true;
    qint32 storedCapacity = 0;
    qint32 count = 0;
    if (!file->seek(directoryOffset) || !file->readInt32(storedCapacity) || !file->readInt32(count))
        return false;
    // The directory's block holds count offsets.
    if (count < 0 || count > storedCapacity || qint64(count) * file->offsetSize() > file->endOffset())
        return false;
    capacity = storedCapacity;
    blocks.clear();
    for (int i = 0; i < count; ++i) {
        StringBlock block;
        if (!file->readOffset(block.offset))
            return false;
        blocks.append(block);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Private state, base information

PBTreeOnDiskPrivate::PBTreeOnDiskPrivate(PBTreeOnDisk *owner) : PPrivateData(owner) {}

PBTreeOnDiskPrivate::~PBTreeOnDiskPrivate() = default;

QString PBTreeOnDiskPrivate::fileName() const
{
    return file ? file->fileName() : QString();
}

void PBTreeOnDiskPrivate::fail(const QString &text)
{
    PSTORAGE_ERROR(s_log, text);
    valid = false;
}

void PBTreeOnDiskPrivate::nodeNotRead()
{
    PSTORAGE_ERROR(s_log, QStringLiteral("Node of btree could not be read."));
}

bool PBTreeOnDiskPrivate::tooDeep(int depth)
{
    if (depth <= maxDepth)
        return false;
    fail(QStringLiteral("%1: btree deeper than %2 levels").arg(fileName()).arg(maxDepth));
    return true;
}

bool PBTreeOnDiskPrivate::WriteBaseInfo(const baseInfoStruct &bi)
{
    PStorageFile *f = file.data();
    if (!f->writeOffset(bi.rootOffset) || !f->writeOffset(bi.reservedOffset) || !f->writeInt32(bi.tag)
        || !f->writeInt32(bi.entryCount) || !f->writeInt32(bi.keyLength) || !f->writeInt32(bi.order)
        || !f->writeInt32(bi.minFill) || !f->writeInt32(bi.reserved1) || !f->writeInt32(bi.reserved2)
        || !f->writeInt32(bi.flags))
        return false;
    return !bi.hasStringTable() || f->writeOffset(bi.stringTableOffset);
}

bool PBTreeOnDiskPrivate::readBaseInfo(baseInfoStruct &bi)
{
    PStorageFile *f = file.data();
    if (!f->readOffset(bi.rootOffset) || !f->readOffset(bi.reservedOffset) || !f->readInt32(bi.tag)
        || !f->readInt32(bi.entryCount) || !f->readInt32(bi.keyLength) || !f->readInt32(bi.order)
        || !f->readInt32(bi.minFill) || !f->readInt32(bi.reserved1) || !f->readInt32(bi.reserved2)
        || !f->readInt32(bi.flags))
        return false;
    return !bi.hasStringTable() || f->readOffset(bi.stringTableOffset);
}

void PBTreeOnDiskPrivate::saveInfo()
{
    if (!infoChanged)
        return;
    infoChanged = false;
    if (info.hasStringTable()) {
        strings.directoryOffset = info.stringTableOffset;
        const bool saved = strings.save();
        info.stringTableOffset = strings.directoryOffset;
        if (!saved) {
            valid = false;
            return;
        }
    }
    if (!file->seek(start) || !WriteBaseInfo(info))
        valid = false;
}

bool PBTreeOnDiskPrivate::plausibleInfo() const
{
    return info.keyLength >= 1 && info.keyLength <= maxKeyLength && info.order >= 1 && info.order <= maxOrder
           && info.minFill >= 0 && info.minFill <= info.order && info.entryCount >= 0
           && info.rootOffset >= -1 && info.rootOffset <= file->endOffset();
}

bool PBTreeOnDiskPrivate::loadInfo()
{
    if (!file->seek(start) || !readBaseInfo(info) || !plausibleInfo()) {
        valid = false;
        return false;
    }
    if (info.hasStringTable()) {
        strings.directoryOffset = info.stringTableOffset;
        if (!strings.load()) {
            valid = false;
            return false;
        }
    }
    return true;
}

void PBTreeOnDiskPrivate::infoReInit()
{
    info.rootOffset = -1;
    info.reservedOffset = -1;
    info.entryCount = 0;
}

// ---------------------------------------------------------------------------
// Node cache

PDiskTreeNodeRef PBTreeOnDiskPrivate::newNode()
{
    return PDiskTreeNodeRef(new PDiskTreeNode(this));
}

void PBTreeOnDiskPrivate::resetRoot()
{
    root = newNode();
}

void PBTreeOnDiskPrivate::loadRoot()
{
    if (PDiskTreeNodeRef node = readNode(info.rootOffset))
        root = node;
}

void PBTreeOnDiskPrivate::unlistSlot(int s)
{
    CacheLink &link = links[size_t(s)];
    if (link.listed) {
        if (link.prev != -1)
            links[size_t(link.prev)].next = link.next;
        else
            lruHead = link.next;
        if (link.next != -1)
            links[size_t(link.next)].prev = link.prev;
        else
            lruTail = link.prev;
        link.prev = link.next = -1;
        link.listed = false;
    } else {
        zeroSlots.erase(s);
    }
}

void PBTreeOnDiskPrivate::touchSlot(int s)
{
    unlistSlot(s);
    cache[size_t(s)].stamp = agedBy + useCounter++;
    CacheLink &link = links[size_t(s)];
    link.prev = lruTail;
    link.next = -1;
    link.listed = true;
    if (lruTail != -1)
        links[size_t(lruTail)].next = s;
    else
        lruHead = s;
    lruTail = s;
}

void PBTreeOnDiskPrivate::ageCache()
{
    // Every stamp drops by 10,000 at once; stamps ascend along the list, so
    // the slots whose stamp reaches 0 and tie there are those at its head.
    useCounter -= 10000;
    agedBy += 10000;
    while (lruHead != -1 && cache[lruHead].stamp <= agedBy) {
        const int s = lruHead;
        unlistSlot(s);
        cache[s].stamp = 0;
        zeroSlots.insert(s);
    }
}

qint32 PBTreeOnDiskPrivate::agedStamp(int s) const
{
    return qint32(qMax<qint64>(0, cache[s].stamp - agedBy));
}

int PBTreeOnDiskPrivate::getFreeSlot()
{
    if (cacheUsed < cacheCapacity) {
        const int s = cacheUsed++;
        zeroSlots.insert(s);
        return s;
    }
    // The least recently used slot: the smallest stamp, of equal stamps the
    // lowest index.
    const int s = zeroSlots.empty() ? lruHead : *zeroSlots.begin();
    CacheSlot &slot = cache[s];
    if (slot.dirty && slot.node && !slot.node->write(slot.offset))
        fail(QStringLiteral("error writing to file"));
    slot.dirty = false;
    if (slot.offset != -1)
        slotOfOffset.remove(slot.offset);
    slot.stamp = 0;
    slot.offset = -1;
    slot.node = nullptr;
    return s;
}

PDiskTreeNodeRef PBTreeOnDiskPrivate::readNode(qint64 offset)
{
    if (useCounter > 10000000)
        ageCache();
    const auto it = slotOfOffset.constFind(offset);
    if (it != slotOfOffset.constEnd()) {
        touchSlot(*it);
        return cache[*it].node;
    }
    PDiskTreeNodeRef node = newNode();
    const qint64 fileEnd = file->endOffset();
    if (offset < 0 || offset > fileEnd) {
        fail(QStringLiteral("%1: offset out of range (offset: %2; fileSize: %3)").arg(fileName()).arg(offset).arg(fileEnd));
        return PDiskTreeNodeRef();
    }
    if (!node->read(offset)) {
        fail(QStringLiteral("%1: error reading from file").arg(fileName()));
        return PDiskTreeNodeRef();
    }
    if (node->count < 0 || node->count > 2 * info.order) {
        fail(QStringLiteral("%1: Invalid child counter (%2)").arg(fileName()).arg(node->count));
        return PDiskTreeNodeRef();
    }
    const int s = getFreeSlot();
    CacheSlot &slot = cache[s];
    slot.offset = offset;
    slot.node = node;
    slot.dirty = false;
    touchSlot(s);
    slotOfOffset.insert(offset, s);
    return node;
}

void PBTreeOnDiskPrivate::writeNode(qint64 offset, const PDiskTreeNodeRef &node)
{
    if (!node)
        return;
    int s;
    const auto it = slotOfOffset.constFind(offset);
    if (it != slotOfOffset.constEnd()) {
        s = *it;
    } else {
        s = getFreeSlot();
        cache[s].offset = offset;
        slotOfOffset.insert(offset, s);
    }
    touchSlot(s);
    CacheSlot &slot = cache[s];
    slot.node = node;
    slot.dirty = true;
    checkCache(s);
}

void PBTreeOnDiskPrivate::checkCache(int s)
{
    // A consistency check of every slot: only while someone reads it.
    if (!mzComLogEnabled(&s_log, mzComLogDebug))
        return;
    const CacheSlot &slot = cache[s];
    for (int other = 0; other < cacheUsed; ++other) {
        if (other == s)
            continue;
        const CacheSlot &o = cache[other];
        if (o.offset == slot.offset && o.node)
            MZCOM_LOG(s_log, mzComLogDebug, QStringLiteral("Offset ist gleich"));
        if (o.node == slot.node)
            MZCOM_LOG(s_log, mzComLogDebug, QStringLiteral("Node ist gleich"));
    }
}

void PBTreeOnDiskPrivate::deleteFromCache(qint64 offset)
{
    const auto it = slotOfOffset.constFind(offset);
    if (it == slotOfOffset.constEnd())
        return;
    // The node's block was given back: what it held is not written.
    const int s = *it;
    slotOfOffset.remove(offset);
    unlistSlot(s);
    CacheSlot &slot = cache[s];
    slot.dirty = false;
    slot.node = nullptr;
    slot.offset = -1;
    slot.stamp = 0;
    zeroSlots.insert(s);
}

void PBTreeOnDiskPrivate::flushCache()
{
    for (int s = 0; s < cacheUsed; ++s) {
        CacheSlot &slot = cache[s];
        if (!slot.dirty || !slot.node)
            continue;
        if (!slot.node->write(slot.offset))
            fail(QStringLiteral("error writing to file"));
        slot.dirty = false;
    }
}

// ---------------------------------------------------------------------------
// Insertion

int PBTreeOnDiskPrivate::insertRec(const QByteArray &key, qint64 value, qint64 a, int depth)
{
    if (s_insertNesting++ == 39)
        fputs("eerr", stdout);
    const int result = insertStep(key, value, a, depth);
    --s_insertNesting;
    return result;
}

int PBTreeOnDiskPrivate::insertStep(const QByteArray &key, qint64 value, qint64 a, int depth)
{
    if (a == -1) {
        carried = PDiskTreeEntry{value, key, StringPos()};
        carriedRight = -1;
        return carryUp;
    }
    if (tooDeep(depth))
        return notDone;
    curOffset = a;
    curNode = readNode(a);
    if (!curNode)
        return notDone;
    bool error = false;
    const int i = curNode->lowerBound(key, compare, &error);
    if (error)
        return notDone;
    if (i < curNode->count && compare(key, curNode->getKey(i)) == 0)
        return notDone;
    const qint64 c = curNode->children[i];
    const int result = insertRec(key, value, c, depth + 1);
    if (result != carryUp)
        return result;
    if (c != -1 || curOffset != a) {
        curOffset = a;
        curNode = readNode(a);
        if (!curNode)
            return notDone;
    }
    if (curNode->count < 2 * info.order) {
        curNode->insertAt(carried, i, carriedRight);
        writeNode(curOffset, curNode);
        return done;
    }
    return splitNode(i) ? carryUp : notDone;
}

bool PBTreeOnDiskPrivate::splitNode(int i)
{
    // The block first, so that a failed allocation leaves the node as it was.
    const qint64 block = file->allocate(nodeSize);
    if (block == -1) {
        fail(QStringLiteral("%1: no block for a new node").arg(fileName()));
        return false;
    }
    const int t = info.order;
    PDiskTreeNode *h = curNode.data();
    PDiskTreeNodeRef n = newNode();
    if (i > t) {
        const PDiskTreeEntry x = carried;
        const qint64 xr = carriedRight;
        carried = h->entries[t];
        for (int j = 0; j <= t - 2; ++j) {
            n->entries[j] = h->entries[t + 1 + j];
            n->children[j] = h->children[t + 1 + j];
        }
        h->count = t;
        n->children[t - 1] = h->children[2 * t];
        n->count = t - 1;
        n->insertAt(x, i - t - 1, xr);
    } else {
        for (int j = 0; j <= t - 1; ++j) {
            n->entries[j] = h->entries[t + j];
            n->children[j] = h->children[t + j];
        }
        n->children[t] = h->children[2 * t];
        h->count = t;
        n->count = t;
        if (i < t) {
            h->insertAt(carried, i, carriedRight);
            carried = h->entries[t];
            h->count = t;
        } else {
            n->children[0] = carriedRight; // the carried entry itself goes up
        }
    }
    carriedRight = block;
    writeNode(block, n);
    writeNode(curOffset, curNode);
    return true;
}

// ---------------------------------------------------------------------------
// Removal

int PBTreeOnDiskPrivate::removeRec(const QByteArray &key, qint64 a, int depth)
{
    if (a == -1 || tooDeep(depth))
        return notDone;
    curOffset = a;
    curNode = readNode(a);
    if (!curNode)
        return notDone;
    PDiskTreeNodeRef node = curNode;
    bool error = false;
    const int i = node->lowerBound(key, compare, &error);
    if (error)
        return notDone;
    int childIndex;
    int b;
    if (i < node->count && compare(key, node->getKey(i)) == 0) {
        if (node->isLeaf()) {
            removedValue = node->entries[i].value;
            removedKey = node->getKey(i);
            node->removeAt(i);
            writeNode(a, node);
            return node->count >= minimumOf(a) ? done : carryUp;
        }
        if (!swapWithSuccessor(i))
            return notDone;
        childIndex = i + 1;
        b = removeRec(key, curNode->children[i + 1], depth + 1);
    } else {
        if (node->children[i] == -1)
            return notDone;
        childIndex = i;
        b = removeRec(key, node->children[i], depth + 1);
    }
    if (b != carryUp)
        return b;
    curOffset = a;
    curNode = readNode(a);
    if (!curNode)
        return notDone;
    return restoreNode(childIndex);
}

bool PBTreeOnDiskPrivate::swapWithSuccessor(int i)
{
    const qint64 p = curOffset;
    const PDiskTreeEntry kept = curNode->entries[i];
    qint64 offset = curNode->children[i + 1];
    PDiskTreeNodeRef leaf;
    for (int depth = 0;; ++depth) {
        leaf = tooDeep(depth) ? PDiskTreeNodeRef() : readNode(offset);
        if (!leaf) {
            nodeNotRead();
            return false;
        }
        if (leaf->isLeaf())
            break;
        offset = leaf->children[0];
    }
    const PDiskTreeEntry successor = leaf->entries[0];
    leaf->entries[0] = kept;
    writeNode(offset, leaf);
    PDiskTreeNodeRef h = readNode(p);
    if (!h) {
        nodeNotRead();
        return false;
    }
    h->entries[i] = successor;
    writeNode(p, h);
    curOffset = p;
    curNode = h;
    return true;
}

int PBTreeOnDiskPrivate::restoreNode(int i)
{
    const qint64 a = curOffset;
    PDiskTreeNodeRef parent = curNode;
    auto sibling = [this, &parent](int index) {
        PDiskTreeNodeRef node = index >= 0 && index <= parent->count ? readNode(parent->children[index])
                                                                     : PDiskTreeNodeRef();
        if (!node)
            nodeNotRead();
        return node;
    };
    int mergeAt;
    if (i == 0) {
        PDiskTreeNodeRef right = sibling(1);
        if (!right)
            return notDone;
        if (right->count > info.minFill)
            return borrowFromRight(0) ? done : notDone;
        mergeAt = 0;
    } else if (i == parent->count) {
        PDiskTreeNodeRef left = sibling(i - 1);
        if (!left)
            return notDone;
        if (left->count > info.minFill)
            return borrowFromLeft(i) ? done : notDone;
        if (!sibling(i))
            return notDone;
        mergeAt = i - 1;
    } else {
        PDiskTreeNodeRef left = sibling(i - 1);
        if (!left)
            return notDone;
        if (left->count > info.minFill)
            return borrowFromLeft(i) ? done : notDone;
        PDiskTreeNodeRef right = sibling(i + 1);
        if (!right)
            return notDone;
        if (right->count > info.minFill)
            return borrowFromRight(i) ? done : notDone;
        mergeAt = i;
    }
    if (!mergeChildren(mergeAt))
        return notDone;
    return curNode->count >= minimumOf(a) ? done : carryUp;
}

bool PBTreeOnDiskPrivate::exchangeSeparator(qint64 a, int index, PDiskTreeEntry &entry)
{
    PDiskTreeNodeRef parent = readNode(a);
    if (!parent)
        return false;
    std::swap(parent->entries[size_t(index)], entry);
    writeNode(a, parent);
    curOffset = a;
    curNode = parent;
    return true;
}

bool PBTreeOnDiskPrivate::borrowFromLeft(int i)
{
    const qint64 a = curOffset;
    const qint64 leftOffset = curNode->children[size_t(i - 1)];
    const qint64 childOffset = curNode->children[size_t(i)];
    PDiskTreeNodeRef left = readNode(leftOffset);
    if (!left || left->count < 1)
        return false;
    PDiskTreeEntry moving = left->entries[size_t(left->count - 1)];
    const qint64 lastChild = left->children[size_t(left->count)];
    --left->count;
    writeNode(leftOffset, left);

    // The left node's last entry replaces the separator, which goes down.
    if (!exchangeSeparator(a, i - 1, moving))
        return false;
    PDiskTreeNodeRef child = readNode(childOffset);
    if (!child || !child->insertAt(moving, 0, child->children[0]))
        return false;
    child->children[0] = lastChild;
    writeNode(childOffset, child);
    return true;
}

bool PBTreeOnDiskPrivate::borrowFromRight(int i)
{
    const qint64 a = curOffset;
    const qint64 rightOffset = curNode->children[size_t(i + 1)];
    const qint64 childOffset = curNode->children[size_t(i)];
    PDiskTreeNodeRef right = readNode(rightOffset);
    if (!right || right->count < 1)
        return false;
    PDiskTreeEntry moving = right->entries[0];
    const qint64 firstChild = right->children[0];
    right->children[0] = right->children[1];
    right->removeAt(0);
    writeNode(rightOffset, right);

    // The right node's first entry replaces the separator, which goes down.
    if (!exchangeSeparator(a, i, moving))
        return false;
    PDiskTreeNodeRef child = readNode(childOffset);
    if (!child || !child->insertAt(moving, child->count, firstChild))
        return false;
    writeNode(childOffset, child);
    return true;
}

bool PBTreeOnDiskPrivate::mergeChildren(int j)
{
    const qint64 a = curOffset;
    PDiskTreeNodeRef parent = readNode(a);
    if (!parent || j < 0 || j >= parent->count)
        return false;
    const PDiskTreeEntry separator = parent->entries[j];
    const qint64 leftOffset = parent->children[j];
    const qint64 rightOffset = parent->children[j + 1];
    PDiskTreeNodeRef left = readNode(leftOffset);
    PDiskTreeNodeRef right = readNode(rightOffset);
    if (!left || !right)
        return false;
    // Only a damaged tree has siblings that do not fit into one node.
    if (left->count + 1 + right->count > 2 * info.order) {
        fail(QStringLiteral("%1: nodes at %2 and %3 cannot be merged").arg(fileName()).arg(leftOffset).arg(rightOffset));
        return false;
    }

    parent->removeAt(j);
    // removeAt() closed the gap at child j + 1; the left node stays child j.
    writeNode(a, parent);

    const int m = left->count + 1;
    left->entries[m - 1] = separator;
    for (int x = 0; x < right->count; ++x) {
        left->entries[m + x] = right->entries[x];
        left->children[m + x] = right->children[x];
    }
    left->children[m + right->count] = right->children[right->count];
    left->count = m + right->count;
    writeNode(leftOffset, left);

    file->deallocate(rightOffset);
    deleteFromCache(rightOffset);
    curOffset = a;
    curNode = parent;
    return true;
}

void PBTreeOnDiskPrivate::freeSubtree(qint64 offset, int depth)
{
    if (tooDeep(depth))
        return;
    PDiskTreeNodeRef node = readNode(offset);
    if (!node)
        return;
    if (!node->isLeaf()) {
        for (int c = 0; c < node->count; ++c) {
            const qint64 child = node->children[c];
            if (child != -1)
                freeSubtree(child, depth + 1);
            node = readNode(offset);
            if (!node)
                return;
        }
        const qint64 last = node->children[node->count];
        if (last != -1)
            freeSubtree(last, depth + 1);
    }
    file->deallocate(offset);
    deleteFromCache(offset);
}

// ---------------------------------------------------------------------------
// Invariants

bool PBTreeOnDiskPrivate::verifyNode(qint64 offset, int depth, int &leafDepth, const QByteArray *low,
                                     const QByteArray *high, qint64 &keys, QString &problem)
{
    if (depth > maxDepth) {
        problem = QStringLiteral("deeper than %1 levels at %2").arg(maxDepth).arg(offset);
        return false;
    }
    PDiskTreeNodeRef node = readNode(offset);
    if (!node) {
        problem = QStringLiteral("node at %1 cannot be read").arg(offset);
        return false;
    }
    const int minimum = offset == info.rootOffset ? 1 : info.minFill;
    if (node->count < minimum || node->count > 2 * info.order) {
        problem = QStringLiteral("node at %1 holds %2 keys").arg(offset).arg(node->count);
        return false;
    }
    // Copies: the walk below may evict the node and read another object.
    QList<QByteArray> nodeKeys;
    for (int i = 0; i < node->count; ++i) {
        bool error = false;
        nodeKeys.append(node->getKey(i, &error));
        if (error) {
            problem = QStringLiteral("key %1 of node at %2 cannot be read").arg(i).arg(offset);
            return false;
        }
    }
    const std::vector<qint64> children = node->children;
    const bool leaf = node->isLeaf();
    for (int i = 0; i < nodeKeys.size(); ++i) {
        const QByteArray *before = i == 0 ? low : &nodeKeys.at(i - 1);
        if ((before && compare(*before, nodeKeys.at(i)) >= 0) || (high && compare(nodeKeys.at(i), *high) >= 0)) {
            problem = QStringLiteral("key %1 of node at %2 is out of order").arg(i).arg(offset);
            return false;
        }
    }
    keys += nodeKeys.size();
    if (leaf) {
        for (int i = 0; i <= nodeKeys.size(); ++i)
            if (children[i] != -1) {
                problem = QStringLiteral("leaf at %1 has a child").arg(offset);
                return false;
            }
        if (leafDepth == -1)
            leafDepth = depth;
        if (leafDepth != depth) {
            problem = QStringLiteral("leaf at %1 lies at depth %2, another at %3").arg(offset).arg(depth).arg(leafDepth);
            return false;
        }
        return true;
    }
    for (int i = 0; i <= nodeKeys.size(); ++i) {
        if (children[i] == -1) {
            problem = QStringLiteral("inner node at %1 lacks child %2").arg(offset).arg(i);
            return false;
        }
        const QByteArray *lo = i == 0 ? low : &nodeKeys.at(i - 1);
        const QByteArray *hi = i == nodeKeys.size() ? high : &nodeKeys.at(i);
        if (!verifyNode(children[i], depth + 1, leafDepth, lo, hi, keys, problem))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// PBTreeOnDisk

PBTreeOnDisk::PBTreeOnDisk(const PRefPtr<PStorageFile> &file, int cacheSize, createMode mode, int keyLength,
                           qint64 start, styleMode style, int order, int minimum, bool useStringTable)
    : d(new PBTreeOnDiskPrivate(this))
{
    Q_UNUSED(style)
    d->file = file;
    d->strings.file = file;
    d->strings.blockSize = int(qBound<qint64>(0, qint64(5) * keyLength * order, qint64(INT_MAX)));
    d->start = start;
    if (!file) {
        d->valid = false;
        return;
    }
    const int o = file->offsetSize();

    if (d->start == -1 && mode != alwaysCreate) {
        d->start = file->rootOffset();
    }
    if (d->start == -1) {
        baseInfoStruct &info = d->info;
        info.rootOffset = -1;
        info.reservedOffset = -1;
        info.tag = baseInfoTag;
        info.entryCount = 0;
        info.keyLength = keyLength;
        info.order = order;
        info.minFill = qMax(0, qMin(order, minimum));
        info.reserved1 = -1;
        info.reserved2 = -1;
        info.flags = useStringTable ? baseInfoStruct::stringTableFlag : 0;
        info.stringTableOffset = -1;
        if (keyLength >= 1 && keyLength <= maxKeyLength && order >= 1 && order <= maxOrder)
            d->start = file->allocate(useStringTable ? 3 * o + 32 : 2 * o + 32);
        if (d->start != -1) {
            d->infoChanged = true;
            d->saveInfo();
        }
    }

    if (d->start == -1 || !d->loadInfo()) {
        PSTORAGE_ERROR(s_log, QStringLiteral("Error reading Info"));
        d->valid = false;
        return;
    }
    baseInfoStruct &info = d->info;
    if (o == 4)
        d->layout = PBTreeOnDiskPrivate::layoutA;
    else
        d->layout = info.hasStringTable() ? PBTreeOnDiskPrivate::layoutC : PBTreeOnDiskPrivate::layoutB;
    const qint64 size = nodeSizeOf(d->layout, info.order, info.keyLength);
    if (size > maxNodeSize) {
        PSTORAGE_ERROR(s_log, QStringLiteral("Error reading Info"));
        d->valid = false;
        return;
    }
    // Every key must fit into a fresh string block.
    d->strings.blockSize = qMax(d->strings.blockSize, info.keyLength + 4);
    d->offsetWidth = o;
    d->nodeSize = int(size);
    d->nodeBuffer = QByteArray(d->nodeSize, '\0');
    d->cacheCapacity = qMax(1, cacheSize);
    d->cache = std::vector<CacheSlot>(size_t(d->cacheCapacity));
    d->links = std::vector<CacheLink>(size_t(d->cacheCapacity));
    d->cacheUsed = 0;
    d->useCounter = 1;
    d->compare = compareBytes;
    d->resetRoot();
    if (info.rootOffset != -1)
        d->loadRoot();
}

PBTreeOnDisk::~PBTreeOnDisk()
{
    if (d->file && (d->file->openMode() & QIODevice::WriteOnly)) {
        d->flushCache();
        if (d->infoChanged)
            d->saveInfo();
        d->file->flush();
    }
    d->root = nullptr;
    d->curNode = nullptr;
    d->cache.clear();
    delete d;
}

bool PBTreeOnDisk::isValid() const
{
    return d->valid;
}

qint64 PBTreeOnDisk::startOffset() const
{
    return d->start;
}

int PBTreeOnDisk::count() const
{
    return d->info.entryCount;
}

int PBTreeOnDisk::compareKeys(const QByteArray &a, const QByteArray &b) const
{
    return compareBytes(a, b);
}

int PBTreeOnDisk::keyLength() const
{
    return d->info.keyLength;
}

int PBTreeOnDisk::order() const
{
    return d->info.order;
}

int PBTreeOnDisk::minFill() const
{
    return d->info.minFill;
}

bool PBTreeOnDisk::usesStringTable() const
{
    return d->info.hasStringTable();
}

qint64 PBTreeOnDisk::rootOffset() const
{
    return d->info.rootOffset;
}

int PBTreeOnDisk::nodeSize() const
{
    return d->nodeSize;
}

PDiskTreeNodeRef PBTreeOnDiskPrivate::lookup(const QByteArray &key, qint64 &offset, int &index, bool *error)
{
    offset = info.rootOffset;
    for (int depth = 0; offset != -1; ++depth) {
        PDiskTreeNodeRef node = tooDeep(depth) ? PDiskTreeNodeRef() : readNode(offset);
        if (!node) {
            if (error)
                *error = true;
            return node;
        }
        index = node->lowerBound(key, compare, error);
        if (index < node->count && compare(key, node->getKey(index, error)) == 0)
            return node;
        offset = node->children[size_t(index)];
    }
    return PDiskTreeNodeRef();
}

bool PBTreeOnDisk::findKeyAndValue(const QByteArray &key, QByteArray &foundKey, qint64 &value, bool *error)
{
    value = -1;
    if (!d->usable())
        return false;
    qint64 offset = -1;
    int i = 0;
    PDiskTreeNodeRef node = d->lookup(d->cutKey(key), offset, i, error);
    if (!node)
        return false;
    value = node->entries[size_t(i)].value;
    foundKey = node->getKey(i, error);
    return true;
}

qint64 PBTreeOnDisk::find(const QByteArray &key)
{
    QByteArray found;
    qint64 value = -1;
    return findKeyAndValue(key, found, value) ? value : -1;
}

bool PBTreeOnDisk::replaceValue(const QByteArray &key, qint64 newValue, qint64 &oldValue)
{
    oldValue = -1;
    if (!d->usable())
        return false;
    qint64 offset = -1;
    int i = 0;
    PDiskTreeNodeRef node = d->lookup(d->cutKey(key), offset, i, nullptr);
    if (!node)
        return false;
    oldValue = node->entries[size_t(i)].value;
    node->entries[size_t(i)].value = newValue;
    d->writeNode(offset, node);
    return true;
}

bool PBTreeOnDisk::insert(const QByteArray &key, qint64 value)
{
    if (!d->usable())
        return false;
    const QByteArray k = d->cutKey(key);
    d->carried = PDiskTreeEntry();
    d->carriedRight = -1;
    const int r = d->insertRec(k, value, d->info.rootOffset, 0);
    d->curNode = nullptr;
    if (r == PBTreeOnDiskPrivate::carryUp) {
        // The tree grows by one level.
        const qint64 block = d->file->allocate(d->nodeSize);
        if (block == -1) {
            d->fail(QStringLiteral("%1: no block for a new root").arg(d->fileName()));
            return false;
        }
        PDiskTreeNodeRef node = d->newNode();
        node->entries[0] = d->carried;
        node->children[0] = d->info.rootOffset;
        node->children[1] = d->carriedRight;
        node->count = 1;
        d->root = node;
        d->info.rootOffset = block;
        d->writeNode(block, node);
        d->infoChanged = true;
    }
    if (r == PBTreeOnDiskPrivate::notDone)
        return false;
    ++d->info.entryCount;
    d->infoChanged = true;
    return true;
}

bool PBTreeOnDisk::remove(const QByteArray &key, QByteArray &removedKey, qint64 &removedValue)
{
    if (!d->usable())
        return false;
    const QByteArray k = d->cutKey(key);
    const int r = d->removeRec(k, d->info.rootOffset, 0);
    d->curNode = nullptr;
    if (r == PBTreeOnDiskPrivate::notDone)
        return false;
    if (r == PBTreeOnDiskPrivate::carryUp) {
        // The root has no key left: its only child becomes the root.
        const qint64 old = d->info.rootOffset;
        if (PDiskTreeNodeRef node = d->readNode(old)) {
            const qint64 newRoot = node->children[0];
            d->file->deallocate(old);
            d->deleteFromCache(old);
            d->info.rootOffset = newRoot;
            if (newRoot == -1)
                d->resetRoot();
            else
                d->loadRoot();
        }
    }
    --d->info.entryCount;
    d->infoChanged = true;
    removedKey = d->removedKey;
    removedValue = d->removedValue;
    return true;
}

bool PBTreeOnDisk::remove(const QByteArray &key, qint64 &removedValue)
{
    QByteArray removedKey;
    return remove(key, removedKey, removedValue);
}

void PBTreeOnDisk::remove(const QByteArray &key)
{
    QByteArray removedKey;
    qint64 removedValue = -1;
    remove(key, removedKey, removedValue);
}

void PBTreeOnDisk::clear()
{
    if (!d->usable() || d->info.rootOffset == -1)
        return;
    d->freeSubtree(d->info.rootOffset, 0);
    d->infoReInit();
    d->infoChanged = true;
    d->root->clear();
}

bool PBTreeOnDisk::flush()
{
    if (d->usable()) {
        d->flushCache();
        d->saveInfo();
    }
    return d->file && d->file->flush();
}

bool PBTreeOnDisk::verify(QString *problem)
{
    QString text;
    bool ok = d->usable();
    if (!ok) {
        text = QStringLiteral("the tree could not be opened");
    } else if (d->info.rootOffset != -1) {
        int leafDepth = -1;
        qint64 keys = 0;
        ok = d->verifyNode(d->info.rootOffset, 0, leafDepth, nullptr, nullptr, keys, text);
        if (ok && keys != d->info.entryCount) {
            text = QStringLiteral("%1 keys found, %2 counted").arg(keys).arg(d->info.entryCount);
            ok = false;
        }
    } else if (d->info.entryCount != 0) {
        text = QStringLiteral("empty tree counts %1 keys").arg(d->info.entryCount);
        ok = false;
    }
    if (problem)
        *problem = text;
    return ok;
}

// ---------------------------------------------------------------------------
// Iteration

void PDiskTreeSearchCPrivate::reset()
{
    pathOffsets.clear();
    pathPositions.clear();
    key.clear();
    value = 0;
    found = false;
}

void PDiskTreeSearchCPrivate::push(qint64 offset)
{
    pathOffsets.append(offset);
    pathPositions.append(0);
}

void PDiskTreeSearchCPrivate::pop()
{
    if (!pathOffsets.isEmpty()) {
        pathOffsets.removeLast();
        pathPositions.removeLast();
    }
}

void PDiskTreeSearchCPrivate::setPosition(int i)
{
    if (!pathPositions.isEmpty())
        pathPositions.last() = i;
}

bool PDiskTreeSearchCPrivate::deliver(PDiskTreeNode *node, int i)
{
    setPosition(i);
    key = node->getKey(i);
    value = node->entries[i].value;
    found = true;
    return true;
}

PDiskTreeSearchC::PDiskTreeSearchC() : d(new PDiskTreeSearchCPrivate(this)) {}

PDiskTreeSearchC::~PDiskTreeSearchC()
{
    delete d;
}

QByteArray PDiskTreeSearchC::key() const
{
    return d->key;
}

qint64 PDiskTreeSearchC::value() const
{
    return d->value;
}

bool PBTreeOnDisk::seekEntry(const QByteArray &key, PDiskTreeSearchC &search)
{
    PDiskTreeSearchCPrivate *s = search.d;
    s->reset();
    if (!d->usable())
        return false;
    const QByteArray k = d->cutKey(key);
    qint64 offset = d->info.rootOffset;
    for (int depth = 0; offset != -1; ++depth) {
        if (d->tooDeep(depth))
            return false;
        s->push(offset);
        PDiskTreeNodeRef node = d->readNode(offset);
        if (!node)
            return false;
        const int i = node->lowerBound(k, d->compare);
        if (i < node->count && d->compare(k, node->getKey(i)) == 0)
            return s->deliver(node.data(), i);
        s->setPosition(i);
        offset = node->children[i];
    }
    s->found = false;
    return false;
}

bool PBTreeOnDiskPrivate::placeAtEnd(PDiskTreeSearchCPrivate *s, bool last)
{
    s->reset();
    if (!usable())
        return false;
    qint64 offset = info.rootOffset;
    for (int depth = 0; offset != -1; ++depth) {
        if (tooDeep(depth))
            return false;
        s->push(offset);
        PDiskTreeNodeRef node = readNode(offset);
        if (!node)
            return false;
        if (node->isLeaf())
            return node->count > 0 && s->deliver(node.data(), last ? node->count - 1 : 0);
        const int i = last ? node->count : 0;
        s->setPosition(i);
        offset = node->children[size_t(i)];
    }
    return false;
}

bool PBTreeOnDisk::firstEntry(PDiskTreeSearchC &search)
{
    return d->placeAtEnd(search.d, false);
}

bool PBTreeOnDisk::lastEntry(PDiskTreeSearchC &search)
{
    return d->placeAtEnd(search.d, true);
}

bool PBTreeOnDisk::nextEntry(PDiskTreeSearchC &search)
{
    PDiskTreeSearchCPrivate *s = search.d;
    if (!d->usable() || s->pathOffsets.isEmpty() || s->currentNode() == -1)
        return false;
    qint64 offset = s->currentNode();
    int e = s->currentPosition() + (s->found ? 1 : 0);
    bool ascending = false;
    for (;;) {
        PDiskTreeNodeRef node = d->readNode(offset);
        if (!node) {
            d->nodeNotRead();
            return false;
        }
        if (e <= node->count) {
            if (!ascending && node->children[e] != -1) {
                if (d->tooDeep(int(s->pathOffsets.size())))
                    return false;
                s->setPosition(e);
                offset = node->children[e];
                s->push(offset);
                e = 0;
                continue;
            }
            if (e < node->count)
                return s->deliver(node.data(), e);
        }
        s->pop();
        if (s->pathOffsets.isEmpty())
            return false;
        offset = s->currentNode();
        e = s->currentPosition();
        ascending = true;
    }
}

bool PBTreeOnDisk::prevEntry(PDiskTreeSearchC &search)
{
    PDiskTreeSearchCPrivate *s = search.d;
    if (!d->usable() || s->pathOffsets.isEmpty() || s->currentNode() == -1)
        return false;
    qint64 offset = s->currentNode();
    int e = s->currentPosition();
    bool ascending = false;
    for (;;) {
        PDiskTreeNodeRef node = d->readNode(offset);
        if (!node) {
            d->nodeNotRead();
            return false;
        }
        if (e >= 0 && e <= node->count) {
            if (!ascending && node->children[e] != -1) {
                if (d->tooDeep(int(s->pathOffsets.size())))
                    return false;
                s->setPosition(e);
                const qint64 childOffset = node->children[e];
                PDiskTreeNodeRef child = d->readNode(childOffset);
                if (!child) {
                    d->nodeNotRead();
                    return false;
                }
                e = child->count;
                s->push(childOffset);
                offset = childOffset;
                continue;
            }
            if (e > 0)
                return s->deliver(node.data(), e - 1);
        }
        s->pop();
        if (s->pathOffsets.isEmpty())
            return false;
        offset = s->currentNode();
        e = s->currentPosition();
        ascending = true;
    }
}
