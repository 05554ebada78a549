#include "TavoCore/mzcom/marshal/marshal.h"

#include "TavoCore/mzcom/marshal/mzComArgumentBlock.h"
#include "TavoCore/mzcom/marshal/mzComDefaultProxy.h"
#include "TavoCore/mzcom/marshal/mzComDefaultStub.h"
#include "TavoCore/mzcom/marshal/mzComIDispatchProxy.h"
#include "TavoCore/mzcom/marshal/mzComQueueManager.h"
#include "TavoCore/mzcom/marshal/mzIComCallC.h"
#include "TavoCore/mzcom/mzComDataStream.h"
#include "TavoCore/mzcom/mzComLog.h"
#include "TavoCore/mzcom/mzComObject.h"
#include "TavoCore/mzcom/mzComROT.h"
#include "TavoCore/mzcom/mzComThread.h"
#include "TavoCore/mzcom/proxyObject.h"
#include "TavoCore/qt/PConfig.h"
#include "TavoCore/qt/PConfigService.h"
#include "TavoCore/qt/PConfigValImpl.h"
#include "TavoCore/qt/PPluginLoader.h"
#include "TavoCore/qt/PRecursiveMutex.h"
#include "TavoCore/qt/PSpinLock.h"

#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QVector>

#include <dlfcn.h>

MZCOM_LOG_CATEGORY(s_log, "tessaro.libs.TavoCore.mzcom.marshaller");
MZCOM_LOG_CATEGORY(s_refLog, "tessaro.libs.TavoCore.mzcom.marshaller.addref");

namespace {

// Raised atomically; the raised value is the new registration number.
int32_t g_namedObjectCounter = 0;

void logFailure(mzComLogCategory &category, const QString &message)
{
    MZCOM_LOG(g_mzComCodeTrack, mzComLogTrace, message);
    MZCOM_LOG(category, mzComLogError, message);
}

mzObjectId objectIdOf(const mzIIDS &id)
{
    mzObjectId objectId;
    static_cast<mzIIDS &>(objectId) = id;
    return objectId;
}

// The file of the loaded module that contains the address; empty when none.
QString moduleFileName(const void *address)
{
    Dl_info info = {};
    if (!address || dladdr(address, &info) == 0 || !info.dli_fname)
        return QString();
    return QFile::decodeName(info.dli_fname);
}

// The core library's own configuration and program configurations are
// changed in memory only.
bool mayRewriteModuleConfig(const QString &moduleFile)
{
    static const QString ownModule = moduleFileName(reinterpret_cast<const void *>(&moduleFileName));
    const QFileInfo info(moduleFile);
    if (QFileInfo(ownModule).canonicalFilePath() == info.canonicalFilePath())
        return false;
    if (info.fileName().section(QLatin1Char('.'), 0, 0).contains(QLatin1String("TavoCore")))
        return false;
    return !info.suffix().endsWith(QLatin1String("exe"), Qt::CaseInsensitive);
}

} // namespace

class mzISystemMarshallerImplCPrivate : public PPrivateData<mzISystemMarshallerImplC>
{
public:
    using PPrivateData::PPrivateData;

    typedef mzComPtrT<mzIExtInvokeInterceptor> Interceptor;

    void readRegistries();
    void persistClass(const char *block, const mzIIDS &iid, const mzIIDS &classId, void *module);
    bool classFor(const QMap<mzIIDS, mzIIDS> &classes, const mzIIDS &iid, mzIIDS &out);
    // Calls fn on each handler, in interface id order. The handlers are
    // copied under the read side and called after it is left, so that a
    // handler may register or remove handlers without waiting for itself.
    template <class Fn> void forEachInterceptor(Fn fn);

    // Takes the stub's entry out of the tables; false when it had none.
    bool takeStub(mzIUnknown *stub, mzObjectId &id);
    // What follows a stub's death once its entry is gone.
    void stubDied(const mzObjectId &id, int flags);

    // The built-in reference methods that peers call.
    unsigned peerAddRef(const mzChannelId &channel, const mzObjectId &oid, const mzComPtrC &proxy);
    unsigned peerRelease(const mzChannelId &channel, const mzObjectId &oid, const mzComPtrC &proxy, const char *what);
    unsigned systemObjectCall(const mzComStringC &method, const mzComVariantArrayC &in, mzComVariantArrayC &out);

    PRecursiveMutex lock;
    int32_t processNumber = mzComCurrentProcessId();
    QMap<mzIIDS, mzIIDS> stubClasses;
    QMap<mzIIDS, mzIIDS> proxyClasses;
    // No references held: the stubs and proxies unlink themselves.
    QMap<mzObjectId, mzIUnknown *> stubsById;
    QHash<mzIUnknown *, mzObjectId> idsByStub;
    QHash<mzIUnknown *, mzIUnknown *> proxiesByObject;
    QHash<mzIUnknown *, mzIUnknown *> objectsByProxy;
    QHash<mzIUnknown *, int64_t> threadByObject;

