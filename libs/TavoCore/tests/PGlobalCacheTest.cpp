#include "TavoCore/qt/PGlobalCache.h"

#include "PGlobalCacheTestSupport.h"

#include <QElapsedTimer>

#include <memory>

namespace {

QByteArray pattern(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char('a' + (i * 7 + i / 251) % 26);
    return bytes;
}

class PGlobalCacheTest : public GlobalCacheFixture
{
protected:
    // An engine for the path opened as the cached engine opens it.
    static QAbstractFileEngine *openEngine(const QString &path)
    {
        QAbstractFileEngine *engine = PAbstractFileEngine::createPlatformEngine(path);
        EXPECT_TRUE(engine->open(QIODevice::ReadOnly | QIODevice::Unbuffered));
        return engine;
    }
};

} // namespace

TEST_F(PGlobalCacheTest, BlocksAreCutAtBlockBoundaries)
{
    const QString path = serverFile(QStringLiteral("big.bin"));
    const QByteArray content = pattern(40000);
    writeFile(path, content);
    QAbstractFileEngine *engine = openEngine(path);

    qint64 start = -1;
    QByteArray data;
    ASSERT_TRUE(cache->getBlock(path, engine, 40000 - 1, start, data));
    EXPECT_EQ(start, 32768);
    EXPECT_EQ(data, content.mid(32768));
    ASSERT_TRUE(cache->getBlock(path, engine, 16384, start, data));
    EXPECT_EQ(start, 16384);
    EXPECT_EQ(data, content.mid(16384, 16384));

    // A second question is answered from memory, even after the file changed.
    writeFile(path, pattern(100));
    ASSERT_TRUE(cache->getBlock(path, engine, 20000, start, data));
    EXPECT_EQ(data, content.mid(16384, 16384));
    EXPECT_TRUE(cache->invalidate(path, false));
    EXPECT_FALSE(cache->invalidate(path, false));
    delete engine;
}

TEST_F(PGlobalCacheTest, PositionAtOrPastTheEnd)
{
    const QString path = serverFile(QStringLiteral("exact.bin"));
    writeFile(path, pattern(32768));
    QAbstractFileEngine *engine = openEngine(path);
    qint64 start = -1;
    QByteArray data("x");
    ASSERT_TRUE(cache->getBlock(path, engine, 32768, start, data));
    EXPECT_EQ(start, 32768);
    EXPECT_TRUE(data.isEmpty());
    EXPECT_FALSE(cache->getBlock(path, engine, 49152, start, data));
    EXPECT_FALSE(cache->getBlock(path, engine, -1, start, data));
    delete engine;
}

TEST_F(PGlobalCacheTest, FailedSeekReopensTheFileAndReplacesTheEngine)
{
    const QString path = serverFile(QStringLiteral("reopen.bin"));
    const QByteArray content = pattern(1000);
    writeFile(path, content);
    // Never opened: its seek fails.
    QAbstractFileEngine *engine = PAbstractFileEngine::createPlatformEngine(path);
    const QAbstractFileEngine *before = engine;
    qint64 start = -1;
    QByteArray data;
    ASSERT_TRUE(cache->getBlock(path, engine, 0, start, data));
    EXPECT_NE(engine, before);
    EXPECT_EQ(data, content);
    delete engine;
}

TEST_F(PGlobalCacheTest, ReopenBudgetFollowsNumRetries)
{
    const QString path = serverFile(QStringLiteral("gone.bin"));
    for (const auto &[retries, minimumMs, maximumMs] : {std::tuple{1, 0, 300}, std::tuple{3, 600, 100000}}) {
        changeSettings([retries = retries](PGlobalCache::Settings &s) {
            s.numRetries = retries;
            s.retryWaitMs = 300;
        });
        QAbstractFileEngine *engine = PAbstractFileEngine::createPlatformEngine(path);
        QElapsedTimer timer;
        timer.start();
        qint64 start;
        QByteArray data;
        EXPECT_FALSE(cache->getBlock(path, engine, 0, start, data)) << retries;
        EXPECT_GE(timer.elapsed(), minimumMs) << retries;
        EXPECT_LT(timer.elapsed(), maximumMs) << retries;
        delete engine;
    }
}

TEST_F(PGlobalCacheTest, ShrunkFileFailsThenWorksWithTheNewSize)
{
    const QString path = serverFile(QStringLiteral("shrinks.bin"));
    writeFile(path, pattern(40000));
    EXPECT_EQ(cache->fileSize(path), 40000);
    writeFile(path, pattern(20000));

    QAbstractFileEngine *engine = openEngine(path);
    qint64 start;
    QByteArray data;
    // The remembered size promises a full block that the file no longer has.
    EXPECT_FALSE(cache->getBlock(path, engine, 16384, start, data));
    ASSERT_NE(engine, nullptr);
    ASSERT_TRUE(cache->getBlock(path, engine, 16384, start, data));
    EXPECT_EQ(data, pattern(20000).mid(16384));
    delete engine;
}

