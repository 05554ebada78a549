#include "TavoCore/mzcom/mzComClassModule.h"

#include "TavoCore/mzcom/mzComObject.h"
#include "TavoCore/mzcom/mzISystemMarshaller.h"

#include <QList>
#include <QMap>
#include <QVector>

class mzComClassModulePrivate : public PPrivateData<mzComClassModule>
{
public:
    mzComClassModulePrivate(mzComClassModule *owner, void *module)
        : PPrivateData(owner), module(module)
    {
    }

    void *module;
    QMap<mzIIDS, mzIIDS> stubClasses;
    QMap<mzIIDS, mzIIDS> proxyClasses;
    QVector<mzComFactoryCallback> factoryCallbacks;
    QVector<int32_t> factoryCookies;
    QMap<mzIIDS, bool> monikerClasses; // an ordered set
    QVector<int32_t> monikerCookies;
    QVector<mzIIDS> startupClasses;
    QVector<mzComPtrC> startupObjects;
};

mzComClassModule::mzComClassModule(void *module)
    : mzComServerStateEventC(10000), d(new mzComClassModulePrivate(this, module))
{
}

mzComClassModule::~mzComClassModule()
{
    delete d;
}

unsigned mzComClassModule::onServerStart()
{
    registerClasses();
    for (mzComFactoryCallback callback : qAsConst(d->factoryCallbacks)) {
        mzComPtrC factory = callback ? callback() : mzComPtrC();
        int32_t cookie = -1;
        if (factory)
            mzComRegisterClassObject(mzIClassFactory::interfaceId(), factory.get(), 1, cookie);
        d->factoryCookies.append(cookie);
    }
    for (auto it = d->stubClasses.constBegin(); it != d->stubClasses.constEnd(); ++it)
        mzComRegisterStubClass(it.key(), it.value(), d->module);
    for (auto it = d->proxyClasses.constBegin(); it != d->proxyClasses.constEnd(); ++it)
        mzComRegisterProxyClass(it.key(), it.value(), d->module);
    for (auto it = d->monikerClasses.constBegin(); it != d->monikerClasses.constEnd(); ++it) {
        mzComPtrC moniker;
        mzComCreateObject(it.key(), mzIUnknown::interfaceId(), moniker);
        int32_t cookie = -1;
        if (moniker)
            mzComRegisterClassObject(mzIComMoniker::interfaceId(), moniker.get(), 1, cookie);
        d->monikerCookies.append(cookie);
    }
    for (const mzIIDS &id : qAsConst(d->startupClasses)) {
        mzComPtrC object;
        if (mzComCreateObject(id, mzIUnknown::interfaceId(), object) == 0 && object)
            d->startupObjects.append(object);
    }
    return 0;
}

unsigned mzComClassModule::onServerStop()
{
    // -1 stands for a registration that did not happen (0 is a valid cookie).
    for (int32_t cookie : qAsConst(d->monikerCookies))
        if (cookie >= 0)
            mzComRevokeClassObject(cookie);
    for (int32_t cookie : qAsConst(d->factoryCookies))
        if (cookie >= 0)
            mzComRevokeClassObject(cookie);
    d->startupObjects.clear();
    d->stubClasses.clear();
    d->proxyClasses.clear();
    d->factoryCallbacks.clear();
    d->monikerClasses.clear();
    d->startupClasses.clear();
    d->factoryCookies.clear();
    d->monikerCookies.clear();
    return 0;
}

void mzComClassModule::addStubClass(const mzIIDS &iid, const mzIIDS &stubClassId)
{
    if (!d->stubClasses.contains(iid))
        d->stubClasses.insert(iid, stubClassId);
}

void mzComClassModule::addProxyClass(const mzIIDS &iid, const mzIIDS &proxyClassId)
{
    if (!d->proxyClasses.contains(iid))
        d->proxyClasses.insert(iid, proxyClassId);
}

void mzComClassModule::addCreatorCallback(mzComFactoryCallback callback)
{
    d->factoryCallbacks.append(callback);
}

void mzComClassModule::addMonikerClass(const mzIIDS &classId)
{
    d->monikerClasses.insert(classId, true);
}

void mzComClassModule::addStartupObject(const mzIIDS &classId)
{
    d->startupClasses.append(classId);
}
