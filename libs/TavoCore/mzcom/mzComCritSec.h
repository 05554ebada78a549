#pragma once
// A recursive lock that needs no constructor: an instance in zero-filled
// static storage or fresh memory initialises itself on its first lock, so it
// can guard state that is used during static construction. After its
// destructor it is uninitialised again and may be locked anew.

#include <cstdint>
#include <pthread.h>

class mzComCritSecC
{
public:
    constexpr mzComCritSecC() noexcept : m_section(), m_state(0) {}
    ~mzComCritSecC();

    void lock();
    void unlock();
    bool isInitialised() const;

private:
    mzComCritSecC(const mzComCritSecC &) = delete;
    mzComCritSecC &operator=(const mzComCritSecC &) = delete;
    void initialise();

    pthread_mutex_t m_section;
    // 0 uninitialised, 1 being initialised, 2 ready.
    volatile int32_t m_state;
};

// Scoped guard: locks on construction, unlocks when it leaves the scope.
class mzComCritSecLocker
{
public:
    explicit mzComCritSecLocker(mzComCritSecC &cs) : m_cs(&cs) { m_cs->lock(); }
    ~mzComCritSecLocker()
    {
        if (m_cs)
            m_cs->unlock();
    }
    // Leaves the lock before the scope ends.
    void unlock()
    {
        if (m_cs) {
            m_cs->unlock();
            m_cs = nullptr;
        }
    }
    void relock(mzComCritSecC &cs)
    {
        unlock();
        m_cs = &cs;
        m_cs->lock();
    }

private:
    mzComCritSecLocker(const mzComCritSecLocker &) = delete;
    mzComCritSecLocker &operator=(const mzComCritSecLocker &) = delete;
    mzComCritSecC *m_cs;
};