TEST_F(PGlobalCacheTest, MetadataIsRememberedPerSpellingUntilInvalidated)
{
    const QString path = serverFile(QStringLiteral("meta.txt"));
    const QString otherSpelling = root + QStringLiteral("/./meta.txt");
    writeFile(path, "1234");
    EXPECT_EQ(cache->fileSize(path), 4);
    EXPECT_EQ(cache->fileSize(otherSpelling), 4);
    EXPECT_FALSE(cache->isMissing(path));
    EXPECT_TRUE(cache->fileFlags(path) & QAbstractFileEngine::FileType);
    EXPECT_FALSE(cache->fileFlags(path) & QAbstractFileEngine::PermsMask);
    EXPECT_TRUE(cache->hasAccess(path, PAbstractFileEngine::ReadAccess));
    const QDateTime time = cache->fileTime(path, QAbstractFileEngine::ModificationTime);
    EXPECT_TRUE(time.isValid());

    QFile::remove(path);
    EXPECT_EQ(cache->fileSize(path), 4);
    EXPECT_FALSE(cache->isMissing(path));
    EXPECT_EQ(cache->fileTime(path, QAbstractFileEngine::ModificationTime), time);

    cache->invalidate(path, false);
    EXPECT_TRUE(cache->isMissing(path));
    EXPECT_EQ(cache->fileSize(path), 0);
    EXPECT_FALSE(cache->hasAccess(path, PAbstractFileEngine::ReadAccess));
    EXPECT_EQ(cache->fileSize(otherSpelling), 4); // another key

    cache->flushFileInfo();
    EXPECT_EQ(cache->fileSize(otherSpelling), 0);
}

TEST_F(PGlobalCacheTest, SmallFilesAreHeldWhole)
{
    const QString path = serverFile(QStringLiteral("small.txt"));
    writeFile(path, "klein");
    EXPECT_TRUE(cache->isSmallFile(path));
    std::unique_ptr<QAbstractFileEngine> engine(PAbstractFileEngine::createPlatformEngine(path));
    QByteArray data;
    ASSERT_TRUE(cache->getSmallFile(path, engine.get(), data));
    EXPECT_EQ(data, QByteArray("klein"));
    QFile::remove(path);
    ASSERT_TRUE(cache->getSmallFile(path, engine.get(), data));
    EXPECT_EQ(data, QByteArray("klein"));

    cache->invalidate(path, false);
    data.clear();
    EXPECT_FALSE(cache->getSmallFile(path, engine.get(), data));

    writeFile(path, pattern(16384));
    cache->invalidate(path, false);
    EXPECT_FALSE(cache->isSmallFile(path)); // strictly smaller only
}

TEST_F(PGlobalCacheTest, BlockLargerThanTheCacheIsServedButNotKept)
{
    changeSettings([](PGlobalCache::Settings &s) { s.blockCacheSize = 1000; });
    const QString path = serverFile(QStringLiteral("uncached.bin"));
    writeFile(path, pattern(5000));
    QAbstractFileEngine *engine = openEngine(path);
    qint64 start;
    QByteArray data;
    ASSERT_TRUE(cache->getBlock(path, engine, 0, start, data));
    EXPECT_EQ(data, pattern(5000));
    EXPECT_FALSE(cache->invalidate(path, false)); // nothing was kept
    delete engine;
}

TEST_F(PGlobalCacheTest, NonsenseSettingsAreRefused)
{
    changeSettings([](PGlobalCache::Settings &s) {
        s.blockSize = 0;
        s.syncCheckMs = -5;
        s.maxSyncThreads = 0;
    });
    const PGlobalCache::Settings settings = cache->settings();
    EXPECT_EQ(settings.blockSize, 16384);
    EXPECT_GT(settings.syncCheckMs, 0);
    EXPECT_GT(settings.maxSyncThreads, 0);
}

TEST_F(PGlobalCacheTest, NoticesAreCollectedOnlyWhileNoticesAreOn)
{
    cache->invalidate(QStringLiteral("/x/a"), true);
    EXPECT_TRUE(cache->takePendingNotify().isEmpty());
    changeSettings([](PGlobalCache::Settings &s) { s.useNotify = true; });
    cache->invalidate(QStringLiteral("/x/a"), true);
    cache->invalidate(QStringLiteral("/x/a"), true);
    cache->invalidate(QStringLiteral("/x/b"), false);
    EXPECT_EQ(cache->takePendingNotify(), QStringList{QStringLiteral("/x/a")});
    EXPECT_TRUE(cache->takePendingNotify().isEmpty());
}

TEST_F(PGlobalCacheTest, CopyRunningMarksOnce)
{
    EXPECT_TRUE(cache->setCopyRunning(QStringLiteral("/s/a"), true));
    EXPECT_FALSE(cache->setCopyRunning(QStringLiteral("/s/a"), true));
    EXPECT_TRUE(cache->setCopyRunning(QStringLiteral("/s/b"), true));
    EXPECT_TRUE(cache->setCopyRunning(QStringLiteral("/s/a"), false));
    EXPECT_TRUE(cache->setCopyRunning(QStringLiteral("/s/a"), true));
    cache->setCopyRunning(QStringLiteral("/s/a"), false);
    cache->setCopyRunning(QStringLiteral("/s/b"), false);
}

