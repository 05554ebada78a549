#pragma once
// Hands mail to the user's own mail program through Simple MAPI: logon,
// sending (the mail program shows the message for the user to send) and
// logoff, with German error texts for the user, translated for the module
// "npordoscope". Without Simple MAPI - always on this system - every
// operation returns 1 at once and the error text tells that MAPI was not
// found.

#include "platform/win32/mapi.h"

#include <QString>
#include <QStringList>

class QRVMapiMailSenderC
{
public:
    // Loads Simple MAPI.
    QRVMapiMailSenderC();
    // Uses the given entry points in place of a loaded library.
    explicit QRVMapiMailSenderC(const SimpleMapiEntryPoints &entries);
    // Neither logs off nor unloads anything.
    ~QRVMapiMailSenderC();

    // Result codes are Simple MAPI's. Logon and logoff start the error text
    // anew; sendMail appends to it.
    uint32_t logon();
    uint32_t logoff();
    uint32_t sendMail(const QString &to, const QString &subject, const QString &text,
                      const QStringList &attachments);
    uint32_t sendMail(const QString &to, const QString &subject, const QString &text, const QString &attachment);

    bool isAvailable() const;
    bool hasError() const;
    QString errorText() const;

private:
    QRVMapiMailSenderC(const QRVMapiMailSenderC &) = delete;
    QRVMapiMailSenderC &operator=(const QRVMapiMailSenderC &) = delete;

    void init(const SimpleMapiEntryPoints &entries, bool loaded);
    void appendLine(const QString &germanText);
    void appendSystemError(const QString &line);

    LHANDLE m_session = 0;
    SimpleMapiEntryPoints m_entries;
    bool m_available = true;
    bool m_error = false;
    QString m_errorText;
};
