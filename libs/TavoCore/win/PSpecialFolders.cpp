#include "TavoCore/win/PSpecialFolders.h"

#include "TavoCore/mzcom/mzComLog.h"

MZCOM_LOG_CATEGORY(s_log, "tessaro.libs.TavoCore.win.PSpecialFolders");

PSpecialFolders::PSpecialFolders() = default;

PPathName PSpecialFolders::getKnownFolder(const GUID &id) const
{
    // The known-folder function always exists here, so the older folder
    // function with its CSIDL numbers is never needed as a fallback.
    QString path;
    const int32_t result = SHGetKnownFolderPath(id, 0, &path);
    if (result == S_OK)
        return PPathName(path);
    const QString message = QStringLiteral("SHGetKnownFolderPathW failed with: KNOWNFOLDERID=%1, result=%2")
                                .arg(guidToString(id))
                                .arg(result);
    MZCOM_LOG(g_mzComCodeTrack, mzComLogTrace, message);
    MZCOM_LOG(s_log, mzComLogError, message);
    return PPathName();
}
