#pragma once
// User messages. Modules speak to the user through the free functions below
// instead of building dialogs: errors, notices, questions and script errors.
// The functions show nothing themselves; they hand each message to the
// message implementations that the application installed, for one thread or
// for all threads, and to the message logs. With no implementation installed
// messages vanish and every reply is -1.
//
// Where a message goes is decided by the targets, a mask of PMsgTarget; the
// process-wide message mode is the default targets. The messages-to-file mode
// diverts every message into one file.

#include "TavoCore/mzcom/mzComException.h"
#include "TavoCore/qt/PMsgLog.h"

#include <QString>
#include <QVariantHash>

// Details that travel with a message to PMessageImplBase::message:
//   "exception"                   true: a script or component-model error,
//                                 shown in an error dialog with the two texts
//                                 below (the reply is then 1)
//   "exception_text_formatted"    the summary of the error
//   "exception_details_formatted" HTML: the error chain, script positions as
//                                 links
//   "title"                       the window title of the box
typedef QVariantHash messageDetailsHash;

enum PMsgTarget {
    MsgTargetBox = 1,       // message() of the implementations, which may reply
    MsgTargetWindow = 2,    // messageArrived() of the implementations
    MsgTargetStringLog = 4, // the in-memory message log
    MsgTargetFileLog = 8,   // the message log file
};

// Dialog-mode bits: the button set in bits 0-3, the icon in bits 4-6, the
// default button in bits 8-11.
enum PMsgDlgMode {
    MsgButtonsOk = 0,
    MsgButtonsOkCancel = 1,
    MsgButtonsAbortRetryIgnore = 2,
    MsgButtonsYesNoCancel = 3,
    MsgButtonsYesNo = 4,
    MsgButtonsRetryCancel = 5,
    MsgButtonsMask = 0xF,
    MsgIconCritical = 0x10,
    MsgIconQuestion = 0x20,
    MsgIconWarning = 0x30,
    MsgIconInformation = 0x40,
    MsgIconMask = 0x70,
    MsgDefaultButton2 = 0x100,
    MsgDefaultButton3 = 0x200,
    MsgDefaultButtonMask = 0xF00,
};

enum PMsgReplyValue {
    MsgReplyNone = -1,
    MsgReplyOk = 1,
    MsgReplyCancel = 2,
    MsgReplyAbort = 3,
    MsgReplyRetry = 4,
    MsgReplyIgnore = 5,
    MsgReplyYes = 6,
    MsgReplyNo = 7,
};

// The base of every message implementation. Implementations are called on
// the thread that sends the message; one that must show widgets on the GUI
// thread moves the call there itself. The message state does not own them.
class PMessageImplBase
{
public:
    PMessageImplBase() = default;
    // Removes the implementation from every list.
    virtual ~PMessageImplBase();

    // Shows a box. True ends the dispatch, *reply is then the answer. The
    // base forwards to messageBox and drops the details.
    virtual bool message(const QString &text, PMsgDlgModes modes, PMsgReply *reply,
                         messageDetailsHash details);
    virtual bool messageBox(const QString &text, PMsgDlgModes modes, PMsgReply *reply);
    // Takes a notice for a log window; true when handled.
    virtual bool messageArrived(const QString &text);

private:
    Q_DISABLE_COPY(PMessageImplBase)
};

// Swallows every message, leaving the reply at -1. Installed for a thread in
// front around calls into outside modules, so that nothing pops up.
class PMessageSwallower : public PMessageImplBase
{
public:
    bool message(const QString &text, PMsgDlgModes modes, PMsgReply *reply, messageDetailsHash details) override;
    bool messageBox(const QString &text, PMsgDlgModes modes, PMsgReply *reply) override;
    bool messageArrived(const QString &text) override;
};

// The one dispatch: logs, then notices, then boxes. Returns the box reply,
// -1 when bit MsgTargetBox is not set or nobody answered.
int dispatchMessage(const QString &text, PMsgDlgModes modes, int targets, const messageDetailsHash &details);

// The forms with dialog modes replace an empty text by the translated
// "Unbekannter Fehler!"; showMessageTo(text, targets) keeps it.
int showMessageTo(const QString &text, int targets);
int showMessageTo(const QString &text, PMsgDlgModes modes, int targets);
int showMessageTo(const QString &text, PMsgDlgModes modes, int targets, const messageDetailsHash &details);
// To the current message mode. showMessage and showMessageBox keep an empty
// text, showMessageReply replaces it.
int showMessage(const QString &text);
int showMessageBox(const QString &text, PMsgDlgModes modes);
int showMessageReply(const QString &text, PMsgDlgModes modes);
// An error goes to the window instead of a box: the message mode with the
// box bit turned into the window bit. An empty text is replaced.
int showError(const QString &text);
// A script error: the chain's text (or the given text) with the details of
// exceptionDetails. A null exception shows "Unbekannter Fehler!".
int showScriptError(const mzComPtrT<mzIException> &exception);
int showScriptError(const mzComPtrT<mzIException> &exception, const mzComStringC &text);
int logToWindow(const QString &text);
int logMessage(const QString &text);

// The default targets (1 initially); setMessageMode returns the previous
// value so that callers can restore it.
int messageMode();
int setMessageMode(int mode);

// While on, every message goes only into the file; both return 0.
int startMessagesToFile(const QString &fileName);
int stopMessagesToFile();

// The texts collected by the in-memory log (target MsgTargetStringLog).
QString messageLogText();
void clearMessageLog();
// The file of the message log (target MsgTargetFileLog); none initially.
void setMessageLogFile(const QString &fileName);
QString messageLogFile();

// Registers impl once: for the calling thread (perThread) or for all
// threads, at the end of the list (append) or in front. A thread's own
// implementations are asked before the global ones.
void installMessageImpl(PMessageImplBase *impl, bool perThread, bool append);
void removeMessageImpl(PMessageImplBase *impl);

// The details of a script error: its summary (the head's description and
// source) and an HTML rendering of the chain with script positions as links.
messageDetailsHash exceptionDetails(const mzComPtrT<mzIException> &exception, const QString &extraText);
