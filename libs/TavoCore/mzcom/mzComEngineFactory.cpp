#include "TavoCore/mzcom/mzComEngineFactory.h"

#include "TavoCore/mzcom/mzComModule.h"
#include "TavoCore/mzcom/mzComString.h"
#include "TavoCore/mzcom/mzComVariant.h"
#include "TavoCore/mzcom/scrvbs/mzClassObjectCollectionC.h"
#include "TavoCore/qt/PConfigBlock.h"
#include "TavoCore/qt/PConfigItem.h"
#include "TavoCore/qt/PConfigValImpl.h"
#include "TavoCore/qt/PLibrary.h"
#include "TavoCore/qt/PPathName.h"
#include "TavoCore/qt/PPluginLoader.h"
#include "TavoCore/qt/PRecursiveMutex.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cstring>

namespace {

const char kBlock[] = "COMOBJECTS";
const int kMaxPatternDepth = 8;

QString textOf(const mzIIDS &id)
{
    return QString::fromLatin1(id.body, int(strnlen(id.body, sizeof(id.body))));
}

// Loaded modules stay loaded: their static objects registered classes and
// listeners that must outlive every caller.
struct LoadedModules {
    PRecursiveMutex lock;
    QHash<QString, PLibrary *> libraries;
};

LoadedModules &loadedModules()
{
    static LoadedModules *modules = new LoadedModules;
    return *modules;
}

// A class factory asked for the interface it was registered for.
mzComPtrT<mzIClassFactory> asFactory(mzIUnknown *object)
{
    return object ? mzComPtrT<mzIClassFactory>(object) : mzComPtrT<mzIClassFactory>();
}

} // namespace

bool mzComLoadModule(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QString canonical = QFileInfo(path).absoluteFilePath();
    LoadedModules &modules = loadedModules();
    PRecursiveMutexLocker guard(&modules.lock);
    if (modules.libraries.contains(canonical))
        return true;
    PLibrary *library = new PLibrary(canonical);
    if (!library->load()) {
        delete library;
        return false;
    }
    modules.libraries.insert(canonical, library);
    return true;
}

factoryCacheModulesS factoryCacheModulesS::defaults()
{
    factoryCacheModulesS m;
    m.moduleFiles = [] { return PPluginLoader::instance()->modules(); };
    m.moduleConfig = [](const QString &path, bool create) {
        return PPluginLoader::instance()->getModuleConfig(path, create);
    };
    m.loadModule = &mzComLoadModule;
    m.arguments = [] { return QCoreApplication::instance() ? QCoreApplication::arguments() : QStringList(); };
    return m;
}

// --- factoryCacheC -----------------------------------------------------------

factoryCacheC::factoryCacheC(factoryCacheModulesS modules) : m_modules(std::move(modules))
{
    // Lives as long as its owner, whatever the count says.
    mzComBaseC::addRef();
}

factoryCacheC::~factoryCacheC() = default;

unsigned factoryCacheC::queryInterface(const mzIIDS &id, mzComPtrC &out)
{
    if (id == mzIClassFactoryEnumerator::interfaceId()) {
        out = static_cast<mzIClassFactoryEnumerator *>(this);
        return 0;
    }
    return mzComBaseC::queryInterface(id, out);
}

int factoryCacheC::factoryIndex(mzIUnknown *factory)
{
    mzComPtrT<mzIClassFactory> f = asFactory(factory);
    if (!f)
        return -1;
    for (int i = 0; i < m_factories.size(); ++i)
        if (m_factories.at(i).get() == f.get())
            return i;
    m_factories.append(f);
    return int(m_factories.size()) - 1;
}

unsigned factoryCacheC::addClass(mzIUnknown *factory, const mzIIDS &classId, const mzComStringC &modulePath)
{
    const int index = factoryIndex(factory);
    if (index < 0)
        return 0;
    // The first factory to report a class keeps it while it is registered; a
    // revoked one gives way, so that a server that stops and starts again
    // serves its classes through its new factories.
    auto known = m_classFactory.constFind(classId);
    if (known == m_classFactory.constEnd() || !m_factories.at(known.value())) {
        m_classFactory.insert(classId, index);
        m_classModule.insert(classId, modulePath.qString());
    }
    addPattern(classId);
    return 0;
}

unsigned factoryCacheC::addPreferredClass(mzIUnknown *factory, const mzIIDS &classId)
{
    const int index = factoryIndex(factory);
    if (index < 0)
        return 0;
    auto known = m_preferredClass.constFind(classId);
    if (known == m_preferredClass.constEnd() || !m_factories.at(known.value()))
        m_preferredClass.insert(classId, index);
    return 0;
}

