#include "TavoCore/qt/PNetworkSettings.h"
#include "TavoCore/qt/PNetworkSettings_p.h"

#include "TavoCore/mzcom/mzComAtomic.h"
#include "TavoCore/mzcom/mzComLog.h"
#include "TavoCore/qt/PConfigService.h"
#include "TavoCore/qt/PString.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QRegExp>
#include <QStringDecoder>

MZCOM_LOG_CATEGORY(s_log, "tessaro.libs.TavoCore.qt");

namespace {

const char kSystem[] = "<system>";
const char *const kSchemes[] = {"http", "https", "socks"};
// Seconds for which values once read are trusted without asking the file.
constexpr qint64 kReloadSeconds = 10;

QList<QNetworkAddressEntry> collectLocalAddresses()
{
    QList<QNetworkAddressEntry> entries;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces)
        entries += interface.addressEntries();
    return entries;
}

// Empty, blank or "<system>" in any case: the operating system decides.
bool isSystemValue(const QStringList &value)
{
    return value.isEmpty() || value.first().isEmpty()
        || value.first().compare(QLatin1String(kSystem), Qt::CaseInsensitive) == 0;
}

// Clear text must not linger in freed memory.
void wipe(QByteArray &bytes)
{
    volatile char *p = bytes.data();
    for (qsizetype n = bytes.size(); n > 0; --n)
        *p++ = 0;
}

bool isHexText(const QString &text)
{
    if (text.size() % 2)
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')))
            return false;
    }
    return true;
}

struct CreateGlobal
{
    static PNetworkSettingsGlobal *create()
    {
        return new PNetworkSettingsGlobal(PConfigHandler::getAppConfig(PConfigHandler::ProductUser));
    }
};

// Destroyed after the message state, before the file cache.
using GlobalInstance = mzComLazyInstanceT<PNetworkSettingsGlobal, -3000, PNetworkSettingsGlobal, CreateGlobal>;

} // namespace

// --- PNetworkSettingsGlobal -----------------------------------------------------

PNetworkSettingsGlobal *PNetworkSettingsGlobal::instance()
{
    return GlobalInstance::instance();
}

PNetworkSettingsGlobal::PNetworkSettingsGlobal(const PRefPtr<PConfig> &config)
    : m_config(config ? config : PConfig::create(true)),
      m_block(QStringLiteral("PROXY")),
      m_cipher(defaultCipherKey()),
      m_localAddresses(collectLocalAddresses())
{
    reload(false);
}

PNetworkSettingsGlobal::~PNetworkSettingsGlobal() = default;

void PNetworkSettingsGlobal::setConfig(const PRefPtr<PConfig> &config)
{
    PRecursiveMutexLocker locker(&m_lock);
    m_config = config ? config : PConfig::create(true);
    reload(true);
}

PRefPtr<PConfig> PNetworkSettingsGlobal::config() const
{
    PRecursiveMutexLocker locker(&m_lock);
    return m_config;
}

void PNetworkSettingsGlobal::reload(bool force)
{
    PRecursiveMutexLocker locker(&m_lock);
    if (!force && m_lastRead.isValid() && m_lastRead.elapsed() / 1000 <= kReloadSeconds)
        return;
    m_lastRead.start();
    m_config->reloadIfChanged();
    readValues();
}

void PNetworkSettingsGlobal::readValues()
{
    m_user = m_config->value(QStringLiteral("proxy_user"), m_block)->toString();
    m_password = decipher(m_config->value(QStringLiteral("proxy_pass"), m_block)->toString());
    m_noProxies = splitExceptions(m_config->value(QStringLiteral("no_proxies"), m_block)->toString());
    for (const char *scheme : kSchemes) {
        const QString name = QLatin1String(scheme);
        const QString text =
                m_config->value(name + QLatin1String("_proxy"), m_block, QLatin1String(kSystem))->toString();
        m_proxies.insert(name, splitProxyValue(text));
    }
}

