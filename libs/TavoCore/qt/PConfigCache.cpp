#include "TavoCore/qt/PConfigCache.h"

#include "TavoCore/mzcom/mzComAtomic.h"
#include "TavoCore/qt/PPathName.h"
#include "TavoCore/qt/PSpinLock.h"
#include "TavoCore/qt/PString.h"

#include <QDateTime>
#include <QHash>

class PConfigCachePrivate : public PPrivateData<PConfigCache>
{
public:
    explicit PConfigCachePrivate(PConfigCache *owner)
        : PPrivateData<PConfigCache>(owner)
    {
    }

    int maxStaleSeconds = 10;
    mutable PReadWriteSpinLock configsLock;
    QHash<QString, PRefPtr<PConfig>> configs;
    mutable PReadWriteSpinLock checksLock;
    QHash<QString, QDateTime> lastChecks;
};

namespace {
using CacheInstance = mzComLazyInstanceT<PConfigCache, -5500>;
}

PConfigCache *PConfigCache::instance()
{
    return CacheInstance::instance();
}

PConfigCache::PConfigCache()
    : d(new PConfigCachePrivate(this))
{
    const PRefPtr<PConfig> product = PConfig::createFromFile(QStringLiteral("$TESSARO_SETUP/ordomain.cfg"), true);
    d->maxStaleSeconds = product->value(QStringLiteral("MaxStaleSeconds"), QStringLiteral("ConfigCache"),
                                        QStringLiteral("10"))->toInt();
}

PConfigCache::~PConfigCache()
{
    QHash<QString, PRefPtr<PConfig>> configs;
    {
        PWriteSpinLocker configsLocker(&d->configsLock);
        PWriteSpinLocker checksLocker(&d->checksLock);
        configs.swap(d->configs);
        d->lastChecks.clear();
    }
    configs.clear();
    delete d;
}

int PConfigCache::maxStaleSeconds() const
{
    return d->maxStaleSeconds;
}

QString PConfigCache::fileKey(const QString &fileName)
{
    PPathName path(fileName);
    path.optimize();
    return path.native();
}

PRefPtr<PConfig> PConfigCache::createConfig(const QString &fileKey)
{
    return PConfig::createFromFile(fileKey, true);
}

PRefPtr<PConfig> PConfigCache::lookup(const QString &fileKey) const
{
    PReadSpinLocker locker(&d->configsLock);
    return d->configs.value(fileKey);
}

void PConfigCache::forceCheck()
{
    PWriteSpinLocker locker(&d->checksLock);
    d->lastChecks.clear();
}

PRefPtr<PConfig> PConfigCache::getConfig(const QString &fileName)
{
    const QString key = fileKey(expandVariables(fileName));
    PRefPtr<PConfig> config = lookup(key);
    if (!config) {
        const PRefPtr<PConfig> created = createConfig(key); // reads the file, outside every lock
        {
            PWriteSpinLocker locker(&d->configsLock);
            config = d->configs.value(key);
            if (!config) {
                // Only the first configuration entered for a file is kept.
                d->configs.insert(key, created);
                config = created;
            }
        }
        if (config.data() == created.data()) {
            PWriteSpinLocker locker(&d->checksLock);
            d->lastChecks.insert(key, QDateTime::currentDateTime());
            return config;
        }
    }

    const QDateTime now = QDateTime::currentDateTime();
    {
        PReadSpinLocker locker(&d->checksLock);
        const auto it = d->lastChecks.constFind(key);
        if (it != d->lastChecks.cend() && it->secsTo(now) < d->maxStaleSeconds)
            return config;
    }
    if (config->changedOnDisk())
        config->reloadKeepingChanges();
    PWriteSpinLocker locker(&d->checksLock);
    d->lastChecks.insert(key, now);
    return config;
}
