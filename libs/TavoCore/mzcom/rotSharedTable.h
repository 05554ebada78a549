#pragma once
// The running object table's shared block: the registrations that processes
// publish for each other, in one named shared-memory block that every process
// of the component model maps. Processes built separately agree on it byte
// for byte (little-endian):
//   0        4  count: entry slots ever used (never decreases)
//   4  100x112  entries: owner id, class id, stub id (36 bytes each), cookie
// The owner is the id of the registering process's instance mutex; the empty
// id marks a free slot. At most 99 slots are used.

#include "TavoCore/mzcom/mzIIDS.h"

#include <QByteArray>
#include <QVector>

// The block's id and data size.
constexpr mzIIDS rotSharedBlockId("mzcomrottable3");

struct rotSharedEntry {
    mzIIDS owner = mzIID_EMPTY;
    mzIIDS classId = mzIID_EMPTY;
    mzIIDS stubId = mzIID_EMPTY;
    int32_t cookie = 0;

    bool isFree() const { return owner == mzIID_EMPTY; }
};

class rotSharedTable
{
public:
    static constexpr unsigned EntrySize = 112;
    static constexpr unsigned SlotCount = 100;
    static constexpr unsigned MaxUsed = 99;
    static constexpr unsigned ByteSize = 4 + SlotCount * EntrySize; // 11204

    // An empty table.
    rotSharedTable() = default;
    // The table of the block's bytes; missing bytes read as zero, a count
    // past the slots reads as all slots, unusable ids as the empty id.
    static rotSharedTable fromBytes(const QByteArray &bytes);
    QByteArray toBytes() const;

    // Slots at and above count are never looked at.
    unsigned count() const { return unsigned(m_entries.size()); }
    const rotSharedEntry &at(unsigned slot) const { return m_entries.at(int(slot)); }
    rotSharedEntry &operator[](unsigned slot) { return m_entries[int(slot)]; }

    // The first free slot below count, else a new one (count grows); -1 when
    // the table is full.
    int takeSlot();
    // Frees the slots below count that match: owner, class id and stub id
    // become the empty id, the cookie 0.
    void clearEntries(const mzIIDS &owner, int32_t cookie, const mzIIDS &classId);
    // Slots of the owners become free but keep class id and cookie. Returns
    // the number of slots changed.
    int releaseOwners(const QVector<mzIIDS> &owners);

private:
    QVector<rotSharedEntry> m_entries;
};
