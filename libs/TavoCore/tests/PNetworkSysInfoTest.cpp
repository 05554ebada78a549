// The network page of the system-information dialog.

#include "TavoCore/qt/PNetworkSysInfo.h"
#include "TavoCore/qt/PNetworkSettings_p.h"
#include "TavoCore/translate/ptranslate.h"

#include "PConfigTestUtil.h"

#include <QDateTime>
#include <QFile>
#include <QHostInfo>
#include <QMetaClassInfo>
#include <QNetworkInterface>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The process's settings on a file of the test's own; German texts.
class PNetworkSysInfoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PTranslateManager::setThreadLanguage("german");
        m_file = m_dir.filePath("ordomainu.cfg");
        m_previous = PNetworkSettingsGlobal::instance()->config();
    }
    void TearDown() override
    {
        PNetworkSettingsGlobal::instance()->setConfig(m_previous);
        PTranslateManager::setThreadLanguage(QString());
    }

    void useSettings(const QByteArray &text)
    {
        ASSERT_TRUE(PConfigTest::writeBytes(m_file, text));
        PNetworkSettingsGlobal::instance()->setConfig(PConfig::createFromFile(m_file, true));
    }

    // The lines before the proxies: headings and one line per address of
    // the machine, in the order of its interfaces.
    static QStringList addressPart()
    {
        QStringList lines{"<b><font size=+3>Netzwerk Informationen:</font></b>",
                          "<b><font size=+1>  Lokale IP Adressen:</font></b>"};
        for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
            for (const QNetworkAddressEntry &entry : interface.addressEntries())
                lines << PNetworkSysInfo::addressLine(entry);
        }
        lines << "<b><font size=+1>  Verwendete Proxys:</font></b>";
        return lines;
    }

    // What the resolver says about a name, as the page shows it.
    static QString resolved(const QString &host)
    {
        const QHostInfo info = QHostInfo::fromName(host);
        if (info.error() != QHostInfo::NoError)
            return info.errorString();
        QStringList addresses;
        for (const QHostAddress &address : info.addresses())
            addresses << address.toString();
        return addresses.join(',');
    }

    QTemporaryDir m_dir;
    QString m_file;
    PRefPtr<PConfig> m_previous;
};

} // namespace

TEST_F(PNetworkSysInfoTest, WithoutSettingsEverySchemeUsesTheSystem)
{
    useSettings(QByteArray());
    PNetworkSysInfo page;
    EXPECT_EQ(page.title(), "Netzwerk Informationen");
    const QStringList proxies{"    http: &lt;system&gt;", "    https: &lt;system&gt;", "    socks: &lt;system&gt;",
                              "    Ausnahmen: "};
    EXPECT_EQ(page.information(), addressPart() + proxies);
}

TEST_F(PNetworkSysInfoTest, ProxiesShowTheirAddressesAndTheCurrentFile)
{
    useSettings("[PROXY]\n"
                "http_proxy=192.0.2.5:8080\n"
                "https_proxy=localhost:3129\n"
                "socks_proxy=no-such-host.invalid\n"
                "no_proxies=*.a.example,<b>&\n");
    PNetworkSysInfo page;
    const QStringList proxies{
            "    http: 192.0.2.5:8080", "    https: localhost(" + resolved("localhost") + "):3129",
            "    socks: no-such-host.invalid(" + resolved("no-such-host.invalid").toHtmlEscaped() + ")",
            "    Ausnahmen: *.a.example,&lt;b&gt;&amp;"};
    EXPECT_EQ(page.information(), addressPart() + proxies);

    // Another process changes the file: the page reads it at once.
    ASSERT_TRUE(PConfigTest::writeBytes(m_file, "[PROXY]\nhttp_proxy=<SYSTEM>\nhttps_proxy=192.0.2.6\n"));
    QFile file(m_file);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
    file.close();
    const QStringList lines = page.information();
    EXPECT_EQ(lines.mid(lines.size() - 4), (QStringList{"    http: &lt;SYSTEM&gt;", "    https: 192.0.2.6",
                                                        "    socks: &lt;system&gt;", "    Ausnahmen: "}));
}

TEST_F(PNetworkSysInfoTest, AddressLines)
{
    QNetworkAddressEntry entry;
    entry.setIp(QHostAddress("192.0.2.44"));
    EXPECT_EQ(PNetworkSysInfo::addressLine(entry), "    192.0.2.44");
    entry.setPrefixLength(24);
    EXPECT_EQ(PNetworkSysInfo::addressLine(entry), "    192.0.2.44 / 255.255.255.0");
    entry.setIp(QHostAddress("2001:db8::1"));
    entry.setPrefixLength(64);
    EXPECT_EQ(PNetworkSysInfo::addressLine(entry), "    2001:db8::1 / ffff:ffff:ffff:ffff::");
}

TEST_F(PNetworkSysInfoTest, IsASystemInformationPlugin)
{
    // What the plug-in registry does with the class: read its interfaces,
    // make it through its invokable constructor, cast it to the interface.
    const QMetaObject &meta = PNetworkSysInfo::staticMetaObject;
    const int info = meta.indexOfClassInfo("Interfaces");
    ASSERT_GE(info, 0);
    EXPECT_STREQ(meta.classInfo(info).value(), "PSysInfoInterface");
    std::unique_ptr<QObject> object(meta.newInstance());
    ASSERT_NE(object, nullptr);
    auto *page = qobject_cast<PSysInfoInterface *>(object.get());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->title(), "Netzwerk Informationen");
    EXPECT_EQ(page->object(), object.get());
    EXPECT_EQ(object->qt_metacast("PNetworkSysInfo"), object.get());
    EXPECT_EQ(object->qt_metacast("PSysInfoInterface"), static_cast<void *>(page));
    EXPECT_EQ(object->qt_metacast(PSysInfoInterface_iid), static_cast<void *>(page));
}
