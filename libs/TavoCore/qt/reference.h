#pragma once
// Shared ownership through reference counts.
//
// Two families of counted objects:
//  - PRefObject, held by PRefPtr: the release that takes the count to zero
//    deletes the object. PWeakableObject adds weak references (PWeakPtr).
//  - ReferencableObject, held by refHandle: releasing never deletes; the
//    object goes only through Destroy(), which succeeds only while nobody
//    holds a reference. Every handle calls Destroy() after its release, so the
//    last handle to let go deletes the object.
//
// Counts change only by atomic operations and handles only by
// compare-and-swap, so handles and objects may be shared between threads
// without a lock.

#include "TavoCore/mzcom/mzComAtomic.h"
#include "TavoCore/qt/PSpinLock.h"

#include <QHashFunctions>
#include <QtGlobal>

#include <cstddef>
#include <new>

// Allocation base of nearly every class of the core library.
class PMemManager
{
public:
    static void *operator new(std::size_t size);
    static void *operator new[](std::size_t size);
    static void *operator new(std::size_t size, std::align_val_t align);
    static void *operator new(std::size_t size, const std::nothrow_t &) noexcept;
    static void operator delete(void *p) noexcept;
    static void operator delete[](void *p) noexcept;
    static void operator delete(void *p, std::align_val_t align) noexcept;
    static void operator delete(void *p, const std::nothrow_t &) noexcept;
    // The class-level operators hide the global placement form; containers
    // construct in place through it.
    static void *operator new(std::size_t, void *where) noexcept { return where; }
    static void operator delete(void *, void *) noexcept {}
};

// Base of every private implementation part. The owner creates it in its
// constructor, keeps the one pointer to it and deletes it in its destructor.
template <class Owner>
class PPrivateData : public PMemManager
{
public:
    explicit PPrivateData(Owner *owner) : m_owner(owner) {}
    virtual ~PPrivateData() = default;

    Owner *owner() const { return m_owner; }

protected:
    Owner *m_owner;

private:
    Q_DISABLE_COPY(PPrivateData)
};

namespace PReferenceDetail {
// Stores p in a handle field and returns what it held; no count changes.
template <class T>
inline T *exchangePointer(T *volatile *field, T *p)
{
    for (;;) {
        T *old = *field;
        if (old == p || mzAtomicCasPtrT(field, old, p))
            return old;
    }
}
// What the counted handles share: the held pointer, read without touching
// the count.
template <class T>
class HandleBase
{
public:
    T *data() const noexcept { return m_ptr; }
    T *get() const noexcept { return m_ptr; }
    T *operator->() const noexcept { return m_ptr; }
    T &operator*() const noexcept { return *m_ptr; }
    explicit operator bool() const noexcept { return m_ptr != nullptr; }
    bool operator!() const noexcept { return m_ptr == nullptr; }
    bool isNull() const noexcept { return m_ptr == nullptr; }

    friend bool operator==(const HandleBase &a, const HandleBase &b) noexcept { return a.m_ptr == b.m_ptr; }
    friend bool operator!=(const HandleBase &a, const HandleBase &b) noexcept { return a.m_ptr != b.m_ptr; }
    friend bool operator==(const HandleBase &a, const T *b) noexcept { return a.m_ptr == b; }
    friend bool operator!=(const HandleBase &a, const T *b) noexcept { return a.m_ptr != b; }
    friend bool operator==(const T *a, const HandleBase &b) noexcept { return a == b.m_ptr; }
    friend bool operator!=(const T *a, const HandleBase &b) noexcept { return a != b.m_ptr; }
    friend bool operator==(const HandleBase &a, std::nullptr_t) noexcept { return !a.m_ptr; }
    friend bool operator!=(const HandleBase &a, std::nullptr_t) noexcept { return a.m_ptr != nullptr; }

protected:
    HandleBase() noexcept = default;
    explicit HandleBase(T *p) noexcept : m_ptr(p) {}
    ~HandleBase() = default;
    HandleBase(const HandleBase &) = delete;
    HandleBase &operator=(const HandleBase &) = delete;

    bool compareAndSwap(T *expected, T *desired) { return mzAtomicCasPtrT(&m_ptr, expected, desired); }
    T *exchange(T *p) noexcept { return exchangePointer(&m_ptr, p); }

