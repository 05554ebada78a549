#include "TavoCore/mzcom/mzComReceiver.h"

unsigned mzIByteReceiverImpl::receive(const char *data, int count)
{
    if (data && count > 0)
        m_data.append(data, size_t(count));
    return 0;
}

unsigned mzIWCharReceiverImpl::receive(const char16_t *data, int count)
{
    if (data && count > 0)
        m_data.append(data, size_t(count));
    return 0;
}