QStringList PNetworkSettingsGlobal::proxySetting(const QString &scheme)
{
    PRecursiveMutexLocker locker(&m_lock);
    reload(false);
    return m_proxies.value(scheme);
}

QString PNetworkSettingsGlobal::user()
{
    PRecursiveMutexLocker locker(&m_lock);
    reload(false);
    return m_user;
}

QString PNetworkSettingsGlobal::password()
{
    PRecursiveMutexLocker locker(&m_lock);
    reload(false);
    return m_password;
}

QStringList PNetworkSettingsGlobal::noProxies()
{
    PRecursiveMutexLocker locker(&m_lock);
    reload(false);
    return m_noProxies;
}

void PNetworkSettingsGlobal::setValue(const QString &key, const QString &text)
{
    PRecursiveMutexLocker locker(&m_lock);
    m_config->value(key, m_block)->setValue(text);
    reload(true);
}

void PNetworkSettingsGlobal::setPassword(const QString &password)
{
    PRecursiveMutexLocker locker(&m_lock);
    setValue(QStringLiteral("proxy_pass"), encipher(password));
}

bool PNetworkSettingsGlobal::save()
{
    PRecursiveMutexLocker locker(&m_lock);
    if (m_config->save() == 1)
        return true;
    MZCOM_LOG(s_log, mzComLogWarn,
              QStringLiteral("Unable to save the proxy settings to %1").arg(m_config->fileName()));
    return false;
}

QString PNetworkSettingsGlobal::encipher(const QString &password)
{
    QByteArray bytes = password.toUtf8();
    PRecursiveMutexLocker locker(&m_lock);
    // Every value from the start of the key stream.
    m_cipher.pushState(false);
    m_cipher.process(bytes);
    m_cipher.popState();
    return QString::fromLatin1(bytes.toHex());
}

