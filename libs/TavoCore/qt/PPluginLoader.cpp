#include "TavoCore/qt/PPluginLoader.h"

#include "TavoCore/mzcom/mzComAtomic.h"
#include "TavoCore/mzcom/mzComModule.h"
#include "TavoCore/qt/PLibrary.h"
#include "TavoCore/qt/PPathName.h"
#include "TavoCore/qt/PRecursiveMutex.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>

class PPluginLoaderPrivate : public PPrivateData<PPluginLoader>
{
public:
    explicit PPluginLoaderPrivate(PPluginLoader *owner) : PPrivateData(owner) {}

    PRecursiveMutex lock;
    // Keyed by the caller's text; entries are only added.
    QHash<QString, PRefPtr<PConfig>> moduleConfigs;
    QStringList modules;
};

namespace {

typedef mzComLazyInstanceT<PPluginLoader, -15000> LoaderInstance;

// Qt plug-ins and the libraries that modules depend on are looked for in the
// library's own folder first. Qt's own plug-in folders stay behind it: the
// platform plug-ins live there.
void useLibraryFolder()
{
    const QString folder = QFileInfo(ownModulePath()).canonicalPath();
    if (folder.isEmpty())
        return;
    QCoreApplication::addLibraryPath(folder);
    PLibrary::setDependentLibraryPath(folder);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(useLibraryFolder)

PPluginLoader::PPluginLoader() : d(new PPluginLoaderPrivate(this)) {}

PPluginLoader::~PPluginLoader()
{
    delete d;
}

PPluginLoader *PPluginLoader::instance()
{
    return LoaderInstance::instance();
}

bool PPluginLoader::load(const QString &)
{
    return false;
}

void PPluginLoader::loadAll()
{
    for (const QString &path : modules())
        load(path);
}

QStringList PPluginLoader::modules() const
{
    PRecursiveMutexLocker locker(&d->lock);
    return d->modules;
}

QString PPluginLoader::moduleConfigFileName(const QString &modulePath)
{
    PPathName path(modulePath);
    path.setExt(QStringLiteral("cfg"));
    return path.toString();
}

PRefPtr<PConfig> PPluginLoader::getModuleConfig(const QString &modulePath, bool create)
{
    PRecursiveMutexLocker locker(&d->lock);
    const auto cached = d->moduleConfigs.constFind(modulePath);
    if (cached != d->moduleConfigs.constEnd())
        return *cached;

    const QString fileName = moduleConfigFileName(modulePath);
    if (!create && !QFileInfo::exists(fileName))
        return PRefPtr<PConfig>();
    PRefPtr<PConfig> config = PConfig::create(true);
    config->setMultiValue(true);
    // A missing or unreadable file leaves the configuration empty.
    config->load(PPathName(fileName).native());
    d->moduleConfigs.insert(modulePath, config);
    return config;
}
