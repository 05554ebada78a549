#pragma once
// Process-wide primitives that must work at any moment of the library's life:
// before static construction, on any thread and during shut-down.
//  - 32-bit and pointer atomics with full ordering,
//  - the shutdown handler list, run once at process exit by priority,
//  - lazily created process-wide objects driven by a state word.

#include <cstdint>

// Adds n atomically and returns the new value.
int32_t mzAtomicAdd(volatile int32_t *value, int32_t n);
// Replaces *value by desired when it equals expected; true when replaced.
bool mzAtomicCas32(volatile int32_t *value, int32_t expected, int32_t desired);
bool mzAtomicCasPtr(void *volatile *value, void *expected, void *desired);

template <class T>
inline bool mzAtomicCasPtrT(T *volatile *value, T *expected, T *desired)
{
    return mzAtomicCasPtr(reinterpret_cast<void *volatile *>(value), expected, desired);
}

// Plain read of a word with acquire ordering.
int32_t mzAtomicLoad(const volatile int32_t *value);

// Suspends the calling thread; no event processing.
void mzComThreadSleep(unsigned milliseconds);

typedef void (*mzComShutdownFn)();

// Enters fn into the process-wide shutdown list. At exit the list runs once,
// higher priority first; equal priorities keep their order of registration.
void mzComAddShutdownHandler(mzComShutdownFn fn, int32_t priority);
// Runs and empties the list; entered into the run time's exit list by the
// first registration. Handlers registered while it runs go into a new list
// that is never run.
void mzComRunShutdownHandlers();

// The lazy-instance scheme: a state word (0 absent, 1 being created, 2 ready,
// 3 being destroyed) and an object pointer, both zero-initialised static data.
// The thread that moves the word from 0 to 1 creates the object and enters its
// destroyer into the shutdown list with the given priority; others sleep 50 ms
// and look again. The destroyer moves 2 to 3, deletes, and leaves 0, so a later
// use makes a fresh object.
//
// Tag distinguishes several instances of one type; Create makes the object.
template <class T> struct mzComLazyDefaultCreate {
    static T *create() { return new T(); }
};

template <class T, int32_t Priority, class Tag = T, class Create = mzComLazyDefaultCreate<T>>
class mzComLazyInstanceT
{
public:
    static T *instance()
    {
        for (;;) {
            int32_t s = mzAtomicLoad(&s_state);
            if (s == 2)
                return s_object;
            if (s == 0 && mzAtomicCas32(&s_state, 0, 1)) {
                s_object = Create::create();
                mzComAddShutdownHandler(&mzComLazyInstanceT::destroy, Priority);
                mzAtomicCas32(&s_state, 1, 2);
                return s_object;
            }
            mzComThreadSleep(50);
        }
    }

    // The object when it exists, else null; never creates.
    static T *existing() { return mzAtomicLoad(&s_state) == 2 ? s_object : nullptr; }

    static void destroy()
    {
        if (!mzAtomicCas32(&s_state, 2, 3))
            return;
        T *obj = s_object;
        s_object = nullptr;
        delete obj;
        mzAtomicCas32(&s_state, 3, 0);
    }

    static int32_t state() { return mzAtomicLoad(&s_state); }

private:
    static inline volatile int32_t s_state = 0;
    static inline T *s_object = nullptr;
};
