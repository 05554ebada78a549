#pragma once
// The state behind PNetworkSettings: the configuration, the values read from
// it (kept for 10 seconds), the cipher of the stored password, the cache of
// resolved proxy hosts and the local address entries. One instance serves
// the process; others can be made on another configuration.
//
// Every operation takes the recursive lock; lookup() keeps it while the name
// server answers, so that a host is resolved once.

#include "TavoCore/qt/PConfig.h"
#include "TavoCore/qt/PCryptRC4.h"
#include "TavoCore/qt/PRecursiveMutex.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QNetworkAddressEntry>
#include <QNetworkProxy>
#include <QString>
#include <QStringList>

class PNetworkSettingsGlobal
{
public:
    // The process's settings, on the application's user configuration.
    static PNetworkSettingsGlobal *instance();

    // Settings on the given configuration; a null one gives an empty
    // configuration in memory, which cannot be saved.
    explicit PNetworkSettingsGlobal(const PRefPtr<PConfig> &config);
    ~PNetworkSettingsGlobal();

    // Works on another configuration from now on and reads it.
    void setConfig(const PRefPtr<PConfig> &config);
    PRefPtr<PConfig> config() const;

    // Reads the values again when forced or when the last reading is more
    // than 10 seconds old; takes in what another process saved meanwhile.
    void reload(bool force);

    QStringList proxySetting(const QString &scheme);
    QString user();
    QString password();
    QStringList noProxies();
    // Writes a value of block "PROXY" in memory and reads the values again.
    void setValue(const QString &key, const QString &text);
    void setPassword(const QString &password);
    bool save();

    // The single address a host name resolves to, or the name itself when it
    // resolves to none or to several. Cached for the life of the process.
    QString lookup(const QString &host);

    QList<QNetworkAddressEntry> localAddresses() const { return m_localAddresses; }

    // The decision of PNetworkSettings::proxiesForQuery: an empty proxyValue
    // stands for the stored value of the query's scheme.
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query, const QStringList &proxyValue,
                                    const QStringList &patterns, const QString &user, const QString &password);
    // Whether a host is reached directly.
    bool isExcluded(const QString &host, const QStringList &patterns) const;

    // The stored text of a password and back; texts that are no hex digits
    // read as no password.
    QString encipher(const QString &password);
    QString decipher(const QString &stored);

    // A proxy value and an exceptions text as they are stored.
    static QStringList splitProxyValue(const QString &text);
    static QStringList splitExceptions(const QString &text);

private:
    Q_DISABLE_COPY(PNetworkSettingsGlobal)

    void readValues();

    mutable PRecursiveMutex m_lock;
    PRefPtr<PConfig> m_config;
    const QString m_block;
    PCryptRC4 m_cipher;
    // Monotonic, so that a change of the system time neither stops nor
    // hurries the re-reading; invalid until the first reading.
    QElapsedTimer m_lastRead;
    QString m_user;
    QString m_password;
    QHash<QString, QStringList> m_proxies;
    QStringList m_noProxies;
    QHash<QString, QString> m_lookupCache;
    const QList<QNetworkAddressEntry> m_localAddresses;
};
