#pragma once
// The application part "InputDevices": the framework creates it through the
// plug-in registry and hands it the main window, which becomes the parent of
// the presentation dock.

#include "TavoCore/qt/PFrameworkInterface.h"
#include "TavoGui/PApplicationPart.h"

class PInputDevicesPart : public PApplicationPart, public PFrameworkInterface
{
    Q_OBJECT
    Q_CLASSINFO("Interfaces", "PFrameworkInterface")
    Q_INTERFACES(PFrameworkInterface)

public:
    Q_INVOKABLE PInputDevicesPart();
    ~PInputDevicesPart() override;

    QObject *object() override { return this; }
    int mainWindowCreated(QObject *mainWindow) override;

public slots:
    void onAppInitialized();
};
