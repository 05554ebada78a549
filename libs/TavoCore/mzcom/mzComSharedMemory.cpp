#include "TavoCore/mzcom/mzComSharedMemory.h"

#include "TavoCore/mzcom/mzComObject.h"
#include "TavoCore/mzcom/mzComSecurityAttributes.h"

#include "platform/win32/filemapping.h"

#include <QtEndian>

#include <cstring>

namespace {

constexpr unsigned kMutexIdOffset = 4;
// Far more than any table the component model keeps; guards the size sum.
constexpr unsigned kMaxDataSize = 256u * 1024u * 1024u;

} // namespace

void mzComStoreSharedId(unsigned char *at, const mzIIDS &id)
{
    qToLittleEndian<quint32>(id.length, at);
    memcpy(at + 4, id.body, sizeof(id.body));
}

bool mzComLoadSharedId(const unsigned char *at, mzIIDS &id)
{
    id = mzIIDS();
    id.length = qFromLittleEndian<quint32>(at);
    memcpy(id.body, at + 4, sizeof(id.body));
    if (id.length > sizeof(id.body) || (id.length == 0 && id.body[0] == 0)) {
        id = mzIID_EMPTY;
        return false;
    }
    return true;
}

sharedMemoryBlockC::sharedMemoryBlockC(const mzIIDS &id, FileMapping *mapping) : m_id(id), m_mapping(mapping) {}

sharedMemoryBlockC::~sharedMemoryBlockC()
{
    close();
    delete m_mapping;
}

void sharedMemoryBlockC::attach(unsigned dataSize)
{
    auto *header = static_cast<unsigned char *>(m_mapping->data());
    qToLittleEndian<quint32>(dataSize, header);

    // Two processes that open a new block at once must not both make a
    // mutex, or each would lock its own.
    const bool serialised = m_mapping->lockSetup();
    mzIIDS mutexId;
    mzComPtrC mutex;
    if (!mzComLoadSharedId(header + kMutexIdOffset, mutexId) || mzComGetMutex(mutexId, mzComOpenExisting, mutex) != 0) {
        mzIIDS fresh;
        mzComMakeUniqueId("MTX", fresh);
        if (mzComGetMutex(fresh, mzComOpenCreate, mutex) == 0)
            mzComStoreSharedId(header + kMutexIdOffset, fresh);
    }
    if (serialised)
        m_mapping->unlockSetup();
    m_mutex = static_cast<mzIComMutex *>(mutex.get());
}

unsigned sharedMemoryBlockC::id(mzIIDS &out)
{
    out = m_id;
    return 0;
}

unsigned sharedMemoryBlockC::lock(int flags, int timeoutMs)
{
    return m_mutex ? m_mutex->lock(flags, timeoutMs) : 1;
}

unsigned sharedMemoryBlockC::unlock()
{
    return m_mutex ? m_mutex->unlock() : 1;
}

unsigned char *sharedMemoryBlockC::dataRange(unsigned position, unsigned length) const
{
    if (!m_mapping->isOpen())
        return nullptr;
    auto *base = static_cast<unsigned char *>(m_mapping->data());
    // The header's size is what the last opener asked for; never reach past
    // what this process has mapped, whatever another one wrote there.
    const quint64 shared = qFromLittleEndian<quint32>(base);
    const quint64 mapped = m_mapping->size() - mzComSharedMemoryHeaderSize;
    if (quint64(position) + length > qMin(shared, mapped))
        return nullptr;
    return base + mzComSharedMemoryHeaderSize + position;
}

unsigned sharedMemoryBlockC::write(unsigned position, unsigned length, const void *source)
{
    unsigned char *at = dataRange(position, length);
    if (!at || (length && !source))
        return 1;
    if (length)
        memcpy(at, source, length);
    return 0;
}

unsigned sharedMemoryBlockC::read(unsigned position, unsigned length, void *destination)
{
    const unsigned char *at = dataRange(position, length);
    if (!at || (length && !destination))
        return 1;
    if (length)
        memcpy(destination, at, length);
    return 0;
}

unsigned sharedMemoryBlockC::size(int &out)
{
    if (!m_mapping->isOpen())
        return 1;
    out = int(qFromLittleEndian<quint32>(m_mapping->data()));
    return 0;
}

unsigned sharedMemoryBlockC::close()
{
    if (!m_mapping->isOpen())
        return 0;
    bool wasLast = false;
    const bool closed = m_mapping->close(&wasLast);
    // The block is gone with its last user; its mutex was made for it alone
    // and goes too, unless someone holds it still.
    if (wasLast && m_mutex && m_mutex->lock(1, 0) == 0) {
        static_cast<mutexC *>(m_mutex.get())->removeName();
        m_mutex->unlock();
    }
    return closed ? 0 : 1;
}

unsigned mzSharedMemoryMgrC::open(const mzIIDS &id, unsigned size, int flags, mzComPtrC &out)
{
    out.clear();
    if (size > kMaxDataSize || !(flags & (mzComOpenExisting | mzComOpenCreate)))
        return 1;
    const size_t mapped = size_t(size) + mzComSharedMemoryHeaderSize;
    auto *mapping = new FileMapping;
    mzIIDS name = id;
    bool found = false;
    if (flags & mzComOpenExisting) {
        if (id == mzIID_EMPTY) {
            delete mapping;
            return 1;
        }
        found = mapping->open(mzComSharedObjectName(id), mapped, false);
    }
    if (!found && (flags & mzComOpenCreate)) {
        if (name == mzIID_EMPTY)
            mzComMakeUniqueId("SHM", name);
        const mzComSecurityAttributes security;
        found = mapping->open(mzComSharedObjectName(name), mapped, true, nullptr, security.permissions());
    }
    if (!found) {
        delete mapping;
        return 1;
    }
    auto *block = new sharedMemoryBlockC(name, mapping);
    mzComPtrC keep(static_cast<mzIUnknown *>(block));
    block->attach(size);
    out = keep;
    return 0;
}

unsigned mzComGetSharedMemory(const mzIIDS &id, unsigned size, int flags, mzComPtrC &out)
{
    mzComPtrT<mzIComSharedMemoryMgr> manager;
    out.clear();
    if (mzComCreateObject(mzIComSharedMemoryMgr::interfaceId(), manager) != 0 || !manager)
        return 1;
    return manager->open(id, size, flags, out);
}
