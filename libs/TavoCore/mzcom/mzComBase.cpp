#include "TavoCore/mzcom/mzComBase.h"

mzComBaseC::~mzComBaseC() = default;

void mzComBaseC::onBeforeDelete() {}

bool mzComBaseC::setOuter(mzIUnknown *outer)
{
    mzIUnknown *expected = nullptr;
    return __atomic_compare_exchange_n(&m_outer, &expected, outer, false, __ATOMIC_SEQ_CST,
                                       __ATOMIC_SEQ_CST);
}

mzIUnknown *mzComBaseC::getControllingUnknown()
{
    mzIUnknown *o = outer();
    return o ? o : static_cast<mzIUnknown *>(this);
}

unsigned mzComBaseC::queryInterface(const mzIIDS &id, mzComPtrC &out)
{
    if (id == mzIUnknown::interfaceId()) {
        out = getControllingUnknown();
        return 0;
    }
    if (mzIUnknown *o = outer())
        return o->queryInterface(id, out);
    return 1;
}

unsigned mzComBaseC::addRef()
{
    if (mzIUnknown *o = outer())
        return o->addRef();
    return unsigned(incrementRef());
}

unsigned mzComBaseC::release()
{
    if (mzIUnknown *o = outer())
        return o->release();
    return releaseInternal(false);
}

unsigned mzComBaseC::releaseInternal(bool keepAlive)
{
    int32_t n = decrementRef();
    if (n != 0 || keepAlive)
        return unsigned(n);
    // Back to 1, so that addRef/release pairs made by onBeforeDelete or the
    // destructors cannot reach 0 again.
    incrementRef();
    onBeforeDelete();
    delete this;
    return 0;
}

unsigned mzComDispatchBaseC::queryInterface(const mzIIDS &id, mzComPtrC &out)
{
    out.clear();
    if (id == mzIDispatch::interfaceId()) {
        out = static_cast<mzIUnknown *>(static_cast<mzIDispatch *>(this));
        return 0;
    }
    return mzComBaseC::queryInterface(id, out) == 0 ? 0 : 1;
}
