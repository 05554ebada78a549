#include "TavoCore/qt/PConfigService.h"

#include "TavoCore/mzcom/mzComAtomic.h"
#include "TavoCore/mzcom/mzComLog.h"
#include "TavoCore/qt/PConfigCache.h"

#include <QCoreApplication>
#include <QVariant>

MZCOM_LOG_CATEGORY(s_log, "tessaro.libs.TavoCore.PConfigService");

namespace {
using HandlerInstance = mzComLazyInstanceT<PConfigHandler, -5000>;
}

PConfigHandler::PConfigHandler()
    : m_userFolder(expandVariables(QStringLiteral("$TESSARO_USER")))
    , m_dataFolder(expandVariables(QStringLiteral("$TESSARO_DATA")))
    , m_setupFolder(expandVariables(QStringLiteral("$TESSARO_SETUP")))
{
}

PConfigHandler::~PConfigHandler() = default;

PConfigHandler *PConfigHandler::instance()
{
    return HandlerInstance::instance();
}

PRefPtr<PConfig> PConfigHandler::getConfig(PConfigService::Type scope, const PString &name)
{
    return instance()->getConfig(scope, name, true);
}

PRefPtr<PConfig> PConfigHandler::getAppConfig(int which)
{
    return instance()->getAppConfig(which, true);
}

PString PConfigHandler::getAppConfigName() const
{
    if (const QCoreApplication *app = QCoreApplication::instance())
        return app->property("applicationConfigName").toString();
    const QString message = QStringLiteral("Unable to get applicationConfigName, QApplication does not exist");
    MZCOM_LOG(g_mzComCodeTrack, mzComLogTrace, message);
    MZCOM_LOG(s_log, mzComLogError, message);
    return PString();
}

PString PConfigHandler::getConfigPath(PConfigService::Type scope, const PString &name) const
{
    QString configName = name;
    if (configName.isEmpty())
        configName = getAppConfigName().toLower();
    if (configName.isEmpty()) {
        MZCOM_LOG(s_log, mzComLogWarn, QStringLiteral("Config name not set"));
        return PString();
    }
    QString pattern;
    switch (scope) {
    case PConfigService::User:
    case PConfigService::AltUser:
        pattern = m_userFolder + QLatin1String("/%1.cfg");
        break;
    case PConfigService::Setup:
        pattern = m_setupFolder + QLatin1String("/%1.cfg");
        break;
    case PConfigService::Data:
        pattern = m_dataFolder + QLatin1String("/datasetup/%1.cfg");
        break;
    default:
        return PString();
    }
    return pattern.arg(configName);
}

PRefPtr<PConfig> PConfigHandler::getConfig(PConfigService::Type scope, const PString &name, bool load)
{
    const PString path = getConfigPath(scope, name);
    if (path.isEmpty())
        return PRefPtr<PConfig>();
    PConfigCache *cache = PConfigCache::instance();
    return load ? cache->getConfig(path) : cache->lookup(PConfigCache::fileKey(path));
}

PRefPtr<PConfig> PConfigHandler::getAppConfig(int which, bool load)
{
    switch (which) {
    case ProductSetup:
        return getConfig(PConfigService::Setup, PString(QStringLiteral("ordomain")), load);
    case ProductUser:
        return getConfig(PConfigService::User, PString(QStringLiteral("ordomainu")), load);
    case ProductData:
        return getConfig(PConfigService::Data, PString(QStringLiteral("ordomaindata")), load);
    default:
        return PRefPtr<PConfig>();
    }
}

bool isDebugOptionActive(const QString &option)
{
    const PRefPtr<PConfig> config =
            PConfigHandler::getConfig(PConfigService::User, PString(QStringLiteral("debug")));
    if (!config)
        return false;
    const QString block = QStringLiteral("PDebug");
    const PRefPtr<PConfigItem> all = config->getItem(QStringLiteral("allDebugOptionsActive"), block);
    if (all && all->value()->toBool())
        return true;
    const PRefPtr<PConfigItem> item = config->getItem(option, block);
    return item && item->value()->toBool();
}
