#include "TavoCore/mzcom/mzComEngineFactory.h"
#include "TavoCore/mzcom/mzComString.h"
#include "TavoCore/mzcom/scrvbs/mzClassObjectCollectionC.h"
#include "TavoCore/qt/PConfigBlock.h"
#include "TavoCore/qt/PConfigItem.h"
#include "TavoCore/qt/PConfigValImpl.h"
#include "TavoCore/qt/PPluginLoader.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstring>

namespace {

QString textOf(const mzIIDS &id)
{
    return QString::fromLatin1(id.body, int(strnlen(id.body, sizeof(id.body))));
}

bool isSame(const mzComPtrT<mzIClassFactory> &found, mzComBaseC *factory)
{
    return found && mzComPtrC(found).get() == static_cast<mzIUnknown *>(factory);
}

// A factory that reports a list of classes, each with the module it names.
class ListedFactory : public mzComObjectT<mzIClassFactory>
{
public:
    struct Entry {
        QByteArray id;
        QString module;
        bool preferred;
    };

    unsigned createInstance(mzIUnknown *, const mzIIDS &classId, mzComPtrC &out) override
    {
        requests << textOf(classId);
        out = unknownInterface();
        return 0;
    }
    unsigned enumClasses(mzIClassFactoryEnumerator *receiver, volatile int32_t *changed) override
    {
        m_changed = changed;
        for (const Entry &e : qAsConst(entries)) {
            if (e.preferred)
                receiver->addPreferredClass(unknownInterface(), mzIIDS(e.id.constData()));
            else
                receiver->addClass(unknownInterface(), mzIIDS(e.id.constData()), mzComStringC(e.module));
        }
        return 0;
    }
    ListedFactory &add(const char *id, const QString &module = QString(), bool preferred = false)
    {
        entries.append({QByteArray(id), module, preferred});
        return *this;
    }
    // A class that arrives later, as from a proxy registered after the start.
    void addLater(const char *id)
    {
        add(id);
        if (m_changed)
            mzAtomicAdd(m_changed, 1);
    }

    QList<Entry> entries;
    QStringList requests;

private:
    volatile int32_t *m_changed = nullptr;
};

template <class T> mzComPtrT<mzIClassFactory> keep(T *object)
{
    return mzComPtrT<mzIClassFactory>(static_cast<mzIClassFactory *>(object));
}

// Module hooks over a temporary folder: which modules exist, what loading
// one does, and the command line.
struct Modules {
    QTemporaryDir dir;
    QStringList files;
    QStringList loaded;
    QStringList arguments;
    std::function<bool(const QString &)> onLoad;

