#pragma once
// The root interface of the component model, the reference counter that
// object classes embed, and the counting interface pointers through which all
// code holds objects.

#include "TavoCore/mzcom/mzIIDS.h"

#include <cstddef>
#include <type_traits>

template <class T> class mzComPtrT;
struct mzIUnknown;
typedef mzComPtrT<mzIUnknown> mzComPtrC;

// Names the interface id of an interface type; every interface declares it.
#define MZCOM_INTERFACE(name)                                                                      \
    static constexpr mzIIDS interfaceId() { return mzIIDS(#name); }

// Operations return an unsigned status: 0 success, 1 failure or not
// supported. addRef and release return the new reference count instead.
struct mzIUnknown {
    MZCOM_INTERFACE(mzIUnknown)
    virtual unsigned queryInterface(const mzIIDS &id, mzComPtrC &out) = 0;
    virtual unsigned addRef() = 0;
    virtual unsigned release() = 0;

protected:
    // Objects are destroyed by their last release, never through an
    // interface pointer.
    ~mzIUnknown() = default;
};

// The reference counter embedded in object classes: atomic, 0 when made.
class mzComRefObjectC
{
public:
    int32_t incrementRef() { return __atomic_add_fetch(&m_refCount, 1, __ATOMIC_SEQ_CST); }
    int32_t decrementRef() { return __atomic_sub_fetch(&m_refCount, 1, __ATOMIC_SEQ_CST); }
    int32_t refCount() const { return __atomic_load_n(&m_refCount, __ATOMIC_ACQUIRE); }
    bool isZero() const { return refCount() == 0; }

private:
    int32_t m_refCount = 0;
};

namespace mzcom_detail {
// Asks any object or interface for T; null when it does not answer. The
// result carries one reference for the caller.
template <class T, class U> T *queryFor(U *source);
} // namespace mzcom_detail

// Holds one reference on its object while not null. Assignment is lock-free:
// the slot changes by compare-and-swap and exactly the reference that left
// the slot is released.
template <class T> class mzComPtrT
{
public:
    typedef T InterfaceType;

    mzComPtrT() noexcept : m_p(nullptr) {}
    mzComPtrT(std::nullptr_t) noexcept : m_p(nullptr) {}
    mzComPtrT(T *p) : m_p(p)
    {
        if (p)
            p->addRef();
    }
    mzComPtrT(const mzComPtrT &other) : m_p(other.get())
    {
        if (m_p)
            m_p->addRef();
    }
    mzComPtrT(mzComPtrT &&other) noexcept : m_p(other.take()) {}

    // From an object or pointer of another interface: asks it for T.
    template <class U, typename std::enable_if<!std::is_convertible<U *, T *>::value, int>::type = 0>
    explicit mzComPtrT(U *source) : m_p(mzcom_detail::queryFor<T>(source))
    {
    }
    template <class U, typename std::enable_if<!std::is_same<U, T>::value, int>::type = 0>
    explicit mzComPtrT(const mzComPtrT<U> &source) : m_p(mzcom_detail::queryFor<T>(source.get()))
    {
    }

    ~mzComPtrT() { clear(); }

    mzComPtrT &operator=(const mzComPtrT &other)
    {
        assign(other.get());
        return *this;
    }
    mzComPtrT &operator=(mzComPtrT &&other) noexcept
    {
        if (this != &other) {
            T *n = other.take();
            T *o = __atomic_exchange_n(&m_p, n, __ATOMIC_SEQ_CST);
            if (o)
                o->release();
        }
        return *this;
    }
    mzComPtrT &operator=(T *p)
    {
        assign(p);
        return *this;
    }
    mzComPtrT &operator=(std::nullptr_t)
    {
        clear();
        return *this;
    }

    // Atomically takes the pointer out and releases it.
    void clear()
    {
        T *o = get();
        if (__atomic_compare_exchange_n(&m_p, &o, static_cast<T *>(nullptr), false,
                                        __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST)
            && o)
            o->release();
    }

    // Hands the held reference to the caller; the pointer becomes null.
    T *take() noexcept { return __atomic_exchange_n(&m_p, static_cast<T *>(nullptr), __ATOMIC_SEQ_CST); }

    T *get() const { return __atomic_load_n(&m_p, __ATOMIC_ACQUIRE); }
    T *operator->() const { return get(); }
    T &operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool isNull() const { return get() == nullptr; }

    bool operator==(const mzComPtrT &other) const { return get() == other.get(); }
    bool operator!=(const mzComPtrT &other) const { return get() != other.get(); }
    bool operator==(const T *p) const { return get() == p; }
    bool operator!=(const T *p) const { return get() != p; }

private:
    void assign(T *n)
    {
        T *o = get();
        if (n == o)
            return;
        if (n)
            n->addRef();
        if (__atomic_compare_exchange_n(&m_p, &o, n, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST)) {
            if (o)
                o->release();
        } else if (n) {
            // Another thread changed the slot meanwhile: its value stays.
            n->release();
        }
    }

    T *m_p;
};

namespace mzcom_detail {
template <class T, class U> T *queryFor(U *source)
{
    if (!source)
        return nullptr;
    mzComPtrT<mzIUnknown> found;
    if (source->queryInterface(T::interfaceId(), found) != 0 || found.isNull())
        return nullptr;
    // The answer is T's own mzIUnknown base, so the cast restores T.
    return static_cast<T *>(found.take());
}
} // namespace mzcom_detail
