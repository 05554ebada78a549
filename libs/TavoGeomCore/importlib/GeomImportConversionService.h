#pragma once
// Script access to file conversion: "geomimport.Conversion" converts the data
// that an execution record names along the format manager's conversion path
// and keeps the result text of the last run.

#include "TavoCore/mzcom/proxyFactory.h"

class prxGeomImportConversionC : public proxyObjectC
{
public:
    const proxyClassInfoS *classTable() const override { return &s_classInfo; }
    static proxyObjectC *create() { return new prxGeomImportConversionC; }
    static const proxyClassInfoS s_classInfo;

    // False without a usable path (the response text then stays as it was),
    // else the success of the run.
    bool executeIOC(const QString &recordText, const QString &optionPagesText, const QString &sourceFormat,
                    int sourceType, const QString &targetFormat, int targetType);
    const QString &responseText() const { return m_responseText; }

private:
    QString m_responseText;
};

class prxGeomImportNoficationReceiverC : public proxyObjectC
{
public:
    prxGeomImportNoficationReceiverC(int notification = 0) : m_notification(notification) {}

    const proxyClassInfoS *classTable() const override { return &s_classInfo; }
    static const proxyClassInfoS s_classInfo;

    // 1 always; the receiver's own number sets the time-out message.
    int receiveNotification(int number, const QVariant &value);
    const QString &targetText() const { return m_targetText; }

private:
    int m_notification;
    QString m_targetText;
};
