#include "TavoCore/qt/PMessage.h"

#include "TavoCore/mzcom/mzComAtomic.h"
#include "TavoCore/qt/PRecursiveMutex.h"
#include "TavoCore/translate/ptranslate.h"

#include <QHash>
#include <QList>
#include <QThread>

namespace {

// The process-wide message state. One lock guards everything, the logs are
// written under it; implementations are called without it.
struct PMessageState
{
    PRecursiveMutex lock;
    bool toFile = false;
    int mode = MsgTargetBox;
    // Key null: the list of all threads. The lists do not own their entries.
    QHash<QThread *, QList<PMessageImplBase *>> implementations;
    PMsgLogString stringLog;
    PMsgLogFile fileLog;
    PMsgLogFile toFileLog;
};

using StateInstance = mzComLazyInstanceT<PMessageState, 0>;

PMessageState *state()
{
    return StateInstance::instance();
}

QString unknownErrorIfEmpty(const QString &text)
{
    if (!text.isEmpty())
        return text;
    return translateText(QStringLiteral("Unbekannter Fehler!"), QStringLiteral("npordoscope"));
}

QList<PMessageImplBase *> snapshot(PMessageState *s, QThread *thread)
{
    PRecursiveMutexLocker locker(&s->lock);
    return s->implementations.value(thread);
}

// Calls op on the thread's own implementations, then on the global ones,
// until one of them handles the message.
template <class Op>
void dispatchToImplementations(PMessageState *s, Op op)
{
    for (QThread *list : {QThread::currentThread(), static_cast<QThread *>(nullptr)}) {
        const QList<PMessageImplBase *> impls = snapshot(s, list);
        for (PMessageImplBase *impl : impls) {
            if (op(impl))
                return;
        }
    }
}

void removeLocked(PMessageState *s, PMessageImplBase *impl)
{
    for (auto it = s->implementations.begin(); it != s->implementations.end(); ++it)
        it->removeAll(impl);
}

// <a href="X">X</a>
QString linkOf(const QString &text)
{
    return QLatin1String("<a href=\"") + text + QLatin1String("\">") + text + QLatin1String("</a>");
}

QString htmlLines(QString text)
{
    return text.replace(u'\n', QLatin1String("<br>"));
}

} // namespace

// ---------------------------------------------------------------------------
// Implementations

PMessageImplBase::~PMessageImplBase()
{
    // The state may already be gone at process exit.
    if (PMessageState *s = StateInstance::existing()) {
        PRecursiveMutexLocker locker(&s->lock);
        removeLocked(s, this);
    }
}

bool PMessageImplBase::message(const QString &text, PMsgDlgModes modes, PMsgReply *reply, messageDetailsHash)
{
    return messageBox(text, modes, reply);
}

bool PMessageImplBase::messageBox(const QString &, PMsgDlgModes, PMsgReply *)
{
    return false;
}

bool PMessageImplBase::messageArrived(const QString &)
{
    return false;
}

bool PMessageSwallower::message(const QString &, PMsgDlgModes, PMsgReply *, messageDetailsHash)
{
    return true;
}

bool PMessageSwallower::messageBox(const QString &, PMsgDlgModes, PMsgReply *)
{
    return true;
}

bool PMessageSwallower::messageArrived(const QString &)
{
    return true;
}

void installMessageImpl(PMessageImplBase *impl, bool perThread, bool append)
{
    if (!impl)
        return;
    PMessageState *s = state();
    PRecursiveMutexLocker locker(&s->lock);
    removeLocked(s, impl);
    QList<PMessageImplBase *> &list = s->implementations[perThread ? QThread::currentThread() : nullptr];
    if (append)
        list.append(impl);
    else
        list.prepend(impl);
}

void removeMessageImpl(PMessageImplBase *impl)
{
    PMessageState *s = state();
    PRecursiveMutexLocker locker(&s->lock);
    removeLocked(s, impl);
}

// ---------------------------------------------------------------------------
// Dispatch

int dispatchMessage(const QString &text, PMsgDlgModes modes, int targets, const messageDetailsHash &details)
{
    PMessageState *s = state();
    {
        PRecursiveMutexLocker locker(&s->lock);
        if (s->toFile)
            return s->toFileLog.log(text, modes);
        if (targets & MsgTargetStringLog)
            s->stringLog.log(text, modes);
        if (targets & MsgTargetFileLog)
            s->fileLog.log(text, modes);
    }
    if (targets & MsgTargetWindow)
        dispatchToImplementations(s, [&text](PMessageImplBase *impl) { return impl->messageArrived(text); });
    PMsgReply reply = MsgReplyNone;
    if (targets & MsgTargetBox) {
        // One reply variable for all implementations asked.
        dispatchToImplementations(s, [&](PMessageImplBase *impl) {
            return impl->message(text, modes, &reply, details);
        });
    }
    return reply;
}

int showMessageTo(const QString &text, int targets)
{
    return dispatchMessage(text, 0, targets, messageDetailsHash());
}

