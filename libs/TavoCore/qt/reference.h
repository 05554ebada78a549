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
#include <QList>
#include <QMap>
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

// ---------------------------------------------------------------------------
// Notification between objects of the destroying family

class NotifyingObject;

// What a notifying object sends; usually built on the sender's stack for
// the duration of one notification.
class NotificationEvent
{
public:
    explicit NotificationEvent(NotifyingObject *sender) : m_sender(sender) {}
    virtual ~NotificationEvent();

    NotifyingObject *sender() const { return m_sender; }

private:
    NotifyingObject *m_sender;
};

// The sender's content is no longer valid.
class NotificationEventInvalidated : public NotificationEvent
{
public:
    using NotificationEvent::NotificationEvent;
    ~NotificationEventInvalidated() override;
};

// The sender is about to be deleted.
class NotificationEventDying : public NotificationEvent
{
public:
    using NotificationEvent::NotificationEvent;
    ~NotificationEventDying() override;
};

// A receiver of notifications. While the registry of notifying objects is
// active, a receiver that dies while still registered is reported and
// removed from every notifying object that holds it.
class ReferingObject
{
public:
    ReferingObject() = default;
    ReferingObject(const ReferingObject &) = default;
    ReferingObject &operator=(const ReferingObject &) = default;
    virtual ~ReferingObject();

    // cookie is the one given at registration; it tells which registration
    // the event came through.
    virtual void receive(NotificationEvent *event, void *cookie);
};

class NotifyingObjectPrivate;

// A ReferencableObject that keeps a list of receivers. Destroy() tells them
// that it is dying before deleting it; the destructor sends nothing.
class NotifyingObject : public ReferencableObject
{
public:
    NotifyingObject();
    // A copy is a new object without receivers.
    NotifyingObject(const NotifyingObject &other);
    NotifyingObject &operator=(const NotifyingObject &) { return *this; }
    ~NotifyingObject() override;

    // With a count of zero: sends NotificationEventDying (also on a blocked
    // thread), drops the receivers and deletes the object, unless a receiver
    // took a reference meanwhile. With references held: false, nothing sent.
    bool Destroy() override;

    // The pair (receiver, cookie) is registered once; null receivers are
    // ignored.
    void addReceiver(ReferingObject *receiver, void *cookie);
    void removeReceiver(ReferingObject *receiver, void *cookie);
    // Every registration of receiver, whatever its cookie.
    void removeReceiverAll(ReferingObject *receiver);
    int receiverCount() const;
    // The registered receivers in order of registration, one entry per
    // registration.
    QList<ReferingObject *> receivers() const;

    // Delivers the event to every receiver in order of registration unless
    // notifications are blocked on the calling thread. No lock is held while
    // receivers run: they may register and unregister freely; changes take
    // effect with the next event.
    void notify(NotificationEvent *event);

private:
    friend class NotifyingObjectPrivate;
    friend class notifyGlobal;
    NotifyingObjectPrivate *d;
};

// Watched and watching: the usual base of model objects that depend on each
// other. Its ReferingObject part is what it registers with the objects it
// watches.
class CommunicatingObject : public NotifyingObject, public ReferingObject
{
public:
    CommunicatingObject() = default;
    CommunicatingObject(const CommunicatingObject &other) = default;
    CommunicatingObject &operator=(const CommunicatingObject &) { return *this; }
    ~CommunicatingObject() override;
};

// Suspend and resume delivery of notifications from the calling thread.
// Calls nest: after n blocks, n unblocks restore delivery.
void notifyBlock();
void notifyUnblock();

// The process-wide registry of notifying objects. While the reference log
// category admits DEBUG it knows every notifying object, so that a receiver
// dying while still registered can be found, reported and removed.
struct mzComLogCategory;

class notifyGlobal
{
public:
    static void checkObj(ReferingObject *receiver);
    // Whether registrations are being made now.
    static bool isActive();
    // "tessaro.libs.TavoCore.qt.PReference", whose level switches the
    // registry on and off.
    static mzComLogCategory *logCategory();

private:
    friend class NotifyingObject;
    static void registerObject(NotifyingObject *obj);
    static void unregisterObject(NotifyingObject *obj);
};

// A counted handle on a notifying object that also registers its owner as
// a receiver of the target, with the handle's address as cookie. Copying a
// handle shares the target, never the owner.
template <class T>
class notifyHandle : public PReferenceDetail::HandleBase<T>
{
public:
    notifyHandle() noexcept = default;
    notifyHandle(std::nullptr_t) noexcept {}
    notifyHandle(T *p) { set(p); }
    notifyHandle(const notifyHandle &other) : PReferenceDetail::HandleBase<T>() { set(other.data()); }
    ~notifyHandle()
    {
        if (T *old = this->exchange(nullptr))
            release(old);
    }

    notifyHandle &operator=(const notifyHandle &other)
    {
        set(other.data());
        return *this;
    }
    notifyHandle &operator=(T *p)
    {
        set(p);
        return *this;
    }

    // Sets the receiver to register with targets, once: a set owner is never
    // replaced. Called by the owning class in its constructor, before any
    // target is set; a target already held is not registered with it.
    bool setOwner(ReferingObject *owner)
    {
        return mzAtomicCasPtrT(&m_owner, static_cast<ReferingObject *>(nullptr), owner);
    }
    ReferingObject *owner() const { return m_owner; }

    void set(T *p)
    {
        T *old = this->m_ptr;
        // The same target again: re-registering and then unregistering would
        // drop the owner's registration.
        if (p == old)
            return;
        ReferingObject *own = m_owner;
        if (p)
            p->addReference();
        if (this->compareAndSwap(old, p)) {
            if (p && own)
                p->addReceiver(own, this);
            if (old)
                release(old);
        } else if (p) {
            p->releaseReference();
            p->Destroy();
        }
    }
    void reset() { set(nullptr); }

private:
    void release(T *old)
    {
        if (ReferingObject *own = m_owner)
            old->removeReceiver(own, this);
        old->releaseReference();
        old->Destroy();
    }

    ReferingObject *volatile m_owner = nullptr;
};

// ---------------------------------------------------------------------------
// Copy tables: the map from each source object to its copy while an object
// graph is copied.

class CopyTableI
{
public:
    virtual ~CopyTableI();
    virtual bool contains(const void *source) const = 0;
    // The stored copy; an unknown source is entered with a null copy.
    virtual void *copyOf(const void *source) = 0;
    virtual void setCopy(const void *source, void *copy) = 0;
    // The stored copy when the source is known, else the source itself.
    virtual void *copyOrSelf(void *source) = 0;

    template <class T>
    T *copyOfT(const T *source)
    {
        return static_cast<T *>(copyOf(source));
    }
    template <class T>
    T *copyOrSelfT(T *source)
    {
        return static_cast<T *>(copyOrSelf(source));
    }
};

class CopyTableC : public CopyTableI
{
public:
    bool contains(const void *source) const override;
    void *copyOf(const void *source) override;
    void setCopy(const void *source, void *copy) override;
    void *copyOrSelf(void *source) override;

    qsizetype size() const { return m_copies.size(); }

private:
    QMap<const void *, void *> m_copies;
};