    T *volatile m_ptr = nullptr;
};
} // namespace PReferenceDetail

// ---------------------------------------------------------------------------
// The deleting family

// Interface of everything PRefPtr can hold.
struct PRefObjectI {
    virtual ~PRefObjectI() = default;
    // True when the new count is not zero.
    virtual bool ref() = 0;
    // True when this release deleted the object.
    virtual bool deref() = 0;
};

class PRefObject : public PRefObjectI, public PMemManager
{
public:
    PRefObject() = default;
    // A copy is a new object: it starts without references.
    PRefObject(const PRefObject &) : PRefObjectI() {}
    PRefObject &operator=(const PRefObject &) { return *this; }
    ~PRefObject() override = default;

    bool ref() override { return mzAtomicAdd(&m_count, 1) != 0; }
    bool deref() override;

    int32_t refCount() const { return mzAtomicLoad(&m_count); }

protected:
    volatile int32_t m_count = 0;
};

// Tag for taking over a reference the caller has already counted.
struct PRefAdopt {
};

template <class T>
class PRefPtr : public PReferenceDetail::HandleBase<T>
{
    using Base = PReferenceDetail::HandleBase<T>;

public:
    PRefPtr() noexcept = default;
    PRefPtr(std::nullptr_t) noexcept {}
    PRefPtr(T *p) { assign(p); }
    PRefPtr(T *p, PRefAdopt) noexcept : Base(p) {}
    PRefPtr(const PRefPtr &other) : Base() { assign(other.data()); }
    template <class U>
    PRefPtr(const PRefPtr<U> &other) { assign(other.data()); }
    PRefPtr(PRefPtr &&other) noexcept : Base(other.take()) {}
    ~PRefPtr() { adopt(nullptr); }

    PRefPtr &operator=(const PRefPtr &other)
    {
        assign(other.data());
        return *this;
    }
    template <class U>
    PRefPtr &operator=(const PRefPtr<U> &other)
    {
        assign(other.data());
        return *this;
    }
    PRefPtr &operator=(T *p)
    {
        assign(p);
        return *this;
    }
    PRefPtr &operator=(PRefPtr &&other) noexcept
    {
        if (&other != this)
            adopt(other.take());
        return *this;
    }

    // Holds p instead of the current object. Returns the result of the old
    // object's release (false when none took place). When another thread
    // changed the handle meanwhile, the handle keeps what that thread stored
    // and this assignment withdraws its own reference.
    bool assign(T *p)
    {
        T *old = this->m_ptr;
        if (p == old)
            return false;
        if (p)
            p->ref();
        if (this->compareAndSwap(old, p))
            return old ? old->deref() : false;
        if (p)
            p->deref();
        return false;
    }
    void reset() { assign(nullptr); }

    // Gives up the held reference without releasing it.
    T *take() noexcept { return this->exchange(nullptr); }

    template <class U>
    PRefPtr<U> staticCast() const
    {
        return PRefPtr<U>(static_cast<U *>(this->data()));
    }
    template <class U>
    PRefPtr<U> dynamicCast() const
    {
        return PRefPtr<U>(dynamic_cast<U *>(this->data()));
    }

private:
    // Stores an already counted pointer and releases the old object.
    void adopt(T *p) noexcept
    {
        if (T *old = this->exchange(p)) // also when old == p: it carried a reference of its own
            old->deref();
    }
};

template <class T>
inline size_t qHash(const PRefPtr<T> &p, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<const void *>(p.data()), seed);
}

class PWeakableObject;

// The weak state of a PWeakableObject, held by the object and by each weak
// pointer to it, so it outlives the object while weak pointers remain.
struct PWeakStateC : public PRefObject {
    explicit PWeakStateC(PWeakableObject *obj) : object(obj) {}

    // Orders the clearing of object against PWeakPtr::toStrong().
    PReadWriteSpinLock lock;
    // Null once the object is gone.
    PWeakableObject *object;
};

class PWeakableObject : public PRefObject
{
public:
    PWeakableObject();
    PWeakableObject(const PWeakableObject &);
    PWeakableObject &operator=(const PWeakableObject &) { return *this; }
    // Also cuts weak pointers off when the object is deleted directly.
    ~PWeakableObject() override;

    // The final release cuts the weak state off before deleting.
    bool deref() override;

