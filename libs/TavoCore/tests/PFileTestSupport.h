#pragma once
// Small file helpers of the file-system tests. They go through Qt's file
// classes, hence through the engine handler.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

inline QString s(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Writes the file, making its folders first.
inline void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(path);
    file.write(content);
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return file.readAll();
}
