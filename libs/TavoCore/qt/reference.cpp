#include "TavoCore/qt/reference.h"

#include "TavoCore/mzcom/mzComLog.h"
#include "TavoCore/qt/PRecursiveMutex.h"

#include <QHash>
#include <QSet>

#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>

// ---------------------------------------------------------------------------
// PMemManager

void *PMemManager::operator new(std::size_t size)
{
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void *PMemManager::operator new[](std::size_t size)
{
    return operator new(size);
}

void *PMemManager::operator new(std::size_t size, std::align_val_t align)
{
    const std::size_t a = static_cast<std::size_t>(align);
    // aligned_alloc wants a multiple of the alignment.
    const std::size_t rounded = (size + a - 1) / a * a;
    if (void *p = std::aligned_alloc(a, rounded ? rounded : a))
        return p;
    throw std::bad_alloc();
}

void *PMemManager::operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    return std::malloc(size ? size : 1);
}

void PMemManager::operator delete(void *p) noexcept
{
    std::free(p);
}

void PMemManager::operator delete[](void *p) noexcept
{
    std::free(p);
}

void PMemManager::operator delete(void *p, std::align_val_t) noexcept
{
    std::free(p);
}

void PMemManager::operator delete(void *p, const std::nothrow_t &) noexcept
{
    std::free(p);
}

// ---------------------------------------------------------------------------
// PRefObject

bool PRefObject::deref()
{
    if (mzAtomicAdd(&m_count, -1) != 0)
        return false;
    delete this;
    return true;
}

// ---------------------------------------------------------------------------
// PWeakableObject

PWeakableObject::PWeakableObject()
{
    m_weakState.assign(new PWeakStateC(this));
}

PWeakableObject::PWeakableObject(const PWeakableObject &other) : PRefObject(other)
{
    m_weakState.assign(new PWeakStateC(this));
}

PWeakableObject::~PWeakableObject()
{
    cutWeakState();
}

void PWeakableObject::cutWeakState()
{
    PWeakStateC *state = m_weakState.data();
    if (!state)
        return;
    PWriteSpinLocker guard(&state->lock);
    state->object = nullptr;
}

bool PWeakableObject::deref()
{
    if (mzAtomicAdd(&m_count, -1) != 0)
        return false;
    cutWeakState();
    delete this;
    return true;
}

bool PWeakableObject::refIfAlive()
{
    for (;;) {
        const int32_t count = mzAtomicLoad(&m_count);
        if (count <= 0)
            return false;
        if (mzAtomicCas32(&m_count, count, count + 1))
            return true;
    }
}

// ---------------------------------------------------------------------------
// ReferencableObject

bool ReferencableObject::Destroy()
{
    // One swap from 0 to -1 rather than a decrement that is undone on
    // failure: a transient decrement of a count of 1 by one refused Destroy()
    // would let a concurrent one see zero and delete a referenced object.
    // While the deletion runs the count stays at -1, so a concurrent
    // Destroy() leaves the object alone.
    if (!mzAtomicCas32(&m_refCount, 0, -1))
        return false;
    delete this;
    return true;
}

// ---------------------------------------------------------------------------
// Notification

namespace {

struct ReceiverEntry {
    ReferingObject *receiver;
    void *cookie;

    bool operator==(const ReceiverEntry &o) const { return receiver == o.receiver && cookie == o.cookie; }
};

size_t qHash(const ReceiverEntry &e, size_t seed = 0) noexcept
{
    return qHashMulti(seed, e.receiver, e.cookie);
}

// Receivers in order of registration, keyed by a running number.
typedef QMap<quint64, ReceiverEntry> ReceiverMap;

thread_local int t_notifyBlock = 0;

MZCOM_LOG_CATEGORY(s_refLog, "tessaro.libs.TavoCore.qt.PReference");

// The dynamic class name of an object, for messages.
template <class T>
QString className(const T *obj)
{
    const char *mangled = typeid(*obj).name();
    int status = 0;
    char *demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    const QString name = QString::fromLatin1(status == 0 && demangled ? demangled : mangled);
    std::free(demangled);
    return name;
}

struct NotifyRegistry {
    PRecursiveMutex mutex;
    QSet<NotifyingObject *> objects;
};
typedef mzComLazyInstanceT<NotifyRegistry, 0> NotifyRegistryInstance;

} // namespace