    PWeakStateC *weakState() const { return m_weakState.data(); }

private:
    template <class>
    friend class PWeakPtr;
    // Adds a reference only while the count is above zero: an object whose
    // final release is under way must not be handed out again.
    bool refIfAlive();
    void cutWeakState();

    PRefPtr<PWeakStateC> m_weakState;
};

// A reference that does not keep its object alive.
template <class T>
class PWeakPtr
{
public:
    PWeakPtr() = default;
    PWeakPtr(T *p) { assign(p); }
    PWeakPtr(const PRefPtr<T> &p) { assign(p.data()); }

    PWeakPtr &operator=(T *p)
    {
        assign(p);
        return *this;
    }
    PWeakPtr &operator=(const PRefPtr<T> &p)
    {
        assign(p.data());
        return *this;
    }

    void assign(T *p) { m_state.assign(p ? p->weakState() : nullptr); }
    void reset() { m_state.assign(nullptr); }
    bool isEmpty() const { return m_state.isNull(); }

    // The object with a counted reference added while it still exists;
    // otherwise an empty pointer.
    PRefPtr<T> toStrong() const
    {
        PWeakStateC *state = m_state.data();
        if (!state)
            return PRefPtr<T>();
        PReadSpinLocker guard(&state->lock);
        PWeakableObject *obj = state->object;
        if (obj && obj->refIfAlive())
            return PRefPtr<T>(static_cast<T *>(obj), PRefAdopt());
        return PRefPtr<T>();
    }

private:
    PRefPtr<PWeakStateC> m_state;
};

// ---------------------------------------------------------------------------
// The destroying family

class ReferencableObject : public PMemManager
{
public:
    ReferencableObject() = default;
    // A copy is a new object: it starts without references.
    ReferencableObject(const ReferencableObject &) {}
    ReferencableObject &operator=(const ReferencableObject &) { return *this; }
    virtual ~ReferencableObject() = default;

    // Deletes the object and returns true when nobody holds a reference;
    // otherwise changes nothing and returns false.
    virtual bool Destroy();
    // Both return the new count; neither ever deletes.
    virtual int addReference() { return mzAtomicAdd(&m_refCount, 1); }
    virtual int releaseReference() { return mzAtomicAdd(&m_refCount, -1); }

    int referenceCount() const { return mzAtomicLoad(&m_refCount); }

protected:
    volatile int32_t m_refCount = 0;
};

template <class T>
class refHandle : public PReferenceDetail::HandleBase<T>
{
    using Base = PReferenceDetail::HandleBase<T>;

public:
    refHandle() noexcept = default;
    refHandle(std::nullptr_t) noexcept {}
    refHandle(T *p) { assign(p); }
    refHandle(const refHandle &other) : Base() { assign(other.data()); }
    template <class U>
    refHandle(const refHandle<U> &other) { assign(other.data()); }
    refHandle(refHandle &&other) noexcept : Base(other.exchange(nullptr)) {}
    ~refHandle() { adopt(nullptr); }

    refHandle &operator=(const refHandle &other)
    {
        assign(other.data());
        return *this;
    }
    template <class U>
    refHandle &operator=(const refHandle<U> &other)
    {
        assign(other.data());
        return *this;
    }
    refHandle &operator=(T *p)
    {
        assign(p);
        return *this;
    }
    refHandle &operator=(refHandle &&other) noexcept
    {
        if (&other != this)
            adopt(other.exchange(nullptr));
        return *this;
    }

    // Holds p instead of the current object; the old one is released and
    // offered Destroy(). Also for p equal to the held object, whose Destroy()
    // then refuses as this handle still holds it.
    void assign(T *p)
    {
        T *old = this->m_ptr;
        if (p)
            p->addReference();
        if (this->compareAndSwap(old, p)) {
            if (old)
                release(old);
        } else if (p) {
            release(p);
        }
    }
    void reset() { assign(nullptr); }

private:
    // Stores an already counted pointer and releases the old object.
    void adopt(T *p) noexcept
    {
        if (T *old = this->exchange(p)) // also when old == p: both handles held a reference
            release(old);
    }

    static void release(T *p)
    {
        p->releaseReference();
        p->Destroy();
    }
};

template <class T>
inline size_t qHash(const refHandle<T> &p, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<const void *>(p.data()), seed);
}
