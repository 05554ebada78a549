#pragma once
// The plug-in interface of application framework parts. The application asks
// the plug-in registry for every class whose class info "Interfaces" names
// "PFrameworkInterface", creates it through its invokable constructor and
// drives it through the start-up: parameters, actions, then the main window.

#include "TavoCore/qt/PSysInfoInterface.h"

class PApplicationPoolHlp;
class PProgParam;

class PFrameworkInterface : public PBaseInterface
{
public:
    // The application's action pool; the answer is not used.
    virtual int registerActions(PApplicationPoolHlp *pool)
    {
        Q_UNUSED(pool);
        return 1;
    }
    virtual void registerParameters(PProgParam *params) { Q_UNUSED(params); }
    // The answer is not used by the application.
    virtual bool checkParameters(PProgParam *params)
    {
        Q_UNUSED(params);
        return true;
    }
    // Called once the application's main window exists; the answer is not used.
    virtual int mainWindowCreated(QObject *mainWindow)
    {
        Q_UNUSED(mainWindow);
        return 0;
    }
};

#define PFrameworkInterface_iid "ordovix.frameworkinterface/1.0"
Q_DECLARE_INTERFACE(PFrameworkInterface, PFrameworkInterface_iid)
