#include "TavoCore/mzcom/marshal/mzComDefaultProxy.h"

#include "TavoCore/mzcom/marshal/marshal.h"
#include "TavoCore/mzcom/mzComLog.h"
#include "TavoCore/mzcom/mzComObject.h"
#include "TavoCore/mzcom/proxyObject.h"
#include "TavoCore/qt/PRecursiveMutex.h"
#include "TavoCore/win/minidump.h"

#include <QMap>
#include <QSet>

MZCOM_LOG_CATEGORY(s_log, "tessaro.libs.TavoCore.mzcom.marshaller");
MZCOM_LOG_CATEGORY(s_refLog, "tessaro.libs.TavoCore.mzcom.marshaller.addref");

namespace {

QString addressText(const void *p)
{
    return QString::number(quintptr(p));
}

} // namespace

class mzComDefaultProxyCPrivate
{
public:
    PRecursiveMutex lock;
    mzComPtrC bound;
    QMap<mzIIDS, mzComPtrT<mzIComInterfaceProxy>> interfaceProxies;
    QSet<mzIIDS> supported;
    QSet<mzIIDS> unsupported;
    mzComPtrT<mzISystemMarshaller> marshaller;

    unsigned testQueryInterface(const mzComVariantArrayC &args, mzComVariantArrayC &results);
    mzComPtrT<mzIComInterfaceProxy> interfaceProxy(const mzIIDS &iid);
};

mzComDefaultProxyC::mzComDefaultProxyC() : d(new mzComDefaultProxyCPrivate)
{
    mzComCreateObject(mzISystemMarshaller::interfaceId(), d->marshaller);
    MZCOM_LOG(s_refLog, mzComLogDebug, QStringLiteral("created proxy with addr %1").arg(addressText(this)));
}

mzComDefaultProxyC::~mzComDefaultProxyC()
{
    MZCOM_LOG(s_refLog, mzComLogDebug, QStringLiteral("deleted proxy with addr %1").arg(addressText(this)));
    delete d;
}

unsigned mzComDefaultProxyC::queryInterface(const mzIIDS &id, mzComPtrC &out)
{
    out.clear();
    if (id == mzIComObjectProxy::interfaceId()) {
        out = static_cast<mzIComObjectProxy *>(this);
        return 0;
    }
    return mzComBaseC::queryInterface(id, out);
}

unsigned mzComDefaultProxyC::addRef()
{
    MZCOM_LOG(s_refLog, mzComLogDebug,
              QStringLiteral("addref on %1 with %2").arg(addressText(this)).arg(refCount()));
    return mzComBaseC::addRef();
}

unsigned mzComDefaultProxyC::release()
{
    MZCOM_LOG(s_refLog, mzComLogDebug,
              QStringLiteral("release on %1 with %2").arg(addressText(this)).arg(refCount()));
    if (outer())
        return mzComBaseC::release();
    // The last release and the removal from the marshaller's tables happen
    // under the tables' lock, so that no export picks up a dying proxy.
    mzISystemMarshallerImplC *marshaller = mzComSystemMarshallerImpl(d->marshaller.get());
    if (!marshaller)
        return releaseInternal(false);
    PRecursiveMutex *tables = marshaller->tableLock();
    tables->lock();
    const int32_t left = decrementRef();
    if (left != 0) {
        tables->unlock();
        return unsigned(left);
    }
    incrementRef();
    onBeforeDelete();
    tables->unlock();
    delete this;
    return 0;
}

void mzComDefaultProxyC::onBeforeDelete()
{
    MZCOM_LOG(s_refLog, mzComLogDebug,
              QStringLiteral("deleting proxy with addr %1 for iunk=%2")
                  .arg(addressText(this), addressText(d->bound.get())));
    if (d->marshaller)
        d->marshaller->proxyDeleted(unknownInterface());
}

unsigned mzComDefaultProxyC::bindToObject(mzIUnknown *object)
{
    mzComPtrC identity;
    if (object)
        object->queryInterface(mzIUnknown::interfaceId(), identity);
    PRecursiveMutexLocker guard(&d->lock);
    d->bound = identity;
    MZCOM_LOG(s_refLog, mzComLogDebug,
              QStringLiteral("assigning proxy with addr %1 for iunk=%2")
                  .arg(addressText(this), addressText(identity.get())));
    return 0;
}

unsigned mzComDefaultProxyC::getBoundObject(mzComPtrC &object)
{
    PRecursiveMutexLocker guard(&d->lock);
    object = d->bound;
    return 0;
}

