#pragma once
// Thread and process identities of the component model.

#include <cstdint>
#include <pthread.h>

// The calling thread's id (the kernel's thread id).
uint32_t mzComCurrentThreadId();
// The calling process's id.
int mzComCurrentProcessId();

// Names one thread: its id and a handle through which it can be addressed
// (the thread's pthread handle; valid while the thread is joinable or alive).
class mzComThreadIdC
{
public:
    // Made for the calling thread.
    mzComThreadIdC();
    ~mzComThreadIdC() = default;
    mzComThreadIdC(const mzComThreadIdC &) = default;
    mzComThreadIdC &operator=(const mzComThreadIdC &) = default;

    // Takes the calling thread's id and handle.
    void setCurrent();
    // Id 0, no handle.
    void clear();

    uint32_t id() const { return m_id; }
    bool hasHandle() const { return m_hasHandle; }
    pthread_t handle() const { return m_handle; }
    bool isCurrent() const { return m_id != 0 && m_id == mzComCurrentThreadId(); }

private:
    uint32_t m_id = 0;
    bool m_hasHandle = false;
    pthread_t m_handle = pthread_t();
};

// The process id, taken when the value is made.
class mzComProcessIdC
{
public:
    mzComProcessIdC();
    int id() const { return m_id; }

private:
    int m_id;
};
