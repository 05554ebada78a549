#pragma once
// Helpers of the network settings tests: control over the environment that
// the system's proxy query reads, and a compact text of a proxy list.

#include <QByteArray>
#include <QList>
#include <QNetworkProxy>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <utility>
#include <vector>

namespace nettest {

// Clears every proxy variable of the environment and sets the given ones;
// the destructor puts the old values back.
class ProxyEnvironment
{
public:
    explicit ProxyEnvironment(std::initializer_list<std::pair<const char *, const char *>> values = {})
    {
        for (const char *name : {"http_proxy", "https_proxy", "ftp_proxy", "all_proxy", "no_proxy", "HTTP_PROXY",
                                 "HTTPS_PROXY", "FTP_PROXY", "ALL_PROXY", "NO_PROXY"}) {
            m_saved.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
            qunsetenv(name);
        }
        for (const auto &value : values)
            qputenv(value.first, value.second);
    }
    ~ProxyEnvironment()
    {
        for (const Saved &saved : m_saved) {
            if (saved.wasSet)
                qputenv(saved.name, saved.value);
            else
                qunsetenv(saved.name);
        }
    }

private:
    Q_DISABLE_COPY(ProxyEnvironment)
    struct Saved
    {
        const char *name;
        QByteArray value;
        bool wasSet;
    };
    std::vector<Saved> m_saved;
};

// "http 192.0.2.1:8080 jdoe/pw|direct": type, host, port and credentials
// of each proxy in order.
inline QString describe(const QList<QNetworkProxy> &proxies)
{
    QStringList parts;
    for (const QNetworkProxy &proxy : proxies) {
        QString text;
        switch (proxy.type()) {
        case QNetworkProxy::NoProxy:
            parts << QStringLiteral("direct");
            continue;
        case QNetworkProxy::HttpProxy:
            text = QStringLiteral("http");
            break;
        case QNetworkProxy::Socks5Proxy:
            text = QStringLiteral("socks");
            break;
        default:
            text = QStringLiteral("type%1").arg(int(proxy.type()));
            break;
        }
        text += QStringLiteral(" %1:%2").arg(proxy.hostName()).arg(proxy.port());
        if (!proxy.user().isEmpty() || !proxy.password().isEmpty())
            text += QStringLiteral(" %1/%2").arg(proxy.user(), proxy.password());
        parts << text;
    }
    return parts.join(QLatin1Char('|'));
}

} // namespace nettest
