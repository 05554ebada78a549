#include "TavoCore/qt/QRVMapiMailSenderC.h"

#include "TavoCore/qt/PPathName.h"
#include "TavoCore/translate/ptranslate.h"

#include <QByteArray>

#include <vector>

namespace {

const char kModule[] = "npordoscope";
const char kCrlf[] = "\r\n";

QString tr(const char *germanText)
{
    return translateText(QString::fromUtf8(germanText), QLatin1String(kModule));
}

const char *logonLine(uint32_t code)
{
    switch (code) {
    case MAPI_USER_ABORT:
        return "Der Vorgang wurde vom Benutzer abgebrochen.";
    case MAPI_E_FAILURE:
        return "Ein oder mehrere Fehler sind während der Anmeldung aufgetreten.";
    case MAPI_E_LOGIN_FAILURE:
        return "Es steht keine Standardanmeldung zur Verfügung und der Benutzer konnte sich nicht erfolgreich "
               "anmelden.";
    case MAPI_E_INSUFFICIENT_MEMORY:
        return "Es steht nicht genügend freier Speicher zur Verfügung.";
    case MAPI_E_TOO_MANY_SESSIONS:
        return "Es sind zu viele Sitzungen gleichzeitig geöffnet.";
    default:
        return "Unbekannter Fehler.";
    }
}

const char *logoffLine(uint32_t code)
{
    switch (code) {
    case MAPI_E_FAILURE:
        return "Ein oder mehrere Fehler sind während der Abmeldung aufgetreten.";
    case MAPI_E_INSUFFICIENT_MEMORY:
        return "Es steht nicht genügend freier Speicher zur Verfügung.";
    case MAPI_E_INVALID_SESSION:
        return "Die Sitzung ist ungültig.";
    default:
        return "Unbekannter Fehler.";
    }
}

const char *sendLine(uint32_t code)
{
    switch (code) {
    case MAPI_USER_ABORT:
        return "Der Vorgang wurde vom Benutzer abgebrochen.";
    case MAPI_E_FAILURE:
        return "Ein oder mehrere Fehler sind aufgetreten.";
    case MAPI_E_LOGIN_FAILURE:
        return "Es steht keine Standardanmeldung zur Verfügung und der Benutzer konnte sich nicht erfolgreich "
               "anmelden.";
    case MAPI_E_INSUFFICIENT_MEMORY:
        return "Es steht nicht genügend freier Speicher zur Verfügung.";
    case MAPI_E_TOO_MANY_FILES:
        return "Es wurden zu viele Dateianhänge angegeben.";
    case MAPI_E_TOO_MANY_RECIPIENTS:
        return "Es wurden zu viele Empfänger angegeben.";
    case MAPI_E_ATTACHMENT_NOT_FOUND:
        return "Der angegebene Dateianhang wurde nicht gefunden.";
    case MAPI_E_ATTACHMENT_OPEN_FAILURE:
        return "Der angegebene Dateianhang konnte nicht geöffnet werden.";
    case MAPI_E_UNKNOWN_RECIPIENT:
        return "Es wurde ein unbekannter Empfänger angegeben.";
    case MAPI_E_TEXT_TOO_LARGE:
        return "Der Text in der Nachricht ist zu lang.";
    case MAPI_E_AMBIGUOUS_RECIPIENT:
        return "Der Empfänger ist nicht eindeutig.";
    case MAPI_E_INVALID_RECIPS:
        return "Eine oder mehrere Empfängeradressen sind ungültig.";
    default:
        return "Unbekannter Fehler.";
    }
}

} // namespace

QRVMapiMailSenderC::QRVMapiMailSenderC()
{
    SimpleMapiEntryPoints entries;
    const bool loaded = loadSimpleMapi(&entries);
    init(entries, loaded);
}

QRVMapiMailSenderC::QRVMapiMailSenderC(const SimpleMapiEntryPoints &entries)
{
    init(entries, entries.isUsable());
}

QRVMapiMailSenderC::~QRVMapiMailSenderC()
{
    m_session = 0;
    m_entries = SimpleMapiEntryPoints();
}

void QRVMapiMailSenderC::init(const SimpleMapiEntryPoints &entries, bool loaded)
{
    if (loaded) {
        m_entries = entries;
        return;
    }
    m_available = false;
    m_errorText = tr("Initialisierung fehlgeschlagen! MAPI wurde nicht gefunden!");
    m_error = true;
}

