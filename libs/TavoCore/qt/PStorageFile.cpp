#include "TavoCore/qt/PStorageFile.h"

#include "TavoCore/qt/PEngineHandler.h"
#include "TavoCore/qt/PFile.h"
#include "TavoCore/qt/PFileIoC.h"
#include "TavoCore/qt/PFileIoPagedC.h"
#include "TavoCore/qt/PLittleEndian.h"
#include "TavoCore/qt/PRecursiveMutex.h"
#include "TavoCore/qt/PStorageLog.h"

#include <QHash>
#include <QSet>

#include <climits>
#include <cstring>

MZCOM_LOG_CATEGORY(s_log, "tessaro.libs.TavoCore.qt.PStorageFile");

namespace {

constexpr int extentSlots = 32;
constexpr int segmentMagic = 9999;
// Data bytes of one segment of a sizeable buffer, and the first used count
// a reader refuses.
constexpr int maxSegmentData = 9999999;
constexpr int segmentUsedLimit = 10000000;
// Remainders of a free extent below this are handed out with the block.
constexpr int minRemainder = 8;

} // namespace

// A free-space node: up to 32 free extents, sorted by offset and coalesced,
// and the offset of the next node of the ring.
struct StorageNode {
    quint16 magic = PStorageFile::nodeMagic;
    qint64 offsets[extentSlots] = {};
    qint32 sizes[extentSlots] = {};
    qint32 count = 0;
    qint64 next = -1;

    // First fit; size grows when the whole extent is handed out.
    qint64 takeExtent(int &size);
    bool addExtent(qint64 position, int size);
    void mergeWithNext(int index);
    void removeAt(int index);

    // The node's bytes in the file, without the unused tail.
    void encode(char *out, int width) const;
    void decode(const char *in, int width);
};

qint64 StorageNode::takeExtent(int &size)
{
    for (int i = 0; i < count; ++i) {
        if (sizes[i] < size)
            continue;
        const qint64 result = offsets[i];
        const int remainder = sizes[i] - size;
        if (remainder >= minRemainder) {
            offsets[i] += size;
            sizes[i] = remainder;
        } else {
            size += remainder;
            removeAt(i);
        }
        return result;
    }
    return -1;
}

bool StorageNode::addExtent(qint64 position, int size)
{
    for (int i = 0; i < count; ++i) {
        if (position == offsets[i] + sizes[i]) {
            sizes[i] += size;
            mergeWithNext(i);
            return true;
        }
        if (position + size == offsets[i]) {
            offsets[i] = position;
            sizes[i] += size;
            return true;
        }
    }
    if (count >= extentSlots)
        return false;
    int at = 0;
    while (at < count && offsets[at] <= position)
        ++at;
    for (int i = count; i > at; --i) {
        offsets[i] = offsets[i - 1];
        sizes[i] = sizes[i - 1];
    }
    offsets[at] = position;
    sizes[at] = size;
    ++count;
    return true;
}

void StorageNode::mergeWithNext(int index)
{
    if (index + 1 < count && offsets[index] + sizes[index] == offsets[index + 1]) {
        sizes[index] += sizes[index + 1];
        removeAt(index + 1);
    }
}

void StorageNode::removeAt(int index)
{
    for (int i = index; i + 1 < count; ++i) {
        offsets[i] = offsets[i + 1];
        sizes[i] = sizes[i + 1];
    }
    --count;
}

using namespace PLittleEndian;

void StorageNode::encode(char *out, int width) const
{
    putInt32(out, qint32(magic));
    for (qint64 offset : offsets)
        putOffset(out, offset, width);
    for (qint32 size : sizes)
        putInt32(out, size);
    putInt32(out, count);
    putOffset(out, next, width);
}

void StorageNode::decode(const char *in, int width)
{
    magic = quint16(takeInt32(in));
    for (qint64 &offset : offsets)
        offset = takeOffset(in, width);
    for (qint32 &size : sizes)
        size = takeInt32(in);
    count = takeInt32(in);
    next = takeOffset(in, width);
}

// ---------------------------------------------------------------------------

class PStorageFilePrivate : public PPrivateData<PStorageFile>
{
public:
    explicit PStorageFilePrivate(PStorageFile *owner) : PPrivateData(owner) {}

