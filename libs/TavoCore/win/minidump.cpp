#include "TavoCore/win/minidump.h"

#include "TavoCore/mzcom/mzComResolver.h"

#include <QCoreApplication>
#include <QFile>
#include <QMutex>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csetjmp>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

// Everything the signal handler reaches is async-signal-safe: fixed buffers,
// plain system calls, no allocation and no locks.

namespace {

const int kKeptReports = 10;
const int kGuardedSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};

// ---------------------------------------------------------------------------
// Text in a fixed buffer

class SafeText
{
public:
    SafeText(char *buffer, size_t capacity) : m_buffer(buffer), m_capacity(capacity) { m_buffer[0] = '\0'; }

    SafeText &str(const char *s)
    {
        while (*s && m_size + 1 < m_capacity)
            m_buffer[m_size++] = *s++;
        m_buffer[m_size] = '\0';
        return *this;
    }
    SafeText &dec(long long value, int minDigits = 1)
    {
        char digits[24];
        int n = 0;
        unsigned long long v = value < 0 ? 0ULL - static_cast<unsigned long long>(value) : value;
        do {
            digits[n++] = char('0' + v % 10);
            v /= 10;
        } while (v);
        while (n < minDigits)
            digits[n++] = '0';
        if (value < 0)
            digits[n++] = '-';
        return reversed(digits, n);
    }
    SafeText &hex(unsigned long long value, int minDigits = 1)
    {
        char digits[20];
        int n = 0;
        do {
            digits[n++] = "0123456789ABCDEF"[value & 15];
            value >>= 4;
        } while (value);
        while (n < minDigits)
            digits[n++] = '0';
        return reversed(digits, n);
    }
    const char *text() const { return m_buffer; }
    size_t size() const { return m_size; }

private:
    SafeText &reversed(const char *digits, int n)
    {
        char out[24];
        for (int i = 0; i < n; ++i)
            out[i] = digits[n - 1 - i];
        out[n] = '\0';
        return str(out);
    }

    char *m_buffer;
    size_t m_capacity;
    size_t m_size = 0;
};

void writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        data += written;
        size -= size_t(written);
    }
}

void writeText(int fd, const SafeText &text)
{
    writeAll(fd, text.text(), text.size());
}

// ---------------------------------------------------------------------------
// Local time without the C library's time zone lock

struct CivilTime
{
    long long year;
    int month, day, hour, minute, second, millisecond;
};

CivilTime civilTime(long long secondsSinceEpoch, int millisecond)
{
    long long days = secondsSinceEpoch / 86400;
    long long rest = secondsSinceEpoch % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Days to year, month and day (proleptic Gregorian calendar).
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long mp = (5 * dayOfYear + 2) / 153;
    CivilTime t;
    t.day = int(dayOfYear - (153 * mp + 2) / 5 + 1);
    t.month = int(mp < 10 ? mp + 3 : mp - 9);
    t.year = yearOfEra + era * 400 + (t.month <= 2 ? 1 : 0);
    t.hour = int(rest / 3600);
    t.minute = int(rest / 60 % 60);
    t.second = int(rest % 60);
    t.millisecond = millisecond;
    return t;
}

// ---------------------------------------------------------------------------
// What reports need, prepared outside signal handlers. Two records, one of
// them published, so that preparing again never changes what a handler on
// another thread is reading.

struct ReportSetup
{
    char folder[PATH_MAX];
    char application[256];
    long gmtOffset;
};

ReportSetup g_setups[2];
std::atomic<const ReportSetup *> g_setup{nullptr};
QBasicMutex g_prepareMutex;
std::atomic<int> g_dumpType{1};

void copyTruncated(char *target, size_t capacity, const QByteArray &text)
{
    const size_t n = std::min(size_t(text.size()), capacity - 1);
    std::memcpy(target, text.constData(), n);
    target[n] = '\0';
}

CivilTime localNow(const ReportSetup &setup)
{
    struct timespec ts;
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return civilTime(ts.tv_sec + setup.gmtOffset, int(ts.tv_nsec / 1000000));
}

// "minidump_<application>_<y>_<m>_<d>_<h>_<min>_<s>_<ms>.dmp"
void appendFileName(SafeText &out, const char *application, const CivilTime &t)
{
    out.str("minidump_").str(application).str("_").dec(t.year).str("_").dec(t.month).str("_").dec(t.day);
    out.str("_").dec(t.hour).str("_").dec(t.minute).str("_").dec(t.second).str("_").dec(t.millisecond).str(".dmp");
}

const char *signalName(int signal)
{
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGFPE:
        return "SIGFPE";
    case SIGILL:
        return "SIGILL";
    case SIGABRT:
        return "SIGABRT";
    case SIGTRAP:
        return "SIGTRAP";
    default:
        return "signal";
    }
}

