#include "TavoCore/mzcom/mzComReceiver.h"

unsigned mzIByteReceiverImpl::queryInterface(const mzIIDS &id, mzComPtrC &out)
{
    if (id == mzIByteReceiver::interfaceId()) {
        out = static_cast<mzIUnknown *>(static_cast<mzIByteReceiver *>(this));
        return 0;
    }
    return mzComBaseC::queryInterface(id, out);
}

unsigned mzIByteReceiverImpl::receive(const char *data, int count)
{
    if (data && count > 0)
        m_data.append(data, size_t(count));
    return 0;
}

unsigned mzIWCharReceiverImpl::queryInterface(const mzIIDS &id, mzComPtrC &out)
{
    if (id == mzIWCharReceiver::interfaceId()) {
        out = static_cast<mzIUnknown *>(static_cast<mzIWCharReceiver *>(this));
        return 0;
    }
    return mzComBaseC::queryInterface(id, out);
}

unsigned mzIWCharReceiverImpl::receive(const char16_t *data, int count)
{
    if (data && count > 0)
        m_data.append(data, size_t(count));
    return 0;
}
