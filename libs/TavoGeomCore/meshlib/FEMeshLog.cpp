#include "TavoGeomCore/meshlib/FEMeshLog.h"

#include "TavoCore/mzcom/mzComLog.h"

MZCOM_LOG_CATEGORY(s_meshLog, "tessaro.libs.TavoGeomCore.mesh");

bool FEMeshLog::enabled(int level)
{
    return mzComLogEnabled(&s_meshLog, level);
}

void FEMeshLog::write(int level, const char *file, const char *function, int line, const QString &message)
{
    if (mzComLogEnabled(&s_meshLog, level))
        mzComLogWrite(&s_meshLog, level, file, function, line, mzComStringC(message));
}

void FEMeshLog::reportAssertion(const char *condition, const char *file, const char *function, int line)
{
    const mzComStringC text(condition);
    if (mzComLogEnabled(&g_mzComCodeTrack, Trace))
        mzComLogWrite(&g_mzComCodeTrack, Trace, file, function, line, text);
    if (mzComLogEnabled(&s_meshLog, Error))
        mzComLogWrite(&s_meshLog, Error, file, function, line, text);
}
