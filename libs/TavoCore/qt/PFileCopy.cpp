#include "TavoCore/qt/PFileCopy.h"

#include "TavoCore/qt/PMessage.h"
#include "TavoCore/qt/PPathName.h"
#include "TavoCore/qt/PProgress.h"
#include "TavoCore/translate/ptranslate.h"

#include <QFile>

#include <memory>
#include <new>

namespace {

QString tr(const char *text)
{
    return translateText(QString::fromUtf8(text), QStringLiteral("npordoscope"));
}

// The message bit and text of a failure; the text's %1 is the file named.
struct FailureText
{
    int bit;
    const char *text;
    bool namesDestination;
};

FailureText failureText(int result)
{
    switch (result) {
    case CopySamePath:
        return {CopyMsgSamePath, "Quell- und Zielpfad sind identisch: %1", false};
    case CopyNoMemory:
        return {CopyMsgNoMemory, "Speicherfehler.", false};
    case CopyCannotOpenSource:
        return {CopyMsgOpenSource, "Quelldatei konnte nicht zum Lesen geöffnet werden: %1", false};
    case CopyCannotOpenDestination:
        return {CopyMsgOpenDestination, "Zieldatei konnte nicht zum Schreiben geöffnet werden: %1", true};
    case CopyCannotReadSource:
        return {CopyMsgReadSource, "Quelldatei konnte nicht gelesen werden: %1", false};
    case CopyCannotWriteDestination:
        return {CopyMsgWriteDestination, "Zieldatei konnte nicht geschrieben werden: %1", true};
    default:
        return {0, "", false};
    }
}

// One attempt of the copy; the result code.
int copyOnce(const QString &destination, const QString &source, int &blockSize)
{
    const qint64 size = fileSizeOf(source);
    if (blockSize <= 0)
        blockSize = int(qBound(qint64(1000), size / 4, qint64(50000)));

    PProgress progress(0, double(size), 1, false);
    progress.setProperty(QStringLiteral("sourcefile"), source);
    progress.setProperty(QStringLiteral("destinationfile"), destination);
    progress.setText(tr("Kopiere Datei '%1' nach '%2'.").arg(source, destination));

    std::unique_ptr<char[]> buffer(new (std::nothrow) char[size_t(blockSize)]);
    if (!buffer)
        return CopyNoMemory;
    // The destination is touched only when the source could be opened.
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return CopyCannotOpenSource;
    QFile out(destination);
    if (!out.open(QIODevice::WriteOnly))
        return CopyCannotOpenDestination;

    int result = CopyDone;
    qint64 total = 0;
    qint64 n;
    do {
        n = in.read(buffer.get(), blockSize);
        if (n > 0) {
            // A failed write shows in the destination's error below.
            out.write(buffer.get(), n);
            total += n;
            progress.setValue(double(total));
            if (progress.isCanceled())
                return CopyCanceled;
        }
        if (in.error() != QFile::NoError)
            result = CopyCannotReadSource;
        if (out.error() != QFile::NoError)
            result = CopyCannotWriteDestination;
    } while (n > 0 && result == CopyDone);
    // Closing flushes: a write that fails only there counts as well.
    out.close();
    if (result == CopyDone && out.error() != QFile::NoError)
        result = CopyCannotWriteDestination;
    return result;
}

} // namespace

int copyFile(const QString &destination, const QString &source, int blockSize, const CopyFileMessages &messages)
{
    const QString d = normalizePathString(destination);
    const QString s = normalizePathString(source);
    for (;;) {
        int result;
        QString sourceNative = s;
        QString destinationNative = d;
        if (d.compare(s, Qt::CaseInsensitive) == 0) {
            result = CopySamePath;
        } else {
            sourceNative = PPathName(s).native();
            destinationNative = PPathName(d).native();
            result = copyOnce(destinationNative, sourceNative, blockSize);
        }

        if (result == CopyDone) {
            QDateTime modified;
            PPathName(s).lastModified(modified, false);
            PPathName(destinationNative).setLastModified(modified, false);
            return CopyDone;
        }
        const FailureText failure = failureText(result);
        if (!(messages & failure.bit))
            return result;
        QString text = tr(failure.text);
        if (text.contains(QLatin1String("%1")))
            text = text.arg(failure.namesDestination ? destinationNative : sourceNative);
        switch (showMessageReply(text, MsgButtonsAbortRetryIgnore | MsgIconCritical)) {
        case MsgReplyOk:
        case MsgReplyIgnore:
            return CopyDone; // the user lets the failure pass
        case MsgReplyRetry:
            continue;
        default:
            // Abort, and no answer at all: the copy ends with its failure.
            return result;
        }
    }
}
