#include "TavoCore/mzcom/mzComThread.h"

#include <sys/syscall.h>
#include <unistd.h>

uint32_t mzComCurrentThreadId()
{
    // The kernel id is cached per thread: the system call costs more than the
    // thread-local read.
    static thread_local uint32_t tid = 0;
    if (!tid)
        tid = static_cast<uint32_t>(::syscall(SYS_gettid));
    return tid;
}

int mzComCurrentProcessId()
{
    return static_cast<int>(::getpid());
}

mzComThreadIdC::mzComThreadIdC()
{
    setCurrent();
}

void mzComThreadIdC::setCurrent()
{
    m_id = mzComCurrentThreadId();
    m_handle = pthread_self();
    m_hasHandle = true;
}

void mzComThreadIdC::clear()
{
    m_id = 0;
    m_hasHandle = false;
    m_handle = pthread_t();
}

mzComProcessIdC::mzComProcessIdC() : m_id(mzComCurrentProcessId()) {}
