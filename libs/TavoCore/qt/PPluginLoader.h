#pragma once
// The modules of an installation and the configuration file beside each of
// them (same path, extension "cfg"). Other parts read and write those files:
// the plug-in registry records a module's plug-in classes in block
// "PLUGINOBJECTS", module loading reads library options from block "Options",
// the component model its class list from block "COMOBJECTS".
//
// Every module of this system is linked into the one library, so the loader
// loads nothing and its module list stays empty.

#include "TavoCore/mzcom/mzComAtomic.h"
#include "TavoCore/qt/PConfig.h"

#include <QString>
#include <QStringList>

class PPluginLoaderPrivate;

class PPluginLoader
{
public:
    static PPluginLoader *instance();

    // Always false: there is nothing to load.
    bool load(const QString &modulePath);
    void loadAll();
    QStringList modules() const;

    // The module's configuration, shared by every caller and kept for the
    // life of the loader. Without create, a module that has no configuration
    // file gives null and nothing is kept, so a file made later is found.
    // Module configurations have case-insensitive keys and blocks, and a
    // repeated key adds a value.
    PRefPtr<PConfig> getModuleConfig(const QString &modulePath, bool create);

    // The module's configuration file name: the extension replaced by "cfg".
    static QString moduleConfigFileName(const QString &modulePath);

private:
    template <class T, int32_t Priority, class Tag, class Create>
    friend class mzComLazyInstanceT;
    friend struct mzComLazyDefaultCreate<PPluginLoader>;
    PPluginLoader();
    ~PPluginLoader();
    Q_DISABLE_COPY(PPluginLoader)

    PPluginLoaderPrivate *d;
};
