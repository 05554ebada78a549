#include "TavoCore/qt/PNetworkProxyFactory.h"

#include "TavoCore/qt/PNetworkSettings.h"

#include <QAtomicPointer>
#include <QUrl>

namespace {

QAtomicPointer<PNetworkProxyFactory> s_installed;

// Qt deletes the factory when its own statics go, which may be after this
// library's code is unloaded (a host that loads the library at run time
// and unloads it). Take the factory out while its code is still there.
struct Uninstaller
{
    ~Uninstaller()
    {
        if (s_installed.loadAcquire())
            QNetworkProxyFactory::setApplicationProxyFactory(nullptr);
    }
};

} // namespace

PNetworkProxyFactory::PNetworkProxyFactory() = default;

PNetworkProxyFactory::~PNetworkProxyFactory()
{
    s_installed.testAndSetOrdered(this, nullptr);
}

PNetworkProxyFactory *PNetworkProxyFactory::installed()
{
    return s_installed.loadAcquire();
}

QList<QNetworkProxy> PNetworkProxyFactory::queryProxy(const QNetworkProxyQuery &query)
{
    // The authority decides; user information stays out of the long-lived key.
    const bool byUrl = query.queryType() == QNetworkProxyQuery::UrlRequest;
    const QString key = byUrl ? query.url().toString(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery
                                                     | QUrl::RemoveFragment)
                              : query.peerHostName();
    QHash<QString, QList<QNetworkProxy>> &cache = byUrl ? m_urlCache : m_hostCache;
    {
        PReadSpinLocker locker(&m_lock);
        const auto found = cache.constFind(key);
        if (found != cache.constEnd())
            return found.value();
    }
    // Computed without the lock; two threads may both compute an entry.
    const QList<QNetworkProxy> proxies = PNetworkSettings().proxiesForQuery(query);
    PWriteSpinLocker locker(&m_lock);
    cache.insert(key, proxies);
    return proxies;
}

int registerProxyFactory()
{
    static Uninstaller uninstaller;
    auto *factory = new PNetworkProxyFactory;
    QNetworkProxyFactory::setApplicationProxyFactory(factory);
    s_installed.storeRelease(factory);
    return 1;
}

static const int s_proxyFactoryRegistered = registerProxyFactory();
