#pragma once
// The engine of the component model: the process-wide root object. Through
// queryInterface it offers its class registry (mzIComEngineFactory), its
// running object table (mzIComEngineROT) and four small registries
// (resources, translations, modules, remote objects). It tracks the clients
// that use it and the server-state listener lists whose servers run, and it
// offers a sleep that keeps the calling thread's events flowing.

#include "TavoCore/mzcom/mzComBase.h"

struct mzComServerState;
struct mzIClassFactoryEnumerator;

// Makes objects of the classes it serves.
struct mzIClassFactory : mzIUnknown {
    MZCOM_INTERFACE(mzIClassFactory)
    virtual unsigned createInstance(mzIUnknown *outer, const mzIIDS &classId, mzComPtrC &out) = 0;
    // Reports the served class ids to the receiver. changeCounter (may be
    // null) is a flag of the caller that the factory sets non-zero when its
    // class list grows later.
    virtual unsigned enumClasses(mzIClassFactoryEnumerator *receiver,
                                 volatile int32_t *changeCounter) = 0;

protected:
    ~mzIClassFactory() = default;
};

// The class-list receiver handed to mzIClassFactory::enumClasses. A text class
// id that holds one of the characters "[]+?\()^" is also a pattern that whole
// requested ids are matched against, without regard to case.
struct mzIClassFactoryEnumerator : mzIUnknown {
    MZCOM_INTERFACE(mzIClassFactoryEnumerator)
    virtual unsigned addClass(mzIUnknown *factory, const mzIIDS &classId,
                              const mzComStringC &modulePath) = 0;
    // A class the factory serves in preference to every other factory (no
    // module path, no pattern).
    virtual unsigned addPreferredClass(mzIUnknown *factory, const mzIIDS &classId) = 0;

protected:
    ~mzIClassFactoryEnumerator() = default;
};

// A list of objects, as the engine hands out the objects of a category.
struct mzIComObjectCollection : mzIUnknown {
    MZCOM_INTERFACE(mzIComObjectCollection)
    virtual unsigned count(int &out) = 0;
    virtual unsigned item(int index, mzComPtrC &out) = 0;

protected:
    ~mzIComObjectCollection() = default;
};

// Flags of mzIComEngine::attachClient: the client needs the application
// framework object.
enum mzComAttachFlag : int {
    mzComAttachFramework = 0x1,
    mzComAttachFrameworkService = 0x2,
};

struct mzIComEngine : mzIUnknown {
    MZCOM_INTERFACE(mzIComEngine)
    // Runs a nested event loop of the calling thread for that long.
    virtual unsigned sleep(int milliseconds) = 0;
    // The first client after all left restarts the stopped server lists.
    // With a framework flag the framework object is made (1 when it cannot
    // be); without, a QCoreApplication is made when the process has none.
    virtual unsigned attachClient(void *client, int flags) = 0;
    // The last client leaving revokes this process's running objects and
    // ends the application object the engine made.
    virtual unsigned detachClient(void *client) = 0;
    // Starts (stops) every listener of the list.
    virtual unsigned startServerList(mzComServerState *list) = 0;
    virtual unsigned stopServerList(mzComServerState *list) = 0;
    // The application framework object ("mzIComAppFramework"), made on first
    // request; 1 when there is none.
    virtual unsigned appFramework(mzComPtrC &out) = 0;

protected:
    ~mzIComEngine() = default;
};

// The engine's class registry.
struct mzIComEngineFactory : mzIUnknown {
    MZCOM_INTERFACE(mzIComEngineFactory)
    // Registers an object under a category ("mzIClassFactory" for class
    // factories, "mzIComMoniker" for name resolvers); the cookie names the
    // registration. flags is not used.
    virtual unsigned registerClassObject(const mzIIDS &category, mzIUnknown *object, unsigned flags,
                                         int32_t &cookie) = 0;
    virtual unsigned revokeClassObject(int32_t cookie) = 0;
    // Finds the factory that serves the class id (loading its module when
    // one is known) and lets it create; 1 when no factory serves the id.
    virtual unsigned createInstance(mzIUnknown *outer, const mzIIDS &classId, mzComPtrC &out) = 0;
    // The objects registered under a category, as an mzIComObjectCollection
    // (empty for an unknown category).
    virtual unsigned getClassObjects(const mzIIDS &category, unsigned flags, const mzIIDS &iid,
                                     mzComPtrC &collection) = 0;

protected:
    ~mzIComEngineFactory() = default;
};

// Compiled resource tables handed to Qt's resource system.
struct mzComResourceDataS {
    const unsigned char *tree;
    const unsigned char *names;
    const unsigned char *data;
};

struct mzIResourceRegistry : mzIUnknown {
    MZCOM_INTERFACE(mzIResourceRegistry)
    // All four return 0 whatever Qt reports.
    virtual unsigned registerResourceData(const mzComResourceDataS &data) = 0;
    virtual unsigned unregisterResourceData(const mzComResourceDataS &data) = 0;
    virtual unsigned registerResource(const mzComStringC &file, const mzComStringC &mapRoot) = 0;
    virtual unsigned unregisterResource(const mzComStringC &file, const mzComStringC &mapRoot) = 0;
    // Not offered; 1.
    virtual unsigned reserved() = 0;

protected:
    ~mzIResourceRegistry() = default;
};

struct mzITranslationRegistry : mzIUnknown {
    MZCOM_INTERFACE(mzITranslationRegistry)
    virtual unsigned loadTranslation(const mzComStringC &module) = 0;
    virtual unsigned language(mzComStringC &out) = 0;
    virtual unsigned setLanguage(const mzComStringC &language) = 0;

protected:
    ~mzITranslationRegistry() = default;
};

struct mzIModuleRegistry : mzIUnknown {
    MZCOM_INTERFACE(mzIModuleRegistry)
    // 0 when the module was loaded.
    virtual unsigned loadModule(const mzComStringC &path) = 0;
    // Writes the class registry back to the modules' configuration files.
    virtual unsigned saveModules() = 0;

protected:
    ~mzIModuleRegistry() = default;
};

struct mzIComRemoteApi : mzIUnknown {
    MZCOM_INTERFACE(mzIComRemoteApi)
    // address is "host:port"; the object comes from the network object
    // manager ("MZCOM.NETOBJMGR"). The third argument is not used.
    virtual unsigned connectRemoteObject(const mzComStringC &address, const mzComStringC &name, int reserved,
                                         mzComPtrC &out) = 0;
    // Not offered; 1.
    virtual unsigned reserved() = 0;

protected:
    ~mzIComRemoteApi() = default;
};

// A new engine object (count 0), null when it cannot be made. home is the
// core library's own server list.
mzIComEngine *createComEngine(mzComServerState *home);
