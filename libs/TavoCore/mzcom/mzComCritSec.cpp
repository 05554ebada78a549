#include "TavoCore/mzcom/mzComCritSec.h"

#include "TavoCore/mzcom/mzComAtomic.h"

#include <sched.h>

mzComCritSecC::~mzComCritSecC()
{
    if (mzAtomicCas32(&m_state, 2, 1)) {
        pthread_mutex_destroy(&m_section);
        mzAtomicCas32(&m_state, 1, 0);
    }
}

void mzComCritSecC::initialise()
{
    // Two first locks at the same moment: one initialises, the other waits.
    for (;;) {
        int32_t s = mzAtomicLoad(&m_state);
        if (s == 2)
            return;
        if (s == 0 && mzAtomicCas32(&m_state, 0, 1)) {
            pthread_mutexattr_t attr;
            pthread_mutexattr_init(&attr);
            pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
            pthread_mutex_init(&m_section, &attr);
            pthread_mutexattr_destroy(&attr);
            mzAtomicCas32(&m_state, 1, 2);
            return;
        }
        sched_yield();
    }
}

void mzComCritSecC::lock()
{
    if (mzAtomicLoad(&m_state) != 2)
        initialise();
    pthread_mutex_lock(&m_section);
}

void mzComCritSecC::unlock()
{
    if (mzAtomicLoad(&m_state) == 2)
        pthread_mutex_unlock(&m_section);
}

bool mzComCritSecC::isInitialised() const
{
    return mzAtomicLoad(&m_state) == 2;
}