// The executable mappings of /proc/<pid>/maps: enough to place every address
// of the backtrace in its module.
void writeModuleMap(int fd, pid_t pid)
{
    char pathBuffer[64];
    SafeText path(pathBuffer, sizeof pathBuffer);
    path.str("/proc/").dec(pid).str("/maps");
    const int maps = ::open(path.text(), O_RDONLY | O_CLOEXEC);
    if (maps < 0) {
        writeAll(fd, "(not readable)\n", 15);
        return;
    }
    char chunk[2048];
    char line[512];
    size_t lineSize = 0;
    bool truncated = false;
    auto flushLine = [&]() {
        // "start-end perms offset device inode path": executable ones only.
        const char *space = static_cast<const char *>(std::memchr(line, ' ', lineSize));
        if (space && size_t(space - line) + 3 < lineSize && space[3] == 'x') {
            writeAll(fd, line, lineSize);
            writeAll(fd, "\n", 1);
        }
        lineSize = 0;
        truncated = false;
    };
    for (;;) {
        const ssize_t n = ::read(maps, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        for (ssize_t i = 0; i < n; ++i) {
            if (chunk[i] == '\n')
                flushLine();
            else if (lineSize < sizeof line)
                line[lineSize++] = chunk[i];
            else
                truncated = true;
        }
    }
    if (lineSize)
        flushLine();
    (void)truncated;
    ::close(maps);
}

void writeReport(int fd, const PCrashContext *crash, pid_t pid, const ReportSetup &setup, const CivilTime &t)
{
    char buffer[768];
    SafeText text(buffer, sizeof buffer);
    text.str("Crash report\nApplication: ").str(setup.application).str("\nProcess: ").dec(pid);
    if (pid == ::getpid())
        text.str("\nThread: ").dec(long(::syscall(SYS_gettid)));
    text.str("\nTime: ").dec(t.year, 4).str("-").dec(t.month, 2).str("-").dec(t.day, 2).str(" ").dec(t.hour, 2);
    text.str(":").dec(t.minute, 2).str(":").dec(t.second, 2).str(".").dec(t.millisecond, 3);
    text.str("\nDump type: ").dec(g_dumpType.load(std::memory_order_relaxed)).str("\n");
    if (crash && crash->signalNumber) {
        text.str("Signal: ").dec(crash->signalNumber).str(" (").str(signalName(crash->signalNumber)).str(")\n");
        if (crash->signalInfo) {
            text.str("Signal code: ").dec(crash->signalInfo->si_code).str("\nAddress: 0x");
            text.hex(reinterpret_cast<uintptr_t>(crash->signalInfo->si_addr), 16).str("\n");
        }
        text.str("Exception code: 0x")
            .hex(uint32_t(exceptionCodeOfSignal(crash->signalNumber, crash->signalInfo)), 8)
            .str("\n");
    }
    writeText(fd, text);

    if (pid == ::getpid()) {
        writeAll(fd, "\nBacktrace:\n", 12);
        void *frames[128];
        const int n = ::backtrace(frames, 128);
        ::backtrace_symbols_fd(frames, n, fd);
    }
    writeAll(fd, "\nModules:\n", 10);
    writeModuleMap(fd, pid);
}

// ---------------------------------------------------------------------------
// Keeping the newest reports

struct linux_dirent64_
{
    uint64_t d_ino;
    int64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[1];
};

struct ReportKey
{
    long long mtime;
    char name[256];
};

// Newer first; equal times by name.
bool newer(const ReportKey &a, const ReportKey &b)
{
    if (a.mtime != b.mtime)
        return a.mtime > b.mtime;
    return std::strcmp(a.name, b.name) > 0;
}

// Calls f(key) for every regular "*.dmp" file of the folder.
template <class F> void forEachReport(int dirFd, F &&f)
{
    ::lseek(dirFd, 0, SEEK_SET);
    alignas(8) char buffer[2048];
    for (;;) {
        const long n = ::syscall(SYS_getdents64, dirFd, buffer, sizeof buffer);
        if (n <= 0)
            return;
        for (long pos = 0; pos < n;) {
            const auto *entry = reinterpret_cast<const linux_dirent64_ *>(buffer + pos);
            pos += entry->d_reclen;
            const size_t len = std::strlen(entry->d_name);
            if (len < 4 || len >= sizeof(ReportKey::name) || std::strcmp(entry->d_name + len - 4, ".dmp") != 0)
                continue;
            struct stat st;
            if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
                continue;
            ReportKey key;
            key.mtime = (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
            std::memcpy(key.name, entry->d_name, len + 1);
            f(key);
        }
    }
}

void pruneReports(const char *folder)
{
    const int dirFd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return;
    // The ten newest, newest first.
    ReportKey newest[kKeptReports];
    int kept = 0;
    int total = 0;
    forEachReport(dirFd, [&](const ReportKey &key) {
        ++total;
        int at = kept;
        while (at > 0 && newer(key, newest[at - 1]))
            --at;
        if (at >= kKeptReports)
            return;
        const int last = std::min(kept, kKeptReports - 1);
        for (int i = last; i > at; --i)
            newest[i] = newest[i - 1];
        newest[at] = key;
        kept = std::min(kept + 1, kKeptReports);
    });
    if (total > kKeptReports) {
        const ReportKey &oldestKept = newest[kKeptReports - 1];
        forEachReport(dirFd, [&](const ReportKey &key) {
            if (newer(oldestKept, key))
                ::unlinkat(dirFd, key.name, 0);
        });
    }
    ::close(dirFd);
}

// ---------------------------------------------------------------------------
// Guarded regions

struct GuardFrame
{
    sigjmp_buf jump;
    GuardFrame *outer;
};

// Initial-exec: the handler must not make a thread's storage on first use.
__attribute__((tls_model("initial-exec"))) thread_local GuardFrame *t_guard = nullptr;
__attribute__((tls_model("initial-exec"))) thread_local int32_t t_lastExceptionCode = 0;

// The calling thread's alternate signal stack, when we made it, and the low
// end of its stack for telling stack overflows.
struct ThreadStack
{
    bool asked = false;
    void *ownAltStack = nullptr;
    size_t ownAltStackSize = 0;
    uintptr_t stackLow = 0;

    ~ThreadStack()
    {
        if (!ownAltStack)
            return;
        stack_t current;
        if (::sigaltstack(nullptr, &current) == 0 && current.ss_sp == ownAltStack) {
            stack_t off = {};
            off.ss_flags = SS_DISABLE;
            ::sigaltstack(&off, nullptr);
        }
        ::munmap(ownAltStack, ownAltStackSize);
    }
};

thread_local ThreadStack t_stack;

struct sigaction g_previousActions[NSIG];

// Hands a crash outside guarded regions to whoever handled it before.
void chainToPrevious(int signal, siginfo_t *info, void *context)
{
    const struct sigaction &previous = g_previousActions[signal];
    if (previous.sa_flags & SA_SIGINFO) {
        if (previous.sa_sigaction) {
            previous.sa_sigaction(signal, info, context);
            return;
        }
    } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        previous.sa_handler(signal);
        return;
    }
    // The default action: a fault comes back at once and ends the process;
    // a sent signal is sent again.
    ::signal(signal, SIG_DFL);
    if (!info || info->si_code <= 0)
        ::raise(signal);
}

void crashSignalHandler(int signal, siginfo_t *info, void *context)
{
    const int savedErrno = errno;
    GuardFrame *frame = t_guard;
    if (!frame) {
        chainToPrevious(signal, info, context);
        errno = savedErrno;
        return;
    }
    PCrashContext crash;
    crash.signalNumber = signal;
    crash.signalInfo = info;
    crash.machineContext = context;
    crashDumpFilter(&crash, exceptionCodeOfSignal(signal, info));
    errno = savedErrno;
    siglongjmp(frame->jump, 1);
}

std::once_flag g_handlersInstalled;

void installHandlers()
{
    std::call_once(g_handlersInstalled, [] {
        if (!g_setup.load())
            prepareCrashReports();
        struct sigaction action = {};
        action.sa_sigaction = crashSignalHandler;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        for (int signal : kGuardedSignals)
            ::sigaction(signal, &action, &g_previousActions[signal]);
    });
}

class GuardRestore
{
public:
    explicit GuardRestore(GuardFrame *outer) : m_outer(outer) {}
    ~GuardRestore() { t_guard = m_outer; }

private:
    GuardFrame *m_outer;
};

} // namespace