class NotifyingObjectPrivate : public PPrivateData<NotifyingObject>
{
public:
    using PPrivateData::PPrivateData;

    ReceiverMap snapshot() const
    {
        PReadSpinLocker guard(&lock);
        return receivers; // shared; changes made while delivering detach from it
    }

    void deliver(NotificationEvent *event) const
    {
        const ReceiverMap copy = snapshot();
        for (const ReceiverEntry &e : copy)
            if (e.receiver)
                e.receiver->receive(event, e.cookie);
    }

    mutable PReadWriteSpinLock lock;
    ReceiverMap receivers;
    // Finds a pair without walking the list: objects watched by thousands
    // of receivers register and unregister them one by one.
    QHash<ReceiverEntry, quint64> index;
    quint64 nextNumber = 0;
    bool registered = false;
};

NotificationEvent::~NotificationEvent() = default;
NotificationEventInvalidated::~NotificationEventInvalidated() = default;
NotificationEventDying::~NotificationEventDying() = default;

ReferingObject::~ReferingObject()
{
    notifyGlobal::checkObj(this);
}

void ReferingObject::receive(NotificationEvent *, void *) {}

NotifyingObject::NotifyingObject() : d(new NotifyingObjectPrivate(this))
{
    notifyGlobal::registerObject(this);
}

NotifyingObject::NotifyingObject(const NotifyingObject &other)
    : ReferencableObject(other), d(new NotifyingObjectPrivate(this))
{
    notifyGlobal::registerObject(this);
}

NotifyingObject::~NotifyingObject()
{
    notifyGlobal::unregisterObject(this);
    delete d;
}

void NotifyingObject::addReceiver(ReferingObject *receiver, void *cookie)
{
    if (!receiver)
        return;
    const ReceiverEntry entry{receiver, cookie};
    PWriteSpinLocker guard(&d->lock);
    if (d->index.contains(entry))
        return;
    const quint64 number = d->nextNumber++;
    d->receivers.insert(number, entry);
    d->index.insert(entry, number);
}

void NotifyingObject::removeReceiver(ReferingObject *receiver, void *cookie)
{
    if (!receiver)
        return;
    PWriteSpinLocker guard(&d->lock);
    const auto it = d->index.constFind(ReceiverEntry{receiver, cookie});
    if (it == d->index.cend())
        return;
    d->receivers.remove(it.value());
    d->index.erase(it);
}

void NotifyingObject::removeReceiverAll(ReferingObject *receiver)
{
    if (!receiver)
        return;
    PWriteSpinLocker guard(&d->lock);
    for (auto it = d->receivers.begin(); it != d->receivers.end();) {
        if (it->receiver == receiver) {
            d->index.remove(*it);
            it = d->receivers.erase(it);
        } else {
            ++it;
        }
    }
}

int NotifyingObject::receiverCount() const
{
    PReadSpinLocker guard(&d->lock);
    return int(d->receivers.size());
}

QList<ReferingObject *> NotifyingObject::receivers() const
{
    const ReceiverMap copy = d->snapshot();
    QList<ReferingObject *> list;
    list.reserve(copy.size());
    for (const ReceiverEntry &e : copy)
        list.append(e.receiver);
    return list;
}

void NotifyingObject::notify(NotificationEvent *event)
{
    if (t_notifyBlock >= 0)
        d->deliver(event);
}

