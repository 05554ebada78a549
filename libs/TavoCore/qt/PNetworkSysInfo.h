#pragma once
// The page "Netzwerk Informationen" of the system-information dialog: the
// machine's IP addresses with their net masks, the proxy of each scheme with
// what its host resolves to, and the proxy exceptions.

#include "TavoCore/qt/PSysInfoInterface.h"

class QNetworkAddressEntry;

class PNetworkSysInfo : public QObject, public PSysInfoInterface
{
    Q_OBJECT
    Q_CLASSINFO("Interfaces", "PSysInfoInterface")
    Q_INTERFACES(PSysInfoInterface)

public:
    Q_INVOKABLE PNetworkSysInfo();
    ~PNetworkSysInfo() override;

    QObject *object() override;
    QString title() override;
    // Reads the proxy settings anew and resolves the proxy hosts on the
    // calling thread.
    QStringList information() override;

    // The line of one local address: the address, and " / " and the net
    // mask where there is one.
    static QString addressLine(const QNetworkAddressEntry &entry);
};
