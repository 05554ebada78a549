#include "TavoCore/qt/PBTree.h"

#include "TavoCore/qt/PDiskTree.h"
#include "TavoCore/qt/PStorageFile.h"
#include "TavoCore/qt/PStorageLog.h"

MZCOM_LOG_CATEGORY(s_log, "tessaro.libs.TavoCore.qt.PBTree");

namespace {

constexpr int listMagic = 9999;
constexpr int listCapacity = 10;
constexpr quint32 maxKeyBufferLength = 99999999;

} // namespace

PBTreeItemBase::~PBTreeItemBase() = default;

PBTreeItemRaw::PBTreeItemRaw(const QByteArray &key) : m_key(key) {}

PBTreeItemRaw::~PBTreeItemRaw() = default;

PBTreeItemBase *PBTreeItemRaw::clone() const
{
    auto *copy = new PBTreeItemRaw(m_key);
    copy->m_value = m_value;
    return copy;
}

// ---------------------------------------------------------------------------

class PBTreePrivate : public PPrivateData<PBTree>
{
public:
    explicit PBTreePrivate(PBTree *owner) : PPrivateData(owner) {}
    ~PBTreePrivate() override { drop(); }

    // An entry list's header.
    struct ListHeader {
        qint32 magic = 0;
        qint32 capacity = 0;
        qint32 count = 0;
        qint32 reserved = 0;
        qint64 next = -1;
    };
    // An entry of a list.
    struct Entry {
        qint64 keyOffset = -1;
        qint32 flag = 0;
        qint64 valueOffset = -1;
    };

    void drop();
    int w() const { return dataFile->offsetSize(); }
    qint64 listSize() const { return w() + 16 + listCapacity * (2 * w() + 4); }
    qint64 entryPosition(qint64 list, int i) const { return list + 16 + w() + i * (2 * w() + 4); }
    // Lists of a damaged file may lead in a circle: no chain is longer than
    // the lists the file can hold.
    qint64 maxLists() const { return dataFile->endOffset() / listSize() + 1; }
    bool readListHeader(qint64 list, ListHeader &header);
    bool readEntry(qint64 position, Entry &entry);
    bool writeEntry(qint64 position, const Entry &entry);

    qint64 AddToEntryList(qint64 list, const QByteArray &key, qint64 &entryPos);
    qint64 FindEntryHelper(qint64 list, const QByteArray &key);
    int LoadBuffer(qint64 offset, QByteArray &data);
    qint64 SaveBuffer(qint64 offset, const QByteArray &data, unsigned start);
    int readKeyBuffer(qint64 offset, QByteArray &out);
    qint64 writeKeyBuffer(const QByteArray &key);
    int loadItem(qint64 position, PBTreeItemBase &item);
    int saveItemValue(qint64 position, const PBTreeItemBase &item);

    PRefPtr<PStorageFile> dataFile;
    PRefPtr<PStorageFile> treeFile;
    PRefPtr<PBTreeOnDisk> btree;
    int keyLength = 80;
};

void PBTreePrivate::drop()
{
    btree.reset();
    treeFile.reset();
    dataFile.reset();
}

bool PBTreePrivate::readListHeader(qint64 list, ListHeader &h)
{
    PStorageFile *f = dataFile.data();
    if (list < 0 || list >= f->endOffset() || !f->seek(list))
        return false;
    return f->readInt32(h.magic) && f->readInt32(h.capacity) && f->readInt32(h.count) && f->readInt32(h.reserved)
           && f->readOffset(h.next);
}

bool PBTreePrivate::readEntry(qint64 position, Entry &e)
{
    PStorageFile *f = dataFile.data();
    return f->seek(position) && f->readOffset(e.keyOffset) && f->readInt32(e.flag) && f->readOffset(e.valueOffset);
}

bool PBTreePrivate::writeEntry(qint64 position, const Entry &e)
{
    PStorageFile *f = dataFile.data();
    return f->seek(position) && f->writeOffset(e.keyOffset) && f->writeInt32(e.flag) && f->writeOffset(e.valueOffset);
}

qint64 PBTreePrivate::writeKeyBuffer(const QByteArray &key)
{
    PStorageFile *f = dataFile.data();
    const qint64 offset = f->allocate(int(key.size()) + 9);
    if (offset == -1)
        return -1;
    if (!f->seek(offset) || !f->writeInt32(int(key.size())) || !f->writeInt32(int(key.size()))
        || !f->writeRaw(key.constData(), uint(key.size()))) {
        f->deallocate(offset);
        return -1;
    }
    return offset;
}

