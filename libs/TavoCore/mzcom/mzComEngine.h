#pragma once
// The engine of the component model: the process-wide root object with its
// class registry. Class factories register with it; object creation by class
// id asks it for the factory that serves the id. The engine runs the
// server-state listeners when a server-state record is added or removed.

#include "TavoCore/mzcom/mzComBase.h"

struct mzComServerState;
struct mzIClassFactoryEnumerator;

// Makes objects of the classes it serves.
struct mzIClassFactory : mzIUnknown {
    MZCOM_INTERFACE(mzIClassFactory)
    virtual unsigned createInstance(mzIUnknown *outer, const mzIIDS &classId, mzComPtrC &out) = 0;
    // Reports the served class ids to the receiver. changeCounter (may be
    // null) is a counter of the caller that later registrations increment.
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
    // A class served on behalf of another program (no module path).
    virtual unsigned addExportedClass(mzIUnknown *factory, const mzIIDS &classId) = 0;

protected:
    ~mzIClassFactoryEnumerator() = default;
};

// A list of objects, as the engine hands out the objects of a key.
struct mzIComObjectCollection : mzIUnknown {
    MZCOM_INTERFACE(mzIComObjectCollection)
    virtual unsigned count(int &out) = 0;
    virtual unsigned item(int index, mzComPtrC &out) = 0;

protected:
    ~mzIComObjectCollection() = default;
};

struct mzIComEngine : mzIUnknown {
    MZCOM_INTERFACE(mzIComEngine)
    // Runs a nested event loop for that long (a plain sleep without a Qt
    // application); returns 0.
    virtual unsigned sleep(int milliseconds) = 0;
    virtual unsigned attachClient(void *client) = 0;
    // When the last client leaves, the engine drops its registrations.
    virtual unsigned detachClient(void *client) = 0;
    // Starts (stops) every server-state listener of the record.
    virtual unsigned addServerState(mzComServerState *state) = 0;
    virtual unsigned removeServerState(mzComServerState *state) = 0;

protected:
    ~mzIComEngine() = default;
};

// The engine's class registry.
struct mzIComEngineFactory : mzIUnknown {
    MZCOM_INTERFACE(mzIComEngineFactory)
    // Registers an object under a key ("mzIClassFactory" for class factories,
    // "mzIComMoniker" for name resolvers); the cookie names the registration.
    virtual unsigned registerObject(const mzIIDS &key, mzIUnknown *object, unsigned flags,
                                    int32_t &cookie) = 0;
    virtual unsigned revokeObject(int32_t cookie) = 0;
    // Finds the factory that serves the class id and lets it create; 1 when
    // no factory knows the class.
    virtual unsigned createInstance(mzIUnknown *outer, const mzIIDS &classId, mzComPtrC &out) = 0;
    // The objects registered under a key, as an mzIComObjectCollection.
    virtual unsigned getObjects(const mzIIDS &key, unsigned flags, const mzIIDS &iid,
                                mzComPtrC &collection) = 0;

protected:
    ~mzIComEngineFactory() = default;
};

// A new engine object (count 0), null when it cannot be made.
mzIComEngine *createComEngine();
