#include "TavoCore/qt/QRVMapiMailSenderC.h"

#include "TavoCore/translate/ptranslate.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// German is the texts' own language: they come back as written.
class QRVMapiMailSender : public ::testing::Test
{
protected:
    void SetUp() override { PTranslateManager::setThreadLanguage("german"); }
    void TearDown() override { PTranslateManager::setThreadLanguage(QString()); }
};

TEST_F(QRVMapiMailSender, WithoutSimpleMapiEverythingFails)
{
    QRVMapiMailSenderC mapi;
    EXPECT_FALSE(mapi.isAvailable());
    EXPECT_TRUE(mapi.hasError());
    const QString text = QString::fromUtf8("Initialisierung fehlgeschlagen! MAPI wurde nicht gefunden!");
    EXPECT_EQ(mapi.errorText(), text);
    EXPECT_EQ(mapi.logon(), 1u);
    EXPECT_EQ(mapi.sendMail("a@example.org", "s", "t", QStringList{"/tmp/x"}), 1u);
    EXPECT_EQ(mapi.sendMail("a@example.org", "s", "t", QString("/tmp/x")), 1u);
    EXPECT_EQ(mapi.logoff(), 1u);
    EXPECT_EQ(mapi.errorText(), text);
    EXPECT_TRUE(mapi.hasError());

    // Entry points without sending count as no Simple MAPI.
    SimpleMapiEntryPoints partial;
    partial.logon = [](uintptr_t, char *, char *, uint32_t, uint32_t, LHANDLE *) -> uint32_t { return 0; };
    EXPECT_FALSE(QRVMapiMailSenderC(partial).isAvailable());
}

// A mail program behind Simple MAPI whose answers the tests choose.
struct FakeMailProgram
{
    static inline uint32_t logonResult = 0;
    static inline uint32_t logoffResult = 0;
    static inline uint32_t sendResult = 0;
    static inline uint32_t logonFlags = 0;
    static inline uint32_t sendFlags = 0;
    static inline LHANDLE sessionSeen = 0;
    static inline uint32_t fileCount = 0;
    static inline QStringList recorded;

    static uint32_t logon(uintptr_t, char *profile, char *password, uint32_t flags, uint32_t, LHANDLE *session)
    {
        logonFlags = flags;
        if (profile || password)
            return MAPI_E_FAILURE;
        if (logonResult == 0)
            *session = 0x5E55;
        return logonResult;
    }
    static uint32_t logoff(LHANDLE session, uintptr_t, uint32_t, uint32_t)
    {
        sessionSeen = session;
        return logoffResult;
    }
    static uint32_t sendMail(LHANDLE session, uintptr_t, MapiMessage *message, uint32_t flags, uint32_t)
    {
        sessionSeen = session;
        sendFlags = flags;
        recorded.clear();
        recorded << QString::fromLocal8Bit(message->lpszSubject) << QString::fromLocal8Bit(message->lpszNoteText);
        // An empty originator: the mail program names the sender.
        const MapiRecipDesc *originator = message->lpOriginator;
        EXPECT_TRUE(originator && originator->ulRecipClass == MAPI_ORIG && !originator->lpszName
                    && !originator->lpszAddress && !originator->ulEIDSize && !originator->lpEntryID);
        EXPECT_EQ(message->nFileCount == 0, message->lpFiles == nullptr);
        fileCount = message->nFileCount;
        for (uint32_t i = 0; i < message->nRecipCount; ++i) {
            const MapiRecipDesc &r = message->lpRecips[i];
            recorded << QString("%1|%2|%3").arg(r.ulRecipClass).arg(r.lpszName, r.lpszAddress);
        }
        for (uint32_t i = 0; i < message->nFileCount; ++i) {
            const MapiFileDesc &f = message->lpFiles[i];
            recorded << QString("%1|%2|%3").arg(f.nPosition).arg(f.lpszPathName, f.lpszFileName);
        }
        return sendResult;
    }

    static SimpleMapiEntryPoints entries()
    {
        logonResult = logoffResult = sendResult = 0;
        SimpleMapiEntryPoints e;
        e.logon = logon;
        e.logoff = logoff;
        e.sendMail = sendMail;
        return e;
    }
};

const QString kSystemError = QString::fromUtf8("Fehler vom E-Mail-System:\r\n");

