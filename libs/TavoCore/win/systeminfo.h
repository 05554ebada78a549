#pragma once
// Operating-system queries: the classification of a Windows version into one
// small code, the facts of the local Linux system, the computer and host
// names, and file version numbers.

#include "TavoCore/qt/PPathName.h"

#include <QList>
#include <QMap>
#include <QString>

#include <cstdint>

// Version codes: 1 95, 2 98, 3 Me, 4 NT 3, 5 NT 4.0, 6 2000, 7 XP, 8 and 14
// Server 2003 (32/64-bit), 9 XP x64, 10 and 17 Vista, 15 and 16 Server 2008,
// 18 and 19 Windows 7, 20 and 21 Server 2008 R2, 22 and 23 Windows 8, 24 and
// 25 Server 2012, 11 NT 4.x with x not 0, 12 anything else (13 is unused).
int classifyWindowsVersion(int major, int minor, bool isNT, bool isServer, bool is64);

// The code of this machine: 12, since it runs no Windows.
int localWindowsVersion();
// Sets code to the version code of another machine and returns the Win32
// result of the query; here it always fails (code 12), as no Windows server
// service can be asked from this system.
int32_t remoteWindowsVersion(const QString &machine, int *code);
bool isWindowsNT();
bool isWindowsNT64();

// The short name of this machine (its host name up to the first dot); empty
// when it cannot be read.
QString computerName();
// The host name of this machine; Qt's local host name when it cannot be read.
QString dnsHostName();

// The version of a file as four numbers: major, minor, build, revision. Files
// here carry no version resource; a shared library tells its version by its
// real name ("libname.so.1.2.3", also through a symbolic link). Four zeros
// for every other file.
QList<int> fileVersion(const PPathName &path);

// What the local system tells about itself.
struct PLocalSystemInfo
{
    // uname
    QString kernelName;    // "Linux"
    QString kernelRelease; // "6.1.0-13-amd64"
    QString kernelVersion;
    QString machine; // "x86_64"
    QString nodeName;
    // /etc/os-release (or /usr/lib/os-release), every field as given
    QMap<QString, QString> osRelease;
    // QSysInfo
    QString productType;
    QString productVersion;
    QString prettyProductName;
    QString cpuArchitecture;
    bool is64Bit = false;
};
PLocalSystemInfo localSystemInfo();

// The fields of an os-release file: KEY=value lines, values optionally in
// single or double quotes with backslash escapes; comments and malformed
// lines are skipped.
QMap<QString, QString> parseOsRelease(const QByteArray &content);
