#include "TavoCore/qt/PHTTPFileEngine.h"

#include "TavoCore/qt/PRFSEngine.h"
#include "loopbackHttpServer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTcpServer>

#include <memory>

using namespace httptest;

namespace {

Reply route(const Request &request)
{
    if (request.path == "/model.vxm") {
        Reply reply = Reply::text("model data\nsecond line\n");
        reply.headers.append(qMakePair(QByteArray("Date"), QByteArray("Tue, 04 Nov 2014 10:20:30 GMT")));
        return reply;
    }
    if (request.path == "/nodate.txt")
        return Reply::text("no date");
    if (request.path == "/missing.txt")
        return Reply::text("the error page", 404, "Not Found");
    if (request.path == "/broken")
        return Reply::text("server trouble", 500, "Internal Server Error");
    if (request.path == "/moved") {
        Reply reply = Reply::text("moved away", 302, "Found");
        reply.headers.append(qMakePair(QByteArray("Location"), QByteArray("/model.vxm")));
        return reply;
    }
    if (request.path == "/dropped") {
        Reply reply = Reply::text(QByteArray(10000, 'd'));
        reply.dropAfter = 500;
        return reply;
    }
    if (request.path == "/silent") {
        Reply reply;
        reply.silent = true;
        return reply;
    }
    return Reply::text("?", 400, "Bad Request");
}

class PHTTPFileEngineTest : public ::testing::Test
{
protected:
    LoopbackHttpServer server{route};

    QString url(const char *path) const { return QStringLiteral("http://") + server.authority() + path; }
    int requestsFor(const char *path) const
    {
        int n = 0;
        for (const Request &request : server.requests())
            n += request.path == path;
        return n;
    }
};

} // namespace

TEST(PHTTPFileEngineHandlerTest, EnginesForThePrefixes)
{
    PHTTPFileEngineHandler *handler = PHTTPFileEngineHandler::instance();
    EXPECT_EQ(handler->prefixes(), (QStringList{"http", "https", "rfs"}));

    std::unique_ptr<PAbstractFileEngine> engine(
            handler->createEngine(nullptr, "https", "//host.example/a/b.vxm", QString()));
    auto *http = dynamic_cast<PHTTPFileEngine *>(engine.get());
    ASSERT_TRUE(http);
    EXPECT_EQ(http->url(), "https://host.example/a/b.vxm");
    EXPECT_EQ(http->fileName(QAbstractFileEngine::BaseName), "b.vxm");
    EXPECT_EQ(http->fileName(QAbstractFileEngine::PathName), "https://host.example/a/");
    EXPECT_EQ(http->fileName(QAbstractFileEngine::JunctionName), "");

    engine.reset(handler->createEngine(nullptr, "http", "\\\\/host\\x/y\\z", QString()));
    EXPECT_EQ(dynamic_cast<PHTTPFileEngine *>(engine.get())->url(), "http://host\\x/y\\z");

    engine.reset(handler->createEngine(nullptr, "rfs", "//host:81/dir/f.txt", "inner"));
    auto *rfs = dynamic_cast<PRFSEngine *>(engine.get());
    ASSERT_TRUE(rfs);
    EXPECT_EQ(rfs->host(), "host:81");
    EXPECT_EQ(rfs->path(), "dir/f.txt");
}

TEST(PHTTPFileEngineHandlerTest, DateForms)
{
    const QDateTime expected(QDate(1994, 11, 6), QTime(8, 49, 37), Qt::UTC);
    EXPECT_EQ(PHTTPFileEngine::parseHttpDate("Sun, 06 Nov 1994 08:49:37 GMT"), expected);
    EXPECT_EQ(PHTTPFileEngine::parseHttpDate("Sunday, 06-Nov-94 08:49:37 GMT"), expected);
    EXPECT_EQ(PHTTPFileEngine::parseHttpDate("Sun, Nov  6 08:49:37 1994"), expected);
    EXPECT_EQ(PHTTPFileEngine::parseHttpDate("Sun Nov  6 08:49:37 1994"), expected);
    EXPECT_EQ(PHTTPFileEngine::parseHttpDate("Wed, Nov 16 08:49:37 1994").date(), QDate(1994, 11, 16));
    EXPECT_EQ(PHTTPFileEngine::parseHttpDate("Sun, 06 Nov 1994 08:49:37 GMT").timeSpec(), Qt::UTC);
    EXPECT_FALSE(PHTTPFileEngine::parseHttpDate("yesterday").isValid());
    EXPECT_FALSE(PHTTPFileEngine::parseHttpDate("").isValid());
}