int showMessageTo(const QString &text, PMsgDlgModes modes, int targets)
{
    return dispatchMessage(unknownErrorIfEmpty(text), modes, targets, messageDetailsHash());
}

int showMessageTo(const QString &text, PMsgDlgModes modes, int targets, const messageDetailsHash &details)
{
    return dispatchMessage(unknownErrorIfEmpty(text), modes, targets, details);
}

int showMessage(const QString &text)
{
    return dispatchMessage(text, 0, messageMode(), messageDetailsHash());
}

int showMessageBox(const QString &text, PMsgDlgModes modes)
{
    return dispatchMessage(text, modes, messageMode(), messageDetailsHash());
}

int showMessageReply(const QString &text, PMsgDlgModes modes)
{
    return showMessageTo(text, modes, messageMode());
}

int showError(const QString &text)
{
    int targets = messageMode();
    if (targets & MsgTargetBox)
        targets = (targets & ~MsgTargetBox) | MsgTargetWindow;
    return showMessageTo(text, 0, targets);
}

int showScriptError(const mzComPtrT<mzIException> &exception)
{
    const QString text = mzComExceptionText(exception.get(), mzComStringC("\n")).toQString();
    return showMessageTo(text, 0, messageMode(), exceptionDetails(exception, QString()));
}

int showScriptError(const mzComPtrT<mzIException> &exception, const mzComStringC &text)
{
    const QString message = text.toQString();
    return showMessageTo(message, 0, messageMode(), exceptionDetails(exception, message));
}

int logToWindow(const QString &text)
{
    return showMessageTo(text, MsgTargetWindow);
}

int logMessage(const QString &text)
{
    return showMessageTo(text, MsgTargetStringLog);
}

// ---------------------------------------------------------------------------
// Modes and logs

int messageMode()
{
    PMessageState *s = state();
    PRecursiveMutexLocker locker(&s->lock);
    return s->mode;
}

int setMessageMode(int mode)
{
    PMessageState *s = state();
    PRecursiveMutexLocker locker(&s->lock);
    const int previous = s->mode;
    s->mode = mode;
    return previous;
}

int startMessagesToFile(const QString &fileName)
{
    PMessageState *s = state();
    PRecursiveMutexLocker locker(&s->lock);
    s->toFile = true;
    s->toFileLog.setFileName(fileName);
    return 0;
}

int stopMessagesToFile()
{
    PMessageState *s = state();
    PRecursiveMutexLocker locker(&s->lock);
    s->toFile = false;
    return 0;
}

QString messageLogText()
{
    PMessageState *s = state();
    PRecursiveMutexLocker locker(&s->lock);
    return s->stringLog.text();
}

void clearMessageLog()
{
    PMessageState *s = state();
    PRecursiveMutexLocker locker(&s->lock);
    s->stringLog.clear();
}

void setMessageLogFile(const QString &fileName)
{
    PMessageState *s = state();
    PRecursiveMutexLocker locker(&s->lock);
    s->fileLog.setFileName(fileName);
}

QString messageLogFile()
{
    PMessageState *s = state();
    PRecursiveMutexLocker locker(&s->lock);
    return s->fileLog.fileName();
}

// ---------------------------------------------------------------------------
// Script errors

messageDetailsHash exceptionDetails(const mzComPtrT<mzIException> &exception, const QString &extraText)
{
    messageDetailsHash hash;
    if (!exception)
        return hash;

    QString summary;
    QString details;
    mzComPtrT<mzIException> current = exception;
    // Bounded, in case a chain was closed into a ring.
    for (int depth = 0; current && depth < 1000; ++depth) {
        mzComStringC descriptionText, sourceText;
        current->description(descriptionText);
        current->source(sourceText);
        QString description = descriptionText.toQString();
        const QString source = sourceText.toQString();

        if (summary.isEmpty())
            summary = description + u'\n' + source;
        if (description.contains(QLatin1String(".vbs(")) || description.contains(QLatin1String(".vbb(")))
            description = linkOf(description);

        if (description.contains(QLatin1String("[Stack]"))) {
            details += QLatin1String("<br>") + description + QLatin1String("<br>");
            const QStringList lines = source.split(u'\n');
            for (QString line : lines) {
                const qsizetype end = line.lastIndexOf(QLatin1String("):"));
                if (end >= 0) {
                    // The script position: the text up to the closing parenthesis.
                    const QString position = line.left(end + 1);
                    line.replace(position, linkOf(position));
                }
                details += line + QLatin1String("<br>");
            }
        } else {
            details += htmlLines(description) + u':' + htmlLines(source) + QLatin1String("<br>");
        }

        mzComPtrT<mzIException> inner;
        current->getInnerException(inner);
        current = inner;
    }

    hash.insert(QStringLiteral("exception"), true);
    hash.insert(QStringLiteral("exception_text_formatted"),
                translateText(QStringLiteral("Fehler: "), QStringLiteral("npordoscope")) + summary + u'\n'
                        + extraText.trimmed());
    hash.insert(QStringLiteral("exception_details_formatted"), details);
    return hash;
}
