#pragma once
// The page "Filesystem-Mounts" of the system-information dialog: the mounts
// in force, one line each.

#include "TavoCore/qt/PSysInfoInterface.h"

class PFileSysInfo : public QObject, public PSysInfoInterface
{
    Q_OBJECT
    Q_CLASSINFO("Interfaces", "PSysInfoInterface")
    Q_INTERFACES(PSysInfoInterface)
public:
    Q_INVOKABLE PFileSysInfo();
    ~PFileSysInfo() override;

    QObject *object() override;
    QString title() override;
    QStringList information() override;
};