TEST_F(QRVMapiMailSender, LogonAndLogoff)
{
    QRVMapiMailSenderC mapi(FakeMailProgram::entries());
    EXPECT_TRUE(mapi.isAvailable());
    EXPECT_FALSE(mapi.hasError());

    EXPECT_EQ(mapi.logoff(), 19u);
    EXPECT_EQ(mapi.errorText(), QString::fromUtf8("Der Benutzer ist nicht angemeldet.\r\n"));
    EXPECT_TRUE(mapi.hasError());

    const struct
    {
        uint32_t code;
        const char *line;
    } logonCases[] = {
        {1, "Der Vorgang wurde vom Benutzer abgebrochen."},
        {2, "Ein oder mehrere Fehler sind während der Anmeldung aufgetreten."},
        {3, "Es steht keine Standardanmeldung zur Verfügung und der Benutzer konnte sich nicht erfolgreich anmelden."},
        {5, "Es steht nicht genügend freier Speicher zur Verfügung."},
        {8, "Es sind zu viele Sitzungen gleichzeitig geöffnet."},
        {19, "Unbekannter Fehler."},
        {77, "Unbekannter Fehler."},
    };
    for (const auto &c : logonCases) {
        FakeMailProgram::logonResult = c.code;
        EXPECT_EQ(mapi.logon(), c.code);
        EXPECT_TRUE(mapi.hasError());
        EXPECT_EQ(mapi.errorText(), kSystemError + QString::fromUtf8(c.line) + "\r\n") << c.code;
    }
    EXPECT_EQ(FakeMailProgram::logonFlags, MAPI_LOGON_UI | MAPI_NEW_SESSION);

    FakeMailProgram::logonResult = 0;
    EXPECT_EQ(mapi.logon(), 0u);
    EXPECT_FALSE(mapi.hasError());
    EXPECT_TRUE(mapi.errorText().isEmpty());
    EXPECT_EQ(mapi.logon(), 0u);
    EXPECT_TRUE(mapi.hasError());
    EXPECT_EQ(mapi.errorText(), QString::fromUtf8("Der Benutzer ist bereits angemeldet.\r\n"));

    const struct
    {
        uint32_t code;
        const char *line;
    } logoffCases[] = {
        {1, "Unbekannter Fehler."},
        {2, "Ein oder mehrere Fehler sind während der Abmeldung aufgetreten."},
        {3, "Unbekannter Fehler."},
        {5, "Es steht nicht genügend freier Speicher zur Verfügung."},
        {8, "Unbekannter Fehler."},
        {19, "Die Sitzung ist ungültig."},
    };
    for (const auto &c : logoffCases) {
        FakeMailProgram::logoffResult = c.code;
        EXPECT_EQ(mapi.logoff(), c.code);
        EXPECT_EQ(mapi.errorText(), kSystemError + QString::fromUtf8(c.line) + "\r\n") << c.code;
        // A failed logoff keeps the session for another try.
        EXPECT_EQ(FakeMailProgram::sessionSeen, LHANDLE(0x5E55));
    }
    FakeMailProgram::logoffResult = 0;
    EXPECT_EQ(mapi.logoff(), 0u);
    EXPECT_FALSE(mapi.hasError());
    EXPECT_EQ(mapi.logoff(), 19u);
}

TEST_F(QRVMapiMailSender, SendMail)
{
    QRVMapiMailSenderC mapi(FakeMailProgram::entries());
    // Without a session: appended, never cleared.
    EXPECT_EQ(mapi.sendMail("a@example.org", "s", "t", QStringList()), 19u);
    EXPECT_EQ(mapi.sendMail("a@example.org", "s", "t", QStringList()), 19u);
    EXPECT_EQ(mapi.errorText(), QString::fromUtf8("Der Benutzer ist nicht angemeldet.\r\n").repeated(2));

    ASSERT_EQ(mapi.logon(), 0u);
    EXPECT_EQ(mapi.sendMail("ann@example.org", "Betreff", "Text", {"/data/a.txt", "/data/sub/b.bin"}), 0u);
    EXPECT_FALSE(mapi.hasError());
    EXPECT_EQ(FakeMailProgram::sendFlags, 9u);
    EXPECT_EQ(FakeMailProgram::recorded,
              QStringList({"Betreff", "Text", "1|ann@example.org|SMTP:ann@example.org",
                           "4294967295|/data/a.txt|a.txt", "4294967295|/data/sub/b.bin|b.bin"}));
    EXPECT_EQ(FakeMailProgram::fileCount, 2u);
    EXPECT_EQ(mapi.sendMail("ann@example.org", "s", "t", QString("/x/y.pdf")), 0u);
    EXPECT_EQ(FakeMailProgram::recorded.last(), "4294967295|/x/y.pdf|y.pdf");
    // The single-attachment form passes its path even when it is empty.
    EXPECT_EQ(mapi.sendMail("ann@example.org", "s", "t", QString()), 0u);
    EXPECT_EQ(FakeMailProgram::fileCount, 1u);
    EXPECT_EQ(FakeMailProgram::recorded.last(), "4294967295||");
    EXPECT_EQ(mapi.sendMail("ann@example.org", "s", "t", QStringList()), 0u);
    EXPECT_EQ(FakeMailProgram::fileCount, 0u);
    EXPECT_FALSE(mapi.hasError());

    const struct
    {
        uint32_t code;
        const char *line;
    } cases[] = {
        {1, "Der Vorgang wurde vom Benutzer abgebrochen."},
        {2, "Ein oder mehrere Fehler sind aufgetreten."},
        {3, "Es steht keine Standardanmeldung zur Verfügung und der Benutzer konnte sich nicht erfolgreich anmelden."},
        {5, "Es steht nicht genügend freier Speicher zur Verfügung."},
        {9, "Es wurden zu viele Dateianhänge angegeben."},
        {10, "Es wurden zu viele Empfänger angegeben."},
        {11, "Der angegebene Dateianhang wurde nicht gefunden."},
        {12, "Der angegebene Dateianhang konnte nicht geöffnet werden."},
        {14, "Es wurde ein unbekannter Empfänger angegeben."},
        {15, "The type of a recipient was not MAPI_TO, MAPI_CC, or MAPI_BCC. No message was sent."},
        {18, "Der Text in der Nachricht ist zu lang."},
        {21, "Der Empfänger ist nicht eindeutig."},
        {25, "Eine oder mehrere Empfängeradressen sind ungültig."},
        {4, "Unbekannter Fehler."},
    };
    QString expected;
    for (const auto &c : cases) {
        FakeMailProgram::sendResult = c.code;
        EXPECT_EQ(mapi.sendMail("ann@example.org", "s", "t", QStringList()), c.code);
        expected += kSystemError + QString::fromUtf8(c.line) + "\r\n";
        EXPECT_EQ(mapi.errorText(), expected) << c.code;
        EXPECT_TRUE(mapi.hasError());
    }
}

} // namespace