    bool init();
    void setLayout();
    bool readNode(qint64 position);
    bool writeNode();
    bool writeAllocationHeader(qint64 position, int size);
    int readAllocationHeader(qint64 position);
    qint64 allocateAtEnd(int size);
    bool deallocateFromEnd(qint64 position, int size);
    qint64 allocateBlock(int size);
    bool freeBlock(qint64 position, int size);
    bool addFreeNode(qint64 position, int size);
    bool unlinkNode();

    // Logs, then closes the file.
    bool fail(const QString &text);
    bool usable() { return open && io() && io()->isValid(); }
    PFileIoBaseC *io() const { return binary ? binary->io() : nullptr; }
    // Where blocks may begin: behind the header and the first node.
    qint64 dataAreaStart() const { return firstNodePos + nodeSize; }
    // Upper bound of the nodes a ring can have, so that walks of a damaged
    // ring end.
    qint64 maxRingNodes() const { return end / qMax(nodeSize, 1) + 2; }
    bool isPlausibleNode(const StorageNode &node) const;

    // Sizeable buffers
    struct Segment {
        qint64 pos = -1;
        qint32 capacity = 0;
        qint64 oldNext = -1;
        qint64 dataStart = 0; // index into the caller's array
    };
    bool readSegmentHeader(qint64 pos, Segment &segment);
    bool writeSegmentTail(const Segment &segment, qint32 used, qint64 next, const QByteArray &data);
    qint64 saveNewBuffer(const QByteArray &data, qint64 start, int *status);

    PRecursiveMutex lock;
    PRefPtr<PFileBinaryC> binary;
    // Every free-space node read or written, by position: walks of the ring
    // then read nothing from the file. Nodes leave it when they leave the
    // ring; the file is written through on every change.
    QHash<qint64, StorageNode> ringNodes;
    qint64 root = -1;
    qint64 end = -1;
    qint64 curNodePos = -1;
    StorageNode node;
    bool open = true;
    bool wide = true;
    int offsetSize = 8;
    int nodeSize = 0;
    qint64 firstNodePos = 0;
    qint64 rootFieldPos = 0;
    qint64 endFieldPos = 0;
    QByteArray scratch; // read buffer of readRaw
};

bool PStorageFilePrivate::fail(const QString &text)
{
    PSTORAGE_ERROR(s_log, text);
    m_owner->close();
    return false;
}

void PStorageFilePrivate::setLayout()
{
    offsetSize = wide ? 8 : 4;
    firstNodePos = wide ? 24 : 12;
    rootFieldPos = wide ? 4 : 0;
    endFieldPos = wide ? 12 : 4;
    nodeSize = offsetSize * 33 + 140;
}

bool PStorageFilePrivate::init()
{
    PStorageFile *q = m_owner;
    if (!usable())
        return false;
    if (io()->isEmpty()) {
        wide = true;
        setLayout();
        root = -1;
        end = firstNodePos + nodeSize;
        if (!q->seek(0)) {
            PSTORAGE_ERROR(s_log, QStringLiteral("Can't seek to location %1").arg(0));
            return false;
        }
        if (!q->writeInt32(int(PStorageFile::fileMagic))) {
            PSTORAGE_ERROR(s_log, QStringLiteral("Can't write magic number %1").arg(PStorageFile::fileMagic));
            return false;
        }
        if (!q->writeOffset(root) || !q->writeOffset(end) || !q->writeInt32(nodeSize)) {
            PSTORAGE_ERROR(s_log, QStringLiteral("Can't write on location %1").arg(q->d->io()->pos()));
            return false;
        }
        curNodePos = firstNodePos;
        node = StorageNode();
        node.next = firstNodePos;
        return writeNode();
    }

    if (!q->seek(0))
        PSTORAGE_ERROR(s_log, QStringLiteral("Can't seek to location %1").arg(0));
    quint32 magic = 0;
    if (q->readUInt32(magic) && magic == PStorageFile::fileMagic) {
        wide = true;
    } else {
        wide = false;
        q->seek(0);
    }
    setLayout();
    qint32 storedNodeSize = 0;
    if (!q->readOffset(root) || !q->readOffset(end) || !q->readInt32(storedNodeSize)) {
        PSTORAGE_ERROR(s_log, QStringLiteral("Can't read on location %1").arg(io()->pos()));
        return false;
    }
    if (storedNodeSize != nodeSize) {
        PSTORAGE_ERROR(s_log, QStringLiteral("Invalid node size"));
        return false;
    }
    // A damaged header must not send allocations or reads outside the file.
    if (end < dataAreaStart() || end > PFileIoPagedC::maxOffset || root < -1
        || (root != -1 && (root < dataAreaStart() + 4 || root >= end))) {
        PSTORAGE_ERROR(s_log, QStringLiteral("Invalid header in file %1 (root %2, end %3)")
                                  .arg(q->fileName())
                                  .arg(root)
                                  .arg(end));
        return false;
    }
    return readNode(firstNodePos);
}

