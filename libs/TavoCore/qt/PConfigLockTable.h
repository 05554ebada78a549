#pragma once
// Striped locks for configuration values and items. Both kinds are small and
// numerous, so instead of a lock each they share a process-wide table of 257
// read/write spin locks, chosen by object address.

#include "TavoCore/qt/PSpinLock.h"

#include <cstdint>

class PConfigLockTable
{
public:
    enum { Size = 257 };

    static PReadWriteSpinLock &valueLock(const void *object);
    static PReadWriteSpinLock &itemLock(const void *object);

    // One object always maps to the same stripe; the low bits are zero for
    // every heap object, so they are dropped before the modulo.
    static int stripeOf(const void *object)
    {
        return int((reinterpret_cast<std::uintptr_t>(object) >> 3) % Size);
    }
};
