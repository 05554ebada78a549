#include "TavoCore/qt/PFileSysInfo.h"

#include "TavoCore/qt/PMountTable.h"
#include "TavoCore/qt/PPluginRegistry.h"
#include "TavoCore/translate/ptranslate.h"

#include <QVariant>

P_REGISTER_PLUGIN_CLASS(PFileSysInfo);

PFileSysInfo::PFileSysInfo()
{
    setProperty("detailed", QVariant(true));
}

PFileSysInfo::~PFileSysInfo() = default;

QObject *PFileSysInfo::object()
{
    return this;
}

QString PFileSysInfo::title()
{
    return translateText(QStringLiteral("Filesystem-Mounts"), QStringLiteral("npordoscope"));
}

QStringList PFileSysInfo::information()
{
    QStringList lines;
    lines.append(QLatin1String("<b><font size=+3>")
                 + translateText(QStringLiteral("Installierte Filesysteme:"), QStringLiteral("npordoscope"))
                 + QLatin1String("</font></b>"));
    const QList<PMountDefinition> mounts = fileSystemMounts();
    for (const PMountDefinition &mount : mounts)
        lines.append(mount.mountPoint.toHtmlEscaped() + QLatin1String(" => ") + mount.target.toHtmlEscaped());
    return lines;
}
