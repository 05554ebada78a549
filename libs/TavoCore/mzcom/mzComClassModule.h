#pragma once
// A class module: one static object per library that, when the server starts,
// hands the library's class factories, marshalling stub and proxy classes and
// name resolvers (monikers) to the engine, and withdraws them at the stop.

#include "TavoCore/mzcom/mzComServerState.h"
#include "TavoCore/mzcom/mzComPtr.h"

class mzComClassModulePrivate;

// Makes a new class factory; the module registers it with the engine.
typedef mzComPtrC (*mzComFactoryCallback)();

class mzComClassModule : public mzComServerStateEventC
{
public:
    // module: what identifies the library to the marshaller (may be null).
    explicit mzComClassModule(void *module = nullptr);
    ~mzComClassModule() override;

    // Fills the lists (registerClasses), then puts them into effect.
    unsigned onServerStart() override;
    // Withdraws everything and empties the lists.
    unsigned onServerStop() override;

    // Each library fills its lists here.
    virtual void registerClasses() = 0;

    // The first value of a key stays.
    void addStubClass(const mzIIDS &iid, const mzIIDS &stubClassId);
    void addProxyClass(const mzIIDS &iid, const mzIIDS &proxyClassId);
    void addCreatorCallback(mzComFactoryCallback callback);
    void addMonikerClass(const mzIIDS &classId);
    // The names the core module's class list uses for the same two lists.
    void addClassObject(const mzIIDS &iid, const mzIIDS &stubClassId) { addStubClass(iid, stubClassId); }
    void addClassCreator(const mzIIDS &iid, const mzIIDS &proxyClassId) { addProxyClass(iid, proxyClassId); }
    // A class whose object is created (asked for mzIUnknown) at the start and
    // kept until the stop.
    void addStartupObject(const mzIIDS &classId);

private:
    mzComClassModulePrivate *d;
};