mzComPtrT<mzIComInterfaceProxy> mzComDefaultProxyCPrivate::interfaceProxy(const mzIIDS &iid)
{
    mzComPtrC object;
    {
        PRecursiveMutexLocker guard(&lock);
        mzComPtrT<mzIComInterfaceProxy> kept = interfaceProxies.value(iid);
        if (kept)
            return kept;
        object = bound;
    }
    // The object, the marshaller and the new typed proxy are asked without
    // the lock: a method may call back into this proxy.
    mzComPtrC iface;
    if (!object || object->queryInterface(iid, iface) != 0 || !iface)
        return nullptr;
    mzComPtrT<mzISystemMarshaller> service;
    if (mzComCreateObject(mzISystemMarshaller::interfaceId(), service) != 0 || !service)
        return nullptr;
    mzComPtrC made;
    if (service->createInterfaceProxy(iid, made) != 0 || !made)
        return nullptr;
    mzComPtrT<mzIComInterfaceProxy> fresh(made);
    if (!fresh)
        return nullptr;
    fresh->bindInterface(iface.get());
    PRecursiveMutexLocker guard(&lock);
    // Two threads racing here end up with the same typed proxy.
    auto it = interfaceProxies.find(iid);
    if (it == interfaceProxies.end())
        it = interfaceProxies.insert(iid, fresh);
    return it.value();
}

unsigned mzComDefaultProxyCPrivate::testQueryInterface(const mzComVariantArrayC &args, mzComVariantArrayC &results)
{
    if (args.count() != 1)
        return 1;
    mzComStringC text;
    args.at(0).getExt(text);
    mzIIDS iid;
    iid.fromString(text);
    int answer = -1;
    mzComPtrC object;
    {
        PRecursiveMutexLocker guard(&lock);
        if (supported.contains(iid))
            answer = 0;
        else if (unsupported.contains(iid))
            answer = 1;
        object = bound;
    }
    if (answer < 0) {
        mzComPtrC iface;
        answer = object && object->queryInterface(iid, iface) == 0 && iface ? 0 : 1;
        PRecursiveMutexLocker guard(&lock);
        (answer == 0 ? supported : unsupported).insert(iid);
    }
    results.append(mzComVariantC(answer));
    return 0;
}

unsigned mzComDefaultProxyC::invoke(const mzIIDS &iid, const mzComStringC &method, const mzComVariantArrayC &args,
                                    mzComVariantArrayC &results)
{
    if (iid == mzIUnknown::interfaceId()) {
        if (method.toQString() != QLatin1String("testQueryInterface"))
            return 1;
        return d->testQueryInterface(args, results);
    }
    mzComPtrT<mzIComInterfaceProxy> proxy = d->interfaceProxy(iid);
    if (!proxy)
        return 1;
    return proxy->invoke(method, args, results);
}

unsigned mzComDefaultProxyC::addExtCon(const mzIIDS &channel)
{
    mzComPtrC object;
    getBoundObject(object);
    mzComPtrT<mzIComExternalConnection> connection(object);
    return connection ? connection->addRemoteConnection(channel) : 0;
}

unsigned mzComDefaultProxyC::delExtCon(const mzIIDS &channel, mzIComExternalConnectionReleaseStateE state)
{
    mzComPtrC object;
    getBoundObject(object);
    mzComPtrT<mzIComExternalConnection> connection(object);
    return connection ? connection->releaseRemoteConnection(channel, int(state)) : 0;
}

namespace {

void doLog(mzIComObjectProxy *proxy, const mzIIDS &iid, const mzComStringC &method, const mzComVariantArrayC &args)
{
    QStringList texts;
    for (int i = 0; i < args.count(); ++i)
        texts << args.at(i).toString().toQString();
    const QString message = QStringLiteral("crash on call to prx=%1,iface=%2,method=%3,arguments=%4")
                                .arg(addressText(proxy), iid.toString().toQString(), method.toQString(),
                                     texts.join(QLatin1Char(',')));
    MZCOM_LOG(g_mzComCodeTrack, mzComLogTrace, message);
    MZCOM_LOG(s_log, mzComLogError, message);
}

} // namespace

unsigned invokeProxyGuarded(mzIComObjectProxy *proxy, const mzIIDS &iid, const mzComStringC &method,
                            const mzComVariantArrayC &args, mzComVariantArrayC &results)
{
    if (!proxy)
        return 1;
    unsigned status = 1;
    const bool returned = runCrashGuarded([&] { status = proxy->invoke(iid, method, args, results); });
    if (returned)
        return status;
    if (lastExceptionCode() == STATUS_STACK_OVERFLOW)
        recoverStackOverflow();
    doLog(proxy, iid, method, args);
    return 1;
}
