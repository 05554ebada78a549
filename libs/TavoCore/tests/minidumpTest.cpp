#include "TavoCore/win/minidump.h"

#include "PConfigTestUtil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utime.h>

namespace {

TEST(MiniDump, FileNamesHaveNoLeadingZeros)
{
    EXPECT_EQ(miniDumpFileName("viewer", QDateTime(QDate(2015, 3, 2), QTime(9, 5, 3, 7))),
              "minidump_viewer_2015_3_2_9_5_3_7.dmp");
    EXPECT_EQ(miniDumpFileName("viewer", QDateTime(QDate(2014, 11, 4), QTime(7, 8, 9, 10))),
              "minidump_viewer_2014_11_4_7_8_9_10.dmp");
    EXPECT_EQ(miniDumpFileName("", QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 999))),
              "minidump__1999_12_31_23_59_59_999.dmp");
}

// Points the reports at a fresh user folder. The folder is fixed when the
// reports are prepared; later tests see the usual user folder again.
QString prepareIn(const QTemporaryDir &dir)
{
    PConfigTest::ScopedVariables user{{"TESSARO_USER", dir.path()}};
    prepareCrashReports();
    return miniDumpFolder();
}

bool userFolderIsFixed()
{
    return qEnvironmentVariableIsSet("TESSARO_USER");
}