    QString path(const QString &name) const { return dir.filePath(name); }
    factoryCacheModulesS hooks()
    {
        factoryCacheModulesS m = factoryCacheModulesS::defaults();
        m.moduleFiles = [this] { return files; };
        m.loadModule = [this](const QString &file) {
            loaded << file;
            return onLoad ? onLoad(file) : false;
        };
        m.arguments = [this] { return arguments; };
        return m;
    }
    // The module's configuration file with these items in "COMOBJECTS".
    void writeConfig(const QString &module, const QList<QPair<QString, QString>> &items)
    {
        PRefPtr<PConfig> config = PPluginLoader::instance()->getModuleConfig(module, true);
        PRefPtr<PConfigBlock> block = config->getBlock(QStringLiteral("COMOBJECTS"));
        if (!block)
            block = config->addBlock(QStringLiteral("COMOBJECTS"));
        for (const auto &item : items)
            block->addItem(item.first, item.second, 0);
        ASSERT_EQ(config->save(), 1);
    }
    QString configText(const QString &module) const
    {
        QFile file(PPluginLoader::moduleConfigFileName(module));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
};

} // namespace

TEST(factoryCache, FindsByIdWithoutCaseAndByPattern)
{
    Modules modules;
    mzIComEngineFactoryLocal engineFactory(nullptr, modules.hooks());
    factoryCacheC *cache = engineFactory.cache();

    ListedFactory *first = new ListedFactory;
    mzComPtrT<mzIClassFactory> firstRef = keep(first);
    first->add("demo.Counter", modules.path("a.so"))
        .add("[0-9a-z.]+.Application", modules.path("a.so"))
        .add("file*.name", modules.path("a.so"))
        .add("demo.Shared", modules.path("a.so"));
    ListedFactory *second = new ListedFactory;
    mzComPtrT<mzIClassFactory> secondRef = keep(second);
    second->add("DEMO.counter", modules.path("b.so")).add("demo.Shared", QString(), true);

    int32_t firstCookie = -1, secondCookie = -1;
    ASSERT_EQ(engineFactory.registerClassObject(mzIClassFactory::interfaceId(), first->unknownInterface(), 1,
                                                firstCookie),
              0u);
    engineFactory.registerClassObject(mzIClassFactory::interfaceId(), second->unknownInterface(), 1, secondCookie);
    EXPECT_EQ(firstCookie, factoryCacheC::kFactoryCookieBit);
    EXPECT_EQ(secondCookie, factoryCacheC::kFactoryCookieBit | 1);

    mzComPtrT<mzIClassFactory> found;
    // The first factory to report an id keeps it, its module with it.
    EXPECT_TRUE(cache->findFactory(mzIIDS("demo.COUNTER"), found));
    EXPECT_TRUE(isSame(found, first));
    EXPECT_EQ(cache->moduleOfClass(mzIIDS("demo.counter")), modules.path("a.so"));
    // A preferred class wins over an ordinary one.
    EXPECT_TRUE(cache->findFactory(mzIIDS("demo.Shared"), found));
    EXPECT_TRUE(isSame(found, second));

    // A pattern matches whole ids, without regard to case; the factory is
    // asked for the id itself.
    mzComPtrC made;
    EXPECT_EQ(engineFactory.createInstance(nullptr, mzIIDS("Sample.APPLICATION"), made), 0u);
    EXPECT_EQ(first->requests, QStringList{QStringLiteral("Sample.APPLICATION")});
    struct Miss {
        const char *id;
    } misses[] = {{"Sample.Applications"}, {"Sample-X.Application"}, {"fileX.name"}, {"MZIIDEMTPY"}, {"demo.Nothing"}};
    for (const Miss &m : misses) {
        EXPECT_FALSE(cache->findFactory(mzIIDS(m.id), found)) << m.id;
        EXPECT_EQ(engineFactory.createInstance(nullptr, mzIIDS(m.id), made), 1u) << m.id;
    }

    // Revoked: its classes are gone, until another factory reports them.
    engineFactory.revokeClassObject(firstCookie);
    EXPECT_FALSE(cache->findFactory(mzIIDS("demo.Counter"), found));
    EXPECT_FALSE(cache->findFactory(mzIIDS("Sample.Application"), found));
    second->addLater("demo.Late");
    EXPECT_TRUE(cache->findFactory(mzIIDS("demo.Late"), found));
    EXPECT_TRUE(cache->findFactory(mzIIDS("demo.Counter"), found));
    EXPECT_TRUE(isSame(found, second));
    EXPECT_EQ(cache->moduleOfClass(mzIIDS("demo.counter")), modules.path("b.so"));
}

TEST(factoryCache, CategoriesHandOutTheirObjects)
{
    Modules modules;
    mzIComEngineFactoryLocal engineFactory(nullptr, modules.hooks());
    ListedFactory *object = new ListedFactory;
    mzComPtrT<mzIClassFactory> ref = keep(object);

    int32_t a = -1, b = -1;
    engineFactory.registerClassObject(mzIIDS("test.Category"), object->unknownInterface(), 1, a);
    engineFactory.registerClassObject(mzIIDS("TEST.category"), object->unknownInterface(), 1, b);
    EXPECT_EQ(a, b);
    EXPECT_FALSE(a & factoryCacheC::kFactoryCookieBit);

    auto countOf = [&](const char *category) {
        mzComPtrC collection;
        EXPECT_EQ(engineFactory.getClassObjects(mzIIDS(category), 1, mzIIDS(category), collection), 0u);
        mzComPtrT<mzIComObjectCollection> list(collection);
        int n = -1;
        if (list)
            list->count(n);
        return n;
    };
    EXPECT_EQ(countOf("test.Category"), 1);
    EXPECT_EQ(countOf("test.Unknown"), 0);
    engineFactory.revokeClassObject(a);
    EXPECT_EQ(countOf("test.Category"), 0);
    // Wrong objects give an error, not a registration.
    int32_t cookie = 0;
    EXPECT_EQ(engineFactory.registerClassObject(mzIIDS("test.Category"), nullptr, 1, cookie), 1u);
    // An object that is no class factory cannot register as one.
    mzClassObjectCollectionC *collection = new mzClassObjectCollectionC;
    mzComPtrC collectionRef(collection->unknownInterface());
    EXPECT_EQ(engineFactory.registerClassObject(mzIClassFactory::interfaceId(), collection->unknownInterface(), 1,
                                                cookie),
              1u);
}

TEST(factoryCache, LoadsTheModuleOfAClassOnDemand)
{
    Modules modules;
    const QString module = modules.path("lazy.so");
    modules.writeConfig(module, {{QStringLiteral("0000:demo.Lazy"), QStringLiteral("F")},
                                 {QStringLiteral("0000:demo.Stale"), QStringLiteral("F")},
                                 {QStringLiteral("0000:demo.Monikers"), QStringLiteral("O")},
                                 {QStringLiteral("not an id"), QStringLiteral("F")}});
    modules.files = {module, modules.path("nothing-here.so")};
    factoryCacheC cache(modules.hooks());

    // Loading the module runs its registrations, which bring demo.Lazy only.
    ListedFactory *lazy = new ListedFactory;
    mzComPtrT<mzIClassFactory> lazyRef = keep(lazy);
    lazy->add("demo.Lazy", module);
    modules.onLoad = [&](const QString &file) {
        if (file == module)
            cache.addFactory(lazyRef);
        return true;
    };

    mzComPtrT<mzIClassFactory> found;
    EXPECT_TRUE(cache.findFactory(mzIIDS("demo.lazy"), found));
    EXPECT_TRUE(isSame(found, lazy));
    EXPECT_EQ(modules.loaded, QStringList{module});

    // A configuration entry the module does not live up to is dropped.
    modules.loaded.clear();
    EXPECT_FALSE(cache.findFactory(mzIIDS("demo.Stale"), found));
    EXPECT_EQ(modules.loaded, QStringList{module});
    EXPECT_TRUE(cache.moduleOfClass(mzIIDS("demo.Stale")).isEmpty());
    EXPECT_FALSE(cache.findFactory(mzIIDS("demo.Stale"), found));
    EXPECT_EQ(modules.loaded.size(), 1);

    // A module that fails to load: the look-up fails, nothing breaks.
    modules.onLoad = [](const QString &) { return false; };
    factoryCacheC failing(modules.hooks());
    found.clear();
    EXPECT_FALSE(failing.findFactory(mzIIDS("demo.Lazy"), found));
    EXPECT_FALSE(found);
}

TEST(factoryCache, RealModuleLoadingRefusesWhatIsNoLibrary)
{
    QTemporaryDir dir;
    EXPECT_FALSE(mzComLoadModule(QString()));
    EXPECT_FALSE(mzComLoadModule(dir.filePath(QStringLiteral("missing.so"))));
    QFile text(dir.filePath(QStringLiteral("text.so")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("this is no shared object\n");
    text.close();
    EXPECT_FALSE(mzComLoadModule(text.fileName()));

    // The default hooks go the same way: the class is simply not found.
    factoryCacheModulesS hooks = factoryCacheModulesS::defaults();
    hooks.moduleFiles = [&] { return QStringList{text.fileName()}; };
    factoryCacheC cache(hooks);
    PRefPtr<PConfig> config = PPluginLoader::instance()->getModuleConfig(text.fileName(), true);
    config->addBlock(QStringLiteral("COMOBJECTS"))->addItem(QStringLiteral("0000:demo.InText"), QStringLiteral("F"), 0);
    mzComPtrT<mzIClassFactory> found;
    EXPECT_FALSE(cache.findFactory(mzIIDS("demo.InText"), found));
}

TEST(factoryCache, LoadsEveryModuleOnceWhenTheCommandLineAsks)
{
    Modules modules;
    modules.files = {modules.path("one.so"), modules.path("two.so")};
    {
        factoryCacheC cache(modules.hooks());
        mzComPtrT<mzIClassFactory> found;
        EXPECT_FALSE(cache.findFactory(mzIIDS("demo.Unknown"), found));
        EXPECT_TRUE(modules.loaded.isEmpty());
    }
    modules.arguments = {QStringLiteral("program"), QStringLiteral("-mzcomloadall")};
    factoryCacheC cache(modules.hooks());
    mzComPtrT<mzIClassFactory> found;
    EXPECT_FALSE(cache.findFactory(mzIIDS("demo.Unknown"), found));
    EXPECT_EQ(modules.loaded, modules.files);
    EXPECT_FALSE(cache.findFactory(mzIIDS("demo.Other"), found));
    EXPECT_EQ(modules.loaded, modules.files);
}

TEST(factoryCache, WritesNewEntriesToTheModulesAndReadsThemBack)
{
    Modules modules;
    const QString module = modules.path("plugin.so");
    const QString core = modules.path("libTavoCore.so");
    modules.writeConfig(module, {{QStringLiteral("0000:demo.Kept"), QStringLiteral("X")}});

    factoryCacheC cache(modules.hooks());
    ListedFactory *factory = new ListedFactory;
    mzComPtrT<mzIClassFactory> ref = keep(factory);
    factory->add("demo.Saved", module).add("demo.Kept", module).add("demo.Core", core);
    cache.addFactory(ref);
    cache.saveToConfig();

    const QString text = modules.configText(module);
    EXPECT_TRUE(text.contains(QStringLiteral("0000:demo.Saved")));
    EXPECT_TRUE(text.contains(QStringLiteral("0000:demo.Kept=X")) || text.contains(QStringLiteral("0000:demo.Kept = X")))
        << qPrintable(text);
    EXPECT_FALSE(QFile::exists(PPluginLoader::moduleConfigFileName(core)));

    // Nothing new: nothing is written.
    ASSERT_TRUE(QFile::remove(PPluginLoader::moduleConfigFileName(module)));
    cache.saveToConfig();
    EXPECT_FALSE(QFile::exists(PPluginLoader::moduleConfigFileName(module)));

    // Another process reads the entries back from the file.
    modules.writeConfig(module, {});
    modules.files = {module};
    factoryCacheC reader(modules.hooks());
    reader.loadFromConfig();
    EXPECT_EQ(reader.moduleOfClass(mzIIDS("demo.saved")), module);
    EXPECT_TRUE(reader.moduleOfClass(mzIIDS("demo.Kept")).isEmpty());
}
