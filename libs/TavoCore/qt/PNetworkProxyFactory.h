#pragma once
// The proxy factory of the process: installed into Qt when the library is
// loaded, it answers every connection that uses the default proxy by the
// user's network settings (PNetworkSettings). A decision is kept per URL
// authority, or per peer host for sockets, for the life of the process:
// a connection to a known host costs one hash lookup.

#include "TavoCore/qt/PSpinLock.h"

#include <QHash>
#include <QList>
#include <QNetworkProxy>
#include <QString>

class PNetworkProxyFactory : public QNetworkProxyFactory
{
public:
    PNetworkProxyFactory();
    ~PNetworkProxyFactory() override;

    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override;

    // The factory that is installed into Qt, or null when another one
    // replaced it.
    static PNetworkProxyFactory *installed();

private:
    Q_DISABLE_COPY(PNetworkProxyFactory)

    PReadWriteSpinLock m_lock;
    QHash<QString, QList<QNetworkProxy>> m_hostCache;
    QHash<QString, QList<QNetworkProxy>> m_urlCache;
};

// Installs a new PNetworkProxyFactory into Qt, which owns it; returns 1.
int registerProxyFactory();