TEST_F(PHTTPFileEngineTest, DownloadsOnceAndReadsFromMemory)
{
    QFile file(url("/model.vxm"));
    EXPECT_TRUE(QFileInfo(url("/model.vxm")).exists()); // without a request
    EXPECT_EQ(requestsFor("/model.vxm"), 0);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.size(), 23);
    EXPECT_EQ(file.readLine(), "model data\n");
    EXPECT_TRUE(file.seek(6));
    EXPECT_EQ(file.readAll(), "data\nsecond line\n");
    EXPECT_EQ(file.fileTime(QFileDevice::FileModificationTime),
              QDateTime(QDate(2014, 11, 4), QTime(10, 20, 30), Qt::UTC));
    EXPECT_EQ(requestsFor("/model.vxm"), 1);

    const QList<Request> seen = server.requests();
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].header("host"), "127.0.0.1");
    EXPECT_EQ(seen[0].header("accept"), "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
    EXPECT_EQ(seen[0].header("accept-charset"), "ISO-8859-1,utf-8;q=0.7,*;q=0.7");

    // Nothing is shared between engines: a second file downloads again.
    QFile second(url("/model.vxm"));
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    EXPECT_EQ(requestsFor("/model.vxm"), 2);

    PHTTPFileEngine engine(url("/model.vxm"));
    EXPECT_EQ(engine.size(), 23); // size downloads ...
    EXPECT_TRUE(engine.open(QIODevice::ReadOnly)); // ... and open does not again
    EXPECT_EQ(requestsFor("/model.vxm"), 3);
    char head[5];
    ASSERT_EQ(engine.read(head, 5), 5);
    EXPECT_TRUE(engine.unread(head + 2, 3));
    char again[5];
    ASSERT_EQ(engine.read(again, 5), 5);
    EXPECT_EQ(QByteArray(again, 5), "del d");
    EXPECT_TRUE(engine.close());
    EXPECT_FALSE(engine.open(QIODevice::ReadOnly)); // closed for good
}

TEST_F(PHTTPFileEngineTest, StatusCodesAndRedirects)
{
    struct Case {
        const char *path;
        QByteArray body;
    } cases[] = {
        {"/missing.txt", "the error page"},
        {"/broken", "server trouble"},
        {"/moved", "moved away"}, // not followed
    };
    for (const Case &c : cases) {
        PHTTPFileEngine engine(url(c.path));
        ASSERT_TRUE(engine.open(QIODevice::ReadOnly)) << c.path;
        QByteArray body(int(engine.size()), '\0');
        EXPECT_EQ(engine.read(body.data(), body.size()), body.size());
        EXPECT_EQ(body, c.body) << c.path;
    }
    EXPECT_EQ(requestsFor("/model.vxm"), 0);

    PHTTPFileEngine missing(url("/missing.txt"));
    ASSERT_TRUE(missing.open(QIODevice::ReadOnly));
    EXPECT_FALSE(missing.fileTime(QAbstractFileEngine::ModificationTime).isValid());
    PHTTPFileEngine undated(url("/nodate.txt"));
    ASSERT_TRUE(undated.open(QIODevice::ReadOnly));
    EXPECT_LT(qAbs(undated.fileTime(QAbstractFileEngine::ModificationTime).secsTo(QDateTime::currentDateTime())), 60);
}

TEST_F(PHTTPFileEngineTest, FailuresOnTheWayAreNoFile)
{
    QFile writing(url("/model.vxm"));
    EXPECT_FALSE(writing.open(QIODevice::WriteOnly));
    EXPECT_FALSE(writing.open(QIODevice::ReadWrite));
    EXPECT_EQ(server.requests().size(), 0);

    QFile dropped(url("/dropped"));
    EXPECT_FALSE(dropped.open(QIODevice::ReadOnly));
    EXPECT_FALSE(dropped.errorString().isEmpty());

    const int timeout = PHTTPFileEngineHandler::transferTimeout();
    PHTTPFileEngineHandler::setTransferTimeout(300);
    QFile silent(url("/silent"));
    EXPECT_FALSE(silent.open(QIODevice::ReadOnly));
    PHTTPFileEngineHandler::setTransferTimeout(timeout);

    quint16 closedPort;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        closedPort = probe.serverPort();
    }
    QFile refused(QStringLiteral("http://127.0.0.1:%1/x").arg(closedPort));
    EXPECT_FALSE(refused.open(QIODevice::ReadOnly));
}