TEST_F(PGlobalCacheTest, LocalCopyNamesEncodePathTimeAndSize)
{
    const QDateTime time(QDate(2014, 11, 4), QTime(9, 5, 0), Qt::UTC);
    QString local;
    ASSERT_TRUE(cache->syncFileName(root + QStringLiteral("/sub dir/a.txt"), time, 1234, local));
    EXPECT_EQ(local, syncDir + QStringLiteral("/sub~20dir~2Fa.txt.2014-11-04-09-05-00-1234"));

    // Names read back to the same path, time and size.
    for (const QString &name : {s("a~b.txt"), s("x/ü ß/€ file"), s("noext"), s("dots.in.name.cfg")}) {
        const QString serverPath = root + u'/' + name;
        ASSERT_TRUE(cache->syncFileName(serverPath, time.toLocalTime(), 77, local)) << qPrintable(name);
        QString back;
        QDateTime backTime;
        qint64 backSize = 0;
        ASSERT_TRUE(cache->parseSyncFileName(QFileInfo(local).fileName(), back, backTime, backSize));
        EXPECT_EQ(back, serverPath);
        EXPECT_EQ(backTime, time);
        EXPECT_EQ(backSize, 77);
    }
}

TEST_F(PGlobalCacheTest, OnlyPathsBelowTheRootHaveLocalCopies)
{
    const QDateTime time = QDateTime::currentDateTimeUtc();
    QString local = QStringLiteral("untouched");
    EXPECT_FALSE(cache->syncFileName(QStringLiteral("/elsewhere/a"), time, 1, local));
    // A folder beside the root whose name begins with the root's name.
    EXPECT_FALSE(cache->syncFileName(root + QStringLiteral("base/a"), time, 1, local));
    EXPECT_EQ(local, QStringLiteral("untouched"));
    EXPECT_EQ(cache->engineChoice(QDir::toNativeSeparators(root + QStringLiteral("base/a"))),
              PGlobalCache::PlainEngine);
}

TEST_F(PGlobalCacheTest, OtherNamesAreNoLocalCopies)
{
    QString path;
    QDateTime time;
    qint64 size;
    for (const char *name : {"a.txt.2014-11-04-09-05-00-1234.tmp", "noext", "a.2014-11-04-09-05-1234",
                             "a.2014-13-04-09-05-00-1234", "a.2014-11-04-09-05-00-x", "a.2014-11-04-09-05-00--5",
                             "a.2014-11-04-09-05-00-1-2"}) {
        EXPECT_FALSE(cache->parseSyncFileName(s(name), path, time, size)) << name;
    }
}

TEST_F(PGlobalCacheTest, EngineChoiceFollowsThePatterns)
{
    changeSettings([](PGlobalCache::Settings &s) {
        s.noCachePattern = QStringLiteral(".*/private/.*");
        s.syncLocalPattern = QStringLiteral(".*\\.(zip|vxm)");
        s.cachePattern = QStringLiteral(".*\\.(txt|zip)");
    });
    const auto choice = [this](const char *relative) {
        return cache->engineChoice(QDir::toNativeSeparators(root + u'/' + s(relative)));
    };
    EXPECT_EQ(choice("a.txt"), PGlobalCache::CachedEngine);
    EXPECT_EQ(choice("a.zip"), PGlobalCache::SyncedEngine);
    EXPECT_EQ(choice("a.vxm"), PGlobalCache::SyncedEngine);
    EXPECT_EQ(choice("private/a.txt"), PGlobalCache::PlainEngine);
    EXPECT_EQ(choice("a.txt.bak"), PGlobalCache::PlainEngine); // a full match only
    EXPECT_EQ(cache->engineChoice(QStringLiteral("/elsewhere/a.txt")), PGlobalCache::PlainEngine);

    // Empty patterns match no path.
    changeSettings([](PGlobalCache::Settings &s) { s.cachePattern = s.syncLocalPattern = QString(); });
    EXPECT_EQ(choice("a.txt"), PGlobalCache::PlainEngine);
}

TEST_F(PGlobalCacheTest, ListenersHearOfChangesButNotOfCopies)
{
    static QStringList heard;
    heard.clear();
    const PGlobalCache::ChangeListener listener = [](const QString &path) { heard.append(path); };
    cache->addChangeListener(listener);
    cache->addChangeListener(listener);
    cache->markOpenEngines(QStringLiteral("/s/a"), QStringLiteral("/c/a"), PGlobalCache::CopyCompleted);
    cache->markOpenEngines(QStringLiteral("/s/b"), QStringLiteral("/c/b"), PGlobalCache::ServerFileChanged);
    cache->removeChangeListener(listener);
    cache->markOpenEngines(QStringLiteral("/s/c"), QStringLiteral("/c/c"), PGlobalCache::ServerFileChanged);
    EXPECT_EQ(heard, QStringList{QStringLiteral("/s/b")});
}
