// The proxy factory that Qt asks for every connection of the process.

#include "TavoCore/qt/PNetworkProxyFactory.h"
#include "TavoCore/qt/PNetworkSettings.h"
#include "TavoCore/qt/PNetworkSettings_p.h"

#include "loopbackHttpServer.h"
#include "PNetworkSettingsTestSupport.h"
#include "runThreads.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>

using nettest::describe;
using nettest::ProxyEnvironment;

namespace {

// Points the process's settings at a configuration of the test's own and
// back at the end.
class PNetworkProxyFactoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_previous = PNetworkSettingsGlobal::instance()->config();
        PNetworkSettingsGlobal::instance()->setConfig(PConfig::createFromFile(m_dir.filePath("proxy.cfg"), true));
    }
    void TearDown() override { PNetworkSettingsGlobal::instance()->setConfig(m_previous); }

    ProxyEnvironment m_environment;
    QTemporaryDir m_dir;
    PRefPtr<PConfig> m_previous;
};

// Runs a GET to the end and returns the body, or the error text.
QByteArray get(QNetworkAccessManager &manager, const QString &url)
{
    QNetworkReply *reply = manager.get(QNetworkRequest(QUrl(url)));
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!finished.wait(10000))
        return "timeout";
    const QByteArray result = reply->error() == QNetworkReply::NoError ? reply->readAll()
                                                                        : reply->errorString().toUtf8();
    reply->deleteLater();
    return result;
}

} // namespace

TEST_F(PNetworkProxyFactoryTest, QtAsksTheInstalledFactory)
{
    ASSERT_NE(PNetworkProxyFactory::installed(), nullptr);

    // A loopback server plays the proxy: a request through a proxy names
    // the whole URL in its request line.
    httptest::LoopbackHttpServer proxy(
            [](const httptest::Request &request) { return httptest::Reply::text("served " + request.path); });
    PNetworkSettings settings;
    settings.setProxySetting("http", proxy.authority());
    settings.setNoProxies("*.direct.invalid");

    QNetworkAccessManager manager;
    const QString url = QStringLiteral("http://viaproxy.invalid:%1/page?x=1").arg(proxy.port());
    EXPECT_EQ(get(manager, url), "served " + url.toUtf8().left(url.indexOf('?')));

    // Loopback is never sent through a proxy.
    EXPECT_EQ(get(manager, QStringLiteral("http://%1/here").arg(proxy.authority())), "served /here");
    // An exception goes direct; nothing answers for that name.
    proxy.clearRequests();
    EXPECT_NE(get(manager, QStringLiteral("http://a.direct.invalid:%1/").arg(proxy.port())), "served /");
    EXPECT_TRUE(proxy.requests().isEmpty());
}

TEST_F(PNetworkProxyFactoryTest, DecisionsStayForTheProcess)
{
    PNetworkSettings settings;
    settings.setProxySetting("http", "192.0.2.1:8080");
    settings.setProxySetting("socks", "192.0.2.2:1080");
    const QNetworkProxyQuery first(QUrl("http://user:pw@cached.invalid:81/a"));
    EXPECT_EQ(describe(QNetworkProxyFactory::proxyForQuery(first)), "http 192.0.2.1:8080|direct");
    EXPECT_EQ(describe(QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery("sockets.invalid", 25))),
              "socks 192.0.2.2:1080|direct");

    settings.setProxySetting("http", "192.0.2.9:3128");
    settings.setProxySetting("socks", "192.0.2.9:1081");
    // The same authority with another path, query or user: the first decision.
    EXPECT_EQ(describe(QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(QUrl("http://cached.invalid:81/b?q")))),
              "http 192.0.2.1:8080|direct");
    EXPECT_EQ(describe(QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery("sockets.invalid", 587))),
              "socks 192.0.2.2:1080|direct");
    // Another port is another authority; the settings themselves tell the news.
    EXPECT_EQ(describe(QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(QUrl("http://cached.invalid:82/")))),
              "http 192.0.2.9:3128|direct");
    EXPECT_EQ(describe(settings.proxiesForQuery(first)), "http 192.0.2.9:3128|direct");
}

TEST_F(PNetworkProxyFactoryTest, ConcurrentQueries)
{
    PNetworkSettings().setProxySetting("http", "192.0.2.1:8080");
    PNetworkSettings().setNoProxies("*.even.invalid");
    std::atomic<int> wrong{0};
    runThreads(8, [&wrong](int thread) {
        for (int n = 0; n < 200; ++n) {
            // Threads share half of their hosts.
            const int host = (n % 2) ? n : thread * 1000 + n;
            const QString name = QStringLiteral("h%1.%2.invalid").arg(host).arg(host % 4 == 0 ? "even" : "odd");
            const QList<QNetworkProxy> proxies =
                    QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(QUrl("http://" + name + "/")));
            const QString expected = host % 4 == 0 ? "direct" : "http 192.0.2.1:8080|direct";
            if (describe(proxies) != expected)
                ++wrong;
        }
    });
    EXPECT_EQ(wrong.load(), 0);
}