void QRVMapiMailSenderC::appendLine(const QString &text)
{
    m_errorText += text + QLatin1String(kCrlf);
}

void QRVMapiMailSenderC::appendSystemError(const QString &line)
{
    m_error = true;
    appendLine(tr("Fehler vom E-Mail-System:"));
    appendLine(line);
}

uint32_t QRVMapiMailSenderC::logon()
{
    if (!m_available)
        return 1;
    m_error = false;
    m_errorText.clear();
    if (m_session) {
        m_error = true;
        appendLine(tr("Der Benutzer ist bereits angemeldet."));
        return 0;
    }
    const uint32_t result = m_entries.logon(0, nullptr, nullptr, MAPI_LOGON_UI | MAPI_NEW_SESSION, 0, &m_session);
    if (result != SUCCESS_SUCCESS)
        appendSystemError(tr(logonLine(result)));
    return result;
}

uint32_t QRVMapiMailSenderC::logoff()
{
    if (!m_available)
        return 1;
    m_error = false;
    m_errorText.clear();
    if (!m_session) {
        m_error = true;
        appendLine(tr("Der Benutzer ist nicht angemeldet."));
        return MAPI_E_INVALID_SESSION;
    }
    const uint32_t result = m_entries.logoff(m_session, 0, 0, 0);
    if (result == SUCCESS_SUCCESS)
        m_session = 0;
    else
        appendSystemError(tr(logoffLine(result)));
    return result;
}

uint32_t QRVMapiMailSenderC::sendMail(const QString &to, const QString &subject, const QString &text,
                                      const QStringList &attachments)
{
    if (!m_available)
        return 1;
    if (!m_session) {
        m_error = true;
        appendLine(tr("Der Benutzer ist nicht angemeldet."));
        return MAPI_E_INVALID_SESSION;
    }

    // The texts in the local 8-bit code page, alive for the call.
    QByteArray subjectText = subject.toLocal8Bit();
    QByteArray noteText = text.toLocal8Bit();
    QByteArray recipientName = to.toLocal8Bit();
    QByteArray recipientAddress = (QLatin1String("SMTP:") + to).toLocal8Bit();
    MapiRecipDesc recipient = {};
    recipient.ulRecipClass = MAPI_TO;
    recipient.lpszName = recipientName.data();
    recipient.lpszAddress = recipientAddress.data();
    // The mail program fills in the sender.
    MapiRecipDesc originator = {};
    originator.ulRecipClass = MAPI_ORIG;

    std::vector<QByteArray> paths, names;
    paths.reserve(size_t(attachments.size()));
    names.reserve(size_t(attachments.size()));
    std::vector<MapiFileDesc> files(size_t(attachments.size()));
    for (qsizetype i = 0; i < attachments.size(); ++i) {
        const PPathName path(attachments.at(i));
        paths.push_back(path.native().toLocal8Bit());
        names.push_back(path.name().native().toLocal8Bit());
        MapiFileDesc &file = files[size_t(i)];
        file.nPosition = 0xFFFFFFFFu;
        file.lpszPathName = paths.back().data();
        file.lpszFileName = names.back().data();
    }

    MapiMessage message = {};
    message.lpszSubject = subjectText.data();
    message.lpszNoteText = noteText.data();
    message.lpOriginator = &originator;
    message.nRecipCount = 1;
    message.lpRecips = &recipient;
    message.nFileCount = uint32_t(files.size());
    message.lpFiles = files.empty() ? nullptr : files.data();

    const uint32_t result = m_entries.sendMail(m_session, 0, &message, MAPI_LOGON_UI | MAPI_DIALOG, 0);
    if (result != SUCCESS_SUCCESS) {
        appendSystemError(result == MAPI_E_BAD_RECIPTYPE
                              ? QStringLiteral("The type of a recipient was not MAPI_TO, MAPI_CC, or MAPI_BCC. "
                                               "No message was sent.")
                              : tr(sendLine(result)));
    }
    return result;
}

uint32_t QRVMapiMailSenderC::sendMail(const QString &to, const QString &subject, const QString &text,
                                      const QString &attachment)
{
    return sendMail(to, subject, text, QStringList{attachment});
}

bool QRVMapiMailSenderC::isAvailable() const
{
    return m_available;
}

bool QRVMapiMailSenderC::hasError() const
{
    return m_error;
}

QString QRVMapiMailSenderC::errorText() const
{
    return m_errorText;
}