void factoryCacheC::addPattern(const mzIIDS &id)
{
    if (!id.isText())
        return;
    const QString text = textOf(id);
    static const QString special = QStringLiteral("[]+?\\()^");
    if (std::none_of(text.begin(), text.end(), [](QChar c) { return special.contains(c); }))
        return;
    for (const Pattern &p : qAsConst(m_patterns))
        if (p.id == id)
            return;
    QRegularExpression re(QRegularExpression::anchoredPattern(text), QRegularExpression::CaseInsensitiveOption);
    if (re.isValid())
        m_patterns.append({re, id});
}

int factoryCacheC::addFactory(const mzComPtrT<mzIClassFactory> &factory)
{
    if (!factory)
        return -1;
    PWriteSpinLocker guard(&m_lock);
    const int index = factoryIndex(factory.get());
    factory->enumClasses(this, &m_classesChanged);
    return index;
}

void factoryCacheC::refresh()
{
    const int32_t seen = mzAtomicLoad(&m_classesChanged);
    if (!seen || !mzAtomicCas32(&m_classesChanged, seen, 0))
        return;
    PWriteSpinLocker guard(&m_lock);
    // Index order; a factory may append itself again through addClass.
    for (int i = 0; i < m_factories.size(); ++i)
        if (mzComPtrT<mzIClassFactory> f = m_factories.at(i))
            f->enumClasses(this, &m_classesChanged);
}

void factoryCacheC::revoke(int32_t cookie)
{
    refresh();
    mzComPtrC dropped;
    {
        PWriteSpinLocker guard(&m_lock);
        if (cookie & kFactoryCookieBit) {
            const int index = cookie & ~kFactoryCookieBit;
            if (index >= 0 && index < m_factories.size()) {
                dropped = mzComPtrC(m_factories.at(index));
                m_factories[index].clear();
            }
        } else if (cookie >= 0 && cookie < m_classObjects.size()) {
            dropped = m_classObjects.at(cookie);
            m_classObjects[cookie].clear();
        }
    }
    // The last reference goes outside the lock: a destructor may call back.
}

QList<mzComPtrC> factoryCacheC::objectsForCategory(const mzIIDS &category)
{
    QList<mzComPtrC> found;
    PReadSpinLocker guard(&m_lock);
    if (category == mzIClassFactory::interfaceId()) {
        for (const mzComPtrT<mzIClassFactory> &f : qAsConst(m_factories))
            if (f)
                found.append(mzComPtrC(f));
    } else {
        auto it = m_categoryObjects.constFind(category);
        if (it != m_categoryObjects.constEnd())
            for (int pos : it.value())
                if (m_classObjects.at(pos))
                    found.append(m_classObjects.at(pos));
    }
    return found;
}

int32_t factoryCacheC::registerObject(const mzIIDS &category, mzIUnknown *object)
{
    if (!object)
        return -1;
    if (category == mzIClassFactory::interfaceId()) {
        const int index = addFactory(asFactory(object));
        return index < 0 ? -1 : (index | kFactoryCookieBit);
    }
    mzComPtrC unknown;
    object->queryInterface(mzIUnknown::interfaceId(), unknown);
    if (!unknown)
        return -1;
    // The module that holds the object's interface table registered it.
    const void *table = *reinterpret_cast<void *const *>(unknown.get());
    const QString module = modulePathOfAddress(table);
    PWriteSpinLocker guard(&m_lock);
    int pos = -1;
    for (int i = 0; i < m_classObjects.size(); ++i)
        if (m_classObjects.at(i) == unknown) {
            pos = i;
            break;
        }
    if (pos < 0) {
        pos = int(m_classObjects.size());
        m_classObjects.append(unknown);
    }
    QList<int> &positions = m_categoryObjects[category];
    if (!positions.contains(pos))
        positions.append(pos);
    if (!module.isEmpty()) {
        QStringList &modules = m_categoryModules[category];
        if (!modules.contains(module))
            modules.append(module);
    }
    return pos;
}

bool factoryCacheC::pick(const QHash<mzIIDS, int> &map, const mzIIDS &classId, mzComPtrT<mzIClassFactory> &out,
                         bool &decided) const
{
    auto it = map.constFind(classId);
    decided = it != map.constEnd();
    if (!decided)
        return false;
    out = m_factories.value(it.value());
    return bool(out);
}

bool factoryCacheC::findFactory(const mzIIDS &classId, mzComPtrT<mzIClassFactory> &out)
{
    return findFactory(classId, out, 0);
}

