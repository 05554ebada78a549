#pragma once
// Logging of the mesh library: the category "tessaro.libs.TavoGeomCore.mesh"
// and the assertion reports of the library.
//
// Assertions of the mesh library report, they do not stop: a condition is
// evaluated only while the category logs at DEBUG or finer, and a failed one
// is written with its text and source location (at TRACE to
// "tessaro.codetrack" and at ERROR to the mesh category); execution goes on
// as if it held.

#include <QString>

namespace FEMeshLog {

enum Level { Trace = 5000, Debug = 10000, Info = 20000, Warn = 30000, Error = 40000 };

// Whether messages of that level are written to the mesh category.
bool enabled(int level);
void write(int level, const char *file, const char *function, int line, const QString &message);
void reportAssertion(const char *condition, const char *file, const char *function, int line);

} // namespace FEMeshLog

#define FEMESH_LOG(level, message)                                                                    \
    do {                                                                                              \
        if (FEMeshLog::enabled(level))                                                                \
            FEMeshLog::write(level, __FILE__, Q_FUNC_INFO, __LINE__, (message));                      \
    } while (0)

#define FEMESH_ASSERT_TEXT(condition, text)                                                          \
    do {                                                                                              \
        if (FEMeshLog::enabled(FEMeshLog::Debug) && !(condition))                                     \
            FEMeshLog::reportAssertion(text, __FILE__, Q_FUNC_INFO, __LINE__);                        \
    } while (0)

#define FEMESH_ASSERT(condition) FEMESH_ASSERT_TEXT(condition, #condition)
