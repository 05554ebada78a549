#include "TavoCore/mzcom/marshal/mzComDefaultStub.h"

#include "TavoCore/mzcom/mzComLog.h"
#include "TavoCore/mzcom/mzComThread.h"
#include "TavoCore/qt/PSpinLock.h"

#include <QMap>

MZCOM_LOG_CATEGORY(s_log, "tessaro.libs.TavoCore.mzcom.marshaller");
MZCOM_LOG_CATEGORY(s_v3Log, "tessaro.libs.TavoCore.mzcom.marshaller.v3");

class mzComDefaultStubCPrivate
{
public:
    // Guards every field; never held across a remote call.
    mutable PReadWriteSpinLock lock;
    mzObjectId objectId;
    QSet<mzIIDS> supported;
    QSet<mzIIDS> unsupported;
    mzComPtrT<mzISystemMarshaller> marshaller;
    QMap<mzIIDS, mzComPtrC> typedStubs;
    bool disconnected = false;
    QMap<quint64, int> callTimeouts;

    // The calling thread's pending time-out, consumed by its next call.
    int takeCallTimeout();
    // The id and the marshaller for a call; false when disconnected.
    bool callTarget(mzObjectId &id, mzComPtrT<mzISystemMarshaller> &service) const;
};

int mzComDefaultStubCPrivate::takeCallTimeout()
{
    const quint64 thread = mzComCurrentThreadId();
    {
        PReadSpinLocker guard(&lock);
        if (callTimeouts.value(thread, 0) == 0)
            return 0;
    }
    PWriteSpinLocker guard(&lock);
    return callTimeouts.take(thread);
}

bool mzComDefaultStubCPrivate::callTarget(mzObjectId &id, mzComPtrT<mzISystemMarshaller> &service) const
{
    PReadSpinLocker guard(&lock);
    if (disconnected)
        return false;
    id = objectId;
    service = marshaller;
    return true;
}

mzComDefaultStubC::mzComDefaultStubC() : d(new mzComDefaultStubCPrivate)
{
    MZCOM_LOG(s_log, mzComLogDebug, QStringLiteral("stub created %1 ").arg(quintptr(this)));
}

mzComDefaultStubC::~mzComDefaultStubC()
{
    MZCOM_LOG(s_log, mzComLogDebug, QStringLiteral("stub deleted %1 ").arg(quintptr(this)));
    delete d;
}

unsigned mzComDefaultStubC::release()
{
    if (outer())
        return mzComBaseC::release();
    mzComPtrT<mzISystemMarshaller> service;
    {
        PReadSpinLocker guard(&d->lock);
        service = d->marshaller;
    }
    if (!service)
        return releaseInternal(false);
    return service->releaseStub(unknownInterface());
}

unsigned mzComDefaultStubC::init(mzIUnknown *marshaller, const mzObjectId &id)
{
    mzComPtrT<mzISystemMarshaller> service(marshaller);
    PWriteSpinLocker guard(&d->lock);
    d->marshaller = service;
    d->objectId = id;
    return 0;
}

unsigned mzComDefaultStubC::setDisconnected()
{
    MZCOM_LOG(s_log, mzComLogDebug, QStringLiteral("stub disconnected"));
    PWriteSpinLocker guard(&d->lock);
    d->disconnected = true;
    return 0;
}

bool mzComDefaultStubC::isDisconnected() const
{
    PReadSpinLocker guard(&d->lock);
    return d->disconnected;
}

unsigned mzComDefaultStubC::getObjectId(mzObjectId &id)
{
    PReadSpinLocker guard(&d->lock);
    id = d->objectId;
    return 0;
}

unsigned mzComDefaultStubC::setCallTimeout(int milliseconds)
{
    const quint64 thread = mzComCurrentThreadId();
    PWriteSpinLocker guard(&d->lock);
    if (milliseconds != 0)
        d->callTimeouts.insert(thread, milliseconds);
    else
        d->callTimeouts.remove(thread);
    return 0;
}

unsigned mzComDefaultStubC::getLocation(int &location)
{
    mzObjectId id;
    getObjectId(id);
    if (id.isLocalThread())
        location = 0;
    else if (id.isLocalProcess())
        location = 1;
    else if (id.length >= 24 && id.getNodeId() == mzComHostHash())
        location = 2;
    else
        location = 3;
    return 0;
}