QString PNetworkSettingsGlobal::decipher(const QString &stored)
{
    if (stored.isEmpty())
        return QString();
    if (!isHexText(stored)) {
        MZCOM_LOG(s_log, mzComLogWarn, QStringLiteral("The stored proxy password is not in its enciphered form"));
        return QString();
    }
    QByteArray bytes = QByteArray::fromHex(stored.toLatin1());
    {
        PRecursiveMutexLocker locker(&m_lock);
        m_cipher.pushState(false);
        m_cipher.process(bytes);
        m_cipher.popState();
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString password = decoder.decode(bytes);
    wipe(bytes);
    if (decoder.hasError()) {
        // Most likely enciphered with another key than this build's.
        MZCOM_LOG(s_log, mzComLogWarn, QStringLiteral("The stored proxy password cannot be deciphered"));
        return QString();
    }
    return password;
}

QStringList PNetworkSettingsGlobal::splitProxyValue(const QString &text)
{
    return splitQuoted(text, QLatin1Char(':'), QChar(), false);
}

QStringList PNetworkSettingsGlobal::splitExceptions(const QString &text)
{
    return text.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

QString PNetworkSettingsGlobal::lookup(const QString &host)
{
    PRecursiveMutexLocker locker(&m_lock);
    const auto cached = m_lookupCache.constFind(host);
    if (cached != m_lookupCache.constEnd())
        return cached.value();
    const QHostInfo info = QHostInfo::fromName(host);
    const QList<QHostAddress> addresses = info.addresses();
    const QString result =
            info.error() == QHostInfo::NoError && addresses.size() == 1 ? addresses.first().toString() : host;
    m_lookupCache.insert(host, result);
    MZCOM_LOG(s_log, mzComLogTrace, QStringLiteral("%1 -> %2").arg(host, result));
    return result;
}

bool PNetworkSettingsGlobal::isExcluded(const QString &host, const QStringList &patterns) const
{
    if (host.isEmpty())
        return true;
    QHostAddress address;
    const bool isAddress = address.setAddress(host);
    if (isAddress) {
        if (address == QHostAddress::LocalHost || address == QHostAddress::LocalHostIPv6)
            return true;
        for (const QNetworkAddressEntry &entry : m_localAddresses) {
            if (entry.prefixLength() >= 0 && address.isInSubnet(entry.ip(), entry.prefixLength()))
                return true;
        }
    }
    for (const QString &pattern : patterns) {
        // QRegExp keeps state while matching: one per call, never shared.
        if (QRegExp(pattern, Qt::CaseInsensitive, QRegExp::Wildcard).exactMatch(host))
            return true;
        if (isAddress && address.isInSubnet(QHostAddress::parseSubnet(pattern)))
            return true;
    }
    return false;
}

QList<QNetworkProxy> PNetworkSettingsGlobal::queryProxy(const QNetworkProxyQuery &query,
                                                        const QStringList &proxyValue,
                                                        const QStringList &patterns, const QString &user,
                                                        const QString &password)
{
    QList<QNetworkProxy> result{QNetworkProxy(QNetworkProxy::NoProxy)};
    const QString host = query.peerHostName();
    MZCOM_LOG(s_log, mzComLogDebug, QStringLiteral("Query proxy for host: %1").arg(host));
    if (isExcluded(host, patterns)) {
        MZCOM_LOG(s_log, mzComLogDebug, QStringLiteral("Host is excluded by local exclusion list"));
        return result;
    }

    QNetworkProxy::ProxyType type;
    QString scheme;
    switch (query.queryType()) {
    case QNetworkProxyQuery::TcpSocket:
    case QNetworkProxyQuery::UdpSocket:
        type = QNetworkProxy::Socks5Proxy;
        scheme = QStringLiteral("socks");
        break;
    case QNetworkProxyQuery::UrlRequest:
        type = QNetworkProxy::HttpProxy;
        scheme = query.url().scheme();
        break;
    default:
        MZCOM_LOG(s_log, mzComLogDebug, QStringLiteral("Using direct connection"));
        return result;
    }
    if (scheme.isEmpty()) {
        MZCOM_LOG(s_log, mzComLogDebug, QStringLiteral("Using direct connection"));
        return result;
    }
    MZCOM_LOG(s_log, mzComLogTrace, QStringLiteral("URL scheme is: %1").arg(scheme));

    const QStringList value = proxyValue.isEmpty() ? proxySetting(scheme) : proxyValue;
    if (isSystemValue(value)) {
        MZCOM_LOG(s_log, mzComLogTrace, QStringLiteral("Using system settings"));
        // Outside the lock: the system may take its time (configuration
        // scripts, desktop settings).
        QList<QNetworkProxy> system = QNetworkProxyFactory::systemProxyForQuery(query);
        if (system.isEmpty() || system.first().type() == QNetworkProxy::NoProxy) {
            MZCOM_LOG(s_log, mzComLogDebug, QStringLiteral("Using direct connection"));
            return system.isEmpty() ? result : system;
        }
        QNetworkProxy &first = system.first();
        first.setHostName(lookup(first.hostName()));
        if (first.user().isEmpty() && first.password().isEmpty()) {
            first.setUser(user);
            first.setPassword(password);
            if (!user.isEmpty() || !password.isEmpty())
                MZCOM_LOG(s_log, mzComLogTrace, QStringLiteral("System authentication information not used"));
        }
        MZCOM_LOG(s_log, mzComLogDebug,
                  QStringLiteral("Using proxy: %1:%2").arg(first.hostName()).arg(first.port()));
        return system;
    }

    QString proxyHost;
    int port = 0;
    if (value.size() == 2) {
        proxyHost = value.at(0);
        bool ok = false;
        port = value.at(1).toInt(&ok, 10);
        if (!ok)
            port = 0;
    } else if (value.size() == 1) {
        proxyHost = value.at(0);
        port = 80;
    }
    // A port beyond 65535 would wrap around to another port.
    if (proxyHost.isEmpty() || port <= 0 || port > 65535) {
        MZCOM_LOG(s_log, mzComLogDebug, QStringLiteral("Using direct connection"));
        return result;
    }
    MZCOM_LOG(s_log, mzComLogDebug, QStringLiteral("Using proxy: %1:%2").arg(proxyHost).arg(port));
    result.prepend(QNetworkProxy(type, lookup(proxyHost), quint16(port), user, password));
    return result;
}

// --- PNetworkSettings -------------------------------------------------------------

QStringList PNetworkSettings::proxySetting(const QString &scheme) const
{
    return PNetworkSettingsGlobal::instance()->proxySetting(scheme);
}

void PNetworkSettings::setProxySetting(const QString &scheme, const QString &value)
{
    PNetworkSettingsGlobal::instance()->setValue(scheme + QLatin1String("_proxy"), value);
}

QString PNetworkSettings::proxyUser() const
{
    return PNetworkSettingsGlobal::instance()->user();
}

void PNetworkSettings::setProxyUser(const QString &user)
{
    PNetworkSettingsGlobal::instance()->setValue(QStringLiteral("proxy_user"), user);
}

QString PNetworkSettings::proxyPassword() const
{
    return PNetworkSettingsGlobal::instance()->password();
}

void PNetworkSettings::setProxyPassword(const QString &password)
{
    PNetworkSettingsGlobal::instance()->setPassword(password);
}

QStringList PNetworkSettings::noProxies() const
{
    return PNetworkSettingsGlobal::instance()->noProxies();
}

QString PNetworkSettings::noProxiesText() const
{
    return noProxies().join(QLatin1Char(','));
}

void PNetworkSettings::setNoProxies(const QString &text)
{
    PNetworkSettingsGlobal::instance()->setValue(QStringLiteral("no_proxies"), text);
}

bool PNetworkSettings::save()
{
    return PNetworkSettingsGlobal::instance()->save();
}

QList<QNetworkProxy> PNetworkSettings::proxiesForQuery(const QNetworkProxyQuery &query) const
{
    PNetworkSettingsGlobal *global = PNetworkSettingsGlobal::instance();
    return global->queryProxy(query, QStringList(), global->noProxies(), global->user(), global->password());
}

QList<QNetworkProxy> PNetworkSettings::proxiesForUrl(const QString &url) const
{
    return proxiesForQuery(QNetworkProxyQuery(QUrl(url)));
}

QList<QNetworkProxy> PNetworkSettings::proxiesForUrl(const QString &url, const QString &proxyValue,
                                                     const QString &exceptionsText, const QString &user,
                                                     const QString &password) const
{
    // The values are read exactly as they would be once stored.
    return PNetworkSettingsGlobal::instance()->queryProxy(
            QNetworkProxyQuery(QUrl(url)), PNetworkSettingsGlobal::splitProxyValue(proxyValue),
            PNetworkSettingsGlobal::splitExceptions(exceptionsText), user, password);
}

void PNetworkSettings::describeProxy(QStringList &lines, const QString &scheme) const
{
    const QStringList value = proxySetting(scheme);
    QString line = scheme + QLatin1String(": ");
    if (!value.isEmpty()) {
        line += value.first().toHtmlEscaped();
        if (!isSystemValue(value)) {
            const QString &host = value.first();
            if (QHostAddress(host).isNull()) {
                const QHostInfo info = QHostInfo::fromName(host);
                QString resolved;
                if (info.error() != QHostInfo::NoError) {
                    resolved = info.errorString();
                } else {
                    QStringList addresses;
                    for (const QHostAddress &address : info.addresses())
                        addresses << address.toString();
                    resolved = addresses.join(QLatin1Char(','));
                }
                line += QLatin1Char('(') + resolved.toHtmlEscaped() + QLatin1Char(')');
            }
            if (value.size() > 1)
                line += QLatin1Char(':') + value.at(1).toHtmlEscaped();
        }
    }
    lines << QLatin1String("    ") + line;
}

QList<QNetworkAddressEntry> PNetworkSettings::localAddresses() const
{
    return PNetworkSettingsGlobal::instance()->localAddresses();
}