    PReadWriteSpinLock extInvokeLock;
    QMap<mzIIDS, Interceptor> extInvokeHandlers;

    QMap<mzChannelId, QMap<mzObjectId, int32_t>> channelRefs;
    int64_t extConGeneration = 0;
    int32_t extConCount = 0;

    PRecursiveMutex namedObjectLock;
    QHash<QString, mzComPtrC> namedObjects;
    QHash<int, QString> namedObjectNames;

    int wireProtocol = 3;
};

void mzISystemMarshallerImplCPrivate::readRegistries()
{
    PPluginLoader *loader = PPluginLoader::instance();
    const QStringList modules = loader->modules();
    for (const QString &module : modules) {
        PRefPtr<PConfig> config = loader->getModuleConfig(module, false);
        if (!config)
            continue;
        const struct {
            const char *block;
            QMap<mzIIDS, mzIIDS> *table;
        } registries[] = {{"COMPROXIES", &proxyClasses}, {"COMSTUBS", &stubClasses}};
        for (const auto &registry : registries) {
            const QString block = QLatin1String(registry.block);
            for (const QString &key : config->items(block)) {
                mzIIDS iid, classId;
                // An item that names no id contributes nothing.
                if (iid.fromString(mzComStringC(key)) != 0
                    || classId.fromString(mzComStringC(config->value(key, block)->toString())) != 0)
                    continue;
                registry.table->insert(iid, classId);
            }
        }
    }
}