unsigned mzComDefaultStubC::invoke(const mzIIDS &iid, const mzComStringC &method, const mzComVariantArrayC &args,
                                   mzComVariantArrayC &results)
{
    mzObjectId id;
    mzComPtrT<mzISystemMarshaller> service;
    if (!d->callTarget(id, service) || !service)
        return 1;
    const int timeout = d->takeCallTimeout();
    if (timeout < 1)
        return service->invokeCall(id, iid, method, args, results);
    return service->invokeCall(id, iid, method, args, results, timeout);
}

unsigned mzComDefaultStubC::invokeAsync(const mzIIDS &iid, const mzComStringC &method, const mzComVariantArrayC &args)
{
    mzObjectId id;
    mzComPtrT<mzISystemMarshaller> service;
    if (!d->callTarget(id, service))
        return 1;
    mzComPtrT<mzISystemMarshallerV2> v2(service);
    if (!v2)
        return 1;
    return v2->invokeCallAsync(id, iid, method, args);
}

void mzComDefaultStubC::mergeInterfaces(const QSet<mzIIDS> &supported, const QSet<mzIIDS> &unsupported)
{
    PWriteSpinLocker guard(&d->lock);
    d->supported.unite(supported);
    d->unsupported.unite(unsupported);
}

unsigned mzComDefaultStubC::queryInterface(const mzIIDS &id, mzComPtrC &out)
{
    out.clear();
    if (id == mzIUnknown::interfaceId())
        return mzComBaseC::queryInterface(id, out);
    if (id == mzIComObjectStub::interfaceId() || id == mzIComObjectStubEx::interfaceId()) {
        out = static_cast<mzIComObjectStubEx *>(this);
        return 0;
    }
    const QString idText = id.toString().toQString();
    MZCOM_LOG(s_log, mzComLogDebug, QStringLiteral("qi: for %1").arg(idText));

    bool known = false;
    mzComPtrC typed;
    mzComPtrT<mzISystemMarshaller> service;
    mzObjectId objectId;
    {
        PReadSpinLocker guard(&d->lock);
        if (d->disconnected || d->unsupported.contains(id))
            return 1;
        known = d->supported.contains(id);
        typed = d->typedStubs.value(id);
        service = d->marshaller;
        objectId = d->objectId;
    }
    // The typed stub is made outside the stub lock: its creation asks this
    // object for its identity.
    if (!typed && (!service || service->createInterfaceStub(unknownInterface(), id, typed) != 0 || !typed)) {
        MZCOM_LOG(s_log, mzComLogDebug, QStringLiteral("qi: for %1 -> no stub found.").arg(idText));
        PWriteSpinLocker guard(&d->lock);
        d->unsupported.insert(id);
        return 1;
    }

    if (!known) {
        mzComVariantArrayC args;
        args.append(mzComVariantC(id.toString()));
        mzComVariantArrayC results;
        const int timeout = d->takeCallTimeout();
        MZCOM_LOG(s_v3Log, mzComLogDebug, QStringLiteral("stub: test query interface for %1").arg(idText));
        if (service->invokeCall(objectId, mzIUnknown::interfaceId(), mzComStringC("testQueryInterface"), args,
                                results, timeout)
            != 0)
            return 1;
        MZCOM_LOG(s_log, mzComLogDebug, QStringLiteral("stub: test query interface for %1 done").arg(idText));
        if (results.count() != 1)
            return 1;
        int answer = 1;
        if (results.at(0).getExt(answer) != 0)
            return 1;
        MZCOM_LOG(s_log, mzComLogDebug,
                  QStringLiteral("stub: test query interface for %1: %2").arg(idText).arg(answer == 0 ? 1 : 0));
        if (answer != 0) {
            PWriteSpinLocker guard(&d->lock);
            d->unsupported.insert(id);
            return 1;
        }
    }

    {
        PWriteSpinLocker guard(&d->lock);
        d->supported.insert(id);
        auto it = d->typedStubs.find(id);
        if (it == d->typedStubs.end())
            it = d->typedStubs.insert(id, typed);
        typed = it.value();
    }
    return typed->queryInterface(id, out);
}
