#include "TavoCore/qtmsghandler.h"

#include "TavoCore/mzcom/mzComLog.h"

#include <cstdio>

MZCOM_LOG_CATEGORY(s_qtLog, "tessaro.libs.TavoCore.qt");

mzComLogCategory *qtMessageCategory()
{
    return &s_qtLog;
}

QList<QtMessageWrite> qtMessageWrites(QtMsgType type, const QString &text)
{
    const QString exception = QStringLiteral("Exception");
    switch (type) {
    case QtDebugMsg:
        return { { &s_qtLog, mzComLogDebug, text } };
    case QtWarningMsg:
        return { { &s_qtLog, mzComLogWarn, text } };
    case QtCriticalMsg:
        return { { &g_mzComCodeTrack, mzComLogTrace, text }, { &s_qtLog, mzComLogError, text } };
    case QtFatalMsg:
        return { { &g_mzComCodeTrack, mzComLogTrace, text },
                 { &s_qtLog, mzComLogFatal, text },
                 { &g_mzComCodeTrack, mzComLogTrace, exception },
                 { &g_mzComCodeTrack, mzComLogError, exception } };
    default:
        return {};
    }
}

namespace {
void writeMessage(QtMsgType type, const QString &text)
{
    for (const QtMessageWrite &w : qtMessageWrites(type, text))
        MZCOM_LOG(*w.category, w.level, w.text);
    // Qt ends the process after a fatal message; the log may discard records,
    // so the reason also goes to standard error.
    if (type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}
} // namespace

void qtMessageOutput(QtMsgType type, const char *message)
{
    writeMessage(type, QString::fromLatin1(message ? message : ""));
}

void qtMessageOutput(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    writeMessage(type, message);
}

namespace {
// The handler installed before is neither kept nor called.
const bool s_installed = [] {
    qInstallMessageHandler(static_cast<QtMessageHandler>(&qtMessageOutput));
    return true;
}();
} // namespace
