#pragma once
// Registries of meta classes by node key. A class registers a helper under
// its key with a priority; for a key the registry yields the calling
// thread's prototype object of the registered class. Custom storage finds
// its classes so. Registries are counted: the first user creates one, the
// last one destroys it; one process-wide lock guards them all.

#include "TavoGeomCore/meta/metaObject.h"

#include "TavoCore/mzcom/mzComServerState.h"
#include "TavoCore/mzcom/mzComString.h"
#include "TavoCore/mzcom/mzComThreadStorage.h"

#include <QString>

#include <vector>

// Base of every class-registration helper: a server-state listener whose
// prototype is the calling thread's object of its class. Prototypes are
// handed out as their virtual base, which every meta class has exactly once
// (a class with two meta bases has two metaObjectC parts).
class metaObjectInterfaceHlpC : public mzComServerStateEventC
{
public:
    metaObjectInterfaceHlpC() : mzComServerStateEventC(100) {}
    unsigned onServerStart() override { return 0; }
    virtual metaObjectVirtualDataBaseC *prototype() = 0;
};

class metaInterfaceRegistry
{
public:
    // Creates the registry when *registry is null, else adds a use.
    static void create(metaInterfaceRegistry **registry);
    // Drops a use; the last one destroys the registry and clears the pointer.
    static void release(metaInterfaceRegistry **registry);

    // An existing entry is replaced only by a higher priority.
    void registerHelper(const mzComStringC &key, metaObjectInterfaceHlpC *helper, int priority);
    void unregisterHelper(metaObjectInterfaceHlpC *helper);

    // The prototype of the class registered under key, or null (also for an
    // empty key or a missing registry).
    static metaObjectVirtualDataBaseC *findHelper(metaInterfaceRegistry *registry, const QString &key);
    static bool knows(metaInterfaceRegistry *registry, const QString &key);

private:
    struct Entry {
        QString key;
        metaObjectInterfaceHlpC *helper;
        int priority;
    };
    metaObjectInterfaceHlpC *lookup(const QString &key) const;

    std::vector<Entry> m_entries; // sorted by key
    int m_uses = 0;
};

// The helper of class T under T::classKey(): keeps one prototype of T per
// thread and registers itself in the registry at load.
template <class T> class metaObjectInterfaceHlpT : public metaObjectInterfaceHlpC
{
public:
    metaObjectInterfaceHlpT(metaInterfaceRegistry **registry, int priority)
        : m_registry(registry), m_slot(allocThreadStorageSlot(&destroyPrototype))
    {
        metaInterfaceRegistry::create(m_registry);
        prototype();
        (*m_registry)->registerHelper(T::classKey(), this, priority);
    }
    ~metaObjectInterfaceHlpT() override
    {
        if (*m_registry)
            (*m_registry)->unregisterHelper(this);
        metaInterfaceRegistry::release(m_registry);
        freeThreadStorageSlot(m_slot);
    }

    metaObjectVirtualDataBaseC *prototype() override
    {
        void **cell = threadStorageSlot(m_slot);
        if (!*cell)
            *cell = new T();
        return static_cast<T *>(*cell);
    }
    unsigned onServerStop() override
    {
        clearThreadStorageSlot(m_slot);
        return 0;
    }

private:
    static void destroyPrototype(void *p) { delete static_cast<T *>(p); }

    metaInterfaceRegistry **m_registry;
    int32_t m_slot;
};

// Runs an operation of the interface class I for the class registered for
// the view's key: the calling thread's prototype of that class is lent the
// view's node for the call (call(prototype)). Gives none when the view has
// no key, nothing derived from I is registered for it, or the prototype is
// the view itself (the registered class does not implement the operation
// and the call came back to the interface's own version).
template <class I, class R, class F>
R metaInterfaceForward(metaInterfaceRegistry *registry, const I *view, R none, F call)
{
    const metaTreePtrT node = view->node();
    if (!metaTreeStore::isName(node))
        return none;
    I *prototype = dynamic_cast<I *>(metaInterfaceRegistry::findHelper(registry, metaTreeStore::text(node)));
    if (!prototype || prototype == view)
        return none;
    metaObjectNodeLoanC loan(*prototype, node);
    return call(prototype);
}
