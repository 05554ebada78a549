#include "TavoCore/mzcom/mzComObject.h"

#include "TavoCore/mzcom/mzComCritSec.h"
#include "TavoCore/mzcom/mzComServerState.h"
#include "TavoCore/mzcom/mzComString.h"
#include "TavoCore/mzcom/mzISystemMarshaller.h"

#include "TavoCore/qt/PPostRoutines.h"

namespace {

mzComCritSecC g_engineLock;
mzIComEngine *g_engine = nullptr;

mzComPtrT<mzIComEngineFactory> engineFactory()
{
    mzComPtrT<mzIComEngine> engine;
    mzComGetEngine(engine);
    return mzComPtrT<mzIComEngineFactory>(engine);
}

mzComPtrT<mzISystemMarshaller> systemMarshaller()
{
    mzComPtrT<mzISystemMarshaller> marshaller;
    mzComCreateObject(mzISystemMarshaller::interfaceId(), marshaller);
    return marshaller;
}

} // namespace

unsigned mzComGetEngine(mzComPtrT<mzIComEngine> &out)
{
    bool made = false;
    {
        mzComCritSecLocker guard(g_engineLock);
        if (!g_engine) {
            if (mzIComEngine *engine = createComEngine(mzComProcessServerState())) {
                engine->addRef();
                g_engine = engine;
                made = true;
                // The engine ends with the application, before the statics.
                registerPostRoutine(&mzComShutdownEngine, -30000);
            }
        }
        if (g_engine)
            out = mzComPtrT<mzIComEngine>(static_cast<mzIUnknown *>(g_engine));
        else
            out.clear();
    }
    if (made && out)
        out->startServerList(mzComProcessServerState());
    return 0;
}

void mzComShutdownEngine()
{
    mzIComEngine *engine = nullptr;
    {
        mzComCritSecLocker guard(g_engineLock);
        engine = g_engine;
        g_engine = nullptr;
    }
    if (!engine)
        return;
    try {
        engine->stopServerList(mzComProcessServerState());
        engine->detachClient(&g_engine);
        engine->release();
    } catch (...) {
        // Shut-down goes on whatever a listener threw.
    }
}

unsigned mzComSleep(int milliseconds)
{
    mzComPtrT<mzIComEngine> engine;
    mzComGetEngine(engine);
    if (!engine)
        return 1;
    return engine->sleep(milliseconds);
}

unsigned mzComCreateObject(mzIUnknown *outer, const mzIIDS &classId, const mzIIDS &iid,
                           mzComPtrC &out)
{
    mzComPtrT<mzIComEngineFactory> factory = engineFactory();
    if (!factory)
        return 1;
    mzComPtrC object;
    unsigned status = factory->createInstance(outer, classId, object);
    if (status != 0)
        return status;
    if (!object)
        return 1;
    return object->queryInterface(iid, out);
}

unsigned mzComCreateObject(const mzIIDS &classId, const mzIIDS &iid, mzComPtrC &out)
{
    return mzComCreateObject(nullptr, classId, iid, out);
}

unsigned mzComCreateObject(const char *progId, const mzIIDS &iid, mzComPtrC &out)
{
    return mzComCreateObject(nullptr, mzIIDS(progId), iid, out);
}

unsigned mzComCreateObject(mzIUnknown *outer, const char *progId, const mzIIDS &iid, mzComPtrC &out)
{
    return mzComCreateObject(outer, mzIIDS(progId), iid, out);
}

unsigned mzComRegisterClassObject(const mzIIDS &key, mzIUnknown *object, unsigned flags,
                                  int32_t &cookie)
{
    mzComPtrT<mzIComEngineFactory> factory = engineFactory();
    if (!factory)
        return 1;
    return factory->registerClassObject(key, object, flags, cookie);
}

unsigned mzComRevokeClassObject(int32_t cookie)
{
    mzComPtrT<mzIComEngineFactory> factory = engineFactory();
    if (!factory)
        return 1;
    return factory->revokeClassObject(cookie);
}

unsigned mzComRegisterClassFactory(mzIUnknown *factory, int32_t &cookie)
{
    mzComPtrC unk(factory);
    if (!unk)
        return 1;
    return mzComRegisterClassObject(mzIClassFactory::interfaceId(), unk.get(), 1, cookie);
}

unsigned mzComRevokeClassFactory(int32_t cookie)
{
    return mzComRevokeClassObject(cookie);
}

unsigned mzComGetClassObjects(const mzIIDS &key, unsigned flags, const mzIIDS &iid,
                              mzComPtrC &collection)
{
    mzComPtrT<mzIComEngineFactory> factory = engineFactory();
    if (!factory)
        return 1;
    return factory->getClassObjects(key, flags, iid, collection);
}

unsigned mzComBindToObject(const mzComStringC &name, const mzIIDS &iid, mzComPtrC &out)
{
    mzComPtrC objects;
    if (mzComGetClassObjects(mzIComMoniker::interfaceId(), 1, mzIComMoniker::interfaceId(), objects) != 0)
        return 1;
    mzComPtrT<mzIComObjectCollection> collection(objects);
    if (!collection)
        return 1;
    int count = 0;
    collection->count(count);
    for (int i = 0; i < count; ++i) {
        mzComPtrC item;
        if (collection->item(i, item) != 0 || !item)
            continue;
        mzComPtrT<mzIComMoniker> moniker(item);
        if (moniker && moniker->bindToObject(name, iid, out) == 0)
            return 0;
    }
    return 1;
}

unsigned mzComRegisterStubClass(const mzIIDS &iid, const mzIIDS &stubClassId, void *module)
{
    mzComPtrT<mzISystemMarshaller> marshaller = systemMarshaller();
    if (!marshaller)
        return 1;
    return marshaller->registerStubClass(iid, stubClassId, module);
}

unsigned mzComRegisterProxyClass(const mzIIDS &iid, const mzIIDS &proxyClassId, void *module)
{
    mzComPtrT<mzISystemMarshaller> marshaller = systemMarshaller();
    if (!marshaller)
        return 1;
    return marshaller->registerProxyClass(iid, proxyClassId, module);
}

unsigned mzComSetCallTimeout(mzIUnknown *object, int milliseconds)
{
    mzComPtrT<mzIComObjectStub> stub(object);
    if (!stub)
        return 1;
    return stub->setCallTimeout(milliseconds);
}

int mzComExternalConnectionCount()
{
    mzComPtrT<mzIExternalConState> state(systemMarshaller());
    int32_t count = 0;
    if (state)
        state->getExternalConnectionCount(count);
    return count;
}

int64_t mzComExternalConnectionTag()
{
    mzComPtrT<mzIExternalConState> state(systemMarshaller());
    int64_t tag = 0;
    if (state)
        state->getExternalConnectionGeneration(tag);
    return tag;
}

int mzComExternalConnectionStateV2()
{
    mzComPtrT<mzIExternalConStateV2> state(systemMarshaller());
    int32_t value = 0;
    if (state)
        state->getActivityCount(value);
    return value;
}
