#include "TavoOpenGL/inputdevices/PInputDevicesPart.h"

#include "TavoOpenGL/inputdevices/PInputDevices.h"

#include "TavoCore/qt/PPluginRegistry.h"
#include "TavoGui/application/PApplication.h"

#include <QMainWindow>

PInputDevicesPart::PInputDevicesPart()
    : PApplicationPart(QStringLiteral("InputDevices"))
{
    PInputDevicesGlobal::instance()->setMainWindow(nullptr);
}

PInputDevicesPart::~PInputDevicesPart() = default;

int PInputDevicesPart::mainWindowCreated(QObject *mainWindow)
{
    QMainWindow *window = qobject_cast<QMainWindow *>(mainWindow);
    PInputDevicesGlobal::instance()->setMainWindow(window);
    if (!window)
        return 0;
    if (QCoreApplication::applicationName() == QLatin1String("Ordovault")) {
        if (PApplication *app = TavoApp())
            connect(app, &PApplication::applicationInitialized, this, &PInputDevicesPart::onAppInitialized);
    }
    return 0;
}

void PInputDevicesPart::onAppInitialized()
{
}
P_REGISTER_PLUGIN_CLASS(PInputDevicesPart);
