#pragma once
// Finds an application's configuration by name and scope in the user, setup
// or data folder of the installation, and hands out the cached instance.

#include "TavoCore/qt/PConfig.h"
#include "TavoCore/qt/PString.h"

namespace PConfigService {
// Where a configuration name is looked for.
enum Type {
    User = 0,    // $TESSARO_USER/<name>.cfg
    AltUser = 1, // the same as User
    Setup = 2,   // $TESSARO_SETUP/<name>.cfg
    Data = 3     // $TESSARO_DATA/datasetup/<name>.cfg
};
} // namespace PConfigService

class PConfigHandler
{
public:
    // The product configurations of getAppConfig.
    enum AppConfig { ProductSetup = 0, ProductUser = 1, ProductData = 2 };

    static PConfigHandler *instance();

    // The cached configuration of the name in the scope; null when the name
    // yields no path. An empty name means the application's own file.
    static PRefPtr<PConfig> getConfig(PConfigService::Type scope, const PString &name);
    // "ordomain" (setup), "ordomainu" (user) or "ordomaindata" (data).
    static PRefPtr<PConfig> getAppConfig(int which);

    // With load false only an already cached configuration is returned.
    PRefPtr<PConfig> getConfig(PConfigService::Type scope, const PString &name, bool load);
    PRefPtr<PConfig> getAppConfig(int which, bool load);

    // Property "applicationConfigName" of the application object.
    PString getAppConfigName() const;
    PString getConfigPath(PConfigService::Type scope, const PString &name) const;

    // The folders, expanded once when the service was made.
    QString userFolder() const { return m_userFolder; }
    QString setupFolder() const { return m_setupFolder; }
    QString dataFolder() const { return m_dataFolder; }

    PConfigHandler();
    ~PConfigHandler();

private:
    Q_DISABLE_COPY(PConfigHandler)

    QString m_userFolder;
    QString m_dataFolder;
    QString m_setupFolder;
};

// True when block "PDebug" of debug.cfg in the user folder sets
// "allDebugOptionsActive" or the option itself.
bool isDebugOptionActive(const QString &option);
