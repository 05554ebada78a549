#pragma once
// Simple MAPI as the mail kit uses it: our own declarations of its
// structures, flags, result codes and the entry points that are called, and
// the loader of the library that provides them. No mail program of this
// system provides Simple MAPI, so loading finds none - the situation of a
// Windows machine without a MAPI mail program - and the callers report it.

#include <QtGlobal>
#include <cstdint>

typedef uintptr_t LHANDLE;

struct MapiRecipDesc
{
    uint32_t ulReserved;
    uint32_t ulRecipClass;
    char *lpszName;
    char *lpszAddress;
    uint32_t ulEIDSize;
    void *lpEntryID;
};

struct MapiFileDesc
{
    uint32_t ulReserved;
    uint32_t flFlags;
    uint32_t nPosition; // 0xFFFFFFFF: no place in the text
    char *lpszPathName;
    char *lpszFileName;
    void *lpFileType;
};

struct MapiMessage
{
    uint32_t ulReserved;
    char *lpszSubject;
    char *lpszNoteText;
    char *lpszMessageType;
    char *lpszDateReceived;
    char *lpszConversationID;
    uint32_t flFlags;
    MapiRecipDesc *lpOriginator;
    uint32_t nRecipCount;
    MapiRecipDesc *lpRecips;
    uint32_t nFileCount;
    MapiFileDesc *lpFiles;
};

// Flags.
constexpr uint32_t MAPI_LOGON_UI = 0x00000001;
constexpr uint32_t MAPI_NEW_SESSION = 0x00000002;
constexpr uint32_t MAPI_DIALOG = 0x00000008;
// Recipient classes.
constexpr uint32_t MAPI_ORIG = 0;
constexpr uint32_t MAPI_TO = 1;
constexpr uint32_t MAPI_CC = 2;
constexpr uint32_t MAPI_BCC = 3;

// Result codes.
constexpr uint32_t SUCCESS_SUCCESS = 0;
constexpr uint32_t MAPI_USER_ABORT = 1;
constexpr uint32_t MAPI_E_FAILURE = 2;
constexpr uint32_t MAPI_E_LOGIN_FAILURE = 3;
constexpr uint32_t MAPI_E_INSUFFICIENT_MEMORY = 5;
constexpr uint32_t MAPI_E_TOO_MANY_SESSIONS = 8;
constexpr uint32_t MAPI_E_TOO_MANY_FILES = 9;
constexpr uint32_t MAPI_E_TOO_MANY_RECIPIENTS = 10;
constexpr uint32_t MAPI_E_ATTACHMENT_NOT_FOUND = 11;
constexpr uint32_t MAPI_E_ATTACHMENT_OPEN_FAILURE = 12;
constexpr uint32_t MAPI_E_UNKNOWN_RECIPIENT = 14;
constexpr uint32_t MAPI_E_BAD_RECIPTYPE = 15;
constexpr uint32_t MAPI_E_TEXT_TOO_LARGE = 18;
constexpr uint32_t MAPI_E_INVALID_SESSION = 19;
constexpr uint32_t MAPI_E_AMBIGUOUS_RECIPIENT = 21;
constexpr uint32_t MAPI_E_INVALID_RECIPS = 25;

typedef uint32_t (*LPMAPILOGON)(uintptr_t uiParam, char *profileName, char *password, uint32_t flags,
                                uint32_t reserved, LHANDLE *session);
typedef uint32_t (*LPMAPILOGOFF)(LHANDLE session, uintptr_t uiParam, uint32_t flags, uint32_t reserved);
typedef uint32_t (*LPMAPISENDMAIL)(LHANDLE session, uintptr_t uiParam, MapiMessage *message, uint32_t flags,
                                   uint32_t reserved);

// The entry points of a Simple MAPI library; those that are not called are
// kept untyped.
struct SimpleMapiEntryPoints
{
    LPMAPILOGON logon = nullptr;
    LPMAPILOGOFF logoff = nullptr;
    LPMAPISENDMAIL sendMail = nullptr;
    QFunctionPointer sendDocuments = nullptr;
    QFunctionPointer findNext = nullptr;
    QFunctionPointer readMail = nullptr;
    QFunctionPointer resolveName = nullptr;
    QFunctionPointer address = nullptr;
    QFunctionPointer freeBuffer = nullptr;
    QFunctionPointer details = nullptr;
    QFunctionPointer saveMail = nullptr;

    // Logon, logoff and sending are there.
    bool isUsable() const { return logon && logoff && sendMail; }
};

// Loads the Simple MAPI library ("MAPI32") once per process and fills the
// entry points; false (entry points empty) when there is none or it lacks
// logon, logoff or sending. A library once loaded stays loaded.
bool loadSimpleMapi(SimpleMapiEntryPoints *entries);
