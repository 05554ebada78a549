#include "TavoCore/mzcom/mzComClassFactory.h"

#include "TavoCore/mzcom/mzComCritSec.h"
#include "TavoCore/mzcom/mzComModule.h"
#include "TavoCore/mzcom/mzComString.h"

#include <QMap>

class mzComDefaultClassFactoryPrivate : public PPrivateData<mzComDefaultClassFactory>
{
public:
    using PPrivateData::PPrivateData;

    QMap<mzIIDS, mzComPtrC> objects;
    QMap<mzIIDS, mzComCreatorFn> creators;
    mzComCritSecC lock;
};

mzComDefaultClassFactory::mzComDefaultClassFactory() : d(new mzComDefaultClassFactoryPrivate(this)) {}

mzComDefaultClassFactory::~mzComDefaultClassFactory()
{
    delete d;
}

unsigned mzComDefaultClassFactory::queryInterface(const mzIIDS &id, mzComPtrC &out)
{
    out.clear();
    return mzComObjectT<mzIClassFactory>::queryInterface(id, out);
}

unsigned mzComDefaultClassFactory::createInstance(mzIUnknown *outer, const mzIIDS &classId,
                                                  mzComPtrC &out)
{
    mzComCritSecLocker guard(d->lock);
    auto object = d->objects.constFind(classId);
    if (object != d->objects.constEnd()) {
        mzComPtrC shared = object.value();
        guard.unlock();
        out.clear();
        if (shared)
            shared->queryInterface(mzIUnknown::interfaceId(), out);
        return 0;
    }
    auto creator = d->creators.constFind(classId);
    if (creator == d->creators.constEnd())
        return 1;
    mzComCreatorFn fn = creator.value();
    // Outside the lock, so that a creation function may call back.
    guard.unlock();
    return fn(this, outer, out);
}

unsigned mzComDefaultClassFactory::enumClasses(mzIClassFactoryEnumerator *receiver, volatile int32_t *)
{
    if (!receiver)
        return 1;
    mzComCritSecLocker guard(d->lock);
    for (auto it = d->creators.constBegin(); it != d->creators.constEnd(); ++it)
        receiver->addClass(unknownInterface(), it.key(),
                           mzComStringC(modulePathOfAddress(reinterpret_cast<const void *>(it.value()))));
    // Shared instances are served too, so the engine must learn their ids;
    // their module is the one that holds the object's interface table.
    for (auto it = d->objects.constBegin(); it != d->objects.constEnd(); ++it) {
        if (d->creators.contains(it.key()) || !it.value())
            continue;
        const void *table = *reinterpret_cast<void *const *>(it.value().get());
        receiver->addClass(unknownInterface(), it.key(), mzComStringC(modulePathOfAddress(table)));
    }
    return 0;
}

void mzComDefaultClassFactory::registerObject(const mzIIDS &classId, mzIUnknown *object)
{
    mzComCritSecLocker guard(d->lock);
    if (!d->objects.contains(classId))
        d->objects.insert(classId, mzComPtrC(object));
}

void mzComDefaultClassFactory::registerCreator(const mzIIDS &classId, mzComCreatorFn creator)
{
    mzComCritSecLocker guard(d->lock);
    if (!d->creators.contains(classId))
        d->creators.insert(classId, creator);
}