void mzISystemMarshallerImplCPrivate::persistClass(const char *block, const mzIIDS &iid, const mzIIDS &classId,
                                                   void *module)
{
    const QString file = moduleFileName(module);
    if (file.isEmpty())
        return;
    PRefPtr<PConfig> config = PPluginLoader::instance()->getModuleConfig(file, true);
    if (!config)
        return;
    const QString key = iid.toString().toQString();
    const QString text = classId.toString().toQString();
    PRefPtr<PConfigValImpl> value = config->value(key, QLatin1String(block));
    if (!value || value->toString() == text)
        return;
    value->setValue(text);
    if (mayRewriteModuleConfig(file))
        config->save();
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

template <class Fn> void mzISystemMarshallerImplCPrivate::forEachInterceptor(Fn fn)
{
    QList<Interceptor> all;
    {
        PReadSpinLocker guard(&extInvokeLock);
        all = extInvokeHandlers.values();
    }
    for (const Interceptor &interceptor : all)
        fn(interceptor.get());
}

mzISystemMarshallerImplC::mzISystemMarshallerImplC() : d(new mzISystemMarshallerImplCPrivate(this))
{
    d->readRegistries();
    if (PRefPtr<PConfig> app = PConfigHandler::getAppConfig(PConfigHandler::ProductSetup))
        d->wireProtocol = int(app->value(QStringLiteral("WireProtocol"), QStringLiteral("MZCOM"), QStringLiteral("3"))
                                  ->toString()
                                  .toDouble());
}

mzISystemMarshallerImplC::~mzISystemMarshallerImplC()
{
    delete d;
}

mzISystemMarshallerImplC *mzComSystemMarshallerImpl(mzIUnknown *marshaller)
{
    return marshaller ? dynamic_cast<mzISystemMarshallerImplC *>(marshaller) : nullptr;
}

unsigned mzISystemMarshallerImplC::queryInterface(const mzIIDS &id, mzComPtrC &out)
{
    out.clear();
    if (id == mzISystemMarshaller::interfaceId() || id == mzISystemMarshallerV2::interfaceId()
        || id == mzISystemMarshallerV3::interfaceId()) {
        out = static_cast<mzISystemMarshallerV3 *>(this);
        return 0;
    }
    if (id == mzIExternalConState::interfaceId() || id == mzIExternalConStateV2::interfaceId()) {
        out = static_cast<mzIExternalConStateV2 *>(this);
        return 0;
    }
    if (id == mzIExtInvokeRegistry::interfaceId()) {
        out = static_cast<mzIExtInvokeRegistry *>(this);
        return 0;
    }
    return mzComBaseC::queryInterface(id, out);
}

PRecursiveMutex *mzISystemMarshallerImplC::tableLock() const
{
    return &d->lock;
}

int mzISystemMarshallerImplC::wireProtocol() const
{
    return d->wireProtocol;
}

// --- registries ------------------------------------------------------------

unsigned mzISystemMarshallerImplC::registerStubClass(const mzIIDS &iid, const mzIIDS &stubClassId, void *module)
{
    PRecursiveMutexLocker guard(&d->lock);
    d->stubClasses.insert(iid, stubClassId);
    d->persistClass("COMSTUBS", iid, stubClassId, module);
    return 1;
}

unsigned mzISystemMarshallerImplC::registerProxyClass(const mzIIDS &iid, const mzIIDS &proxyClassId, void *module)
{
    PRecursiveMutexLocker guard(&d->lock);
    d->proxyClasses.insert(iid, proxyClassId);
    d->persistClass("COMPROXIES", iid, proxyClassId, module);
    return 1;
}

bool mzISystemMarshallerImplC::stubClassFor(const mzIIDS &iid, mzIIDS &out) const
{
    return d->classFor(d->stubClasses, iid, out);
}

bool mzISystemMarshallerImplC::proxyClassFor(const mzIIDS &iid, mzIIDS &out) const
{
    return d->classFor(d->proxyClasses, iid, out);
}

unsigned mzISystemMarshallerImplC::hasInterfaceStub(const mzIIDS &iid)
{
    mzIIDS classId;
    return stubClassFor(iid, classId) ? 0 : 1;
}

unsigned mzISystemMarshallerImplC::createInterfaceStub(mzIUnknown *outer, const mzIIDS &iid, mzComPtrC &out)
{
    out.clear();
    mzIIDS classId;
    if (!stubClassFor(iid, classId))
        return 1;
    return mzComCreateObject(outer, classId, mzIUnknown::interfaceId(), out);
}

unsigned mzISystemMarshallerImplC::createInterfaceProxy(const mzIIDS &iid, mzComPtrC &out)
{
    out.clear();
    mzIIDS classId;
    if (!proxyClassFor(iid, classId))
        return 1;
    return mzComCreateObject(classId, mzIComInterfaceProxy::interfaceId(), out);
}

// --- object proxies and stubs ----------------------------------------------

unsigned mzISystemMarshallerImplC::getProxyForObject(mzIUnknown *object, mzComPtrC &proxy, mzObjectId &id)
{
    proxy.clear();
    mzComPtrC identity;
    if (!object || object->queryInterface(mzIUnknown::interfaceId(), identity) != 0 || !identity)
        return 1;
    PRecursiveMutexLocker guard(&d->lock);
    // Exporting an object proxy exports the object behind it.
    if (mzComPtrT<mzIComObjectProxy>(identity)) {
        if (mzIUnknown *behind = d->objectsByProxy.value(identity.get())) {
            mzComPtrC real;
            behind->queryInterface(mzIUnknown::interfaceId(), real);
            identity = real;
        }
    }
    mzIUnknown *u = identity.get();
    if (mzIUnknown *p = d->proxiesByObject.value(u)) {
        p->queryInterface(mzIUnknown::interfaceId(), proxy);
    } else {
        mzComPtrT<mzIComObjectProxy> made;
        if (mzComCreateObject(mzIIDS("mzComDefaultProxyC"), made) != 0 || !made)
            return 1;
        made->bindToObject(u);
        made->queryInterface(mzIUnknown::interfaceId(), proxy);
        d->proxiesByObject.insert(u, proxy.get());
        d->objectsByProxy.insert(proxy.get(), u);
        int64_t thread = 0;
        mzComPtrT<mzIThreadAffinity> affinity(u);
        if (affinity)
            affinity->getThreadId(thread);
        d->threadByObject.insert(u, thread);
    }
    id = mzObjectId::make(d->processNumber, uint64_t(d->threadByObject.value(u)), quint64(quintptr(u)), 0);
    return 0;
}

unsigned mzISystemMarshallerImplC::exportObject(mzIUnknown *object, mzComPtrC &proxy, mzIIDS &id)
{
    mzObjectId objectId;
    const unsigned status = getProxyForObject(object, proxy, objectId);
    if (status == 0)
        id = objectId;
    return status;
}

unsigned mzISystemMarshallerImplC::getObjectForId(const mzObjectId &id, mzComPtrC &out)
{
    out.clear();
    if (!id.isLocalProcess())
        return 1;
    PRecursiveMutexLocker guard(&d->lock);
    mzIUnknown *proxy = d->proxiesByObject.value(reinterpret_cast<mzIUnknown *>(quintptr(id.getObjectPtr())));
    if (!proxy)
        return 1;
    return proxy->queryInterface(mzIUnknown::interfaceId(), out);
}

unsigned mzISystemMarshallerImplC::proxyDeleted(mzIUnknown *proxy)
{
    PRecursiveMutexLocker guard(&d->lock);
    auto it = d->objectsByProxy.find(proxy);
    if (it == d->objectsByProxy.end())
        return 0;
    mzIUnknown *object = it.value();
    d->objectsByProxy.erase(it);
    if (d->proxiesByObject.value(object) == proxy) {
        d->proxiesByObject.remove(object);
        d->threadByObject.remove(object);
    }
    return 0;
}

unsigned mzISystemMarshallerImplC::getStubForId(const mzIIDS &rawId, mzComPtrC &out, int flags)
{
    out.clear();
    const mzObjectId id = objectIdOf(rawId);
    PRecursiveMutexLocker guard(&d->lock);
    mzIUnknown *object = reinterpret_cast<mzIUnknown *>(quintptr(id.getObjectPtr()));
    const bool localProcess = id.isLocalProcess();
    if (localProcess) {
        if (id.isLocalThread() && d->proxiesByObject.contains(object))
            return object->queryInterface(mzIUnknown::interfaceId(), out);
        if (!id.isLocalThread() && !(flags & NoThreadStub))
            flags |= CreateStub;
    }
    if (mzIUnknown *stub = d->stubsById.value(id))
        return stub->queryInterface(mzIUnknown::interfaceId(), out);
    if (!(flags & CreateStub))
        return 1;

    mzComPtrT<mzIComObjectStub> stub;
    if (mzComCreateObject(mzIIDS("mzComDefaultStubC"), stub) != 0 || !stub)
        return 1;
    if (localProcess && !d->proxiesByObject.contains(object)) {
        MZCOM_LOG(s_log, mzComLogDebug, QStringLiteral("error: no proxy for oid=%1").arg(id.toText()));
        return 1;
    }
    stub->init(unknownInterface(), id);
    stub->queryInterface(mzIUnknown::interfaceId(), out);
    d->stubsById.insert(id, out.get());
    d->idsByStub.insert(out.get(), id);

    if (flags & TellOwner) {
        if (localProcess) {
            // The stub of another thread owns a reference on the proxy.
            d->proxiesByObject.value(object)->addRef();
        } else {
            invokeCallAsync(id, mzIUnknown::interfaceId(), mzComStringC("addRef"), mzComVariantArrayC());
        }
    }
    return 0;
}

unsigned mzISystemMarshallerImplC::lookupStubForId(const mzObjectId &id, mzComPtrC &out)
{
    return getStubForId(id, out, NoThreadStub);
}

unsigned mzISystemMarshallerImplC::createStubForId(const mzObjectId &id, mzComPtrC &out)
{
    return getStubForId(id, out, CreateStub);
}

unsigned mzISystemMarshallerImplC::acquireStubForId(const mzObjectId &id, mzComPtrC &out)
{
    return getStubForId(id, out, CreateStub | TellOwner);
}

unsigned mzISystemMarshallerImplC::getStubForObject(mzIUnknown *object, mzComPtrC &out)
{
    out.clear();
    mzComPtrC proxy;
    mzObjectId id;
    if (getProxyForObject(object, proxy, id) != 0)
        return 1;
    return getStubForId(id, out, CreateStub | TellOwner);
}

bool mzISystemMarshallerImplCPrivate::takeStub(mzIUnknown *stub, mzObjectId &id)
{
    PRecursiveMutexLocker guard(&lock);
    auto it = idsByStub.find(stub);
    if (it == idsByStub.end())
        return false;
    id = it.value();
    idsByStub.erase(it);
    if (stubsById.value(id) == stub)
        stubsById.remove(id);
    return true;
}

void mzISystemMarshallerImplCPrivate::stubDied(const mzObjectId &id, int flags)
{
    if (id.isLocalProcess()) {
        mzComPtrC proxy;
        if (owner()->getObjectForId(id, proxy) != 0 || !proxy) {
            logFailure(s_log, QStringLiteral("onStubDied: inter thread stub does not have a proxy anymore"));
            return;
        }
        // The reference the stub of another thread held.
        proxy->release();
        return;
    }
    if (!(flags & 1))
        owner()->invokeCallAsync(id, mzIUnknown::interfaceId(), mzComStringC("release"), mzComVariantArrayC());
}

unsigned mzISystemMarshallerImplC::onStubDied(mzIUnknown *stub, int flags)
{
    mzObjectId id;
    if (d->takeStub(stub, id))
        d->stubDied(id, flags);
    return 0;
}

unsigned mzISystemMarshallerImplC::releaseStub(mzIUnknown *stub)
{
    mzComDefaultStubC *own = dynamic_cast<mzComDefaultStubC *>(stub);
    if (!own)
        return stub ? stub->release() : 0;
    // The decision that this is the last reference and the removal from the
    // tables are one step under the lock, so that no look-up hands out a
    // stub that is on its way out.
    mzObjectId id;
    bool died = false;
    {
        PRecursiveMutexLocker guard(&d->lock);
        if (own->refCount() == 1)
            died = d->takeStub(stub, id);
    }
    if (died)
        d->stubDied(id, own->isDisconnected() ? 1 : 0);
    return own->dropReference();
}

// --- external connections ----------------------------------------------------

void mzISystemMarshallerImplC::addExtCon(const mzComPtrC &proxy, const mzIIDS &channel)
{
    __atomic_add_fetch(&d->extConGeneration, 1, __ATOMIC_RELAXED);
    const int32_t count = __atomic_add_fetch(&d->extConCount, 1, __ATOMIC_SEQ_CST);
    MZCOM_LOG(s_refLog, mzComLogDebug, QStringLiteral("addExtCon: %1").arg(count));
    if (mzComPtrT<mzIComObjectProxy> p = mzComPtrT<mzIComObjectProxy>(proxy))
        p->addExtCon(channel);
}

void mzISystemMarshallerImplC::delExtCon(const mzComPtrC &proxy, int state, const mzIIDS &channel)
{
    __atomic_add_fetch(&d->extConGeneration, 1, __ATOMIC_RELAXED);
    const int32_t count = __atomic_sub_fetch(&d->extConCount, 1, __ATOMIC_SEQ_CST);
    MZCOM_LOG(s_refLog, mzComLogDebug, QStringLiteral("delExtCon: %1").arg(count));
    if (mzComPtrT<mzIComObjectProxy> p = mzComPtrT<mzIComObjectProxy>(proxy))
        p->delExtCon(channel, mzIComExternalConnectionReleaseStateE(state));
}

void mzISystemMarshallerImplC::countChannelRef(const mzChannelId &channel, const mzObjectId &id,
                                               const mzComPtrC &proxy, int delta)
{
    PRecursiveMutexLocker guard(&d->lock);
    const int32_t count = (d->channelRefs[channel][id] += delta);
    MZCOM_LOG(s_refLog, mzComLogDebug,
              QStringLiteral("addref: %3: cid=%1, oid=%2").arg(channel.toText(), id.toText()).arg(count));
    if (delta > 0)
        addExtCon(proxy, channel);
    else
        delExtCon(proxy, mzComExtConReleased, channel);
}

unsigned mzISystemMarshallerImplC::getExternalConnectionCount(int32_t &out)
{
    PRecursiveMutexLocker guard(&d->lock);
    out = __atomic_load_n(&d->extConCount, __ATOMIC_SEQ_CST);
    return 0;
}

unsigned mzISystemMarshallerImplC::getExternalConnectionGeneration(int64_t &out)
{
    out = __atomic_load_n(&d->extConGeneration, __ATOMIC_RELAXED);
    return 0;
}

unsigned mzISystemMarshallerImplC::getActivityCount(int32_t &)
{
    PRecursiveMutexLocker guard(&d->lock);
    return 0;
}

int32_t mzISystemMarshallerImplC::channelRefCount(const mzChannelId &channel, const mzObjectId &id) const
{
    PRecursiveMutexLocker guard(&d->lock);
    auto it = d->channelRefs.constFind(mzChannelId::channelOf(channel));
    return it == d->channelRefs.constEnd() ? 0 : it.value().value(id, 0);
}

unsigned mzISystemMarshallerImplC::onChannelClosed(const mzChannelId &rawChannel, const mzComStringC &url)
{
    MZCOM_LOG(s_log, mzComLogDebug, QStringLiteral("onchannelclosed called"));
    const mzChannelId channel = mzChannelId::channelOf(rawChannel);
    QMap<mzObjectId, int32_t> held;
    QVector<mzComPtrT<mzIComObjectStub>> stubs;
    {
        PRecursiveMutexLocker guard(&d->lock);
        held = d->channelRefs.take(channel);
        for (auto it = d->stubsById.constBegin(); it != d->stubsById.constEnd(); ++it) {
            if (mzChannelId::channelOf(it.key()) != channel)
                continue;
            mzComPtrT<mzIComObjectStub> stub(it.value());
            if (stub)
                stubs.append(stub);
        }
    }
    // The peer is gone: its objects' stubs are cut off without a word to it.
    for (const auto &stub : qAsConst(stubs)) {
        stub->setDisconnected();
        mzComPtrC identity;
        stub->queryInterface(mzIUnknown::interfaceId(), identity);
        onStubDied(identity.get(), 1);
    }
    stubs.clear();

    // And everything it held of ours is given back.
    for (auto it = held.constBegin(); it != held.constEnd(); ++it) {
        if (it.value() <= 0)
            continue;
        mzComPtrC proxy;
        if (getObjectForId(it.key(), proxy) != 0 || !proxy) {
            logFailure(s_refLog, QStringLiteral("onChannelClosed: trying to release a non existent proxy id=%1")
                                     .arg(it.key().toText()));
            continue;
        }
        MZCOM_LOG(s_refLog, mzComLogDebug, QStringLiteral("releasing proxy (cnt=%1)").arg(it.value()));
        for (int32_t n = 0; n < it.value(); ++n) {
            delExtCon(proxy, mzComExtConChannelClosed, channel);
            proxy->release();
        }
    }

    d->forEachInterceptor([&](mzIExtInvokeInterceptor *i) { i->onConnectionClosed(rawChannel, url); });
    return 0;
}

unsigned mzISystemMarshallerImplC::notifyConnectionEstablished(const mzChannelId &channel, const mzComStringC &url)
{
    d->forEachInterceptor([&](mzIExtInvokeInterceptor *i) { i->onConnectionEstablished(channel, url); });
    return 0;
}

// --- argument blocks -----------------------------------------------------------

unsigned mzISystemMarshallerImplC::marshalArguments(const mzObjectId &target, const mzComVariantArrayC &args,
                                                    mzComDataStreamC &stream, mzComVariantArrayC &marshalled)
{
    mzComArgumentWriterC writer(this, target);
    QByteArray block;
    if (writer.write(args, d->wireProtocol, block) != 0)
        return 1;
    marshalled = writer.marshalledObjects();
    QDataStream *out = stream.qDataStream();
    out->writeRawData(block.constData(), int(block.size()));
    return 0;
}

unsigned mzISystemMarshallerImplC::demarshalArguments(mzComDataStreamC &stream, mzComVariantArrayC &out)
{
    mzComArgumentReaderC reader(this);
    return reader.read(*stream.qDataStream(), out);
}

// --- invocation ----------------------------------------------------------------

mzComPtrT<mzIComObjectProxy> mzISystemMarshallerImplC::localObjectProxy(const mzObjectId &id)
{
    mzComPtrC proxy;
    if (getObjectForId(id, proxy) != 0)
        return {};
    return mzComPtrT<mzIComObjectProxy>(proxy);
}

unsigned mzISystemMarshallerImplC::startCall(const mzObjectId &id, const mzIIDS &iid, const mzComStringC &method,
                                             const mzComVariantArrayC &in, mzComPtrC &call)
{
    call.clear();
    if (id.isLocalThread()) {
        const mzComPtrT<mzIComObjectProxy> target = localObjectProxy(id);
        if (!target)
            return 1;
        mzComVariantArrayC results;
        return target->invoke(iid, method, in, results);
    }
    mzComPtrT<mzIComCall> made;
    if (mzComCreateObject(mzIIDS("mzIComCallC"), made) != 0 || !made)
        return 1;
    if (made->setInput(id, iid, method, in) != 0)
        return 1;
    call = made.get();
    return mzComQueueManagerC::instance()->send(id, made);
}

unsigned mzISystemMarshallerImplC::invokeCall(const mzObjectId &id, const mzIIDS &iid, const mzComStringC &method,
                                              const mzComVariantArrayC &in, mzComVariantArrayC &out, int timeout)
{
    if (id.isLocalThread()) {
        const mzComPtrT<mzIComObjectProxy> target = localObjectProxy(id);
        if (!target)
            return 1;
        return invokeProxyGuarded(target.get(), iid, method, in, out);
    }
    mzComPtrC started;
    if (startCall(id, iid, method, in, started) != 0 || !started) {
        logFailure(s_log, QStringLiteral("invoke async failed for oid=%1,iid=%2, method=%3")
                              .arg(id.getObjectPtr())
                              .arg(iid.toString().toQString(), method.toQString()));
        return 1;
    }
    mzComPtrT<mzIComCall> call(started);
    if (!call || call->wait(timeout != 0 ? timeout : -1) != 0) {
        logFailure(s_log, QStringLiteral("invoke async failed with waitabort for oid=%1,iid=%2, method=%3")
                              .arg(id.getObjectPtr())
                              .arg(iid.toString().toQString(), method.toQString()));
        return 1;
    }
    return call->getResult(out);
}

unsigned mzISystemMarshallerImplC::invokeCall(const mzObjectId &id, const mzIIDS &iid, const mzComStringC &method,
                                              const mzComVariantArrayC &in, mzComVariantArrayC &out)
{
    return invokeCall(id, iid, method, in, out, 0);
}

unsigned mzISystemMarshallerImplC::invokeCallAsync(const mzObjectId &id, const mzIIDS &iid,
                                                   const mzComStringC &method, const mzComVariantArrayC &in)
{
    mzComPtrC call;
    return startCall(id, iid, method, in, call);
}

unsigned mzISystemMarshallerImplC::setThreadFlags(int32_t flags)
{
    mzComQueueManagerC::instance()->setThreadFlags(flags);
    return 0;
}

unsigned mzISystemMarshallerImplC::getThreadFlags(int32_t &out)
{
    out = mzComQueueManagerC::instance()->threadFlags();
    return 0;
}

unsigned mzISystemMarshallerImplC::externalInvoke(const mzObjectId &target, const mzIIDS &iid,
                                                  const mzComStringC &method, const mzComVariantArrayC &args)
{
    if (!target.isLocalThread())
        return invokeCallAsync(target, iid, method, args);
    mzComPtrT<mzIExtInvokeInterceptor> interceptor = interceptorFor(iid);
    if (!interceptor) {
        MZCOM_LOG(s_log, mzComLogDebug,
                  QStringLiteral("externalInvoke: no interceptor for iid=%1").arg(iid.toString().toQString()));
        return 1;
    }
    mzComVariantArrayC result;
    return interceptor->onExternalInvoke(target, iid, method, args, result);
}

unsigned mzISystemMarshallerImplCPrivate::peerAddRef(const mzChannelId &channel, const mzObjectId &oid,
                                                     const mzComPtrC &proxy)
{
    MZCOM_LOG(s_log, mzComLogDebug, QStringLiteral("externalinvoke: addref from external"));
    proxy->addRef();
    owner()->addExtCon(proxy, channel);
    PRecursiveMutexLocker guard(&lock);
    const int32_t count = ++channelRefs[channel][oid];
    MZCOM_LOG(s_refLog, mzComLogDebug,
              QStringLiteral("addref: %3: cid=%1, oid=%2").arg(channel.toText(), oid.toText()).arg(count));
    return 0;
}

unsigned mzISystemMarshallerImplCPrivate::peerRelease(const mzChannelId &channel, const mzObjectId &oid,
                                                      const mzComPtrC &proxy, const char *what)
{
    PRecursiveMutexLocker guard(&lock);
    int32_t &count = channelRefs[channel][oid];
    if (count < 1) {
        MZCOM_LOG(s_refLog, mzComLogDebug,
                  QStringLiteral("externalinvoke: %1: channel has no refs on object!!!!").arg(QLatin1String(what)));
        return 1;
    }
    const int32_t left = --count;
    owner()->delExtCon(proxy, mzComExtConReleased, channel);
    proxy->release();
    MZCOM_LOG(s_refLog, mzComLogDebug,
              QStringLiteral("release: %3: cid=%1, oid=%2").arg(channel.toText(), oid.toText()).arg(left));
    return 0;
}

unsigned mzISystemMarshallerImplCPrivate::systemObjectCall(const mzComStringC &method, const mzComVariantArrayC &in,
                                                           mzComVariantArrayC &out)
{
    const QString name = method.toQString();
    const bool getActive = name == QLatin1String("getActiveObjectRemote");
    if (!getActive && name != QLatin1String("createObjectRemote"))
        return 1;
    QString argument;
    if (!in.isEmpty())
        in.at(0).getExt(argument);
    mzComPtrC object;
    bool found = false;
    if (getActive) {
        PRecursiveMutexLocker guard(&namedObjectLock);
        auto it = namedObjects.constFind(argument);
        if (it != namedObjects.constEnd()) {
            object = it.value();
            found = true;
        }
    }
    if (!found) {
        const QByteArray latin1 = argument.toLatin1();
        mzComPtrC made;
        const unsigned status = getActive
                                    ? mzComGetActiveObject(latin1.constData(), mzIUnknown::interfaceId(), 0, made)
                                    : mzComCreateObject(latin1.constData(), mzIUnknown::interfaceId(), made);
        found = status == 0 && made;
        object = made;
    }
    out.append(mzComVariantC(found ? 0 : 1));
    if (found) {
        mzComVariantC value;
        value.assignObject(object);
        out.append(value);
    }
    return 0;
}

unsigned mzISystemMarshallerImplC::externalInvokeCall(const mzChannelId &rawChannel, const mzComBinaryC &request,
                                                      mzComBinaryC &reply)
{
    reply = mzComBinaryC();
    const mzChannelId channel = mzChannelId::channelOf(rawChannel);
    mzComVariantArrayC in;
    {
        mzComDataStreamC stream(request);
        if (demarshalArguments(stream, in) != 0) {
            MZCOM_LOG(s_log, mzComLogDebug, QStringLiteral("externalinvoke: demarshal arguments failed"));
            return 1;
        }
    }
    if (in.count() < 3) {
        MZCOM_LOG(s_log, mzComLogDebug,
                  QStringLiteral("externalinvoke: inArguments.size=%1 -> less than 3").arg(in.count()));
        return 1;
    }
    mzComStringC oidText, iidText, method;
    in.at(0).getExt(oidText);
    in.at(1).getExt(iidText);
    in.at(2).getExt(method);
    mzIIDS parsedOid, iid;
    parsedOid.fromString(oidText);
    iid.fromString(iidText);
    const mzObjectId oid = objectIdOf(parsedOid);
    in = in.mid(3);

    mzComVariantArrayC out;
    unsigned status = 1;
    if (mzComPtrT<mzIExtInvokeInterceptor> handler = interceptorFor(iid)) {
        status = handler->onExternalInvoke(oid, iid, method, in, out);
    } else if (oid.getObjectPtr() == 0) {
        status = d->systemObjectCall(method, in, out);
    } else {
        mzComPtrC proxy;
        if (getObjectForId(oid, proxy) != 0)
            return 1;
        mzComPtrT<mzIComObjectProxy> target(proxy);
        if (!target)
            return 1;
        const QString name = method.toQString();
        if (iid == mzIUnknown::interfaceId()) {
            MZCOM_LOG(s_refLog, mzComLogDebug,
                      QStringLiteral("method=%3: cid=%1, oid=%2")
                          .arg(channel.toText())
                          .arg(oid.getObjectPtr())
                          .arg(name));
            if (name == QLatin1String("addRef")) {
                status = d->peerAddRef(channel, oid, proxy);
            } else if (name == QLatin1String("release")) {
                MZCOM_LOG(s_log, mzComLogDebug, QStringLiteral("externalinvoke: release from external"));
                status = d->peerRelease(channel, oid, proxy, "release");
            } else if (name == QLatin1String("batchRelease")) {
                MZCOM_LOG(s_log, mzComLogDebug, QStringLiteral("externalinvoke: batchrelease from external"));
                bool released = false;
                for (int i = 0; i < in.count(); ++i) {
                    mzComStringC text;
                    in.at(i).getExt(text);
                    mzIIDS parsed;
                    if (parsed.fromString(text) != 0)
                        continue;
                    const mzObjectId each = objectIdOf(parsed);
                    mzComPtrC eachProxy;
                    if (getObjectForId(each, eachProxy) != 0 || !eachProxy)
                        continue;
                    released |= d->peerRelease(channel, each, eachProxy, "batchRelease") == 0;
                }
                status = released ? 0 : 1;
            } else {
                MZCOM_LOG(s_log, mzComLogDebug, QStringLiteral("externalinvoke: testqi from external (%1)").arg(name));
                status = target->invoke(iid, method, in, out);
            }
        } else {
            MZCOM_LOG(s_log, mzComLogDebug,
                      QStringLiteral("externalinvoke: external call %1 on iid %2").arg(name, iid.toString().toQString()));
            status = invokeCall(oid, iid, method, in, out);
        }
    }
    if (status != 0)
        return status;

    // Every object in the reply becomes a reference that the channel holds.
    mzComDataStreamC stream;
    mzComVariantArrayC marshalled;
    if (marshalArguments(mzObjectId::make(channel.number(), 0, 0, channel.getNodeId()), out, stream, marshalled)
        != 0) {
        MZCOM_LOG(s_log, mzComLogDebug, QStringLiteral("externalinvoke: could not marshal arguments"));
        return 1;
    }
    reply = stream.data();
    return 0;
}

// --- objects registered by name ---------------------------------------------------

unsigned mzISystemMarshallerImplC::registerNamedObject(const mzComPtrC &object, const mzComStringC &name, int &number)
{
    number = __atomic_add_fetch(&g_namedObjectCounter, 1, __ATOMIC_SEQ_CST);
    PRecursiveMutexLocker guard(&d->namedObjectLock);
    mzComPtrC proxy;
    mzObjectId id;
    getProxyForObject(object.get(), proxy, id);
    d->namedObjects.insert(name.toQString(), proxy);
    d->namedObjectNames.insert(number, name.toQString());
    return 0;
}

unsigned mzISystemMarshallerImplC::revokeNamedObject(int number)
{
    mzComPtrC leaving;
    PRecursiveMutexLocker guard(&d->namedObjectLock);
    auto it = d->namedObjectNames.find(number);
    if (it == d->namedObjectNames.end())
        return 1;
    leaving = d->namedObjects.take(it.value());
    d->namedObjectNames.erase(it);
    return 0;
}

unsigned mzISystemMarshallerImplC::findNamedObject(const mzComStringC &name, mzComPtrC &out)
{
    out.clear();
    PRecursiveMutexLocker guard(&d->namedObjectLock);
    auto it = d->namedObjects.constFind(name.toQString());
    if (it == d->namedObjects.constEnd())
        return 1;
    out = it.value();
    return 0;
}

// --- interceptors -----------------------------------------------------------------

mzComPtrT<mzIExtInvokeInterceptor> mzISystemMarshallerImplC::interceptorFor(const mzIIDS &iid) const
{
    PReadSpinLocker guard(&d->extInvokeLock);
    return d->extInvokeHandlers.value(iid);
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

// --- the factory ---------------------------------------------------------------------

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

// Plain, or held in an aggregation wrapper for an outer object.
template <class T> unsigned createAggregatable(mzComDefaultClassFactory *, mzIUnknown *outer, mzComPtrC &out)
{
    out.clear();
    if (outer) {
        auto *wrapper = new mzComAggObject<T>(outer);
        out = static_cast<mzIUnknown *>(static_cast<mzComBaseC *>(wrapper));
    } else {
        T *made = new T;
        out = static_cast<mzIUnknown *>(static_cast<mzComBaseC *>(made));
    }
    return 0;
}

} // namespace

mzComMarshalFactory::mzComMarshalFactory()
{
    registerCreator(mzISystemMarshaller::interfaceId(), &createSystemMarshaller);
    registerCreator(mzIIDS("mzComDefaultStubC"), &createAggregatable<mzComDefaultStubC>);
    registerCreator(mzIIDS("mzComDefaultProxyC"), &createAggregatable<mzComDefaultProxyC>);
    registerCreator(mzIIDS("mzComIDispatchProxyC"), &createAggregatable<mzComIDispatchProxyC>);
    registerCreator(mzIIDS("mzComIDispatchStubC"), &createAggregatable<mzComIDispatchStubC>);
    registerCreator(mzIIDS("mzComIExceptionProxyC"), &createAggregatable<mzComIExceptionProxyC>);
    registerCreator(mzIIDS("mzComIExceptionStubC"), &createAggregatable<mzComIExceptionStubC>);
    registerCreator(mzIIDS("mzComIComObjectCollectionProxyC"), &createAggregatable<mzComIComObjectCollectionProxyC>);
    registerCreator(mzIIDS("mzComIComObjectCollectionStubC"), &createAggregatable<mzComIComObjectCollectionStubC>);
    registerCreator(mzIIDS("mzIComCallC"), &createAggregatable<mzIComCallC>);
}

mzComPtrC mzComMarshalFactoryCreate()
{
    return mzComPtrC(static_cast<mzComBaseC *>(new mzComMarshalFactory()));
}