bool PStorageFilePrivate::isPlausibleNode(const StorageNode &n) const
{
    if (n.count < 0 || n.count > extentSlots)
        return false;
    if (n.next < firstNodePos || n.next + nodeSize > end)
        return false;
    for (int i = 0; i < n.count; ++i)
        if (n.sizes[i] <= 0 || n.offsets[i] < dataAreaStart() || n.offsets[i] + n.sizes[i] > end)
            return false;
    return true;
}

bool PStorageFilePrivate::readNode(qint64 position)
{
    PStorageFile *q = m_owner;
    curNodePos = position;
    const auto known = ringNodes.constFind(position);
    if (known != ringNodes.constEnd()) {
        node = *known;
        return true;
    }
    if (position < firstNodePos || position + nodeSize > end)
        return fail(QStringLiteral("Can't read node on location %1").arg(position));
    if (!q->seek(position))
        return fail(QStringLiteral("Can't seek to location %1").arg(position));
    const int length = nodeSize - 4; // without the unused tail
    QByteArray bytes(length, Qt::Uninitialized);
    if (!q->readRaw(bytes.data(), length))
        return fail(QStringLiteral("Can't read node on location %1").arg(position));
    StorageNode read;
    read.decode(bytes.constData(), offsetSize);
    node = read;
    if ((node.magic & 0xFFFF) != PStorageFile::nodeMagic)
        return fail(QStringLiteral("Invalid magic number in file %1").arg(q->fileName()));
    if (!isPlausibleNode(node)) {
        node = StorageNode();
        return fail(QStringLiteral("Invalid free-space node on location %1 in file %2").arg(position).arg(q->fileName()));
    }
    ringNodes.insert(position, node);
    return true;
}

bool PStorageFilePrivate::writeNode()
{
    PStorageFile *q = m_owner;
    if (!q->seek(curNodePos))
        return fail(QStringLiteral("Can't seek to location %1").arg(curNodePos));
    const int length = nodeSize - 4;
    QByteArray bytes(length, Qt::Uninitialized);
    node.encode(bytes.data(), offsetSize);
    if (!q->writeRaw(bytes.constData(), uint(length))) {
        ringNodes.remove(curNodePos);
        return fail(QStringLiteral("Can't write node on location %1").arg(curNodePos));
    }
    ringNodes.insert(curNodePos, node);
    return true;
}

bool PStorageFilePrivate::writeAllocationHeader(qint64 position, int size)
{
    PStorageFile *q = m_owner;
    if (!q->seek(position))
        return fail(QStringLiteral("Can't seek to location %1").arg(position));
    if (!q->writeInt32(size))
        return fail(QStringLiteral("Can't write to location %1").arg(position));
    return true;
}

int PStorageFilePrivate::readAllocationHeader(qint64 position)
{
    PStorageFile *q = m_owner;
    if (!q->seek(position)) {
        fail(QStringLiteral("Can't seek to location %1").arg(position));
        return -1;
    }
    qint32 size = 0;
    if (!q->readInt32(size)) {
        fail(QStringLiteral("Can't read from location %1").arg(position));
        return -1;
    }
    return size;
}

qint64 PStorageFilePrivate::allocateAtEnd(int size)
{
    PStorageFile *q = m_owner;
    const qint64 result = end;
    end += size;
    if (!q->seek(endFieldPos)) {
        fail(QStringLiteral("Can't seek to location %1").arg(endFieldPos));
        return -1;
    }
    if (!q->writeOffset(end)) {
        fail(QStringLiteral("Can't write node on location %1").arg(endFieldPos));
        return -1;
    }
    return result;
}

bool PStorageFilePrivate::deallocateFromEnd(qint64 position, int size)
{
    PStorageFile *q = m_owner;
    if (position + size < end)
        return false;
    end = position;
    if (!q->seek(endFieldPos))
        fail(QStringLiteral("Can't seek to location %1").arg(endFieldPos));
    else if (!q->writeOffset(end))
        fail(QStringLiteral("Can't write node on location %1").arg(endFieldPos));
    return true;
}

