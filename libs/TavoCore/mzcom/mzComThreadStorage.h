#pragma once
// Per-thread slots: the library's own thread-local storage with clean-up
// functions. A slot index is valid from allocThreadStorageSlot until
// freeThreadStorageSlot; every thread has its own cell for it, null until set.
// A value stored in a cell belongs to the slot's clean-up function, which
// receives it when the cell is cleaned up: when the slot is cleared or freed,
// when a later thread's first use finds the owning thread ended, or at exit.
//
// Clean-up functions run under the registry's lock and must not call the
// slot functions.

#include <cstdint>

typedef void (*mzComThreadStorageCleanupFn)(void *value);

// A new or reused index whose cells are null in every thread.
int32_t allocThreadStorageSlot(mzComThreadStorageCleanupFn cleanup);
// The calling thread's cell of the slot, made on demand. The address stays
// valid for the thread's life, until the slot is cleared or freed.
void **threadStorageSlot(int32_t index);
// Cleans up the slot's cells in every thread and returns the index for reuse.
void freeThreadStorageSlot(int32_t index);
// Cleans up the slot's cells in every thread; the index stays allocated.
void clearThreadStorageSlot(int32_t index);
