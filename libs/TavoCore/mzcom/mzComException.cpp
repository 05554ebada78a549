#include "TavoCore/mzcom/mzComException.h"

#include "TavoCore/mzcom/mzComAtomic.h"
#include "TavoCore/mzcom/mzComServerState.h"
#include "TavoCore/mzcom/mzComThreadStorage.h"

mzComExceptionC::mzComExceptionC(const mzComStringC &source, const mzComStringC &description,
                                 mzIException *inner)
    : m_description(description), m_source(source), m_inner(inner)
{
}

unsigned mzComExceptionC::queryInterface(const mzIIDS &id, mzComPtrC &out)
{
    return answerQuery(id, out);
}

unsigned mzComExceptionC::source(mzComStringC &out)
{
    out = m_source;
    return 0;
}

unsigned mzComExceptionC::description(mzComStringC &out)
{
    out = m_description;
    return 0;
}

unsigned mzComExceptionC::getInnerException(mzComPtrT<mzIException> &out)
{
    out = m_inner;
    return 0;
}

unsigned mzComExceptionC::setInnerException(mzIUnknown *inner)
{
    // Walk to the end of the chain without recursion; a chain is built by one
    // thread. An exception is never appended to its own chain, which would
    // make a cycle that keeps the whole chain alive.
    mzComPtrT<mzIException> appended(inner);
    mzComExceptionC *at = this;
    for (;;) {
        if (appended.get() == static_cast<mzIException *>(at))
            return 0;
        mzIException *next = at->m_inner.get();
        if (!next) {
            at->m_inner = appended;
            return 0;
        }
        mzComExceptionC *own = dynamic_cast<mzComExceptionC *>(next);
        if (!own)
            return next->setInnerException(inner);
        at = own;
    }
}

mzComPtrT<mzIException> mzComCreateException(const mzComStringC &source,
                                             const mzComStringC &description, mzIException *inner)
{
    return mzComPtrT<mzIException>(new mzComExceptionC(source, description, inner));
}

mzComStringC mzComExceptionText(mzIException *exception, const mzComStringC &separator)
{
    mzComStringC text;
    mzComPtrT<mzIException> current(exception);
    // Bounded, in case a foreign implementation closed its chain into a ring.
    for (int depth = 0; current && depth < 1000; ++depth) {
        mzComStringC source, description;
        current->source(source);
        current->description(description);
        text += separator;
        text += source;
        text += separator;
        text += description;
        mzComPtrT<mzIException> inner;
        current->getInnerException(inner);
        current = inner;
    }
    return text;
}

bool mzComGetExceptionText(mzIUnknown *exception, mzComStringC &out, const mzComStringC &separator)
{
    mzComPtrT<mzIException> e(exception);
    out = mzComExceptionText(e.get(), separator);
    return !out.isEmpty();
}

namespace {

typedef mzComPtrT<mzIException> Holder;

void deleteHolder(void *value)
{
    delete static_cast<Holder *>(value);
}

// The slot index of the last exception: made on first use under a state word
// (0 none, 1 being made, 2 ready, 3 being freed), freed at shutdown.
volatile int32_t g_slotState = 0;
int32_t g_slot = -1;

void freeLastErrorSlot()
{
    if (!mzAtomicCas32(&g_slotState, 2, 3))
        return;
    freeThreadStorageSlot(g_slot);
    g_slot = -1;
    mzAtomicCas32(&g_slotState, 3, 0);
}

int32_t lastErrorSlot()
{
    for (;;) {
        int32_t s = mzAtomicLoad(&g_slotState);
        if (s == 2)
            return g_slot;
        if (s == 0 && mzAtomicCas32(&g_slotState, 0, 1)) {
            g_slot = allocThreadStorageSlot(&deleteHolder);
            mzComAddShutdownHandler(&freeLastErrorSlot, 0);
            mzAtomicCas32(&g_slotState, 1, 2);
            return g_slot;
        }
        mzComThreadSleep(50);
    }
}

// Clears every thread's last exception when the server stops.
class clearLastErrorC : public mzComServerStateEventC
{
public:
    clearLastErrorC() : mzComServerStateEventC(0) {}
    unsigned onServerStop() override
    {
        if (mzAtomicLoad(&g_slotState) == 2)
            clearThreadStorageSlot(g_slot);
        return 0;
    }
};
clearLastErrorC g_clearLastError;

} // namespace

mzComPtrT<mzIException> &mzComLastErrorHolder()
{
    void **cell = threadStorageSlot(lastErrorSlot());
    if (!*cell)
        *cell = new Holder();
    return *static_cast<Holder *>(*cell);
}

mzComPtrT<mzIException> mzComGetLastError()
{
    return mzComLastErrorHolder();
}

bool mzComGetLastErrorText(mzComStringC &out)
{
    Holder last = mzComLastErrorHolder();
    out.clear();
    if (!last)
        return false;
    out = mzComExceptionText(last.get(), mzComStringC("\n"));
    return !out.isEmpty();
}

void mzComClearLastError()
{
    mzComLastErrorHolder().clear();
}

void mzComSetLastError(const mzComStringC &source, const mzComStringC &description)
{
    Holder &holder = mzComLastErrorHolder();
    holder.clear();
    holder = mzComCreateException(source, description);
}
