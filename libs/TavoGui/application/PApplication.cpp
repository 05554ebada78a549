#include "TavoGui/application/PApplication.h"

#include "TavoCore/mzcom/mzComLog.h"

MZCOM_LOG_CATEGORY(s_log, "tessaro.libs.TavoGui.application");

PApplication::PApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

PApplication::~PApplication() = default;

PApplication *TavoApp()
{
    PApplication *app = qobject_cast<PApplication *>(QCoreApplication::instance());
    if (!app) {
        const QString text = QStringLiteral("Error: TavoApp called, but no PApplication active!!!");
        MZCOM_LOG(g_mzComCodeTrack, mzComLogTrace, text);
        MZCOM_LOG(s_log, mzComLogError, text);
    }
    return app;
}
