#pragma once
// The user's network settings: one proxy per scheme (http, https, socks),
// the proxy user and password, and the hosts that are reached directly. They
// live in block "PROXY" of the application's user configuration:
//
//     [PROXY]
//     http_proxy=proxy.example.com:8080     host:port, host, or <system>
//     https_proxy=<system>                  the operating system's proxy
//     socks_proxy=<system>
//     proxy_user=jdoe
//     proxy_pass=9a0c3e...                  enciphered, lower-case hex
//     no_proxies=*.example.com,10.0.0.0/8   wildcards or address/prefix
//
// A missing key means "<system>". The settings are shared by the whole
// process; PNetworkSettings has no state of its own and may be created
// freely. Setters change the configuration in memory; save() writes it.

#include <QList>
#include <QNetworkAddressEntry>
#include <QNetworkProxy>
#include <QString>
#include <QStringList>

class PNetworkSettings
{
public:
    PNetworkSettings() = default;

    // The value of a scheme split at ':' (host, port); empty for a scheme
    // other than http, https or socks.
    QStringList proxySetting(const QString &scheme) const;
    void setProxySetting(const QString &scheme, const QString &value);
    QString proxyUser() const;
    void setProxyUser(const QString &user);
    // The password in clear; it is stored enciphered.
    QString proxyPassword() const;
    void setProxyPassword(const QString &password);
    QStringList noProxies() const;
    QString noProxiesText() const;
    // Patterns separated by ','; blanks belong to the patterns.
    void setNoProxies(const QString &text);
    // True when the configuration file was written.
    bool save();

    // The proxies for a connection by the stored settings, best first; the
    // list ends with the direct connection where one may be tried. Never
    // cached: a change of the settings shows at once.
    QList<QNetworkProxy> proxiesForQuery(const QNetworkProxyQuery &query) const;
    QList<QNetworkProxy> proxiesForUrl(const QString &url) const;
    // The same with values that are not stored (yet), to try them out.
    QList<QNetworkProxy> proxiesForUrl(const QString &url, const QString &proxyValue,
                                       const QString &exceptionsText, const QString &user,
                                       const QString &password) const;

    // Appends the HTML line that tells the proxy of a scheme and what its
    // host resolves to. Resolves host names on the calling thread.
    void describeProxy(QStringList &lines, const QString &scheme) const;

    // The address entries of every network interface, taken once per process.
    QList<QNetworkAddressEntry> localAddresses() const;
};
