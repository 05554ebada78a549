#include "TavoCore/qt/PSyncedFileEngine.h"

#include "TavoCore/qt/PSyncCheckAction.h"

#include "PGlobalCacheTestSupport.h"

#include <QFileInfo>

#include <memory>

namespace {

class PSyncedFileEngineTest : public GlobalCacheFixture
{
protected:
    void SetUp() override
    {
        GlobalCacheFixture::SetUp();
        useCache(QString(), QStringLiteral(".*\\.zip"));
    }

    // The name of the local copy of the server file as it is now.
    QString copyNameOf(const QString &serverPath)
    {
        const PAbstractFileEngine::PlatformScope platformOnly;
        const QFileInfo info(serverPath);
        QString local;
        EXPECT_TRUE(cache->syncFileName(serverPath, info.lastModified(), info.size(), local));
        return local;
    }

    void waitForCopies() { cache->copyPool()->waitForDone(); }
};

} // namespace

TEST_F(PSyncedFileEngineTest, FirstReaderReadsTheServerAndIsSwitchedToTheCopy)
{
    const QString server = serverFile(QStringLiteral("parts.zip"));
    writeFile(server, "0123456789abcdefghij");
    // Held back, so that the reader starts on the server file.
    ASSERT_TRUE(cache->setCopyRunning(server, true));

    QFile file(server);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    PSyncedFileEngine *engine = engineIn<PSyncedFileEngine>(&file);
    ASSERT_NE(engine, nullptr);
    EXPECT_FALSE(engine->readsLocalCopy());
    EXPECT_EQ(file.read(10), QByteArray("0123456789"));
    EXPECT_TRUE(copies(syncDir).isEmpty()); // a copy runs already: none started

    // The copy completes: the reader goes on in the copy where it was.
    cache->setCopyRunning(server, false);
    const QString local = copyNameOf(server);
    PSyncCopyAction(cache, server, local).run();
    EXPECT_EQ(copies(syncDir), QStringList{QFileInfo(local).fileName()});
    EXPECT_TRUE(engine->readsLocalCopy());
    EXPECT_EQ(engine->localPath(), local);
    writeBehindCache(server, "server changed"); // the copy is what is read now
    EXPECT_EQ(file.read(100), QByteArray("abcdefghij"));
}

TEST_F(PSyncedFileEngineTest, CopyIsMadeInTheBackgroundAndReadNextTime)
{
    const QString server = serverFile(QStringLiteral("sub dir/a~b ü.zip"));
    writeFile(server, "content of the archive");
    {
        QFile file(server);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray("content of the archive"));
    }
    waitForCopies();
    const QString local = copyNameOf(server);
    EXPECT_EQ(copies(syncDir), QStringList{QFileInfo(local).fileName()});
    EXPECT_EQ(readFile(local), QByteArray("content of the archive"));

    QFile file(server);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(engineIn<PSyncedFileEngine>(&file)->readsLocalCopy());
    EXPECT_EQ(file.readAll(), QByteArray("content of the archive"));
    // Size and flags are the server's.
    EXPECT_EQ(file.size(), 22);
}

TEST_F(PSyncedFileEngineTest, TemporaryFileOfAnotherCopyBlocksThisOne)
{
    const QString server = serverFile(QStringLiteral("busy.zip"));
    writeFile(server, "x");
    const QString local = copyNameOf(server);
    writeBehindCache(local + QStringLiteral(".tmp"), "partial");
    ASSERT_TRUE(cache->setCopyRunning(server, true));
    PSyncCopyAction(cache, server, local).run();
    EXPECT_FALSE(QFileInfo::exists(local));
    EXPECT_EQ(readFile(local + QStringLiteral(".tmp")), QByteArray("partial"));
    EXPECT_TRUE(cache->setCopyRunning(server, true)); // the mark was removed
    cache->setCopyRunning(server, false);
}

TEST_F(PSyncedFileEngineTest, ChangedServerFileClosesReadersOfTheOldCopy)
{
    const QString server = serverFile(QStringLiteral("changes.zip"));
    writeFile(server, "version one");
    {
        QFile warmUp(server);
        ASSERT_TRUE(warmUp.open(QIODevice::ReadOnly));
    }
    waitForCopies();
    const QString oldCopy = copyNameOf(server);
    ASSERT_TRUE(QFileInfo::exists(oldCopy));

    QFile reader(server);
    ASSERT_TRUE(reader.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    ASSERT_TRUE(engineIn<PSyncedFileEngine>(&reader)->readsLocalCopy());
    QFile writer(serverFile(QStringLiteral("changes.zip")));
    ASSERT_TRUE(writer.open(QIODevice::Append));

    // The same size but another time is another version.
    writeBehindCache(server, "version two");
    {
        const PAbstractFileEngine::PlatformScope platformOnly;
        QFile touched(server);
        ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
        ASSERT_TRUE(touched.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }
    PSyncCheckAction(cache, QFileInfo(oldCopy).fileName()).run();
    waitForCopies();

    EXPECT_EQ(reader.read(5), QByteArray());
    reader.close();
    EXPECT_EQ(reader.error(), QFile::ReadError);
    EXPECT_EQ(reader.errorString(), QStringLiteral("cached file out of date."));
    EXPECT_FALSE(QFileInfo::exists(oldCopy));
    const QString newCopy = copyNameOf(server);
    EXPECT_EQ(copies(syncDir), QStringList{QFileInfo(newCopy).fileName()});

    // A writer works on the server file and is left alone.
    EXPECT_EQ(writer.write("!"), 1);
    EXPECT_TRUE(writer.flush());
    writer.close();
    EXPECT_EQ(writer.error(), QFile::NoError);
    QFile again(server);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), QByteArray("version two!"));
}

TEST_F(PSyncedFileEngineTest, RemovedServerFileRemovesItsCopy)
{
    static QStringList heard;
    heard.clear();
    const PGlobalCache::ChangeListener listener = [](const QString &path) { heard.append(path); };
    cache->addChangeListener(listener);

    const QString server = serverFile(QStringLiteral("gone.zip"));
    writeFile(server, "soon gone");
    {
        QFile file(server);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    }
    waitForCopies();
    const QString local = copyNameOf(server);
    ASSERT_TRUE(QFileInfo::exists(local));
    EXPECT_TRUE(heard.isEmpty()); // a completed copy is no change

    QFile::remove(server);
    PSyncCheckAction(cache, QFileInfo(local).fileName()).run();
    cache->removeChangeListener(listener);
    EXPECT_FALSE(QFileInfo::exists(local));
    EXPECT_EQ(heard, QStringList{server});

    // The server decides what exists, whatever copies there are.
    QFile file(server);
    EXPECT_FALSE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.errorString().contains(QStringLiteral("does not exists")));
}

TEST_F(PSyncedFileEngineTest, UnchangedFilesAndOtherNamesAreLeftAlone)
{
    const QString server = serverFile(QStringLiteral("stays.zip"));
    writeFile(server, "same");
    {
        QFile file(server);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    }
    waitForCopies();
    writeBehindCache(syncDir + QStringLiteral("/stranger.tmp"), "?");
    for (const QString &name : copies(syncDir))
        PSyncCheckAction(cache, name).run();
    waitForCopies();
    EXPECT_EQ(copies(syncDir).size(), 2);
}