bool factoryCacheC::findFactory(const mzIIDS &classId, mzComPtrT<mzIClassFactory> &out, int depth)
{
    if (classId == mzIID_EMPTY || depth > kMaxPatternDepth)
        return false;
    // Factories that reported new classes are asked first, so that a factory
    // registered after another was revoked takes over its classes.
    refresh();
    bool decided = false;
    m_lock.lockForRead();
    // A revoked factory answers for its classes: none, at once.
    bool found = pick(m_preferredClass, classId, out, decided);
    if (!decided)
        found = pick(m_classFactory, classId, out, decided);
    if (decided) {
        m_lock.unlockRead();
        return found;
    }
    if (!mzAtomicLoad(&m_configLoaded)) {
        m_lock.unlockRead();
        loadFromConfig();
        m_lock.lockForRead();
    }
    const QString module = m_classModule.value(classId);
    if (!module.isEmpty()) {
        m_lock.unlockRead();
        if (m_modules.loadModule)
            m_modules.loadModule(module);
        refresh();
        {
            PWriteSpinLocker guard(&m_lock);
            found = pick(m_classFactory, classId, out, decided);
            if (decided)
                return found;
            // The module did not bring the class: the configuration was stale.
            m_classModule.remove(classId);
        }
        m_lock.lockForRead();
    }
    if (mzAtomicLoad(&m_classesChanged)) {
        m_lock.unlockRead();
        refresh();
        m_lock.lockForRead();
        found = pick(m_classFactory, classId, out, decided);
        if (decided) {
            m_lock.unlockRead();
            return found;
        }
    }
    if (classId.isText()) {
        const QString text = textOf(classId);
        for (const Pattern &p : qAsConst(m_patterns))
            if (p.id != classId && p.re.match(text).hasMatch()) {
                const mzIIDS patternId = p.id;
                m_lock.unlockRead();
                return findFactory(patternId, out, depth + 1);
            }
    }
    if (!mzAtomicLoad(&m_loadAllDone) && m_modules.arguments
        && m_modules.arguments().contains(QStringLiteral("-mzcomloadall"))) {
        m_lock.unlockRead();
        mzAtomicAdd(&m_loadAllDone, 1);
        if (m_modules.moduleFiles && m_modules.loadModule)
            for (const QString &file : m_modules.moduleFiles())
                m_modules.loadModule(file);
        return findFactory(classId, out, depth);
    }
    m_lock.unlockRead();
    return false;
}

void factoryCacheC::loadFromConfig()
{
    // Files are read before the lock is taken: reading may be slow, and the
    // lock only guards the maps.
    struct Entry {
        QString module;
        mzIIDS id;
        bool isClass;
    };
    QList<Entry> entries;
    const QStringList files = m_modules.moduleFiles ? m_modules.moduleFiles() : QStringList();
    for (const QString &file : files) {
        PRefPtr<PConfig> config = m_modules.moduleConfig ? m_modules.moduleConfig(file, false) : PRefPtr<PConfig>();
        PRefPtr<PConfigBlock> block = config ? config->getBlock(QLatin1String(kBlock)) : PRefPtr<PConfigBlock>();
        if (!block)
            continue;
        for (int i = 0; i < block->itemCount(); ++i) {
            PRefPtr<PConfigItem> item = block->itemAt(i);
            if (!item)
                continue;
            mzIIDS id;
            if (id.fromString(mzComStringC(item->key())) != 0)
                continue;
            PRefPtr<PConfigValImpl> value = item->value();
            entries.append({file, id, value && value->toString() == QLatin1String("F")});
        }
    }
    PWriteSpinLocker guard(&m_lock);
    for (const Entry &e : qAsConst(entries)) {
        if (e.isClass) {
            m_classModule.insert(e.id, e.module);
        } else {
            QStringList &modules = m_categoryModules[e.id];
            if (!modules.contains(e.module))
                modules.append(e.module);
        }
        addPattern(e.id);
    }
    mzAtomicAdd(&m_configLoaded, 1);
}

