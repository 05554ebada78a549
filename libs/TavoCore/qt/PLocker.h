#pragma once
// Scoped holder of one of the library's locks.

#include <QtGlobal>

// While it holds the lock the locker keeps the lock's address with the lowest
// bit set. An early unlock() clears the bit, so the destructor does not
// release a second time; a null lock makes every operation a no-op.
template <class Lock, void (Lock::*Acquire)(), void (Lock::*Release)()>
class PLockerT
{
    static_assert(alignof(Lock) >= 2, "the lowest address bit marks a held lock");

public:
    explicit PLockerT(Lock *lock) : m_val(reinterpret_cast<quintptr>(lock)) { relock(); }
    ~PLockerT() { unlock(); }

    void unlock()
    {
        if (m_val & quintptr(1)) {
            m_val &= ~quintptr(1);
            (lock()->*Release)();
        }
    }

    void relock()
    {
        if (m_val && !(m_val & quintptr(1))) {
            (lock()->*Acquire)();
            m_val |= quintptr(1);
        }
    }

    bool isLocked() const { return m_val & quintptr(1); }
    Lock *lock() const { return reinterpret_cast<Lock *>(m_val & ~quintptr(1)); }

private:
    Q_DISABLE_COPY(PLockerT)
    quintptr m_val;
};