TEST(MiniDump, KeepsTheTenNewestReports)
{
    if (userFolderIsFixed())
        GTEST_SKIP() << "TESSARO_USER is set in the environment";
    QTemporaryDir dir;
    const QString folder = prepareIn(dir);
    ASSERT_EQ(folder, dir.filePath("minidumps"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const time_t base = ::time(nullptr) - 1000;
    for (int i = 0; i < 10; ++i) {
        const QString name = QString("%1/old%2.dmp").arg(folder).arg(i);
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        struct utimbuf times = {base + i, base + i};
        ASSERT_EQ(::utime(QFile::encodeName(name).constData(), &times), 0);
    }
    // Neither a folder nor another kind of file counts.
    ASSERT_TRUE(QDir().mkpath(folder + "/folder.dmp"));
    QFile other(folder + "/notes.txt");
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();

    writeMiniDump(nullptr, ::getpid());

    QStringList reports = QDir(folder).entryList({"*.dmp"}, QDir::Files, QDir::Name);
    EXPECT_EQ(reports.size(), 10);
    EXPECT_FALSE(reports.contains("old0.dmp"));
    EXPECT_TRUE(reports.contains("old1.dmp"));
    EXPECT_TRUE(QFile::exists(folder + "/notes.txt"));
    EXPECT_TRUE(QFileInfo(folder + "/folder.dmp").isDir());
    const QStringList fresh = reports.filter("minidump_");
    ASSERT_EQ(fresh.size(), 1);

    QFile report(folder + "/" + fresh.first());
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QByteArray text = report.readAll();
    EXPECT_TRUE(text.startsWith("Crash report\n")) << text.constData();
    EXPECT_TRUE(text.contains(QString("Process: %1\n").arg(::getpid()).toLatin1()));
    EXPECT_FALSE(text.contains("Signal:"));
    EXPECT_TRUE(text.contains("\nBacktrace:\n"));
    EXPECT_TRUE(text.contains("libnpordoscope.so"));
}

int g_depth = 0;

int recurse(int n)
{
    volatile char pad[512];
    pad[0] = char(n);
    ++g_depth;
    // Deeper than any stack: ends only by the overflow.
    return n > (1 << 30) ? 0 : recurse(n + 1) + pad[0];
}

// The checks of a child process: its exit code tells the parent which failed.
int crashInChild()
{
    setMiniDumpType(2);
    // A bad access inside a guarded region comes back as a failed region.
    volatile int *bad = reinterpret_cast<int *>(uintptr_t(16));
    int inner = -1;
    const bool ran = runCrashGuarded([&] {
        // Nested regions: the innermost one catches.
        inner = runCrashGuarded([&] { *bad = 1; }) ? 1 : 0;
    });
    if (!ran || inner != 0)
        return 10;
    if (lastExceptionCode() != STATUS_ACCESS_VIOLATION)
        return 11;
    // A stack overflow as well, on the alternate stack.
    if (runCrashGuarded([] { recurse(0); }))
        return 12;
    if (lastExceptionCode() != STATUS_STACK_OVERFLOW)
        return 13;
    recoverStackOverflow();
    // And the process goes on working.
    return runCrashGuarded([] {}) ? 0 : 14;
}

TEST(MiniDump, CrashInsideAGuardedRegionWritesAReport)
{
    if (userFolderIsFixed())
        GTEST_SKIP() << "TESSARO_USER is set in the environment";
    QTemporaryDir dir;
    QCoreApplication::setApplicationName("viewer");
    const QString folder = prepareIn(dir);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(crashInChild());
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    ASSERT_EQ(WEXITSTATUS(status), 0);

    const QStringList reports = QDir(folder).entryList({"minidump_viewer_*.dmp"}, QDir::Files);
    ASSERT_GE(reports.size(), 1);
    ASSERT_LE(reports.size(), 2); // two crashes, maybe within one millisecond
    bool sawAccess = false, sawOverflow = false;
    for (const QString &name : reports) {
        QFile report(folder + "/" + name);
        ASSERT_TRUE(report.open(QIODevice::ReadOnly));
        const QByteArray text = report.readAll();
        EXPECT_TRUE(text.contains(QString("Process: %1\n").arg(child).toLatin1())) << text.constData();
        EXPECT_TRUE(text.contains("Application: viewer\n"));
        EXPECT_TRUE(text.contains("Dump type: 2\n"));
        EXPECT_TRUE(text.contains("Signal: 11 (SIGSEGV)\n"));
        EXPECT_TRUE(text.contains("\nBacktrace:\n"));
        EXPECT_TRUE(text.contains("\nModules:\n"));
        EXPECT_TRUE(text.contains("libnpordoscope.so"));
        sawAccess |= text.contains("Address: 0x0000000000000010\nException code: 0xC0000005\n");
        sawOverflow |= text.contains("Exception code: 0xC00000FD\n");
    }
    EXPECT_TRUE(sawOverflow);
    if (reports.size() == 2) {
        EXPECT_TRUE(sawAccess);
    }
}

TEST(MiniDump, StackGuaranteeIsAskedOncePerThread)
{
    std::thread([] {
        ensureStackGuarantee();
        stack_t first;
        ASSERT_EQ(::sigaltstack(nullptr, &first), 0);
        EXPECT_FALSE(first.ss_flags & SS_DISABLE);
        EXPECT_GE(first.ss_size, 32000u);
        ensureStackGuarantee();
        stack_t second;
        ASSERT_EQ(::sigaltstack(nullptr, &second), 0);
        EXPECT_EQ(first.ss_sp, second.ss_sp);
        // Nothing to do after an access violation.
        recoverStackOverflow();
    }).join();
}

TEST(MiniDump, ExceptionCodesOfSignals)
{
    siginfo_t info = {};
    info.si_code = FPE_INTDIV;
    EXPECT_EQ(exceptionCodeOfSignal(SIGFPE, &info), STATUS_INTEGER_DIVIDE_BY_ZERO);
    info.si_code = FPE_FLTINV;
    EXPECT_EQ(exceptionCodeOfSignal(SIGFPE, &info), STATUS_FLOAT_INVALID_OPERATION);
    EXPECT_EQ(exceptionCodeOfSignal(SIGILL, &info), STATUS_ILLEGAL_INSTRUCTION);
    EXPECT_EQ(exceptionCodeOfSignal(SIGBUS, &info), STATUS_IN_PAGE_ERROR);
    info.si_addr = reinterpret_cast<void *>(uintptr_t(16));
    EXPECT_EQ(exceptionCodeOfSignal(SIGSEGV, &info), STATUS_ACCESS_VIOLATION);
}

} // namespace
