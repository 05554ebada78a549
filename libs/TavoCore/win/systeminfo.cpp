#include "TavoCore/win/systeminfo.h"

#include "platform/win32/winerror.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QHostInfo>
#include <QList>
#include <QSysInfo>

#include <algorithm>
#include <sys/utsname.h>
#include <unistd.h>

int classifyWindowsVersion(int major, int minor, bool isNT, bool isServer, bool is64)
{
    if (!isNT) {
        switch (minor) {
        case 0:
            return 1;
        case 10:
            return 2;
        case 90:
            return 3;
        default:
            return 12;
        }
    }
    switch (major) {
    case 3:
        return 4;
    case 4:
        return minor == 0 ? 5 : 11;
    case 5:
        switch (minor) {
        case 0:
            return 6;
        case 1:
            return 7;
        case 2:
            return isServer ? (is64 ? 14 : 8) : 9;
        default:
            return 12;
        }
    case 6: {
        // Workstation 32/64-bit, then server 32/64-bit.
        static const int codes[3][4] = {{10, 17, 15, 16}, {18, 19, 20, 21}, {22, 23, 24, 25}};
        if (minor < 0 || minor > 2)
            return 12;
        return codes[minor][(isServer ? 2 : 0) + (is64 ? 1 : 0)];
    }
    default:
        return 12;
    }
}

int localWindowsVersion()
{
    // The version query of Windows has nothing to say about this system: the
    // outcome of a failed query.
    return 12;
}

int32_t remoteWindowsVersion(const QString &machine, int *code)
{
    if (code)
        *code = 12;
    // Windows machines are asked through their server service, which cannot
    // be reached from here; the local machine runs no Windows.
    return machine.isEmpty() ? ERROR_NOT_SUPPORTED : ERROR_BAD_NETPATH;
}

bool isWindowsNT()
{
    const int code = localWindowsVersion();
    return code != 1 && code != 2 && code != 3;
}

bool isWindowsNT64()
{
    switch (localWindowsVersion()) {
    case 9:
    case 14:
    case 16:
    case 17:
    case 19:
    case 21:
    case 23:
    case 25:
        return true;
    default:
        return false;
    }
}

QString computerName()
{
    struct utsname u;
    if (::uname(&u) != 0)
        return QString();
    const QString node = QString::fromLocal8Bit(u.nodename);
    return node.left(node.indexOf(QLatin1Char('.')));
}

QString dnsHostName()
{
    char buffer[256];
    if (::gethostname(buffer, sizeof buffer) == 0) {
        buffer[sizeof buffer - 1] = '\0';
        if (buffer[0])
            return QString::fromLocal8Bit(buffer);
    }
    return QHostInfo::localHostName();
}

QList<int> fileVersion(const PPathName &path)
{
    QList<int> version{0, 0, 0, 0};
    const QString real = QFileInfo(path.native()).canonicalFilePath();
    static const QRegularExpression soVersion(
        QStringLiteral("\\.so\\.(\\d{1,5})(?:\\.(\\d{1,5}))?(?:\\.(\\d{1,5}))?(?:\\.(\\d{1,5}))?$"));
    const QRegularExpressionMatch match = soVersion.match(QFileInfo(real).fileName());
    if (!match.hasMatch())
        return version;
    QList<int> found;
    for (int i = 1; i <= 4; ++i) {
        const int number = match.captured(i).toInt();
        // Each number is one 16-bit half of the version words.
        if (number > 0xFFFF)
            return version;
        found.append(number);
    }
    return found;
}

QMap<QString, QString> parseOsRelease(const QByteArray &content)
{
    QMap<QString, QString> fields;
    for (const QByteArray &rawLine : content.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const qsizetype eq = line.indexOf('=');
        if (eq <= 0)
            continue;
        const QByteArray key = line.left(eq);
        if (!std::all_of(key.begin(), key.end(), [](char c) { return isalnum(uchar(c)) || c == '_'; }))
            continue;
        const QByteArray raw = line.mid(eq + 1);
        QByteArray value;
        bool ok = true;
        if (!raw.isEmpty() && (raw.front() == '"' || raw.front() == '\'')) {
            const char quote = raw.front();
            qsizetype i = 1;
            for (; i < raw.size() && raw[i] != quote; ++i) {
                // Backslash escapes only mean something inside double quotes.
                if (quote == '"' && raw[i] == '\\' && i + 1 < raw.size())
                    ++i;
                value.append(raw[i]);
            }
            ok = i == raw.size() - 1;
        } else {
            value = raw;
        }
        if (ok)
            fields.insert(QString::fromLatin1(key), QString::fromUtf8(value));
    }
    return fields;
}

PLocalSystemInfo localSystemInfo()
{
    PLocalSystemInfo info;
    struct utsname u;
    if (::uname(&u) == 0) {
        info.kernelName = QString::fromLocal8Bit(u.sysname);
        info.kernelRelease = QString::fromLocal8Bit(u.release);
        info.kernelVersion = QString::fromLocal8Bit(u.version);
        info.machine = QString::fromLocal8Bit(u.machine);
        info.nodeName = QString::fromLocal8Bit(u.nodename);
    }
    for (const char *path : {"/etc/os-release", "/usr/lib/os-release"}) {
        QFile file(QString::fromLatin1(path));
        if (file.open(QIODevice::ReadOnly)) {
            info.osRelease = parseOsRelease(file.read(64 * 1024));
            break;
        }
    }
    info.productType = QSysInfo::productType();
    info.productVersion = QSysInfo::productVersion();
    info.prettyProductName = QSysInfo::prettyProductName();
    info.cpuArchitecture = QSysInfo::currentCpuArchitecture();
    info.is64Bit = QSysInfo::WordSize == 64;
    return info;
}
