#pragma once
// The default class factory: serves registered shared instances and creation
// functions by class id. Library factories derive from it and fill it in
// their constructors.

#include "TavoCore/mzcom/mzComEngine.h"

class mzComDefaultClassFactory;
class mzComDefaultClassFactoryPrivate;

// Makes a new object, aggregated into outer when it is not null; 0 when done.
typedef unsigned (*mzComCreatorFn)(mzComDefaultClassFactory *factory, mzIUnknown *outer,
                                   mzComPtrC &out);

class mzComDefaultClassFactory : public mzComObjectT<mzIClassFactory>
{
public:
    mzComDefaultClassFactory();
    ~mzComDefaultClassFactory() override;

    unsigned queryInterface(const mzIIDS &id, mzComPtrC &out) override;
    // A registered object is shared by every request (the outer object is
    // ignored for it); else the creation function runs outside the lock.
    unsigned createInstance(mzIUnknown *outer, const mzIIDS &classId, mzComPtrC &out) override;
    // Lists the classes of the creation functions and the shared instances,
    // with the path of the module that holds each.
    unsigned enumClasses(mzIClassFactoryEnumerator *receiver, volatile int32_t *changeCounter) override;

    // The first registration of a class id stays.
    void registerObject(const mzIIDS &classId, mzIUnknown *object);
    void registerCreator(const mzIIDS &classId, mzComCreatorFn creator);

private:
    mzComDefaultClassFactoryPrivate *d;
};
