#pragma once
// Ids of connections and of objects in other threads and processes. Both are
// mzIIDS values of length 28 whose body holds, little-endian:
//   bytes  0-7   object pointer (0 for a whole process)
//   bytes  8-11  thread id, low half (0 = any thread)
//   bytes 12-15  process id
//   bytes 16-23  node id (the host hash of the machine)
//   bytes 24-27  thread id, high half
// Bytes 28-31 stay zero. Ids travel between processes only in the text form
// of mzIIDS ("001c:" and 56 hex digits).

#include "TavoCore/mzcom/mzComString.h"
#include "TavoCore/mzcom/mzIIDS.h"

#include <QHashFunctions>
#include <QMetaType>
#include <QVariant>

// The 32-bit string hash from which node ids are made. It must give the same
// value in every process of the system, whatever their Qt, so it is the
// classic shift-and-fold hash over UTF-16 code units that Qt 4 used.
uint32_t mzComNodeHash(const QString &text);
// The node id of this machine: mzComNodeHash of its DNS host name (Qt's local
// host name when that cannot be read), zero-extended; computed once.
uint64_t mzComHostHash();
inline uint64_t mzComLocalNodeId()
{
    return mzComHostHash();
}

// The field readers and locality tests that both id kinds share.
struct mzComIdFieldsS : mzIIDS {
    int32_t getProcessId() const;
    // The low half, plus the high half shifted left by 32 when the length is 28.
    uint64_t getThreadId() const;
    uint64_t getObjectPtr() const;
    uint64_t getNodeId() const;

    // Length at least 24, this machine's node and this process.
    bool isLocalProcess() const;
    // isLocalProcess, and a thread id of 0 or the calling thread's.
    bool isLocalThread() const;

    // The text form as a QString.
    QString toText() const { return toString().toQString(); }

protected:
    mzComIdFieldsS() = default;
    // Length 28 with the fields; node 0 means this machine.
    void setFields(int32_t processId, uint64_t threadId, uint64_t objectPtr, uint64_t nodeId);
    // Fills the id from its text form; an unreadable text leaves it all zero.
    void parse(const QString &text);
};

class mzObjectId : public mzComIdFieldsS
{
public:
    // All zero.
    mzObjectId() = default;
    // Length 28; node 0 means this machine.
    mzObjectId(int32_t processId, uint64_t threadId, uint64_t objectPtr, uint64_t nodeId);
    // A process id and thread id of 0 mean the current process and any thread.
    static mzObjectId make(int32_t processId, uint64_t threadId, uint64_t objectPtr, uint64_t nodeId);
    // The id of a text form; all zero when the text does not parse.
    static mzObjectId fromText(const QString &text);
};

class mzChannelId : public mzComIdFieldsS
{
public:
    // All zero: a connection whose peer has not identified itself.
    mzChannelId() = default;
    // The process form of that process on this machine.
    explicit mzChannelId(int32_t processId);
    // The process form of an object's process (node 0 becomes this machine).
    explicit mzChannelId(const mzObjectId &id);

    // The id of the running process.
    static mzChannelId current();
    // The channel part of any id: process and node kept (node 0 becomes this
    // machine), object and thread cleared, length 28.
    static mzChannelId channelOf(const mzIIDS &id);
    static mzChannelId fromText(const QString &text);

    int32_t number() const { return getProcessId(); }
    // Length at least 24 and this machine's node.
    bool isLocalHost() const;
};

// Hashes agree with mzIIDS::compare among ids of one kind: text ids by their
// case-folded text, binary ids by the bytes up to their length.
size_t mzComIdHash(const mzIIDS &id, size_t seed) noexcept;
inline size_t qHash(const mzObjectId &id, size_t seed = 0) noexcept
{
    return mzComIdHash(id, seed);
}
inline size_t qHash(const mzChannelId &id, size_t seed = 0) noexcept
{
    return mzComIdHash(id, seed);
}

Q_DECLARE_METATYPE(mzChannelId)
Q_DECLARE_METATYPE(mzObjectId)

// Register the Qt meta types "mzChannelId" and "mzObjectId" (once; cheap
// afterwards). Needed before such a value crosses threads in a signal.
int mzChannelIdMetaTypeId();
int mzObjectIdMetaTypeId();

// The id a variant holds or converts to; all zero otherwise.
mzChannelId mzChannelIdFromVariant(const QVariant &value);
mzObjectId mzObjectIdFromVariant(const QVariant &value);
