#include "TavoCore/mzcom/marshal/marshal.h"

#include "TavoCore/mzcom/mzComLog.h"
#include "TavoCore/mzcom/mzComThread.h"
#include "TavoCore/qt/PRecursiveMutex.h"
#include "TavoCore/qt/PSpinLock.h"

#include <QHash>
#include <QMap>
#include <QVector>

MZCOM_LOG_CATEGORY(s_log, "tessaro.libs.TavoCore.mzcom.marshaller");

class mzISystemMarshallerImplCPrivate : public PPrivateData<mzISystemMarshallerImplC>
{
public:
    using PPrivateData::PPrivateData;

    typedef mzComPtrT<mzIExtInvokeInterceptor> Interceptor;

    // Under the lock: the class registered in the table for the id.
    bool classFor(const QMap<mzIIDS, mzIIDS> &classes, const mzIIDS &iid, mzIIDS &out);
    // A copy in interface id order, taken under the read side; the
    // interceptors are called after it is released, so that they may register
    // and remove interceptors themselves.
    QVector<Interceptor> allInterceptors();

    PRecursiveMutex lock;
    const int32_t processNumber = mzComCurrentProcessId();
    QMap<mzIIDS, mzIIDS> stubClasses;
    QMap<mzIIDS, mzIIDS> proxyClasses;

    PReadWriteSpinLock extInvokeLock;
    QMap<mzIIDS, Interceptor> extInvokeHandlers;

    // Exported objects by identity, under the lock; the records unlink
    // themselves when their last holder lets go.
    QHash<quint64, mzComExportRecordC *> exports;
};

// Keeps one exported object alive and findable by its id.
class mzComExportRecordC : public mzComBaseC
{
public:
    mzComExportRecordC(mzISystemMarshallerImplC *marshaller, mzIUnknown *identity)
        : m_marshaller(marshaller->unknownInterface()), m_object(identity)
    {
    }
    ~mzComExportRecordC() override
    {
        auto *marshaller = static_cast<mzISystemMarshallerImplC *>(static_cast<mzComBaseC *>(m_marshaller.get()));
        PRecursiveMutexLocker guard(&marshaller->d->lock);
        auto it = marshaller->d->exports.find(key());
        if (it != marshaller->d->exports.end() && it.value() == this)
            marshaller->d->exports.erase(it);
    }

    quint64 key() const { return quint64(quintptr(m_object.get())); }
    mzIUnknown *object() const { return m_object.get(); }

private:
    mzComPtrC m_marshaller;
    mzComPtrC m_object;
};

mzComPtrT<mzIExtInvokeInterceptor> mzISystemMarshallerImplC::interceptorFor(const mzIIDS &iid) const
{
    PReadSpinLocker guard(&d->extInvokeLock);
    return d->extInvokeHandlers.value(iid);
}

QVector<mzISystemMarshallerImplCPrivate::Interceptor> mzISystemMarshallerImplCPrivate::allInterceptors()
{
    QVector<Interceptor> all;
    PReadSpinLocker guard(&extInvokeLock);
    all.reserve(extInvokeHandlers.size());
    for (const Interceptor &i : qAsConst(extInvokeHandlers))
        all.append(i);
    return all;
}

mzISystemMarshallerImplC::mzISystemMarshallerImplC() : d(new mzISystemMarshallerImplCPrivate(this)) {}

mzISystemMarshallerImplC::~mzISystemMarshallerImplC()
{
    delete d;
}

unsigned mzISystemMarshallerImplC::queryInterface(const mzIIDS &id, mzComPtrC &out)
{
    if (id == mzISystemMarshaller::interfaceId() || id == mzIIDS("mzISystemMarshallerV2")
        || id == mzISystemMarshallerV3::interfaceId()) {
        out = static_cast<mzISystemMarshallerV3 *>(this);
        return 0;
    }
    if (id == mzIExtInvokeRegistry::interfaceId()) {
        out = static_cast<mzIExtInvokeRegistry *>(this);
        return 0;
    }
    return mzComBaseC::queryInterface(id, out);
}

unsigned mzISystemMarshallerImplC::registerStubClass(const mzIIDS &iid, const mzIIDS &stubClassId, void *)
{
    PRecursiveMutexLocker guard(&d->lock);
    d->stubClasses.insert(iid, stubClassId);
    return 1;
}

unsigned mzISystemMarshallerImplC::registerProxyClass(const mzIIDS &iid, const mzIIDS &proxyClassId, void *)
{
    PRecursiveMutexLocker guard(&d->lock);
    d->proxyClasses.insert(iid, proxyClassId);
    return 1;
}

bool mzISystemMarshallerImplCPrivate::classFor(const QMap<mzIIDS, mzIIDS> &classes, const mzIIDS &iid, mzIIDS &out)
{
    PRecursiveMutexLocker guard(&lock);
    auto it = classes.constFind(iid);
    if (it == classes.constEnd())
        return false;
    out = it.value();
    return true;
}

bool mzISystemMarshallerImplC::stubClassFor(const mzIIDS &iid, mzIIDS &out) const
{
    return d->classFor(d->stubClasses, iid, out);
}

bool mzISystemMarshallerImplC::proxyClassFor(const mzIIDS &iid, mzIIDS &out) const
{
    return d->classFor(d->proxyClasses, iid, out);
}

unsigned mzISystemMarshallerImplC::createThreadProxy(mzIUnknown *, mzComPtrC &out)
{
    out.clear();
    MZCOM_LOG(s_log, mzComLogDebug, QStringLiteral("createThreadProxy: no route to other threads"));
    return 1;
}