void setMiniDumpType(int type)
{
    g_dumpType.store(type);
}

int miniDumpType()
{
    return g_dumpType.load();
}

void prepareCrashReports()
{
    QMutexLocker locker(&g_prepareMutex);
    const ReportSetup *current = g_setup.load();
    ReportSetup *next = current == &g_setups[0] ? &g_setups[1] : &g_setups[0];

    const QString folder = mzComResolve(mzComStringC("$TESSARO_USER/minidumps")).toQString();
    // Unknown user folder: no reports.
    copyTruncated(next->folder, sizeof next->folder,
                  folder.startsWith(QLatin1Char('$')) ? QByteArray() : QFile::encodeName(folder));
    QString application = QCoreApplication::applicationName();
    application.replace(QLatin1Char('/'), QLatin1Char('_'));
    copyTruncated(next->application, 200, application.toUtf8());

    const time_t now = ::time(nullptr);
    struct tm local;
    next->gmtOffset = ::localtime_r(&now, &local) ? local.tm_gmtoff : 0;

    // The first backtrace loads the unwinder, which allocates: do it here.
    void *frames[2];
    ::backtrace(frames, 2);
    g_setup.store(next);
}

bool runCrashGuarded(void (*fn)(void *), void *context)
{
    ensureStackGuarantee();
    installHandlers();
    GuardFrame frame;
    frame.outer = t_guard;
    const GuardRestore restore(frame.outer);
    if (sigsetjmp(frame.jump, 1) != 0)
        return false;
    t_guard = &frame;
    fn(context);
    return true;
}

