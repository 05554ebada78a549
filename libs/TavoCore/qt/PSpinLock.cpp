#include "TavoCore/qt/PSpinLock.h"

#include <QThread>

namespace {
constexpr unsigned long kSpinSleepMicros = 250;
}

void PSpinLock::lockSlow()
{
    do {
        QThread::usleep(kSpinSleepMicros);
    } while (!mzAtomicCas32(&m_state, 0, 1));
}

void PReadWriteSpinLock::lockForRead()
{
    mzAtomicAdd(&m_readers, 1);
    while (mzAtomicLoad(&m_writer) > 0) {
        mzAtomicAdd(&m_readers, -1);
        QThread::usleep(kSpinSleepMicros);
        mzAtomicAdd(&m_readers, 1);
    }
}

void PReadWriteSpinLock::lockForWrite()
{
    for (;;) {
        while (!mzAtomicCas32(&m_writer, 0, 1))
            QThread::usleep(kSpinSleepMicros);
        if (mzAtomicLoad(&m_readers) <= 0)
            return;
        // Readers are inside: let the flag go while sleeping.
        mzAtomicCas32(&m_writer, 1, 0);
        QThread::usleep(kSpinSleepMicros);
    }
}
