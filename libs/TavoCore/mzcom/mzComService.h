#pragma once
// The scheme by which the process-wide service objects of the component model
// (string, variant, array, binary, data stream, log, resolver) are made and
// found: a global interface pointer and a creation counter, both zero at load.
// The first caller makes the service and publishes it by compare-and-swap; the
// global keeps one reference for ever, so a service is never destroyed.
// Callers that arrive while it is being made wait in 100 ms sleeps. The getter
// adds no reference and callers release none.

#include "TavoCore/mzcom/mzComAtomic.h"

template <class Impl, class Iface> class mzComServiceSingletonT
{
public:
    static Iface *get()
    {
        Iface *p = __atomic_load_n(&s_service, __ATOMIC_ACQUIRE);
        if (p)
            return p;
        if (mzAtomicAdd(&s_creators, 1) > 1) {
            while (!(p = __atomic_load_n(&s_service, __ATOMIC_ACQUIRE)))
                mzComThreadSleep(100);
            return p;
        }
        Impl *made = new Impl();
        Iface *iface = made;
        if (mzAtomicCasPtrT(&s_service, static_cast<Iface *>(nullptr), iface))
            iface->addRef();
        else
            delete made;
        return __atomic_load_n(&s_service, __ATOMIC_ACQUIRE);
    }

private:
    static inline Iface *s_service = nullptr;
    static inline volatile int32_t s_creators = 0;
};