int crashDumpFilter(const PCrashContext *crash, int32_t exceptionCode)
{
    t_lastExceptionCode = exceptionCode;
    writeMiniDump(crash, ::getpid());
    return 1;
}

int32_t lastExceptionCode()
{
    return t_lastExceptionCode;
}

int32_t exceptionCodeOfSignal(int signalNumber, const siginfo_t *info)
{
    switch (signalNumber) {
    case SIGSEGV: {
        // A fault just below the thread's stack is its overflow.
        const uintptr_t address = info ? reinterpret_cast<uintptr_t>(info->si_addr) : 0;
        const uintptr_t low = t_stack.stackLow;
        if (low && address < low + 4096 && address + (1u << 20) >= low)
            return STATUS_STACK_OVERFLOW;
        return STATUS_ACCESS_VIOLATION;
    }
    case SIGBUS:
        return STATUS_IN_PAGE_ERROR;
    case SIGILL:
        return STATUS_ILLEGAL_INSTRUCTION;
    case SIGFPE:
        switch (info ? info->si_code : 0) {
        case FPE_INTDIV:
            return STATUS_INTEGER_DIVIDE_BY_ZERO;
        case FPE_INTOVF:
            return STATUS_INTEGER_OVERFLOW;
        case FPE_FLTDIV:
            return STATUS_FLOAT_DIVIDE_BY_ZERO;
        default:
            return STATUS_FLOAT_INVALID_OPERATION;
        }
    default:
        return 0;
    }
}

void ensureStackGuarantee()
{
    ThreadStack &stack = t_stack;
    if (stack.asked)
        return;
    stack.asked = true;

    pthread_attr_t attributes;
    if (::pthread_getattr_np(::pthread_self(), &attributes) == 0) {
        void *address = nullptr;
        size_t size = 0;
        if (::pthread_attr_getstack(&attributes, &address, &size) == 0)
            stack.stackLow = reinterpret_cast<uintptr_t>(address);
        ::pthread_attr_destroy(&attributes);
    }

    stack_t current;
    if (::sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE))
        return; // the thread has one (a sanitizer's, for instance): keep it
    const long minimum = ::sysconf(_SC_SIGSTKSZ);
    const size_t size = std::max<size_t>({32000, size_t(minimum > 0 ? minimum : 0) * 4, 64 * 1024});
    void *memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (memory == MAP_FAILED)
        return;
    stack_t altStack = {};
    altStack.ss_sp = memory;
    altStack.ss_size = size;
    if (::sigaltstack(&altStack, nullptr) != 0) {
        ::munmap(memory, size);
        return;
    }
    stack.ownAltStack = memory;
    stack.ownAltStackSize = size;
}

void recoverStackOverflow()
{
    if (t_lastExceptionCode != STATUS_STACK_OVERFLOW)
        return;
    // The kernel's guard gap below the stack is never used up, so there is
    // no guard page to put back.
}

void writeMiniDump(const PCrashContext *crash, pid_t pid)
{
    const int savedErrno = errno;
    const ReportSetup *setup = g_setup.load();
    if (!setup || !setup->folder[0]) {
        errno = savedErrno;
        return;
    }
    const CivilTime now = localNow(*setup);
    ::mkdir(setup->folder, 0755);

    char pathBuffer[PATH_MAX + 320];
    SafeText path(pathBuffer, sizeof pathBuffer);
    path.str(setup->folder).str("/");
    appendFileName(path, setup->application, now);
    const int fd = ::open(path.text(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
        writeReport(fd, crash, pid, *setup, now);
        ::close(fd);
    }
    pruneReports(setup->folder);
    errno = savedErrno;
}

QString miniDumpFileName(const QString &applicationName, const QDateTime &localTime)
{
    const QDate d = localTime.date();
    const QTime t = localTime.time();
    const CivilTime civil{d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec()};
    char buffer[512];
    SafeText name(buffer, sizeof buffer);
    appendFileName(name, applicationName.toUtf8().constData(), civil);
    return QString::fromUtf8(name.text());
}

QString miniDumpFolder()
{
    const ReportSetup *setup = g_setup.load();
    return setup ? QFile::decodeName(setup->folder) : QString();
}
