#pragma once
// Log categories and the log service. Every source file holds static category
// records; a call site registers its record with the log service the first
// time, builds its message only when its level passes the record's cached
// level, and hands it to the service. The log service of this library is the
// silent one: registration switches a category off and write discards.
//
// In a source file:
//     MZCOM_LOG_CATEGORY(s_log, "tessaro.libs.TavoCore.qt");
//     ...
//     MZCOM_LOG(s_log, mzComLogDebug, QStringLiteral("opened %1").arg(name));
// The message expression is evaluated only when the level passes.

#include "TavoCore/mzcom/mzComString.h"

#include <QString>
#include <QStringList>


// A category record: plain constant-initialised data, usable before any
// constructor of the library ran.
struct mzComLogCategory {
    // -2: not registered yet; otherwise the lowest message level that passes.
    int32_t cachedLevel;
    const char *name;
};

enum mzComLogLevel : int32_t {
    mzComLogNotRegistered = -2,
    mzComLogTrace = 5000,
    mzComLogDebug = 10000,
    mzComLogInfo = 20000,
    mzComLogWarn = 30000,
    mzComLogError = 40000,
    mzComLogFatal = 50000,
    mzComLogOff = 100000,
};

// "TRACE" ... "OFF", read without regard to case; unknown names read as 100000.
int32_t mzComLogLevelFromName(const QString &name);
// The name of a level; a value outside the table has the empty name.
QString mzComLogLevelName(int32_t level);

struct mzILogService : mzIUnknown {
    MZCOM_INTERFACE(mzILogService)
    virtual unsigned registerLevel(mzComLogCategory *category) = 0;
    virtual unsigned start() = 0;
    virtual unsigned write(mzComLogCategory *category, int level, const char *sourcePath,
                           const char *function, int line, const mzComStringC &message) = 0;
    virtual unsigned traceMessage(const char *where, int line, const mzComStringC &text) = 0;
    virtual unsigned traceEnterLeave(const char *where, int line, int leave,
                                     const mzComStringC &text) = 0;
    virtual unsigned traceException(const char *where, int line) = 0;
    virtual unsigned startTrace() = 0;
    virtual unsigned toggleThreadFlag(bool *out) = 0;
    virtual unsigned unregisterLevel(mzComLogCategory *category) = 0;

protected:
    ~mzILogService() = default;
};

// The process-wide log service (no reference added; never released).
unsigned mzComGetLogService(mzILogService **out);
mzILogService *mzComLogService();

unsigned mzComLogRegisterLevel(mzComLogCategory *category);
void mzComLogWrite(mzComLogCategory *category, int level, const char *sourcePath,
                   const char *function, int line, const mzComStringC &message);
// A record still at -2 is left alone and -2 returned without the service.
int mzComLogReleaseLevel(mzComLogCategory *category);
void mzComLogResetLevel(mzComLogCategory *category);

// The by-name operations the preference page and scripts call; the silent
// service knows no categories.
QStringList mzComLogCategoryNames();
int mzComLogCategoryLevel(const QString &name);
void mzComLogSetCategoryLevel(const QString &name, int level);
int mzComLogDefaultLevel();
bool mzComLogActivate(bool on);

// Flips the calling thread's trace flag and returns its new value.
bool toggleThreadTraceFlag();

// The check a call site makes: registers a fresh record, then compares.
inline bool mzComLogEnabled(mzComLogCategory *category, int level)
{
    int32_t cached = __atomic_load_n(&category->cachedLevel, __ATOMIC_RELAXED);
    if (cached == mzComLogNotRegistered) {
        mzComLogRegisterLevel(category);
        cached = __atomic_load_n(&category->cachedLevel, __ATOMIC_RELAXED);
    }
    return cached <= level;
}

// Returns a static record to -2 when the library's statics are destroyed.
class mzComLogReleaseAtExit
{
public:
    explicit mzComLogReleaseAtExit(mzComLogCategory *category) : m_category(category) {}
    ~mzComLogReleaseAtExit() { mzComLogReleaseLevel(m_category); }

private:
    mzComLogCategory *m_category;
};

#define MZCOM_LOG_CATEGORY(var, categoryName)                                                      \
    static mzComLogCategory var = {mzComLogNotRegistered, categoryName};                           \
    static const mzComLogReleaseAtExit var##_releaseAtExit(&var)

#define MZCOM_LOG(category, level, message)                                                        \
    do {                                                                                           \
        if (mzComLogEnabled(&(category), (level)))                                                 \
            mzComLogWrite(&(category), (level), __FILE__, __PRETTY_FUNCTION__, __LINE__,           \
                          mzComStringC(message));                                                  \
    } while (0)

// The shared code-trace category.
extern mzComLogCategory g_mzComCodeTrack;
