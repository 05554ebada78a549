#pragma once
// Internal to the configuration classes.

#include "TavoCore/qt/PConfig.h"
#include "TavoCore/qt/PRecursiveMutex.h"
#include "TavoCore/qt/PSpinLock.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringView>

class QTextStream;

class PConfigPrivate : public PPrivateData<PConfig>
{
public:
    PConfigPrivate(PConfig *owner, bool caseInsensitive);

    QString normalizeBlockName(const QString &name) const
    {
        return PConfigSettings::normalizeBlockName(settings.data(), name);
    }

    PRefPtr<PConfigSettings> settings;
    PRecursiveMutex fileMutex; // whole-file operations
    mutable PReadWriteSpinLock lock; // the fields below
    QString fileName;
    QTextStream *inputStream = nullptr;  // not owned
    QTextStream *outputStream = nullptr; // not owned; nothing sets it
    QDateTime fileTime;
    QString trailingComment;
    // Expanded name of a file that exists but could not be read completely;
    // it is not written over until it has been read successfully.
    QString damagedFile;

    // Guarded by the settings mutex.
    QString defaultInputCharSet;
    QString defaultOutputCharSet;
    QString detectedCharSet;
    bool keepCharSet = false;
    bool convertLanugageEntries = true;

    bool flushOnDelete = false;
    QHash<QString, QByteArray> languageCharSets;
    QList<PRefPtr<PConfigBlock>> blocks;
    QHash<QString, PRefPtr<PConfigBlock>> blockIndex;
    QHash<int, QPair<QString, QString>> itemIds;
};

// Calls f for every line of a comment that ends with a line feed; an
// unterminated last line is not examined. Stops when f returns true.
template <class F>
void forEachCommentLine(const QString &comment, F f)
{
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = comment.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            return;
        if (f(QStringView(comment).mid(start, end - start)))
            return;
        start = end + 1;
    }
}
