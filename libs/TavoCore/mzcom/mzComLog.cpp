#include "TavoCore/mzcom/mzComLog.h"

#include "TavoCore/mzcom/mzComBase.h"
#include "TavoCore/mzcom/mzComService.h"
#include "TavoCore/mzcom/mzComString.h"
#include "TavoCore/mzcom/mzComThreadStorage.h"
#include "TavoCore/qt/PRecursiveMutex.h"


#include <cstdlib>
#include <mutex>

mzComLogCategory g_mzComCodeTrack = {mzComLogNotRegistered, "tessaro.codetrack"};

namespace {

struct LevelName {
    const char *name;
    int32_t level;
};
const LevelName g_levels[] = {
    {"TRACE", mzComLogTrace}, {"DEBUG", mzComLogDebug}, {"INFO", mzComLogInfo},
    {"WARN", mzComLogWarn},   {"ERROR", mzComLogError}, {"FATAL", mzComLogFatal},
    {"OFF", mzComLogOff},
};

// The lock of the code-trace records; its destroyer also settles the shared
// code-trace record.
class CodeTraceLock
{
public:
    ~CodeTraceLock()
    {
        if (__atomic_load_n(&g_mzComCodeTrack.cachedLevel, __ATOMIC_RELAXED) == mzComLogNotRegistered)
            mzComLogRegisterLevel(&g_mzComCodeTrack);
    }
    PRecursiveMutex mutex;
};
typedef mzComLazyInstanceT<CodeTraceLock, -19995> CodeTraceLockInstance;

enum TraceKind { TraceEnter, TraceLeave, TraceException, TraceMessage };

// One byte per thread, flipped on every call; made 0 on first use.
bool toggleFlagInSlot(int32_t slot)
{
    void **cell = threadStorageSlot(slot);
    if (!*cell)
        *cell = new bool(false);
    bool *flag = static_cast<bool *>(*cell);
    *flag = !*flag;
    return *flag;
}

void deleteFlag(void *value)
{
    delete static_cast<bool *>(value);
}

class mzILogServiceImpl : public mzComObjectT<mzILogService>
{
public:
    mzILogServiceImpl() : m_flagSlot(allocThreadStorageSlot(&deleteFlag)) {}
    ~mzILogServiceImpl() override { freeThreadStorageSlot(m_flagSlot); }

    unsigned registerLevel(mzComLogCategory *category) override
    {
        try {
            if (category)
                mzAtomicCas32(&category->cachedLevel, mzComLogNotRegistered, mzComLogOff);
            return 0;
        } catch (...) {
            return 1;
        }
    }
    unsigned start() override { return 0; }
    unsigned write(mzComLogCategory *, int, const char *, const char *, int,
                   const mzComStringC &) override
    {
        return 0;
    }
    unsigned traceMessage(const char *where, int line, const mzComStringC &text) override
    {
        trace(TraceMessage, where, line, text.toQString());
        return 0;
    }
    unsigned traceEnterLeave(const char *where, int line, int leave, const mzComStringC &text) override
    {
        trace(leave ? TraceLeave : TraceEnter, where, line, text.toQString());
        return 0;
    }
    unsigned traceException(const char *where, int line) override
    {
        trace(TraceException, where, line, QString());
        return 0;
    }
    unsigned startTrace() override
    {
        CodeTraceLockInstance::instance();
        return 0;
    }
    unsigned toggleThreadFlag(bool *out) override
    {
        bool v = toggleFlagInSlot(m_flagSlot);
        if (out)
            *out = v;
        return 0;
    }
    unsigned unregisterLevel(mzComLogCategory *category) override
    {
        try {
            if (category) {
                int32_t seen = __atomic_load_n(&category->cachedLevel, __ATOMIC_RELAXED);
                mzAtomicCas32(&category->cachedLevel, seen, mzComLogNotRegistered);
            }
            return 0;
        } catch (...) {
            return 1;
        }
    }

private:
    void trace(TraceKind kind, const char *where, int line, const QString &detail)
    {
        PRecursiveMutexLocker guard(&CodeTraceLockInstance::instance()->mutex);
        const int level = kind == TraceException ? mzComLogError : mzComLogTrace;
        if (!mzComLogEnabled(&g_mzComCodeTrack, level))
            return;
        QString text;
        switch (kind) {
        case TraceEnter: text = QStringLiteral("Enter"); break;
        case TraceLeave: text = QStringLiteral("Leave"); break;
        case TraceException: text = QStringLiteral("Exception"); break;
        case TraceMessage: break;
        }
        if (!detail.isEmpty())
            text += QLatin1Char('(') + detail + QLatin1Char(')');
        mzComLogWrite(&g_mzComCodeTrack, level, where, "", line, mzComStringC(text));
    }

    const int32_t m_flagSlot;
};

int32_t g_traceFlagSlot = -1;
std::once_flag g_traceFlagOnce;

void freeTraceFlagSlot()
{
    freeThreadStorageSlot(g_traceFlagSlot);
}

} // namespace

int32_t mzComLogLevelFromName(const QString &name)
{
    for (const LevelName &l : g_levels)
        if (name.compare(QLatin1String(l.name), Qt::CaseInsensitive) == 0)
            return l.level;
    return mzComLogOff;
}

QString mzComLogLevelName(int32_t level)
{
    for (const LevelName &l : g_levels)
        if (l.level == level)
            return QLatin1String(l.name);
    return QString();
}

mzILogService *mzComLogService()
{
    return mzComServiceSingletonT<mzILogServiceImpl, mzILogService>::get();
}

unsigned mzComGetLogService(mzILogService **out)
{
    if (!out)
        return 1;
    *out = mzComLogService();
    return *out ? 0 : 1;
}

unsigned mzComLogRegisterLevel(mzComLogCategory *category)
{
    return mzComLogService()->registerLevel(category);
}

void mzComLogWrite(mzComLogCategory *category, int level, const char *sourcePath,
                   const char *function, int line, const mzComStringC &message)
{
    mzComLogService()->write(category, level, sourcePath, function, line, message);
}

int mzComLogReleaseLevel(mzComLogCategory *category)
{
    if (!category || __atomic_load_n(&category->cachedLevel, __ATOMIC_RELAXED) == mzComLogNotRegistered)
        return mzComLogNotRegistered;
    return int(mzComLogService()->unregisterLevel(category));
}

void mzComLogResetLevel(mzComLogCategory *category)
{
    mzComLogService()->unregisterLevel(category);
}

QStringList mzComLogCategoryNames()
{
    return QStringList();
}

int mzComLogCategoryLevel(const QString &)
{
    return 0;
}

void mzComLogSetCategoryLevel(const QString &, int) {}

int mzComLogDefaultLevel()
{
    return 0;
}

bool mzComLogActivate(bool)
{
    return true;
}

bool toggleThreadTraceFlag()
{
    std::call_once(g_traceFlagOnce, [] {
        g_traceFlagSlot = allocThreadStorageSlot(&deleteFlag);
        std::atexit(&freeTraceFlagSlot);
    });
    return toggleFlagInSlot(g_traceFlagSlot);
}