unsigned mzISystemMarshallerImplC::onChannelClosed(const mzChannelId &channel, const mzComStringC &url)
{
    MZCOM_LOG(s_log, mzComLogDebug, QStringLiteral("onchannelclosed called"));
    // This build exports no objects to peers and holds no stubs of theirs, so
    // a closing channel gives back nothing; the interceptors are told.
    for (const auto &interceptor : d->allInterceptors())
        interceptor->onConnectionClosed(channel, url);
    return 0;
}

unsigned mzISystemMarshallerImplC::notifyConnectionEstablished(const mzChannelId &channel, const mzComStringC &url)
{
    for (const auto &interceptor : d->allInterceptors())
        interceptor->onConnectionEstablished(channel, url);
    return 0;
}

unsigned mzISystemMarshallerImplC::externalInvoke(const mzObjectId &target, const mzIIDS &iid,
                                                  const mzComStringC &method, const mzComVariantArrayC &args)
{
    if (!target.isLocalThread()) {
        MZCOM_LOG(s_log, mzComLogDebug,
                  QStringLiteral("externalInvoke: no route to oid=%1, method=%2")
                      .arg(target.toText(), method.toQString()));
        return 1;
    }
    mzComPtrT<mzIExtInvokeInterceptor> interceptor = interceptorFor(iid);
    if (!interceptor) {
        MZCOM_LOG(s_log, mzComLogDebug,
                  QStringLiteral("externalInvoke: no interceptor for iid=%1").arg(iid.toString().toQString()));
        return 1;
    }
    mzComVariantArrayC result;
    return interceptor->onExternalInvoke(target, iid, method, args, result);
}

unsigned mzISystemMarshallerImplC::externalInvokeCall(const mzChannelId &channel, const mzComBinaryC &request,
                                                      mzComBinaryC &reply)
{
    MZCOM_LOG(s_log, mzComLogDebug,
              QStringLiteral("externalInvokeCall: request of %1 bytes from process %2 not readable")
                  .arg(request.size())
                  .arg(channel.getProcessId()));
    reply = mzComBinaryC();
    return 1;
}

unsigned mzISystemMarshallerImplC::registerExtInvoke(const mzIIDS &iid, mzIExtInvokeInterceptor *interceptor)
{
    mzISystemMarshallerImplCPrivate::Interceptor keep(interceptor);
    mzISystemMarshallerImplCPrivate::Interceptor previous;
    {
        PWriteSpinLocker guard(&d->extInvokeLock);
        previous = d->extInvokeHandlers.value(iid);
        d->extInvokeHandlers.insert(iid, keep);
    }
    // The replaced interceptor goes outside the lock: its last release may
    // run code that calls the marshaller.
    previous.clear();
    return 0;
}

unsigned mzISystemMarshallerImplC::unregisterExtInvoke(const mzIIDS &iid)
{
    mzISystemMarshallerImplCPrivate::Interceptor previous;
    {
        PWriteSpinLocker guard(&d->extInvokeLock);
        previous = d->extInvokeHandlers.take(iid);
    }
    previous.clear();
    return 0;
}

namespace {

unsigned createSystemMarshaller(mzComDefaultClassFactory *factory, mzIUnknown *outer, mzComPtrC &out)
{
    out.clear();
    if (outer)
        return 1;
    mzISystemMarshallerImplC *made = new mzISystemMarshallerImplC;
    mzComPtrC keep(made->unknownInterface());
    // The first marshaller registered is the process's one; a request racing
    // with this one gets that same object from the factory.
    factory->registerObject(mzISystemMarshaller::interfaceId(), keep.get());
    return factory->createInstance(nullptr, mzISystemMarshaller::interfaceId(), out);
}

} // namespace

mzComMarshalFactory::mzComMarshalFactory()
{
    registerCreator(mzISystemMarshaller::interfaceId(), &createSystemMarshaller);
}

mzComPtrC mzComMarshalFactoryCreate()
{
    return mzComPtrC(static_cast<mzComBaseC *>(new mzComMarshalFactory()));
}

unsigned mzISystemMarshallerImplC::exportObject(mzIUnknown *object, mzComPtrC &stub, mzIIDS &stubId)
{
    stub.clear();
    mzComPtrC identity;
    if (!object || object->queryInterface(mzIUnknown::interfaceId(), identity) != 0 || !identity)
        return 1;
    const quint64 key = quint64(quintptr(identity.get()));
    PRecursiveMutexLocker guard(&d->lock);
    mzComExportRecordC *record = d->exports.value(key);
    // A record whose last reference is on its way out no longer counts.
    if (record && record->incrementRef() > 1) {
        stub = static_cast<mzComBaseC *>(record);
        record->decrementRef();
    } else {
        if (record)
            record->decrementRef();
        record = new mzComExportRecordC(this, identity.get());
        d->exports.insert(key, record);
        stub = static_cast<mzComBaseC *>(record);
    }
    stubId = mzObjectId::make(0, 0, key, 0);
    return 0;
}

unsigned mzISystemMarshallerImplC::getStubForId(const mzIIDS &id, mzComPtrC &out, int)
{
    out.clear();
    mzObjectId objectId;
    static_cast<mzIIDS &>(objectId) = id;
    if (!objectId.isLocalProcess()) {
        MZCOM_LOG(s_log, mzComLogTrace,
                  QStringLiteral("no channel to the process of %1").arg(objectId.toText()));
        return 1;
    }
    mzComPtrC object;
    {
        PRecursiveMutexLocker guard(&d->lock);
        mzComExportRecordC *record = d->exports.value(objectId.getObjectPtr());
        if (!record)
            return 1;
        object = record->object();
    }
    return object->queryInterface(mzIUnknown::interfaceId(), out);
}
