#include "TavoCore/win/systeminfo.h"

#include "platform/win32/winerror.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(SystemInfo, ClassifiesWindowsVersions)
{
    enum { W = 0, S = 1 };
    const struct
    {
        int major, minor;
        bool nt;
        int server; // -1 either
        int is64;   // -1 either
        int code;
    } cases[] = {
        {4, 0, false, -1, -1, 1},   {4, 10, false, -1, -1, 2},  {4, 90, false, -1, -1, 3},
        {9, 10, false, -1, -1, 2},  {4, 20, false, -1, -1, 12}, {3, 51, true, -1, -1, 4},
        {4, 0, true, -1, -1, 5},    {4, 1, true, -1, -1, 11},   {5, 0, true, -1, -1, 6},
        {5, 1, true, -1, -1, 7},    {5, 2, true, S, 0, 8},      {5, 2, true, S, 1, 14},
        {5, 2, true, W, -1, 9},     {6, 0, true, W, 0, 10},     {6, 0, true, W, 1, 17},
        {6, 0, true, S, 0, 15},     {6, 0, true, S, 1, 16},     {6, 1, true, W, 0, 18},
        {6, 1, true, W, 1, 19},     {6, 1, true, S, 0, 20},     {6, 1, true, S, 1, 21},
        {6, 2, true, W, 0, 22},     {6, 2, true, W, 1, 23},     {6, 2, true, S, 0, 24},
        {6, 2, true, S, 1, 25},     {6, 3, true, -1, -1, 12},   {7, 0, true, -1, -1, 12},
        {10, 0, true, -1, -1, 12},  {5, 3, true, -1, -1, 12},   {2, 0, true, -1, -1, 12},
    };
    for (const auto &c : cases) {
        for (int server = 0; server < 2; ++server) {
            for (int is64 = 0; is64 < 2; ++is64) {
                if ((c.server >= 0 && c.server != server) || (c.is64 >= 0 && c.is64 != is64))
                    continue;
                EXPECT_EQ(classifyWindowsVersion(c.major, c.minor, c.nt, server, is64), c.code)
                    << c.major << "." << c.minor << " nt=" << c.nt << " server=" << server << " 64=" << is64;
            }
        }
    }
}

TEST(SystemInfo, LocalMachineRunsNoWindows)
{
    EXPECT_EQ(localWindowsVersion(), 12);
    EXPECT_TRUE(isWindowsNT());
    EXPECT_FALSE(isWindowsNT64());
    int code = 0;
    EXPECT_EQ(remoteWindowsVersion("server", &code), ERROR_BAD_NETPATH);
    EXPECT_EQ(code, 12);
    code = 0;
    EXPECT_NE(remoteWindowsVersion(QString(), &code), ERROR_SUCCESS);
    EXPECT_EQ(code, 12);

    const PLocalSystemInfo info = localSystemInfo();
    EXPECT_EQ(info.kernelName, "Linux");
    EXPECT_FALSE(info.kernelRelease.isEmpty());
    EXPECT_FALSE(info.machine.isEmpty());
    EXPECT_FALSE(info.productType.isEmpty());
    EXPECT_EQ(info.productType, info.osRelease.value("ID", info.productType));

    const QString name = computerName();
    EXPECT_FALSE(name.isEmpty());
    EXPECT_FALSE(name.contains('.'));
    EXPECT_TRUE(dnsHostName().startsWith(name));
}

TEST(SystemInfo, ParsesOsRelease)
{
    const QMap<QString, QString> fields = parseOsRelease(
        "# comment\n"
        "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"
        "NAME='Debian GNU/Linux'\n"
        "VERSION_ID=\"12\"\n"
        "ID=debian\n"
        "  HOME_URL=\"https://www.debian.org/\"  \n"
        "QUOTED=\"say \\\"hi\\\" \\\\ \\$x\"\n"
        "BROKEN=\"unterminated\n"
        "bad key=1\n"
        "=novalue\n"
        "EMPTY=\n");
    const QMap<QString, QString> expected{
        {"PRETTY_NAME", "Debian GNU/Linux 12 (bookworm)"},
        {"NAME", "Debian GNU/Linux"},
        {"VERSION_ID", "12"},
        {"ID", "debian"},
        {"HOME_URL", "https://www.debian.org/"},
        {"QUOTED", "say \"hi\" \\ $x"},
        {"EMPTY", ""},
    };
    EXPECT_EQ(fields, expected);
}

TEST(SystemInfo, FileVersions)
{
    QTemporaryDir dir;
    for (const char *name : {"libfoo.so.1.2.3", "libbar.so.7", "plain.dll", "libbig.so.70000.1"}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::link(dir.filePath("libfoo.so.1.2.3"), dir.filePath("libfoo.so")));
    const struct
    {
        const char *name;
        QList<int> version;
    } cases[] = {
        {"libfoo.so", {1, 2, 3, 0}},
        {"libfoo.so.1.2.3", {1, 2, 3, 0}},
        {"libbar.so.7", {7, 0, 0, 0}},
        {"plain.dll", {0, 0, 0, 0}},
        {"missing.so.1", {0, 0, 0, 0}},
        {"libbig.so.70000.1", {0, 0, 0, 0}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(fileVersion(PPathName(dir.filePath(c.name))), c.version) << c.name;
}

} // namespace