qint64 PStorageFilePrivate::allocateBlock(int size)
{
    int blockSize = (size + 7) & ~3;
    const qint64 start = curNodePos;
    qint64 block = -1;
    for (qint64 steps = 0;; ++steps) {
        block = node.takeExtent(blockSize);
        if (block != -1 || node.next == start)
            break;
        if (steps > maxRingNodes()) {
            fail(QStringLiteral("Free-space ring of file %1 does not close").arg(m_owner->fileName()));
            break;
        }
        if (!readNode(node.next))
            break;
    }
    if (!open)
        return -1;
    if (block == -1) {
        block = allocateAtEnd(blockSize);
    } else if (node.count > 0 || (curNodePos == firstNodePos && node.next == firstNodePos)) {
        writeNode();
    } else {
        unlinkNode(); // an emptied node leaves the ring
    }
    if (!open || block == -1)
        return -1;
    if (!writeAllocationHeader(block, blockSize))
        return -1;
    return block + 4;
}

bool PStorageFilePrivate::unlinkNode()
{
    if (curNodePos == firstNodePos) {
        // The first node has a fixed place: the next node's content moves in.
        const qint64 nextPos = node.next;
        if (!readNode(nextPos))
            return false;
        curNodePos = firstNodePos;
        ringNodes.remove(nextPos);
        if (!writeNode())
            return false;
        return freeBlock(nextPos, nodeSize);
    }
    const qint64 removed = curNodePos;
    const qint64 after = node.next;
    if (!readNode(firstNodePos))
        return false;
    for (qint64 steps = 0; node.next != removed; ++steps) {
        if (node.next == firstNodePos || steps > maxRingNodes())
            return fail(QStringLiteral("Free-space node %1 is not in the ring of file %2")
                            .arg(removed)
                            .arg(m_owner->fileName()));
        if (!readNode(node.next))
            return false;
    }
    node.next = after;
    ringNodes.remove(removed);
    if (!writeNode())
        return false;
    return freeBlock(removed, nodeSize);
}

bool PStorageFilePrivate::freeBlock(qint64 position, int size)
{
    if (deallocateFromEnd(position, size))
        return true;
    if (!open)
        return false;
    const qint64 start = curNodePos;
    for (qint64 steps = 0;; ++steps) {
        if (node.addExtent(position, size))
            return writeNode();
        if (node.next == start || steps > maxRingNodes() || !readNode(node.next))
            break;
    }
    return addFreeNode(position, size);
}

bool PStorageFilePrivate::addFreeNode(qint64 position, int size)
{
    const qint64 block = allocateBlock(nodeSize - 4);
    if (block == -1)
        return false;
    const qint64 newPos = block - 4;
    const qint64 oldNext = node.next;
    node.next = newPos;
    if (!writeNode())
        return false;
    curNodePos = newPos;
    node = StorageNode();
    node.next = oldNext;
    node.addExtent(position, size);
    return writeNode();
}

// ---------------------------------------------------------------------------
// PStorageFile

PStorageFile::PStorageFile(const PString &fileName, QIODevice::OpenMode mode, int pageSize, int cacheSize)
    : d(new PStorageFilePrivate(this))
{
    // Qt truncates a file opened write-only; a storage file is always read as
    // well, and a file that then fails to open must keep its content.
    if ((mode & QIODevice::WriteOnly)
        && !(mode & (QIODevice::ReadOnly | QIODevice::Append | QIODevice::Truncate | QIODevice::NewOnly)))
        mode |= QIODevice::ReadOnly;

    auto *file = new PFile(fileName);
    if (!file->open(mode | QIODevice::Unbuffered)) {
        MZCOM_LOG(s_log, mzComLogInfo, QStringLiteral("open failed for %1").arg(fileName));
        close();
    }
    PFileIoBaseC *io;
    if (pageSize <= 0)
        io = new PFileIoC(file, true);
    else
        io = new PFileIoPagedC(file, true, pageSize, cacheSize);
    d->binary = new PFileBinaryC(PRefPtr<PFileIoBaseC>(io));

    PRecursiveMutexLocker locker(&d->lock);
    if (!d->init()) {
        MZCOM_LOG(s_log, mzComLogInfo, QStringLiteral("init failed for %1").arg(fileName));
        close();
    }
}

