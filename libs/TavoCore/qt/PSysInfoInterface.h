#pragma once
// The plug-in interface of the pages of the system-information dialog. The
// dialog asks the plug-in registry for every class whose class info
// "Interfaces" names "PSysInfoInterface", creates it through its invokable
// constructor and shows its title and its HTML lines.

#include <QObject>
#include <QString>
#include <QStringList>

// The base of the plug-in interfaces.
class PBaseInterface
{
public:
    virtual ~PBaseInterface() = default;
    // The implementing object.
    virtual QObject *object() = 0;
};

class PSysInfoInterface : public PBaseInterface
{
public:
    virtual QString title() = 0;
    // The lines of the page, HTML.
    virtual QStringList information() = 0;
};

#define PSysInfoInterface_iid "ordovix.sysinfointerface/1.0"
Q_DECLARE_INTERFACE(PSysInfoInterface, PSysInfoInterface_iid)
