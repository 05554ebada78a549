// The proxy settings of the user and the proxy chosen for each connection.

#include "TavoCore/qt/PNetworkSettings.h"
#include "TavoCore/qt/PNetworkSettings_p.h"

#include "PConfigTestUtil.h"
#include "PNetworkSettingsTestSupport.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using nettest::describe;
using nettest::ProxyEnvironment;

namespace {

// The stored form of a password, computed from its definition: RC4 with the
// build's cipher key from the start of the key stream, lower-case hex.
QString storedForm(const QString &password)
{
    PCryptRC4 cipher(defaultCipherKey());
    return QString::fromLatin1(cipher.crypt(password.toUtf8()).toHex());
}

PRefPtr<PConfig> proxyConfig(const QString &lines)
{
    return PConfigTest::fromBytes("[PROXY]\n" + lines.toUtf8());
}

QNetworkProxyQuery urlQuery(const char *url)
{
    return QNetworkProxyQuery(QUrl(QString::fromLatin1(url)));
}

} // namespace

TEST(PNetworkSettings, StoredSettingsChooseTheProxyByHostAndScheme)
{
    ProxyEnvironment environment; // no system proxy
    PNetworkSettingsGlobal settings(proxyConfig(QStringLiteral("http_proxy=192.0.2.1:8080\n"
                                                               "https_proxy=192.0.2.2\n"
                                                               "socks_proxy=192.0.2.3:1080\n"
                                                               "proxy_user=jdoe\n"
                                                               "proxy_pass=%1\n"
                                                               "no_proxies=*.Intra.example,198.51.100.0/24, "
                                                               "*.spaced.example\n")
                                                        .arg(storedForm("s3cr\u00e9t"))));
    EXPECT_EQ(settings.password(), QString("s3cr\u00e9t"));
    EXPECT_EQ(settings.noProxies(), QStringList({"*.Intra.example", "198.51.100.0/24", " *.spaced.example"}));

    const QString http = "http 192.0.2.1:8080 jdoe/s3cr\u00e9t|direct";
    const struct
    {
        QNetworkProxyQuery query;
        QString expected;
    } cases[] = {
        {urlQuery("http://www.example.com/a?b#c"), http},
        {urlQuery("https://www.example.com/"), "http 192.0.2.2:80 jdoe/s3cr\u00e9t|direct"}, // host alone: port 80
        {QNetworkProxyQuery("www.example.com", 25), "socks 192.0.2.3:1080 jdoe/s3cr\u00e9t|direct"},
        {QNetworkProxyQuery("www.example.com", 53, QString(), QNetworkProxyQuery::UdpSocket),
         "socks 192.0.2.3:1080 jdoe/s3cr\u00e9t|direct"},
        {QNetworkProxyQuery(quint16(8080)), "direct"}, // a server socket
        // Exceptions: wildcards in any case, whole names only; subnets.
        {urlQuery("http://WWW.intra.EXAMPLE/"), "direct"},
        {urlQuery("http://intra.example/"), http},
        {urlQuery("http://www.intra.example.net/"), http},
        {urlQuery("http://198.51.100.77/"), "direct"},
        {urlQuery("http://198.51.101.77/"), http},
        // A blank after the comma belongs to the pattern.
        {urlQuery("http://www.spaced.example/"), http},
        // Loopback, a local interface's subnet and no host are direct; the
        // name localhost only by a pattern.
        {urlQuery("http://127.0.0.1:8080/"), "direct"},
        {urlQuery("http://[::1]/"), "direct"},
        {urlQuery("http://127.0.0.2/"), "direct"},
        {urlQuery("file:///tmp/x"), "direct"},
        {urlQuery("http://localhost/"), http},
        // No stored value for the scheme: the system's (none here).
        {urlQuery("ftp://www.example.com/"), "direct"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(describe(settings.queryProxy(c.query, QStringList(), settings.noProxies(), settings.user(),
                                               settings.password())),
                  c.expected)
                << c.query.url().toString().toStdString() << " " << c.query.peerHostName().toStdString();
    }
}

TEST(PNetworkSettings, ValuesOnTrialAreReadAsStoredOnes)
{
    ProxyEnvironment environment({{"http_proxy", "http://192.0.2.50:3128"}});
    PNetworkSettings settings;
    const struct
    {
        const char *url;
        const char *value;
        const char *exceptions;
        QString expected;
    } cases[] = {
        {"http://www.example.com/", "192.0.2.9:8080", "", "http 192.0.2.9:8080 u/p|direct"},
        {"http://www.example.com/", " 192.0.2.9 : 8081 ", "", "http 192.0.2.9:8081 u/p|direct"},
        {"http://www.example.com/", "192.0.2.9", "", "http 192.0.2.9:80 u/p|direct"},
        {"http://www.example.com/", "192.0.2.9:80a", "", "direct"},
        {"http://www.example.com/", "192.0.2.9:0", "", "direct"},
        {"http://www.example.com/", "192.0.2.9:70000", "", "direct"}, // no port beyond 65535
        {"http://www.example.com/", "192.0.2.9:80:1", "", "direct"},
        {"http://www.example.com/", "192.0.2.9:8080", "*.com", "direct"},
        {"http://www.example.com/", "192.0.2.9:8080", "example.com", "http 192.0.2.9:8080 u/p|direct"},
        {"http://www.example.com/", "192.0.2.9:8080", ",,*.COM,", "direct"},
        // "<system>" in any case, or no host: the system's proxy, with the
        // configured credentials where the system has none.
        {"http://www.example.com/", "<SyStEm>", "", "http 192.0.2.50:3128 u/p|direct"},
        {"http://www.example.com/", ":8080", "", "http 192.0.2.50:3128 u/p|direct"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(describe(settings.proxiesForUrl(c.url, c.value, c.exceptions, "u", "p")), c.expected)
                << c.value << " / " << c.exceptions;
    }
}

TEST(PNetworkSettings, SystemSettingsComeFromTheEnvironment)
{
    PNetworkSettingsGlobal settings(proxyConfig(
            QStringLiteral("http_proxy=<System>\nproxy_user=jdoe\nproxy_pass=%1\n").arg(storedForm("pw"))));
    auto decide = [&settings](const QNetworkProxyQuery &query) {
        return describe(settings.queryProxy(query, QStringList(), settings.noProxies(), settings.user(),
                                            settings.password()));
    };
    {
        // Without a proxy in the system every connection is direct.
        ProxyEnvironment environment;
        EXPECT_EQ(decide(urlQuery("http://www.example.com/")), "direct");
        EXPECT_EQ(decide(urlQuery("https://www.example.com/")), "direct");
    }
    {
        ProxyEnvironment environment({{"http_proxy", "http://192.0.2.60:3128"},
                                      {"https_proxy", "http://envuser:envpw@192.0.2.61:3129"},
                                      {"no_proxy", ".corp.example"}});
        const struct
        {
            QNetworkProxyQuery query;
            const char *expected;
        } cases[] = {
            {urlQuery("http://www.example.com/"), "http 192.0.2.60:3128 jdoe/pw|direct"},
            // The system's own credentials stay.
            {urlQuery("https://www.example.com/"), "http 192.0.2.61:3129 envuser/envpw|direct"},
            {urlQuery("http://www.corp.example/"), "direct"},
            {urlQuery("http://127.0.0.1/"), "direct"},
        };
        for (const auto &c : cases)
            EXPECT_EQ(decide(c.query), QString(c.expected)) << c.query.url().toString().toStdString();
    }
}

TEST(PNetworkSettings, MissingOrUnreadableSettingsMeanTheSystemsProxy)
{
    for (const PRefPtr<PConfig> &config : {PRefPtr<PConfig>(), PConfig::createFromFile("/nonexistent/x.cfg", true),
                                           proxyConfig("http_proxy=\nproxy_pass=\n")}) {
        PNetworkSettingsGlobal settings(config);
        for (const char *scheme : {"http", "https", "socks"})
            EXPECT_EQ(settings.proxySetting(scheme), QStringList{"<system>"}) << scheme;
        EXPECT_TRUE(settings.proxySetting("ftp").isEmpty());
        EXPECT_TRUE(settings.user().isEmpty());
        EXPECT_TRUE(settings.password().isEmpty());
        EXPECT_TRUE(settings.noProxies().isEmpty());
    }
    // Without a file nothing can be saved.
    PNetworkSettingsGlobal inMemory{PRefPtr<PConfig>()};
    inMemory.setValue("proxy_user", "x");
    EXPECT_EQ(inMemory.user(), "x");
    EXPECT_FALSE(inMemory.save());
}

TEST(PNetworkSettings, PasswordIsStoredEncipheredAndReadBack)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("ordomainu.cfg");
    ASSERT_TRUE(PConfigTest::writeBytes(file, "[PROXY]\nhttp_proxy=192.0.2.1:8080\n"));
    const QString password = QString::fromUtf8("p\u00e4\u00df w\u00f6rt\u20ac!");
    {
        PNetworkSettingsGlobal settings(PConfig::createFromFile(file, true));
        settings.setPassword(QStringLiteral("first"));
        settings.setPassword(password);
        settings.setValue("proxy_user", "jdoe");
        EXPECT_EQ(settings.password(), password);
        ASSERT_TRUE(settings.save());
    }
    const QByteArray text = PConfigTest::readBytes(file);
    EXPECT_FALSE(text.contains("first"));
    EXPECT_FALSE(text.contains(password.toUtf8()));
    // Two lower-case hex digits per UTF-8 byte, each value from the start of
    // the key stream: what other installations wrote reads the same.
    const QString stored = storedForm(password);
    EXPECT_EQ(stored.size(), 2 * password.toUtf8().size());
    EXPECT_EQ(stored, stored.toLower());
    EXPECT_TRUE(text.contains(("proxy_pass=" + stored).toLatin1())) << text.constData();

    PNetworkSettingsGlobal reread(PConfig::createFromFile(file, true));
    EXPECT_EQ(reread.password(), password);
    EXPECT_EQ(reread.user(), "jdoe");
    EXPECT_EQ(reread.proxySetting("http"), QStringList({"192.0.2.1", "8080"}));

    // Upper-case digits read as well; what is no enciphered text reads as no
    // password.
    const struct
    {
        QString stored;
        QString expected;
    } cases[] = {
        {stored.toUpper(), password},
        {QString(), QString()},
        {"zz", QString()},
        {stored.left(stored.size() - 1), QString()},
        {"pass word", QString()},
    };
    for (const auto &c : cases) {
        PNetworkSettingsGlobal settings(proxyConfig("proxy_pass=" + c.stored));
        EXPECT_EQ(settings.password(), c.expected) << c.stored.toStdString();
    }
}

TEST(PNetworkSettings, ValuesAreReReadWhenForcedOrAfterTenSeconds)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("ordomainu.cfg");
    ASSERT_TRUE(PConfigTest::writeBytes(file, "[PROXY]\nhttp_proxy=192.0.2.1:8080\n"));
    PNetworkSettingsGlobal settings(PConfig::createFromFile(file, true));
    EXPECT_EQ(settings.proxySetting("http"), QStringList({"192.0.2.1", "8080"}));

    // Another process changes the file.
    ASSERT_TRUE(PConfigTest::writeBytes(file, "[PROXY]\nhttp_proxy=192.0.2.2:3128\nno_proxies=*.a,*.b\n"));
    QFile touched(file);
    ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
    ASSERT_TRUE(touched.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
    touched.close();
    EXPECT_EQ(settings.proxySetting("http"), QStringList({"192.0.2.1", "8080"}));
    settings.reload(false);
    EXPECT_TRUE(settings.noProxies().isEmpty());

    // A setter reads again and keeps its own change.
    settings.setValue("https_proxy", "192.0.2.7:443");
    EXPECT_EQ(settings.proxySetting("http"), QStringList({"192.0.2.2", "3128"}));
    EXPECT_EQ(settings.proxySetting("https"), QStringList({"192.0.2.7", "443"}));
    EXPECT_EQ(settings.noProxies(), QStringList({"*.a", "*.b"}));
}

TEST(PNetworkSettings, PublicSettersWorkOnTheProcessSettings)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("ordomainu.cfg");
    PNetworkSettingsGlobal *global = PNetworkSettingsGlobal::instance();
    const PRefPtr<PConfig> previous = global->config();
    global->setConfig(PConfig::createFromFile(file, true));

    PNetworkSettings settings;
    settings.setProxySetting("http", "192.0.2.30:8000");
    settings.setProxySetting("socks", "192.0.2.31");
    settings.setProxyUser("ann");
    settings.setProxyPassword("secret");
    settings.setNoProxies("*.a.example, *.b.example");
    EXPECT_EQ(PNetworkSettings().proxySetting("http"), QStringList({"192.0.2.30", "8000"}));
    EXPECT_EQ(settings.proxyUser(), "ann");
    EXPECT_EQ(settings.proxyPassword(), "secret");
    EXPECT_EQ(settings.noProxiesText(), "*.a.example, *.b.example");
    EXPECT_EQ(describe(settings.proxiesForUrl("http://www.example.com/")), "http 192.0.2.30:8000 ann/secret|direct");
    EXPECT_EQ(describe(settings.proxiesForUrl("http://x.a.example/")), "direct");
    EXPECT_EQ(describe(settings.proxiesForQuery(QNetworkProxyQuery("www.example.com", 22))),
              "socks 192.0.2.31:80 ann/secret|direct");
    ASSERT_TRUE(settings.save());
    const QByteArray text = PConfigTest::readBytes(file);
    EXPECT_TRUE(text.contains("proxy_pass=" + storedForm("secret").toLatin1()));
    EXPECT_FALSE(text.contains("secret"));

    global->setConfig(previous);
}