PStorageFile::~PStorageFile()
{
    delete d;
}

bool PStorageFile::seek(qint64 position)
{
    PRecursiveMutexLocker locker(&d->lock);
    if (!d->usable())
        return false;
    return d->io()->seekTo(position);
}

bool PStorageFile::writeInt32(int value)
{
    PRecursiveMutexLocker locker(&d->lock);
    return d->open && d->binary->writeInt32(value);
}

bool PStorageFile::readUInt32(quint32 &value)
{
    PRecursiveMutexLocker locker(&d->lock);
    if (d->open && d->binary->readUInt32(value))
        return true;
    value = 0;
    return false;
}

bool PStorageFile::readInt32(qint32 &value)
{
    PRecursiveMutexLocker locker(&d->lock);
    if (d->open && d->binary->readInt32(value))
        return true;
    value = 0;
    return false;
}

bool PStorageFile::writeInt16(int value)
{
    PRecursiveMutexLocker locker(&d->lock);
    return d->open && d->binary->writeInt16(value);
}

bool PStorageFile::readUInt16(quint16 &value)
{
    PRecursiveMutexLocker locker(&d->lock);
    if (d->open && d->binary->readUInt16(value))
        return true;
    value = 0;
    return false;
}

bool PStorageFile::writeOffset(qint64 value)
{
    PRecursiveMutexLocker locker(&d->lock);
    if (!d->open)
        return false;
    return d->wide ? d->binary->writeInt64(value) : d->binary->writeInt32(int(value));
}

bool PStorageFile::readOffset(qint64 &value)
{
    PRecursiveMutexLocker locker(&d->lock);
    bool ok = false;
    if (d->open) {
        if (d->wide) {
            ok = d->binary->readInt64(value);
        } else {
            qint32 narrow = 0;
            ok = d->binary->readInt32(narrow);
            if (ok)
                value = narrow; // sign-extended: 0xFFFFFFFF reads as -1
        }
    }
    if (!ok)
        value = -1;
    return ok;
}

bool PStorageFile::writeBytes(const QByteArray &data)
{
    PRecursiveMutexLocker locker(&d->lock);
    return d->open && d->io()->write(data) == data.size();
}

bool PStorageFile::readBytes(QByteArray &data, uint n)
{
    PRecursiveMutexLocker locker(&d->lock);
    if (!d->open || n > uint(INT_MAX))
        return false;
    const int count = d->io()->read(data, int(n));
    if (count != int(n))
        return false;
    data.resize(int(n));
    return true;
}

bool PStorageFile::writeRaw(const char *data, uint n)
{
    PRecursiveMutexLocker locker(&d->lock);
    if (!d->usable() || n > uint(INT_MAX))
        return false;
    return d->io()->write(QByteArray::fromRawData(data, int(n))) == int(n);
}

bool PStorageFile::readRaw(char *data, int n)
{
    PRecursiveMutexLocker locker(&d->lock);
    if (!d->usable() || n < 0)
        return false;
    if (d->io()->read(d->scratch, n) != n || d->scratch.size() < n)
        return false;
    memcpy(data, d->scratch.constData(), size_t(n));
    return true;
}

bool PStorageFile::isOpen()
{
    return d->open && d->io() && d->io()->isValid();
}

void PStorageFile::close()
{
    PRecursiveMutexLocker locker(&d->lock);
    d->open = false;
    // What the file cache holds of the file may no longer match it.
    const QString name = fileName();
    if (!name.isEmpty())
        invalidateCachedFile(name);
}

void PStorageFile::closeDevice()
{
    PRecursiveMutexLocker locker(&d->lock);
    if (d->io())
        d->io()->close();
}

QIODevice::OpenMode PStorageFile::openMode()
{
    return d->io() ? d->io()->openMode() : QIODevice::NotOpen;
}

bool PStorageFile::flush()
{
    PRecursiveMutexLocker locker(&d->lock);
    return d->io() && d->io()->flush();
}

QString PStorageFile::fileName()
{
    PRecursiveMutexLocker locker(&d->lock);
    return d->io() ? d->io()->fileName() : QString();
}

int PStorageFile::offsetSize() const
{
    return d->offsetSize;
}

qint64 PStorageFile::rootOffset()
{
    PRecursiveMutexLocker locker(&d->lock);
    return d->root;
}

