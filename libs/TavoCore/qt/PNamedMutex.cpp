#include "TavoCore/qt/PNamedMutex.h"

// The lock itself is the platform layer's named mutex: a flock()ed file in the
// user's runtime folder, dropped by the kernel when its process dies.

PNamedMutex::PNamedMutex() = default;

PNamedMutex::~PNamedMutex() = default;

bool PNamedMutex::open(const QString &name)
{
    m_mutex.close();
    return !name.isEmpty() && m_mutex.open(name.toUtf8(), true);
}

bool PNamedMutex::isValid() const
{
    return m_mutex.isOpen();
}

void PNamedMutex::lock()
{
    m_mutex.wait(NamedMutex::Infinite);
}

void PNamedMutex::unlock()
{
    m_mutex.release();
}

QString PNamedMutex::lockFilePath(const QString &name)
{
    return NamedMutex::lockFilePath(name.toUtf8());
}
