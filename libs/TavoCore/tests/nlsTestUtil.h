#pragma once
// Helpers of the translation tests: files, and compiled translation files made
// with Qt's lrelease.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QList>
#include <QProcess>
#include <QString>

struct NlsTestMessage {
    QString context;
    QString source;
    QString translation;
};

inline QByteArray nlsTestFileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool nlsTestWriteFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Writes a .ts file beside qmPath and compiles it; false when lrelease is
// missing or fails.
inline bool nlsTestCompile(const QString &qmPath, const QString &languageCode, const QList<NlsTestMessage> &messages)
{
    auto escaped = [](const QString &text) { return text.toHtmlEscaped().toUtf8(); };
    QByteArray ts = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n<TS version=\"2.1\" language=\""
                    + languageCode.toUtf8() + "\">\n";
    for (const NlsTestMessage &m : messages) {
        ts += "<context><name>" + escaped(m.context) + "</name><message><source>" + escaped(m.source)
              + "</source><translation>" + escaped(m.translation) + "</translation></message></context>\n";
    }
    ts += "</TS>\n";
    const QString tsPath = qmPath + QStringLiteral(".ts");
    if (!nlsTestWriteFile(tsPath, ts))
        return false;
    const QString lrelease = QLibraryInfo::path(QLibraryInfo::BinariesPath) + QStringLiteral("/lrelease");
    QProcess p;
    p.start(lrelease, { QStringLiteral("-silent"), tsPath, QStringLiteral("-qm"), qmPath });
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0
        && QFile::exists(qmPath);
}