qint64 PStorageFile::endOffset()
{
    PRecursiveMutexLocker locker(&d->lock);
    return d->end;
}

qint64 PStorageFile::allocate(int size)
{
    PRecursiveMutexLocker locker(&d->lock);
    if (!d->open || size < 0 || size > INT_MAX - 8)
        return -1;
    const qint64 block = d->allocateBlock(size);
    if (d->root == -1 && block != -1) {
        d->root = block;
        if (!seek(d->rootFieldPos))
            d->fail(QStringLiteral("Can't seek to location %1").arg(d->rootFieldPos));
        else if (!writeOffset(d->root))
            d->fail(QStringLiteral("Can't write on location %1").arg(d->rootFieldPos));
    }
    return block;
}

void PStorageFile::deallocate(qint64 offset)
{
    PRecursiveMutexLocker locker(&d->lock);
    if (offset == -1 || offset == d->root || !d->open)
        return;
    const qint64 block = offset - 4;
    if (block < d->dataAreaStart() || block >= d->end) {
        PSTORAGE_ERROR(s_log, QStringLiteral("No block at location %1").arg(offset));
        return;
    }
    const int size = d->readAllocationHeader(block);
    if (size == -1)
        return;
    // A size field that cannot belong to a block (a damaged file, or an
    // offset that is no block) must not reach the free space.
    if (size < 4 || size % 4 != 0 || block + size > d->end) {
        PSTORAGE_ERROR(s_log, QStringLiteral("Invalid block size %1 at location %2").arg(size).arg(block));
        return;
    }
    d->freeBlock(block, size);
}

// ---------------------------------------------------------------------------
// Sizeable buffers

int PStorageFile::sizeableBufferMagic()
{
    return segmentMagic;
}

bool PStorageFilePrivate::readSegmentHeader(qint64 pos, Segment &segment)
{
    PStorageFile *q = m_owner;
    if (pos < dataAreaStart() || pos >= end || !q->seek(pos))
        return false;
    qint32 magic = 0;
    qint32 used = 0;
    if (!q->readInt32(magic) || magic != segmentMagic)
        return false;
    if (!q->readInt32(segment.capacity) || !q->readInt32(used) || !q->readOffset(segment.oldNext)
        || segment.capacity < 0)
        return false;
    segment.pos = pos;
    return true;
}

bool PStorageFilePrivate::writeSegmentTail(const Segment &segment, qint32 used, qint64 next, const QByteArray &data)
{
    PStorageFile *q = m_owner;
    return q->seek(segment.pos + 8) && q->writeInt32(used) && q->writeOffset(next)
           && q->writeRaw(data.constData() + segment.dataStart, uint(used));
}

qint64 PStorageFilePrivate::saveNewBuffer(const QByteArray &data, qint64 start, int *status)
{
    PStorageFile *q = m_owner;
    // Segments of the maximal size while 10,000,000 bytes or more are left;
    // the segments behind the first are written before it.
    QList<qint64> starts;
    qint64 s = start;
    while (data.size() - s >= segmentUsedLimit) {
        starts.append(s);
        s += maxSegmentData;
    }
    starts.append(s);

    QList<qint64> written;
    qint64 next = -1;
    for (qsizetype k = starts.size() - 1; k >= 0; --k) {
        const int len = int(k == starts.size() - 1 ? data.size() - starts.at(k) : maxSegmentData);
        const qint64 offset = q->allocate(len + offsetSize + 12);
        const bool ok = offset != -1 && q->seek(offset) && q->writeInt32(segmentMagic) && q->writeInt32(len)
                        && q->writeInt32(len) && q->writeOffset(next)
                        && q->writeRaw(data.constData() + starts.at(k), uint(len));
        if (!ok) {
            // Give back what this chain took.
            q->deallocate(offset);
            for (qint64 w : std::as_const(written))
                q->deallocate(w);
            *status = -1;
            return -1;
        }
        written.append(offset);
        next = offset;
    }
    return next;
}

