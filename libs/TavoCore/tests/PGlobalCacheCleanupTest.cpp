#include "TavoCore/qt/PGlobalCacheCleanup.h"

#include "PGlobalCacheTestSupport.h"

#include <QFileInfo>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <memory>

namespace {

const QHostAddress Loopback(QHostAddress::LocalHost);

class PGlobalCacheCleanupTest : public GlobalCacheFixture
{
protected:
    // Notices on loopback only, on the port given.
    void useNotices(quint16 port, bool on = true)
    {
        changeSettings([port, on](PGlobalCache::Settings &s) {
            s.enabled = true;
            s.useNotify = on;
            s.notifyPort = port;
            s.notifyAddress = Loopback;
        });
    }

    static quint16 freePort()
    {
        QUdpSocket probe;
        EXPECT_TRUE(probe.bind(Loopback, 0));
        return probe.localPort();
    }

    static QStringList receive(QUdpSocket &socket, int forMs)
    {
        QStringList paths;
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < forMs) {
            if (!socket.hasPendingDatagrams() && !socket.waitForReadyRead(int(qMax<qint64>(forMs - timer.elapsed(), 1))))
                continue;
            while (socket.hasPendingDatagrams())
                paths.append(QString::fromUtf8(socket.receiveDatagram().data()));
        }
        return paths;
    }
};

} // namespace

TEST_F(PGlobalCacheCleanupTest, ThreadRunsOnlyWhileEnabled)
{
    cache->startCleanup();
    EXPECT_FALSE(cache->cleanupRunning());
    useNotices(freePort(), false);
    cache->startCleanup();
    EXPECT_TRUE(cache->cleanupRunning());
    cache->startCleanup(); // one thread at a time
    cache->stopCleanup();
    EXPECT_FALSE(cache->cleanupRunning());
    EXPECT_FALSE(cache->settings().enabled);
}

TEST_F(PGlobalCacheCleanupTest, ReceivedNoticeDropsThePath)
{
    const QString path = serverFile(QStringLiteral("shared.txt"));
    writeFile(path, "1234");
    EXPECT_EQ(cache->fileSize(path), 4);
    writeBehindCache(path, "123456789");

    const quint16 port = freePort();
    useNotices(port);
    cache->startCleanup();
    // The thread binds the port when it has started: send until it hears.
    QUdpSocket sender;
    EXPECT_TRUE(waitFor([&] {
        sender.writeDatagram(path.toUtf8(), Loopback, port);
        QThread::msleep(50);
        return cache->fileSize(path) == 9;
    }));
    // A received notice is not sent on.
    EXPECT_TRUE(cache->takePendingNotify().isEmpty());
}

TEST_F(PGlobalCacheCleanupTest, ChangedPathsAreSentOnceATick)
{
    // Taken without sharing: the cache's own receiver cannot bind it, so
    // every notice arrives here.
    QUdpSocket listener;
    ASSERT_TRUE(listener.bind(Loopback, 0, QUdpSocket::DontShareAddress));
    useNotices(listener.localPort());
    cache->startCleanup();

    const QString a = serverFile(QStringLiteral("a.txt"));
    const QString b = serverFile(s("b ü.txt"));
    cache->invalidate(a, true);
    cache->invalidate(a, true);
    cache->invalidate(b, true);
    cache->invalidate(a, true);
    QStringList received = receive(listener, 2500);
    received.sort();
    EXPECT_EQ(received, (QStringList{a, b}));
    EXPECT_TRUE(receive(listener, 1200).isEmpty());
}

TEST_F(PGlobalCacheCleanupTest, WithoutNoticesTheFlushTimersStillRun)
{
    useNotices(freePort(), false);
    changeSettings([](PGlobalCache::Settings &s) {
        s.cacheFlushMs = 50;
        s.dataFlushMs = 50;
    });
    const QString path = serverFile(QStringLiteral("flushed.txt"));
    writeFile(path, "abc");
    EXPECT_EQ(cache->fileSize(path), 3);
    writeBehindCache(path, "abcdef");
    cache->startCleanup();
    EXPECT_TRUE(waitFor([&] { return cache->fileSize(path) == 6; }));

    std::unique_ptr<QAbstractFileEngine> engine(PAbstractFileEngine::createPlatformEngine(path));
    QByteArray data;
    ASSERT_TRUE(cache->getSmallFile(path, engine.get(), data));
    writeBehindCache(path, "abcdefgh");
    EXPECT_TRUE(waitFor([&] {
        QByteArray now;
        return cache->getSmallFile(path, engine.get(), now) && now == "abcdefgh";
    }));
    cache->invalidate(path, true);
    EXPECT_TRUE(cache->takePendingNotify().isEmpty());
}

TEST_F(PGlobalCacheCleanupTest, SyncSweepChecksEveryCopyUnlessTheServerIsUnreachable)
{
    const QString server = serverFile(QStringLiteral("vanished.zip"));
    QString local;
    ASSERT_TRUE(cache->syncFileName(server, QDateTime::currentDateTimeUtc(), 3, local));
    writeBehindCache(local, "old");

    const QString realRoot = cache->settings().cacheRoot;
    changeSettings([this](PGlobalCache::Settings &s) { s.cacheRoot = QDir::toNativeSeparators(root + QStringLiteral("-offline")); });
    {
        PCacheProtocol protocol(cache);
        protocol.syncUpdate();
    }
    cache->checkPool()->waitForDone();
    EXPECT_TRUE(QFileInfo::exists(local));

    changeSettings([&realRoot](PGlobalCache::Settings &s) { s.cacheRoot = realRoot; });
    {
        PCacheProtocol protocol(cache);
        protocol.syncUpdate();
    }
    cache->checkPool()->waitForDone();
    EXPECT_FALSE(QFileInfo::exists(local));
}
