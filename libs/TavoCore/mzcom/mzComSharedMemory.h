#pragma once
// Named shared-memory blocks as component objects. A block is a mapping of
// the data and a 40-byte header (little-endian):
//   0   4  data size, written by every process that opens the block
//   4  36  id of the block's mutex (length, then 32 bytes)
//   40     the data
// Callers lock the block, read or write, and unlock.

#include "TavoCore/mzcom/mzComMutex.h"

class FileMapping;

constexpr unsigned mzComSharedMemoryHeaderSize = 40;
// An id as shared memory holds it: the length (little-endian), then 32 bytes.
constexpr unsigned mzComSharedIdSize = 36;

void mzComStoreSharedId(unsigned char *at, const mzIIDS &id);
// False when the bytes hold no usable id (a length past 32, or nothing);
// id then is the empty id.
bool mzComLoadSharedId(const unsigned char *at, mzIIDS &id);

struct mzIComSharedMemoryBlock : mzIUnknown {
    MZCOM_INTERFACE(mzIComSharedMemoryBlock)
    virtual unsigned id(mzIIDS &out) = 0;
    // As the mutex's, on the block's mutex; 1 when the block has none.
    virtual unsigned lock(int flags, int timeoutMs) = 0;
    virtual unsigned unlock() = 0;
    // Copy to or from the data at a position; 1 past the data size.
    virtual unsigned write(unsigned position, unsigned length, const void *source) = 0;
    virtual unsigned read(unsigned position, unsigned length, void *destination) = 0;
    // The data size in the header.
    virtual unsigned size(int &out) = 0;
    virtual unsigned close() = 0;

protected:
    ~mzIComSharedMemoryBlock() = default;
};

struct mzIComSharedMemoryMgr : mzIUnknown {
    MZCOM_INTERFACE(mzIComSharedMemoryMgr)
    // Flags mzComOpenExisting and mzComOpenCreate; 0 with the block, else 1.
    virtual unsigned open(const mzIIDS &id, unsigned size, int flags, mzComPtrC &out) = 0;

protected:
    ~mzIComSharedMemoryMgr() = default;
};

class sharedMemoryBlockC : public defMZCOMWrapperNewT<sharedMemoryBlockC, mzIComSharedMemoryBlock>
{
public:
    // Takes over the mapping.
    sharedMemoryBlockC(const mzIIDS &id, FileMapping *mapping);
    ~sharedMemoryBlockC() override;

    unsigned queryInterface(const mzIIDS &iid, mzComPtrC &out) override { return answerQuery(iid, out); }
    unsigned id(mzIIDS &out) override;
    unsigned lock(int flags, int timeoutMs) override;
    unsigned unlock() override;
    unsigned write(unsigned position, unsigned length, const void *source) override;
    unsigned read(unsigned position, unsigned length, void *destination) override;
    unsigned size(int &out) override;
    unsigned close() override;

    // Writes the data size into the header and finds or makes the mutex.
    void attach(unsigned dataSize);

private:
    // The bytes at a position of the data that may be used, null when the
    // range lies outside.
    unsigned char *dataRange(unsigned position, unsigned length) const;

    mzIIDS m_id;
    FileMapping *m_mapping;
    mzComPtrT<mzIComMutex> m_mutex;
};

// The shared-memory manager, without state of its own.
class mzSharedMemoryMgrC : public mzComObjectT<mzIComSharedMemoryMgr>
{
public:
    unsigned open(const mzIIDS &id, unsigned size, int flags, mzComPtrC &out) override;
};

// Through the core system factory's shared-memory manager; 1 when it is missing.
unsigned mzComGetSharedMemory(const mzIIDS &id, unsigned size, int flags, mzComPtrC &out);
