#pragma once
// Qt's own debug output, warnings, critical and fatal errors go into the
// library's category log: the handler is installed when the library loads.

#include <QList>
#include <QString>
#include <QtGlobal>

struct mzComLogCategory;

// One log write of the handler.
struct QtMessageWrite {
    mzComLogCategory *category;
    int level;
    QString text;
};

// The writes a message of that type produces, in order: debug and warning to
// "tessaro.libs.TavoCore.qt"; critical and fatal also to "tessaro.codetrack",
// a fatal one followed by two "Exception" records; other types none.
QList<QtMessageWrite> qtMessageWrites(QtMsgType type, const QString &text);

// The handler in the form of a Qt 4 message handler: the text is Latin-1.
void qtMessageOutput(QtMsgType type, const char *message);
// The form Qt 6 calls. It returns also after a fatal message; what follows is
// Qt's own behaviour. A fatal message is also written to standard error, so
// that the reason for the end of the process is not lost.
void qtMessageOutput(QtMsgType type, const QMessageLogContext &context, const QString &message);

// The record of "tessaro.libs.TavoCore.qt" that the handler writes to.
mzComLogCategory *qtMessageCategory();
