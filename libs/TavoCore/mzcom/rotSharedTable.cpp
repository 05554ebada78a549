#include "TavoCore/mzcom/rotSharedTable.h"

#include "TavoCore/mzcom/mzComSharedMemory.h"

#include <QtEndian>

#include <algorithm>

namespace {

constexpr unsigned kOwnerOffset = 0;
constexpr unsigned kClassOffset = kOwnerOffset + mzComSharedIdSize;
constexpr unsigned kStubOffset = kClassOffset + mzComSharedIdSize;
constexpr unsigned kCookieOffset = kStubOffset + mzComSharedIdSize;
static_assert(kCookieOffset + 4 == rotSharedTable::EntrySize, "entry layout");
static_assert(rotSharedTable::ByteSize == 11204, "table layout");

} // namespace

rotSharedTable rotSharedTable::fromBytes(const QByteArray &bytes)
{
    QByteArray data = bytes.left(int(ByteSize));
    if (data.size() < int(ByteSize))
        data.append(QByteArray(int(ByteSize) - data.size(), '\0'));
    const auto *base = reinterpret_cast<const unsigned char *>(data.constData());

    rotSharedTable table;
    const unsigned count = std::min(qFromLittleEndian<quint32>(base), quint32(SlotCount));
    table.m_entries.resize(int(count));
    for (unsigned slot = 0; slot < count; ++slot) {
        const unsigned char *at = base + 4 + slot * EntrySize;
        rotSharedEntry &entry = table.m_entries[int(slot)];
        mzComLoadSharedId(at + kOwnerOffset, entry.owner);
        mzComLoadSharedId(at + kClassOffset, entry.classId);
        mzComLoadSharedId(at + kStubOffset, entry.stubId);
        entry.cookie = qFromLittleEndian<qint32>(at + kCookieOffset);
    }
    return table;
}

QByteArray rotSharedTable::toBytes() const
{
    QByteArray data(int(ByteSize), '\0');
    auto *base = reinterpret_cast<unsigned char *>(data.data());
    qToLittleEndian<quint32>(quint32(m_entries.size()), base);
    for (int slot = 0; slot < m_entries.size(); ++slot) {
        unsigned char *at = base + 4 + unsigned(slot) * EntrySize;
        const rotSharedEntry &entry = m_entries.at(slot);
        mzComStoreSharedId(at + kOwnerOffset, entry.owner);
        mzComStoreSharedId(at + kClassOffset, entry.classId);
        mzComStoreSharedId(at + kStubOffset, entry.stubId);
        qToLittleEndian<qint32>(entry.cookie, at + kCookieOffset);
    }
    return data;
}

int rotSharedTable::takeSlot()
{
    for (int slot = 0; slot < m_entries.size(); ++slot)
        if (m_entries.at(slot).isFree())
            return slot;
    if (unsigned(m_entries.size()) + 1 > MaxUsed)
        return -1;
    m_entries.append(rotSharedEntry());
    return m_entries.size() - 1;
}

void rotSharedTable::clearEntries(const mzIIDS &owner, int32_t cookie, const mzIIDS &classId)
{
    for (rotSharedEntry &entry : m_entries) {
        if (entry.owner == owner && entry.cookie == cookie && entry.classId == classId)
            entry = rotSharedEntry();
    }
}

int rotSharedTable::releaseOwners(const QVector<mzIIDS> &owners)
{
    int changed = 0;
    for (rotSharedEntry &entry : m_entries) {
        if (!entry.isFree() && owners.contains(entry.owner)) {
            entry.owner = mzIID_EMPTY;
            entry.stubId = mzIID_EMPTY;
            ++changed;
        }
    }
    return changed;
}