int PStorageFile::readSizeableBuffer(qint64 offset, QByteArray &data)
{
    PRecursiveMutexLocker locker(&d->lock);
    // Every segment occupies at least its 12 + W header bytes of the file, so
    // a longer chain is a damaged one (it may run in a circle).
    const qint64 maxSegments = d->end / (12 + d->offsetSize) + 1;
    qint64 pos = offset;
    for (qint64 steps = 0;; ++steps) {
        const bool reachable = pos >= d->dataAreaStart() && pos < d->end && steps < maxSegments && seek(pos);
        qint32 magic = 0;
        qint32 capacity = 0;
        qint32 used = 0;
        qint64 next = -1;
        if (reachable && !(readInt32(magic) && readInt32(capacity) && readInt32(used) && readOffset(next))) {
            PSTORAGE_ERROR(s_log, QStringLiteral("read error in readSizeableBuffer"));
            close();
            return -1;
        }
        if (!reachable || magic != segmentMagic || used < 0 || used >= segmentUsedLimit) {
            PSTORAGE_ERROR(s_log, QStringLiteral("Invalid magic number in readSizeableBuffer"));
            return -2;
        }
        const qsizetype old = data.size();
        data.resize(old + used);
        if (!readRaw(data.data() + old, used))
            return -1;
        if (next == -1)
            return 1;
        pos = next;
    }
}

qint64 PStorageFile::saveSizeableBuffer(qint64 offset, const QByteArray &data, int start, int *status)
{
    PRecursiveMutexLocker locker(&d->lock);
    int localStatus = 1;
    int &st = status ? *status : localStatus;
    st = 1;
    if (start < 0 || start > data.size()) {
        st = -1;
        return -1;
    }
    if (offset == -1)
        return d->saveNewBuffer(data, start, &st);

    // Walk the existing chain as far as the content needs it, then write the
    // segments from the last to the first, as a rewrite never moves data.
    using Segment = PStorageFilePrivate::Segment;
    QList<Segment> chain;
    QSet<qint64> seen;
    qint64 pos = offset;
    qint64 dataStart = start;
    qint64 tail = -1;       // next of the last segment when the content goes on
    qint32 lastUsed = -1;   // used count of the last segment when the content ends there
    for (;;) {
        Segment segment;
        if (seen.contains(pos) || !d->readSegmentHeader(pos, segment)) {
            PSTORAGE_ERROR(s_log, QStringLiteral("Invalid magic number in saveSizeableBuffer"));
            st = -2;
            if (chain.isEmpty())
                return -1;
            tail = -1; // the chain ends at the segment before
            break;
        }
        seen.insert(pos);
        segment.dataStart = dataStart;
        chain.append(segment);
        const qint64 rest = data.size() - dataStart;
        if (rest <= segment.capacity) {
            lastUsed = qint32(rest);
            break;
        }
        dataStart += segment.capacity;
        if (segment.oldNext == -1) {
            tail = d->saveNewBuffer(data, dataStart, &st);
            break;
        }
        pos = segment.oldNext;
    }

    bool written = true;
    for (qsizetype k = chain.size() - 1; k >= 0; --k) {
        const Segment &segment = chain.at(k);
        if (k == chain.size() - 1 && lastUsed >= 0) {
            written = d->writeSegmentTail(segment, lastUsed, -1, data) && written;
            // The tail the content no longer needs; never a segment of this
            // chain, even in a damaged file.
            if (!seen.contains(segment.oldNext))
                deallocateSizeableBuffer(segment.oldNext);
        } else {
            const qint64 next = k == chain.size() - 1 ? tail : chain.at(k + 1).pos;
            written = d->writeSegmentTail(segment, segment.capacity, next, data) && written;
        }
    }
    if (!written && st == 1)
        st = -1;
    return offset;
}

bool PStorageFile::deallocateSizeableBuffer(qint64 offset)
{
    PRecursiveMutexLocker locker(&d->lock);
    if (offset == -1)
        return true;
    // Collect the chain first and release it from its end, so that a damaged
    // chain that runs in a circle releases no block twice.
    QList<qint64> chain;
    QSet<qint64> seen;
    for (qint64 pos = offset; pos != -1 && !seen.contains(pos);) {
        qint32 magic = 0;
        if (pos < d->dataAreaStart() || pos >= d->end || !seek(pos) || !readInt32(magic) || magic != segmentMagic) {
            if (chain.isEmpty())
                return false;
            break;
        }
        qint32 capacity = 0;
        qint32 used = 0;
        qint64 next = -1;
        if (!readInt32(capacity) || !readInt32(used) || !readOffset(next))
            break;
        chain.append(pos);
        seen.insert(pos);
        pos = next;
    }
    for (qsizetype k = chain.size() - 1; k >= 0; --k)
        deallocate(chain.at(k));
    return true;
}
