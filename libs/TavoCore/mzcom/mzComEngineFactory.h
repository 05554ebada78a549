#pragma once
// The engine factory: the component model's class registry of one process.
// factoryCacheC knows every class factory and the class ids each serves, which
// module file implements which class id (so that a missing class is served by
// loading its module on demand), class ids written as regular expressions, and
// objects registered under category ids. It keeps its class and category
// knowledge in the block "COMOBJECTS" of each module's configuration file,
// one item per id: key the id's text form, value "F" (a class the module
// implements) or "O" (a category it registers objects under).
//
// The command-line switch "-mzcomloadall" makes a failed look-up load every
// known module once and try again.

#include "TavoCore/mzcom/mzComEngine.h"
#include "TavoCore/qt/PConfig.h"
#include "TavoCore/qt/PSpinLock.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QStringList>

#include <functional>

// Loads a module file for good (it is never unloaded, so its registrations
// stay valid); true when it is loaded.
bool mzComLoadModule(const QString &path);

// Where the cache finds modules, their configurations, and how it loads them.
// The defaults use the plug-in loader and mzComLoadModule.
struct factoryCacheModulesS {
    std::function<QStringList()> moduleFiles;
    std::function<PRefPtr<PConfig>(const QString &modulePath, bool create)> moduleConfig;
    std::function<bool(const QString &modulePath)> loadModule;
    // The process's command-line arguments (for "-mzcomloadall").
    std::function<QStringList()> arguments;

    static factoryCacheModulesS defaults();
};

class factoryCacheC : public mzComBaseC, public mzIClassFactoryEnumerator
{
public:
    // A class factory's cookie: its index with this bit set.
    static constexpr int32_t kFactoryCookieBit = 0x08000000;

    explicit factoryCacheC(factoryCacheModulesS modules = factoryCacheModulesS::defaults());
    ~factoryCacheC() override;

    unsigned queryInterface(const mzIIDS &id, mzComPtrC &out) override;
    unsigned addRef() override { return mzComBaseC::addRef(); }
    unsigned release() override { return mzComBaseC::release(); }

    // mzIClassFactoryEnumerator: called only from enumClasses, which the
    // cache runs with its write lock held; they take no lock.
    unsigned addClass(mzIUnknown *factory, const mzIIDS &classId, const mzComStringC &modulePath) override;
    unsigned addPreferredClass(mzIUnknown *factory, const mzIIDS &classId) override;

    int addFactory(const mzComPtrT<mzIClassFactory> &factory);
    // Re-asks every factory for its classes when one reported a change.
    void refresh();
    void revoke(int32_t cookie);
    QList<mzComPtrC> objectsForCategory(const mzIIDS &category);
    // -1 for an object that answers nothing it was registered for.
    int32_t registerObject(const mzIIDS &category, mzIUnknown *object);
    bool findFactory(const mzIIDS &classId, mzComPtrT<mzIClassFactory> &out);
    void loadFromConfig();
    void saveToConfig();
    void clear();

    // The module file known for a class id (empty when none).
    QString moduleOfClass(const mzIIDS &classId);

private:
    struct Pattern {
        QRegularExpression re;
        mzIIDS id;
    };

    // Under the write lock.
    int factoryIndex(mzIUnknown *factory);
    void addPattern(const mzIIDS &id);
    bool findFactory(const mzIIDS &classId, mzComPtrT<mzIClassFactory> &out, int depth);
    // Under the read lock: the factory at the index in the map, when there
    // is an entry; set decided when the map answers.
    bool pick(const QHash<mzIIDS, int> &map, const mzIIDS &classId, mzComPtrT<mzIClassFactory> &out,
              bool &decided) const;

    factoryCacheModulesS m_modules;
    PReadWriteSpinLock m_lock;
    volatile int32_t m_loadAllDone = 0;
    volatile int32_t m_configLoaded = 0;
    volatile int32_t m_classesChanged = 0;
    QHash<mzIIDS, QString> m_classModule;
    QList<mzComPtrT<mzIClassFactory>> m_factories;
    QHash<mzIIDS, int> m_classFactory;
    QHash<mzIIDS, int> m_preferredClass;
    QList<Pattern> m_patterns;
    QList<mzComPtrC> m_classObjects;
    // Positions in m_classObjects, in order of registration.
    QHash<mzIIDS, QList<int>> m_categoryObjects;
    QHash<mzIIDS, QStringList> m_categoryModules;
};

// The engine's class registry, aggregated into the engine: everything but
// mzIComEngineFactory is asked of the engine.
class mzIComEngineFactoryLocal : public mzComBaseC, public mzIComEngineFactory
{
public:
    explicit mzIComEngineFactoryLocal(mzIUnknown *outer,
                                      factoryCacheModulesS modules = factoryCacheModulesS::defaults());
    ~mzIComEngineFactoryLocal() override;

    unsigned queryInterface(const mzIIDS &id, mzComPtrC &out) override;
    unsigned addRef() override { return mzComBaseC::addRef(); }
    unsigned release() override { return mzComBaseC::release(); }

    unsigned registerClassObject(const mzIIDS &category, mzIUnknown *object, unsigned flags,
                                 int32_t &cookie) override;
    unsigned revokeClassObject(int32_t cookie) override;
    unsigned createInstance(mzIUnknown *outer, const mzIIDS &classId, mzComPtrC &out) override;
    unsigned getClassObjects(const mzIIDS &category, unsigned flags, const mzIIDS &iid,
                             mzComPtrC &collection) override;

    factoryCacheC *cache() { return &m_cache; }

private:
    factoryCacheC m_cache;
};