bool NotifyingObject::Destroy()
{
    // Exactly zero: a negative count means a deletion is under way.
    if (referenceCount() != 0)
        return false;

    NotificationEventDying dying(this);
    d->deliver(&dying);

    if (mzComLogEnabled(&s_refLog, mzComLogWarn)) {
        const ReceiverMap left = d->snapshot();
        if (!left.isEmpty()) {
            MZCOM_LOG(s_refLog, mzComLogWarn,
                      QStringLiteral("notifying object %1 has still %2 receivers waiting....")
                          .arg(className(this))
                          .arg(left.size()));
            int i = 0;
            for (const ReceiverEntry &e : left)
                MZCOM_LOG(s_refLog, mzComLogWarn, QStringLiteral("item %1: %2").arg(i++).arg(className(e.receiver)));
        }
    }
    {
        PWriteSpinLocker guard(&d->lock);
        d->receivers.clear();
        d->index.clear();
    }
    // Deletes unless a receiver took a reference while being told.
    return ReferencableObject::Destroy();
}

CommunicatingObject::~CommunicatingObject() = default;

void notifyBlock()
{
    --t_notifyBlock;
}

void notifyUnblock()
{
    ++t_notifyBlock;
}

mzComLogCategory *notifyGlobal::logCategory()
{
    return &s_refLog;
}

bool notifyGlobal::isActive()
{
    // The category is registered before its level is trusted: an
    // unregistered record would keep the registry running, and every
    // receiver's death walking every notifying object, for as long as no
    // message of the category happens to register it.
    return mzComLogEnabled(&s_refLog, mzComLogDebug);
}

void notifyGlobal::registerObject(NotifyingObject *obj)
{
    if (!isActive())
        return;
    NotifyRegistry *reg = NotifyRegistryInstance::instance();
    PRecursiveMutexLocker guard(&reg->mutex);
    reg->objects.insert(obj);
    obj->d->registered = true;
}

void notifyGlobal::unregisterObject(NotifyingObject *obj)
{
    // Whatever the level is now: the registry must not keep deleted objects.
    if (!obj->d->registered)
        return;
    NotifyRegistry *reg = NotifyRegistryInstance::existing();
    if (!reg)
        return;
    PRecursiveMutexLocker guard(&reg->mutex);
    reg->objects.remove(obj);
    // checkObj() walks the buckets; do not let a once large set stay sparse.
    if (reg->objects.capacity() > 64 && reg->objects.size() < reg->objects.capacity() / 8)
        reg->objects.squeeze();
}

void notifyGlobal::checkObj(ReferingObject *receiver)
{
    if (!isActive())
        return;
    NotifyRegistry *reg = NotifyRegistryInstance::existing();
    if (!reg)
        return;
    PRecursiveMutexLocker guard(&reg->mutex);
    if (reg->objects.isEmpty())
        return;
    for (NotifyingObject *obj : std::as_const(reg->objects)) {
        const ReceiverMap entries = obj->d->snapshot();
        bool holds = false;
        for (const ReceiverEntry &e : entries) {
            if (e.receiver != receiver)
                continue;
            holds = true;
            // The receiver is being destroyed: its dynamic type is the
            // class whose destructor is running.
            const auto message = [&] {
                return QStringLiteral("notifying object %1 still notifies %2")
                    .arg(className(obj), className(receiver));
            };
            MZCOM_LOG(g_mzComCodeTrack, mzComLogTrace, message());
            MZCOM_LOG(s_refLog, mzComLogError, message());
        }
        if (holds)
            obj->removeReceiverAll(receiver);
    }
}

// ---------------------------------------------------------------------------
// Copy tables

CopyTableI::~CopyTableI() = default;

bool CopyTableC::contains(const void *source) const
{
    return m_copies.contains(source);
}

void *CopyTableC::copyOf(const void *source)
{
    // operator[] enters an unknown source with a null copy.
    return m_copies[source];
}

void CopyTableC::setCopy(const void *source, void *copy)
{
    m_copies.insert(source, copy);
}

void *CopyTableC::copyOrSelf(void *source)
{
    const auto it = m_copies.constFind(source);
    return it != m_copies.cend() ? it.value() : source;
}