void factoryCacheC::saveToConfig()
{
    refresh();
    QList<QPair<QString, mzIIDS>> classes;
    QList<QPair<QString, mzIIDS>> categories;
    {
        PReadSpinLocker guard(&m_lock);
        for (auto it = m_classModule.constBegin(); it != m_classModule.constEnd(); ++it)
            classes.append({it.value(), it.key()});
        for (auto it = m_categoryModules.constBegin(); it != m_categoryModules.constEnd(); ++it)
            for (const QString &module : it.value())
                categories.append({module, it.key()});
    }
    if (!m_modules.moduleConfig)
        return;
    // The core library registers its classes at every start: its own
    // configuration (and that of the library it is linked into) is never
    // written, nor that of the program, which is no module to load.
    const QString own = ownModulePath();
    static const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    auto isCore = [&own](const QString &module) {
        return module.isEmpty() || module == own || module == program
               || PPathName(module).baseName().contains(QLatin1String("TavoCore"));
    };
    QList<PRefPtr<PConfig>> modified;
    auto write = [&](const QString &module, const mzIIDS &id, const QString &value) {
        if (isCore(module))
            return;
        bool isNew = false;
        PRefPtr<PConfig> config = m_modules.moduleConfig(module, false);
        if (!config) {
            config = m_modules.moduleConfig(module, true);
            isNew = true;
        }
        if (!config)
            return;
        PRefPtr<PConfigBlock> block = config->getBlock(QLatin1String(kBlock));
        if (!block) {
            block = config->addBlock(QLatin1String(kBlock));
            isNew = true;
        }
        if (!block)
            return;
        const QString key = id.toString().qString();
        bool changed = isNew;
        if (!block->getItem(key)) {
            block->addItem(key, value, 0);
            changed = true;
        }
        if (changed && !modified.contains(config))
            modified.append(config);
    };
    for (const auto &c : qAsConst(classes))
        write(c.first, c.second, QStringLiteral("F"));
    for (const auto &c : qAsConst(categories))
        write(c.first, c.second, QStringLiteral("O"));
    for (const PRefPtr<PConfig> &config : qAsConst(modified))
        config->save();
}

void factoryCacheC::clear()
{
    QList<mzComPtrT<mzIClassFactory>> factories;
    QList<mzComPtrC> objects;
    {
        PWriteSpinLocker guard(&m_lock);
        factories.swap(m_factories);
        objects.swap(m_classObjects);
        m_classModule.clear();
        m_classFactory.clear();
        m_preferredClass.clear();
        m_patterns.clear();
        m_categoryModules.clear();
        m_categoryObjects.clear();
        __atomic_store_n(&m_loadAllDone, 0, __ATOMIC_RELEASE);
    }
    // Released outside the lock.
}

QString factoryCacheC::moduleOfClass(const mzIIDS &classId)
{
    PReadSpinLocker guard(&m_lock);
    return m_classModule.value(classId);
}

// --- mzIComEngineFactoryLocal ------------------------------------------------

mzIComEngineFactoryLocal::mzIComEngineFactoryLocal(mzIUnknown *outer, factoryCacheModulesS modules)
    : m_cache(std::move(modules))
{
    if (outer)
        setOuter(outer);
}

mzIComEngineFactoryLocal::~mzIComEngineFactoryLocal()
{
    m_cache.clear();
}

unsigned mzIComEngineFactoryLocal::queryInterface(const mzIIDS &id, mzComPtrC &out)
{
    if (id == mzIComEngineFactory::interfaceId()) {
        out = static_cast<mzIComEngineFactory *>(this);
        return 0;
    }
    return mzComBaseC::queryInterface(id, out);
}

unsigned mzIComEngineFactoryLocal::registerClassObject(const mzIIDS &category, mzIUnknown *object, unsigned,
                                                       int32_t &cookie)
{
    cookie = m_cache.registerObject(category, object);
    return cookie < 0 ? 1 : 0;
}

unsigned mzIComEngineFactoryLocal::revokeClassObject(int32_t cookie)
{
    m_cache.revoke(cookie);
    return 0;
}

unsigned mzIComEngineFactoryLocal::createInstance(mzIUnknown *outer, const mzIIDS &classId, mzComPtrC &out)
{
    mzComPtrT<mzIClassFactory> factory;
    if (!m_cache.findFactory(classId, factory))
        return 1;
    return factory->createInstance(outer, classId, out);
}

unsigned mzIComEngineFactoryLocal::getClassObjects(const mzIIDS &category, unsigned, const mzIIDS &,
                                                   mzComPtrC &collection)
{
    const QList<mzComPtrC> objects = m_cache.objectsForCategory(category);
    mzClassObjectCollectionC *made = new mzClassObjectCollectionC(int(objects.size()));
    for (int i = 0; i < objects.size(); ++i)
        made->setItem(i, mzComVariantC(objects.at(i)));
    mzComPtrC keep(made->unknownInterface());
    collection.clear();
    keep->queryInterface(mzIComObjectCollection::interfaceId(), collection);
    return 0;
}
