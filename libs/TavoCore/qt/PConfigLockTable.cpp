#include "TavoCore/qt/PConfigLockTable.h"

#include "TavoCore/mzcom/mzComAtomic.h"

namespace {

struct StripeTable
{
    PReadWriteSpinLock locks[PConfigLockTable::Size];
};

// Separate tables so that an item operation holding its stripe can still take
// the stripe of one of its values.
struct ValueTag;
struct ItemTag;
using ValueLockTable = mzComLazyInstanceT<StripeTable, 0, ValueTag>;
using ItemLockTable = mzComLazyInstanceT<StripeTable, 0, ItemTag>;

} // namespace

PReadWriteSpinLock &PConfigLockTable::valueLock(const void *object)
{
    return ValueLockTable::instance()->locks[stripeOf(object)];
}

PReadWriteSpinLock &PConfigLockTable::itemLock(const void *object)
{
    return ItemLockTable::instance()->locks[stripeOf(object)];
}