int PBTreePrivate::readKeyBuffer(qint64 offset, QByteArray &out)
{
    out.clear();
    if (offset == -1)
        return -1;
    PStorageFile *f = dataFile.data();
    qint32 capacity = 0;
    qint32 length = 0;
    if (!f->seek(offset) || !f->readInt32(capacity) || !f->readInt32(length) || quint32(length) > maxKeyBufferLength
        || offset + 8 + length > f->endOffset())
        return -1;
    QByteArray bytes(length, Qt::Uninitialized);
    if (!f->readRaw(bytes.data(), length))
        return -1;
    out = bytes;
    return 1;
}

qint64 PBTreePrivate::AddToEntryList(qint64 list, const QByteArray &key, qint64 &entryPos)
{
    PStorageFile *f = dataFile.data();
    auto newList = [this, f]() -> qint64 {
        const qint64 offset = f->allocate(int(listSize()));
        if (offset == -1)
            return -1;
        if (!f->seek(offset) || !f->writeInt32(listMagic) || !f->writeInt32(listCapacity) || !f->writeInt32(0)
            || !f->writeInt32(0) || !f->writeOffset(-1))
            return -1;
        return offset;
    };
    if (list == -1 && (list = newList()) == -1)
        return -1;

    // Append behind the last used slot of the first list that has room; when
    // every list is full, a new list is linked from the last one.
    const qint64 first = list;
    for (qint64 steps = 0;; ++steps) {
        ListHeader h;
        if (!readListHeader(list, h) || h.magic != listMagic) {
            PSTORAGE_ERROR(s_log, QStringLiteral("Invalid magicnumber (AddLink)"));
            return list == first ? -1 : first;
        }
        if (h.count < 0 || h.capacity < 0 || h.capacity > 1000 || steps > maxLists()) {
            PSTORAGE_ERROR(s_log, QStringLiteral("Invalid entry list at %1").arg(list));
            return list == first ? -1 : first;
        }
        if (h.count < h.capacity) {
            // A key that cannot be stored would leave an entry no lookup finds.
            const qint64 keyOffset = writeKeyBuffer(key);
            if (keyOffset == -1)
                return list == first ? -1 : first;
            const qint64 position = entryPosition(list, h.count);
            if (!f->seek(list + 8) || !f->writeInt32(h.count + 1) || !writeEntry(position, {keyOffset, 0, -1}))
                return list == first ? -1 : first;
            entryPos = position;
            return first;
        }
        if (h.next == -1) {
            const qint64 added = newList();
            if (added == -1)
                return first;
            if (!f->seek(list + 16) || !f->writeOffset(added))
                return first;
            list = added;
        } else {
            list = h.next;
        }
    }
}

qint64 PBTreePrivate::FindEntryHelper(qint64 list, const QByteArray &key)
{
    for (qint64 steps = 0; list != -1; ++steps) {
        ListHeader h;
        if (!readListHeader(list, h) || h.magic != listMagic) {
            PSTORAGE_ERROR(s_log, QStringLiteral("Invalid magicnumber (FindEntryHelper)"));
            return -1;
        }
        if (h.count < 0 || h.count > h.capacity || h.capacity > 1000 || steps > maxLists()) {
            PSTORAGE_ERROR(s_log, QStringLiteral("Invalid entry list at %1").arg(list));
            return -1;
        }
        for (int i = 0; i < h.count; ++i) {
            Entry e;
            const qint64 position = entryPosition(list, i);
            if (!readEntry(position, e) || e.keyOffset == -1)
                continue;
            QByteArray stored;
            if (readKeyBuffer(e.keyOffset, stored) == 1 && btree->compareKeys(stored, key) == 0)
                return position;
        }
        list = h.next;
    }
    return -1;
}

int PBTreePrivate::LoadBuffer(qint64 offset, QByteArray &data)
{
    const int result = dataFile->readSizeableBuffer(offset, data);
    if (result == -2)
        PSTORAGE_ERROR(s_log, QStringLiteral("Invalid magicnumber (LoadBuffer)"));
    return result;
}

