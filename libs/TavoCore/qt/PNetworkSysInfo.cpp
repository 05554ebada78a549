#include "TavoCore/qt/PNetworkSysInfo.h"

#include "TavoCore/qt/PNetworkSettings.h"
#include "TavoCore/qt/PNetworkSettings_p.h"
#include "TavoCore/qt/PPluginRegistry.h"
#include "TavoCore/translate/ptranslate.h"

#include <QNetworkAddressEntry>

namespace {

QString tr(const char *germanText)
{
    return translateText(QString::fromUtf8(germanText), QStringLiteral("npordoscope"));
}

QString subHeading(const char *germanText)
{
    return QLatin1String("<b><font size=+1>  ") + tr(germanText) + QLatin1String(":</font></b>");
}

} // namespace

P_REGISTER_PLUGIN_CLASS(PNetworkSysInfo);

PNetworkSysInfo::PNetworkSysInfo() = default;

PNetworkSysInfo::~PNetworkSysInfo() = default;

QObject *PNetworkSysInfo::object()
{
    return this;
}

QString PNetworkSysInfo::title()
{
    return tr("Netzwerk Informationen");
}

QString PNetworkSysInfo::addressLine(const QNetworkAddressEntry &entry)
{
    QString line = QLatin1String("    ") + entry.ip().toString();
    if (!entry.netmask().isNull())
        line += QLatin1String(" / ") + entry.netmask().toString();
    return line;
}

QStringList PNetworkSysInfo::information()
{
    PNetworkSettings settings;
    QStringList lines;
    lines << QLatin1String("<b><font size=+3>") + title() + QLatin1String(":</font></b>");
    lines << subHeading("Lokale IP Adressen");
    const QList<QNetworkAddressEntry> entries = settings.localAddresses();
    for (const QNetworkAddressEntry &entry : entries)
        lines << addressLine(entry);

    lines << subHeading("Verwendete Proxys");
    // What is configured now, not what was read up to 10 seconds ago.
    PNetworkSettingsGlobal::instance()->reload(true);
    for (const char *scheme : {"http", "https", "socks"})
        settings.describeProxy(lines, QLatin1String(scheme));
    lines << QLatin1String("    ") + tr("Ausnahmen") + QLatin1String(": ") + settings.noProxiesText().toHtmlEscaped();
    return lines;
}
