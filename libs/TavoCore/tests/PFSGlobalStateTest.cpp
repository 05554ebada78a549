#include "TavoCore/qt/PFSGlobalState.h"

#include "loopbackHttpServer.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QNetworkReply>
#include <QTcpServer>
#include <QThread>

#include <atomic>
#include <vector>

using namespace httptest;

namespace {

QUrl serviceUrl(const LoopbackHttpServer &server, const QString &item)
{
    QUrl url(QStringLiteral("http://%1/service/fs").arg(server.authority()));
    url.setQuery(QStringLiteral("x=") + item);
    return url;
}

} // namespace

TEST(PFSGlobalStateTest, RequestsRunOnThePoolAndReturnTheAnswer)
{
    LoopbackHttpServer server([](const Request &request) {
        return Reply::text(request.method + ":" + request.item("x").toUtf8() + ":" + request.body);
    });
    PFSGlobalState *state = PFSGlobalState::instance();
    ASSERT_TRUE(state);
    EXPECT_EQ(state, PFSGlobalState::instance());

    QByteArray data;
    EXPECT_EQ(state->request(serviceUrl(server, "get"), &data), 0);
    EXPECT_EQ(data, "GET:get:");
    data = "posted bytes";
    EXPECT_EQ(state->request(serviceUrl(server, "post"), &data), 0);
    EXPECT_EQ(data, "POST:post:posted bytes");

    const QList<Request> seen = server.requests();
    ASSERT_EQ(seen.size(), 2);
    EXPECT_TRUE(seen[0].header("content-type").isEmpty());
    EXPECT_EQ(seen[1].header("content-type"), "application/octett-stream");
    for (const Request &request : seen)
        EXPECT_EQ(request.header("host"), "127.0.0.1"); // the host alone, without the port
}

TEST(PFSGlobalStateTest, ManyCallersAtOnceEachGetTheirOwnAnswer)
{
    LoopbackHttpServer server([](const Request &request) { return Reply::text(request.item("x").toUtf8()); });
    PFSGlobalState *state = PFSGlobalState::instance();
    std::atomic<int> wrong{0};
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back(QThread::create([&, t] {
            for (int i = 0; i < 10; ++i) {
                const QString item = QStringLiteral("%1-%2").arg(t).arg(i);
                QByteArray data;
                if (state->request(serviceUrl(server, item), &data) != 0 || data != item.toUtf8())
                    ++wrong;
            }
        }));
        threads.back()->start();
    }
    for (auto &thread : threads)
        thread->wait();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(server.requests().size(), 80);
}

TEST(PFSGlobalStateTest, FailuresAreCodes)
{
    PFSGlobalState *state = PFSGlobalState::instance();
    // A port nobody listens on.
    quint16 closedPort;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        closedPort = probe.serverPort();
    }
    QByteArray data;
    EXPECT_EQ(state->request(QUrl(QStringLiteral("http://127.0.0.1:%1/service/fs").arg(closedPort)), &data),
              QNetworkReply::ConnectionRefusedError);

    LoopbackHttpServer server([](const Request &request) {
        Reply reply = Reply::text(QByteArray(1000, 'd'));
        if (request.item("x") == "drop")
            reply.dropAfter = 100;
        if (request.item("x") == "silent")
            reply.silent = true;
        if (request.item("x") == "missing")
            reply = Reply::text("no such file", 404, "Not Found");
        return reply;
    });
    data.clear();
    EXPECT_EQ(state->request(serviceUrl(server, "missing"), &data), QNetworkReply::ContentNotFoundError);
    data.clear();
    EXPECT_NE(state->request(serviceUrl(server, "drop"), &data), 0);
    EXPECT_LE(data.size(), 100);

    const int timeout = PFSGlobalState::transferTimeout();
    PFSGlobalState::setTransferTimeout(300);
    data.clear();
    QElapsedTimer waited;
    waited.start();
    const int silentError = state->request(serviceUrl(server, "silent"), &data);
    EXPECT_TRUE(silentError == QNetworkReply::OperationCanceledError || silentError == QNetworkReply::TimeoutError)
            << silentError;
    EXPECT_GE(waited.elapsed(), 250);
    PFSGlobalState::setTransferTimeout(timeout);
}

TEST(PFSGlobalStateTest, SweepRemovesEntriesOlderThanTenMinutes)
{
    PFSGlobalState *state = PFSGlobalState::instance();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    {
        PRecursiveMutexLocker locker(&state->lock);
        state->infoCache.insert("sweep/fresh", new PFSInfoEntry{{{"s", "1"}}, now.addSecs(-600)});
        state->infoCache.insert("sweep/old", new PFSInfoEntry{{{"s", "2"}}, now.addSecs(-601)});
        state->dataCache.insert("sweep/old", new PFSDataEntry{"abc", now.addSecs(-700)}, 3);
        state->dirCache.insert("sweep/dir", new PFSDirEntry{{}, now.addSecs(-10)});
    }
    state->sweep(now);
    PRecursiveMutexLocker locker(&state->lock);
    EXPECT_TRUE(state->infoCache.contains("sweep/fresh"));
    EXPECT_FALSE(state->infoCache.contains("sweep/old"));
    EXPECT_FALSE(state->dataCache.contains("sweep/old"));
    EXPECT_TRUE(state->dirCache.contains("sweep/dir"));
    state->infoCache.remove("sweep/fresh");
    state->dirCache.remove("sweep/dir");

    EXPECT_FALSE((PFSDataEntry{"x", now.addSecs(-599)}.isExpired()));
    EXPECT_TRUE((PFSDataEntry{"x", now.addSecs(-601)}.isExpired()));
}

TEST(PFSGlobalStateTest, CacheLimits)
{
    PFSGlobalState *state = PFSGlobalState::instance();
    PRecursiveMutexLocker locker(&state->lock);
    EXPECT_EQ(state->dataCache.maxCost(), 50000000);
    EXPECT_EQ(state->dirCache.maxCost(), 1000);
    for (int i = 0; i <= 10000; ++i)
        state->infoCache.insert(QStringLiteral("limit/%1").arg(i), new PFSInfoEntry);
    EXPECT_EQ(state->infoCache.size(), 10000);
    EXPECT_FALSE(state->infoCache.contains("limit/0")); // the least recently used went
    EXPECT_TRUE(state->infoCache.contains("limit/10000"));
    state->infoCache.clear();
}