qint64 PBTreePrivate::SaveBuffer(qint64 offset, const QByteArray &data, unsigned start)
{
    int status = 1;
    const qint64 result = dataFile->saveSizeableBuffer(offset, data, int(start), &status);
    if (status == -2)
        PSTORAGE_ERROR(s_log, QStringLiteral("Invalid magicnumber (SaveBuffer)"));
    return result;
}

int PBTreePrivate::loadItem(qint64 position, PBTreeItemBase &item)
{
    Entry e;
    readEntry(position, e);
    QByteArray key;
    readKeyBuffer(e.keyOffset, key);
    QByteArray value;
    const int result = LoadBuffer(e.valueOffset, value);
    if (result == 1) {
        item.setKey(key);
        item.setValue(value);
    }
    return result;
}

int PBTreePrivate::saveItemValue(qint64 position, const PBTreeItemBase &item)
{
    if (position == -1)
        return 1;
    Entry e;
    if (!readEntry(position, e))
        return -1;
    e.flag = 1;
    e.valueOffset = SaveBuffer(e.valueOffset, item.value(), 0);
    PStorageFile *f = dataFile.data();
    if (!f->seek(position + w()) || !f->writeInt32(e.flag) || !f->writeOffset(e.valueOffset))
        return -1;
    return e.valueOffset == -1 ? -1 : 1;
}

// ---------------------------------------------------------------------------

PBTree::PBTree() : d(new PBTreePrivate(this)) {}

PBTree::~PBTree()
{
    delete d;
}

int PBTree::open(const PString &treePath, const PString &dataPath, QIODevice::OpenMode mode)
{
    d->drop();
    d->dataFile = new PStorageFile(dataPath, mode, 0, 100);
    d->treeFile = new PStorageFile(treePath, mode, 0, 100);
    if (!d->dataFile->isOpen() || !d->treeFile->isOpen()) {
        d->drop();
        return -1;
    }
    d->btree = new PBTreeOnDisk(d->treeFile, 20, PBTreeOnDisk::openOrCreate, d->keyLength, -1,
                                PBTreeOnDisk::defaultStyle, 10, 10, false);
    if (!d->btree->isValid()) {
        d->drop();
        return -1;
    }
    if (d->dataFile->rootOffset() != -1)
        return 1;
    // The root block marks the data file as initialised; it is never read.
    if ((mode & QIODevice::WriteOnly) && d->dataFile->allocate(4) != -1)
        return 1;
    d->drop();
    return -1;
}

void PBTree::flush()
{
    if (d->btree)
        d->btree->flush();
    if (d->dataFile)
        d->dataFile->flush();
}

int PBTree::insert(const PBTreeItemBase &item)
{
    if (!d->btree)
        return -1;
    const QByteArray key = item.key();
    const qint64 list = d->btree->find(key);
    qint64 entryPos = -1;
    const qint64 r = d->AddToEntryList(list, key, entryPos);
    if (list == -1 && r != -1 && !d->btree->insert(key, r)) {
        // The prefix is in the tree without a list (a damaged file).
        qint64 old = -1;
        d->btree->replaceValue(key, r, old);
    }
    if (r == -1 || entryPos == -1)
        return -1;
    return d->saveItemValue(entryPos, item);
}

qint64 PBTree::findEntry(const QByteArray &key)
{
    if (!d->btree)
        return -1;
    const qint64 list = d->btree->find(key);
    return list == -1 ? -1 : d->FindEntryHelper(list, key);
}

int PBTree::update(const PBTreeItemBase &item, qint64 entryPosition)
{
    if (!d->btree)
        return -1;
    return d->saveItemValue(entryPosition, item);
}

bool PBTree::find(const QByteArray &key, PBTreeItemBase &item)
{
    const qint64 position = findEntry(key);
    if (position == -1)
        return false;
    d->loadItem(position, item);
    return true;
}

int PBTree::remove(const QByteArray &key)
{
    const qint64 position = findEntry(key);
    if (position == -1)
        return 0;
    PBTreePrivate::Entry e;
    d->readEntry(position, e);
    if (e.keyOffset != -1)
        d->dataFile->deallocate(e.keyOffset);
    if (e.valueOffset != -1)
        d->dataFile->deallocateSizeableBuffer(e.valueOffset);
    d->writeEntry(position, {-1, 0, -1});
    return 1;
}
