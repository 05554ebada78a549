#pragma once
// Crash reports of guarded regions. Code that runs inside a guarded region
// and crashes (a bad memory access, a bus error, an arithmetic or illegal
// instruction fault, a stack overflow) does not end the process: a signal
// handler writes a crash report - signal, backtrace, module map - into
// "$TESSARO_USER/minidumps", keeps the ten newest reports, and the region is
// left as if it had returned, with the crash's exception code kept for the
// thread. Crashes outside guarded regions are left to the handlers that were
// there before.
//
// Reports are named "minidump_<application>_<year>_<month>_<day>_<hour>_
// <minute>_<second>_<millisecond>.dmp" after the local time of the crash,
// numbers without leading zeros.
//
// Leaving a region by a crash skips the destructors of the frames in
// between, as a structured-exception handler does; the region's caller
// decides how to go on.

#include <QDateTime>
#include <QString>

#include <csignal>
#include <cstdint>
#include <sys/types.h>

// Exception codes kept for the thread whose guarded region crashed.
constexpr int32_t STATUS_ACCESS_VIOLATION = int32_t(0xC0000005u);
constexpr int32_t STATUS_IN_PAGE_ERROR = int32_t(0xC0000006u);
constexpr int32_t STATUS_ILLEGAL_INSTRUCTION = int32_t(0xC000001Du);
constexpr int32_t STATUS_FLOAT_DIVIDE_BY_ZERO = int32_t(0xC000008Eu);
constexpr int32_t STATUS_FLOAT_INVALID_OPERATION = int32_t(0xC0000090u);
constexpr int32_t STATUS_INTEGER_DIVIDE_BY_ZERO = int32_t(0xC0000094u);
constexpr int32_t STATUS_INTEGER_OVERFLOW = int32_t(0xC0000095u);
constexpr int32_t STATUS_STACK_OVERFLOW = int32_t(0xC00000FDu);

// What a signal handler knows about a crash.
struct PCrashContext
{
    int signalNumber = 0;
    const siginfo_t *signalInfo = nullptr;
    const void *machineContext = nullptr; // ucontext_t
};

// Recorded in every later report (1 until set).
void setMiniDumpType(int type);
int miniDumpType();

// Takes the report folder (the maker's user folder expanded), the
// application name and the local time offset now, so that the signal
// handler needs neither allocation nor locks. Guarded regions do it on their
// first entry; call it again after those have changed.
void prepareCrashReports();

// Runs fn(context) in a guarded region: true when it returned, false when it
// crashed (report written, exception code kept). Regions nest.
bool runCrashGuarded(void (*fn)(void *), void *context);
template <class F> bool runCrashGuarded(F &&f)
{
    using Fn = std::remove_reference_t<F>;
    return runCrashGuarded([](void *c) { (*static_cast<Fn *>(c))(); }, static_cast<void *>(&f));
}

// The exception filter of guarded regions: keeps the code as the thread's
// last exception code, writes a report of this process and returns 1 (the
// region's handler runs).
int crashDumpFilter(const PCrashContext *crash, int32_t exceptionCode);
// The last exception code of a crash in a guarded region of this thread, 0
// when none.
int32_t lastExceptionCode();
// The exception code of a crash signal.
int32_t exceptionCodeOfSignal(int signalNumber, const siginfo_t *info);

// Gives the calling thread, once, an alternate signal stack of at least
// 32,000 bytes so that even a stack overflow can be reported. A thread that
// has one already keeps it.
void ensureStackGuarantee();
// After a stack overflow: nothing to restore here, since the kernel keeps the
// stack's guard gap; kept for the handlers of guarded regions.
void recoverStackOverflow();

// Writes a report of a process: with a crash context, of the crash on the
// calling thread; without one, of the calling thread's current stack when
// pid is this process, else the module map only. Then deletes all but the
// ten newest "*.dmp" files of the folder. Safe to call from a signal handler
// once prepareCrashReports() has run.
void writeMiniDump(const PCrashContext *crash, pid_t pid);

// The report file name for an application and a local time.
QString miniDumpFileName(const QString &applicationName, const QDateTime &localTime);
// The folder reports are written to, as prepared.
QString miniDumpFolder();
