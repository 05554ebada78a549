#pragma once
// The page "OpenGL Informationen" of the system-information view: vendor,
// renderer, version and extensions of the machine's OpenGL, read from a
// temporary context of its own.

#include "TavoCore/qt/PSysInfoInterface.h"

class PGLSysInfo : public QObject, public PSysInfoInterface
{
    Q_OBJECT
    Q_CLASSINFO("Interfaces", "PSysInfoInterface")
    Q_INTERFACES(PSysInfoInterface)

public:
    Q_INVOKABLE PGLSysInfo();
    ~PGLSysInfo() override;

    QObject *object() override;
    QString title() override;
    // Nine lines: the title, then a label line and a value line for each
    // string; without OpenGL the value lines say that it is not available.
    QStringList information() override;

    // A label line and a value line; a null value reads as not available.
    static void appendInfoLine(QStringList &lines, const QString &label, const char *value);
};
