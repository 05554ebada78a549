#include "TavoCore/qt/PMsgLog.h"

#include "PFileTestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

TEST(PMsgLogTest, StringLogSeparatesMessagesByLineFeeds)
{
    PMsgLogString log;
    EXPECT_TRUE(log.text().isNull());
    EXPECT_EQ(log.log(QStringLiteral("a"), 0), -1);
    log.log(QStringLiteral("b"), 48);
    log.log(QStringLiteral("c\nd"), 0);
    EXPECT_EQ(log.text(), QStringLiteral("a\nb\nc\nd"));
}

TEST(PMsgLogTest, FileLogAppendsOneRecordPerMessage)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("messages.log"));
    writeFile(path, "old\n");

    PMsgLogFile log;
    log.setFileName(path);
    EXPECT_EQ(log.log(s("eins"), 0), -1);
    EXPECT_EQ(log.log(s("zwei\ndrei Ä"), 4), -1);
    EXPECT_EQ(readFile(path), QByteArray("old\neins\nzwei\ndrei \xC3\x84\n"));
}

TEST(PMsgLogTest, FileLogWithoutUsableFileWritesNothing)
{
    PMsgLogFile unnamed;
    EXPECT_EQ(unnamed.log(QStringLiteral("x"), 0), -1);

    QTemporaryDir dir;
    PMsgLogFile missingFolder;
    missingFolder.setFileName(dir.filePath(QStringLiteral("no/such/folder/log.txt")));
    EXPECT_EQ(missingFolder.log(QStringLiteral("x"), 0), -1);
    EXPECT_FALSE(QFile::exists(missingFolder.fileName()));
}
