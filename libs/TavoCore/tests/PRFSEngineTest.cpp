#include "TavoCore/qt/PRFSEngine.h"

#include "loopbackHttpServer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QTcpServer>

#include <memory>

using namespace httptest;

namespace {

// A remote file service over files held in memory, answering the requests
// of the engine as the protocol says.
class RemoteService
{
public:
    struct File {
        QByteArray data;
        QString flags = QStringLiteral("frwe");
        QString modified;
    };

    void put(const QString &path, const QByteArray &data, const QString &flags = QStringLiteral("frwe"),
             const QString &modified = QString())
    {
        QMutexLocker locker(&m_mutex);
        m_files.insert(path, File{data, flags, modified});
    }
    QByteArray content(const QString &path) const
    {
        QMutexLocker locker(&m_mutex);
        return m_files.value(path).data;
    }

    QString root() const { return QStringLiteral("rfs://") + m_server.authority() + u'/'; }
    QString authority() const { return m_server.authority(); }

    // The requests of one mode since the last clear.
    QList<Request> requests(const char *mode) const
    {
        QList<Request> found;
        for (const Request &request : m_server.requests()) {
            if (request.item("mode") == QLatin1String(mode))
                found.append(request);
        }
        return found;
    }
    void clearRequests() { m_server.clearRequests(); }

private:
    static QByteArray attributes(const File &file)
    {
        QByteArray text = "s=" + QByteArray::number(file.data.size()) + "|f=" + file.flags.toUtf8();
        if (!file.modified.isEmpty())
            text += "|m=" + file.modified.toUtf8();
        return text;
    }

    Reply answer(const Request &request)
    {
        QString path = request.item("path");
        if (request.path != "/service/fs" || !path.startsWith(u'$'))
            return Reply::text("bad request", 400, "Bad Request");
        path.remove(0, 1);
        const QString mode = request.item("mode");
        QMutexLocker locker(&m_mutex);
        const auto file = m_files.find(path);
        if (mode == QLatin1String("info")) {
            if (file != m_files.end())
                return Reply::text(attributes(*file));
            const QString prefix = path.isEmpty() ? QString() : path + u'/';
            for (auto it = m_files.cbegin(); it != m_files.cend(); ++it) {
                if (it.key().startsWith(prefix))
                    return Reply::text("f=dre");
            }
            return Reply::text("f=");
        }
        if (mode == QLatin1String("list")) {
            const QString prefix = path.isEmpty() ? QString() : path + u'/';
            QList<QRegularExpression> patterns;
            for (const QString &filter : request.item("filters").split(u'|', Qt::SkipEmptyParts))
                patterns.append(QRegularExpression(QRegularExpression::wildcardToRegularExpression(filter)));
            QByteArray lines;
            QStringList dirs;
            for (auto it = m_files.cbegin(); it != m_files.cend(); ++it) {
                if (!it.key().startsWith(prefix))
                    continue;
                const QString rest = it.key().mid(prefix.size());
                const qsizetype slash = rest.indexOf(u'/');
                if (slash >= 0) {
                    if (!dirs.contains(rest.left(slash)))
                        dirs.append(rest.left(slash));
                    continue;
                }
                bool matches = patterns.isEmpty();
                for (const QRegularExpression &pattern : patterns)
                    matches = matches || pattern.match(rest).hasMatch();
                if (matches)
                    lines += "n=" + rest.toUtf8() + '|' + attributes(*it) + '\n';
            }
            for (const QString &dir : dirs)
                lines += "n=" + dir.toUtf8() + "|f=dre\n";
            return Reply::text(lines);
        }
        if (mode == QLatin1String("read")) {
            if (file == m_files.end())
                return Reply::text("", 404, "Not Found");
            return Reply::text(file->data.mid(request.item("pos").toLongLong(), request.item("size").toLongLong()));
        }
        if (mode == QLatin1String("write")) {
            File &target = m_files[path];
            const qsizetype pos = request.item("pos").toLongLong();
            if (target.data.size() < pos + request.body.size())
                target.data.resize(pos + request.body.size());
            target.data.replace(pos, request.body.size(), request.body);
            return Reply::text("");
        }
        if (mode == QLatin1String("trunc")) {
            m_files[path].data.clear();
            return Reply::text("");
        }
        return Reply::text("unknown mode", 400, "Bad Request");
    }

    mutable QMutex m_mutex;
    QMap<QString, File> m_files;
    LoopbackHttpServer m_server{[this](const Request &request) { return answer(request); }};
};

class PRFSEngineTest : public ::testing::Test
{
protected:
    RemoteService service;

    std::unique_ptr<PRFSEngine> engine(const QString &path) const
    {
        return std::make_unique<PRFSEngine>(QStringLiteral("//") + service.authority() + u'/' + path);
    }
};

QByteArray pattern(int size)
{
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i)
        data[i] = char('a' + i % 26);
    return data;
}

} // namespace

TEST(PRFSEnginePathTest, PathsAddressesAndNames)
{
    PRFSEngine withPort(QStringLiteral("//server:8088/dir/a.txt"));
    EXPECT_EQ(withPort.host(), "server:8088");
    EXPECT_EQ(withPort.path(), "dir/a.txt");
    QUrl url;
    withPort.setupServiceUrl(url);
    EXPECT_EQ(url.scheme(), "http");
    EXPECT_EQ(url.host(), "server");
    EXPECT_EQ(url.port(), 8088);
    EXPECT_EQ(url.path(), "/service/fs");
    EXPECT_EQ(QUrlQuery(url).queryItemValue("path"), "$dir/a.txt");
    using E = QAbstractFileEngine;
    EXPECT_EQ(withPort.fileName(E::DefaultName), "rfs://server:8088/dir/a.txt");
    EXPECT_EQ(withPort.fileName(E::BaseName), "a.txt");
    EXPECT_EQ(withPort.fileName(E::PathName), "rfs://server:8088/dir/");
    EXPECT_EQ(withPort.fileName(E::AbsolutePathName), "rfs://server:8088/dir/");
    EXPECT_EQ(withPort.fileName(E::BundleName), "");

    PRFSEngine plain(QStringLiteral("\\\\server\\dir\\b.txt"));
    EXPECT_EQ(plain.host(), "server");
    EXPECT_EQ(plain.path(), "dir/b.txt");
    plain.setupServiceUrl(url);
    EXPECT_EQ(url.port(), -1); // the scheme's default port

    PRFSEngine bare(QStringLiteral("//lonely"));
    EXPECT_EQ(bare.host(), "lonely");
    EXPECT_EQ(bare.path(), ""); // the top folder
    EXPECT_EQ(bare.fileName(E::DefaultName), "rfs://lonely/");

    bare.setFileName(QStringLiteral("rfs://other:1/x/y"));
    EXPECT_EQ(bare.host(), "other:1");
    EXPECT_EQ(bare.path(), "x/y");

    const PFSAttributes parsed = PRFSEngine::parseAttributes("s=12|f=fre|a=b=c||lone|m=2014-11-04-10-20-30-123");
    EXPECT_EQ(parsed.size(), 3);
    EXPECT_EQ(parsed.value("s"), "12");
    EXPECT_FALSE(parsed.contains("a"));
    EXPECT_EQ(PRFSEngine::parseTime(parsed.value("m")), QDateTime(QDate(2014, 11, 4), QTime(10, 20, 30, 123)));
}

TEST_F(PRFSEngineTest, AttributesThroughFileInfo)
{
    service.put("info/a.txt", "twelve bytes", "fre", "2014-11-04-10-20-30-123");
    service.put("info/w.txt", "w", "frwxeh");
    QFileInfo info(service.root() + "info/a.txt");
    EXPECT_TRUE(info.exists());
    EXPECT_TRUE(info.isFile());
    EXPECT_EQ(info.size(), 12);
    EXPECT_TRUE(info.isReadable());
    EXPECT_FALSE(info.isWritable());
    EXPECT_EQ(info.lastModified(), QDateTime(QDate(2014, 11, 4), QTime(10, 20, 30, 123)));
    QFileInfo other(service.root() + "info/w.txt");
    EXPECT_TRUE(other.isWritable());
    EXPECT_TRUE(other.isExecutable());
    EXPECT_TRUE(other.isHidden());
    EXPECT_FALSE(QFileInfo(service.root() + "info/missing.txt").exists());
    EXPECT_TRUE(QFileInfo(service.root() + "info").isDir());

    const QList<Request> asked = service.requests("info");
    ASSERT_FALSE(asked.isEmpty());
    EXPECT_EQ(asked.first().header("host"), "127.0.0.1");
}

TEST_F(PRFSEngineTest, ReadingWholeFilesAndRanges)
{
    service.put("read/small.txt", "small content");
    service.put("read/big.dat", pattern(1000000));
    service.put("read/big.PNG", pattern(1000000));
    service.put("read/marker.bin", pattern(5000000));

    QFile small(service.root() + "read/small.txt");
    ASSERT_TRUE(small.open(QIODevice::ReadOnly));
    EXPECT_EQ(small.readAll(), "small content");
    small.close();

    auto big = engine("read/big.dat");
    ASSERT_TRUE(big->open(QIODevice::ReadOnly));
    service.clearRequests();
    char buffer[16];
    ASSERT_TRUE(big->seek(200000));
    ASSERT_EQ(big->read(buffer, 10), 10);
    EXPECT_EQ(QByteArray(buffer, 10), pattern(1000000).mid(200000, 10));
    QList<Request> reads = service.requests("read");
    ASSERT_EQ(reads.size(), 1);
    EXPECT_EQ(reads[0].item("pos"), "200000");
    EXPECT_EQ(reads[0].item("size"), "10");

    // The end: nothing to fetch. Seeking to the size is allowed, not past it.
    EXPECT_TRUE(big->seek(1000000));
    EXPECT_EQ(big->read(buffer, 10), 0);
    EXPECT_TRUE(big->extension(QAbstractFileEngine::AtEndExtension));
    EXPECT_FALSE(big->seek(1000001));
    EXPECT_EQ(big->errorString(), "seek to illegal position");
    EXPECT_EQ(service.requests("read").size(), 1);

    for (const char *name : {"read/big.PNG", "read/marker.bin"}) {
        service.clearRequests();
        auto whole = engine(name);
        ASSERT_TRUE(whole->open(QIODevice::ReadOnly));
        if (QByteArray(name).endsWith(".PNG"))
            whole->seek(500000);
        const qint64 wanted = QByteArray(name).endsWith(".PNG") ? 10 : 9;
        ASSERT_EQ(whole->read(buffer, wanted), wanted) << name;
        reads = service.requests("read");
        ASSERT_EQ(reads.size(), 1) << name;
        EXPECT_EQ(reads[0].item("pos"), "0") << name;
        EXPECT_EQ(reads[0].item("size"), QString::number(whole->size())) << name;
        ASSERT_EQ(whole->read(buffer, 16), 16); // served from the fetched block
        EXPECT_EQ(service.requests("read").size(), 1) << name;
    }
}

TEST_F(PRFSEngineTest, SmallFilesAreSharedForTenMinutes)
{
    service.put("shared/s.txt", "shared");
    service.put("shared/index.cfg", "[index]");
    const QString path = service.root() + "shared/s.txt";
    for (int i = 0; i < 3; ++i) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), "shared");
    }
    EXPECT_EQ(service.requests("info").size(), 1);
    EXPECT_EQ(service.requests("read").size(), 1);

    // An index file is asked for every time.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(engine("shared/index.cfg")->size(), 7);
    int indexInfos = 0;
    for (const Request &request : service.requests("info"))
        indexInfos += request.item("path") == "$shared/index.cfg";
    EXPECT_EQ(indexInfos, 2);
}

TEST_F(PRFSEngineTest, OpeningAndWriting)
{
    service.put("write/exists.txt", "0123456789");
    service.put("write/gone.txt", "", "f");

    QFile missing(service.root() + "write/gone.txt");
    EXPECT_FALSE(missing.open(QIODevice::ReadOnly));
    EXPECT_EQ(missing.errorString(), "could not load file info -> file may not exist");

    QFile created(service.root() + "write/new.txt");
    ASSERT_TRUE(created.open(QIODevice::WriteOnly));
    EXPECT_EQ(created.write("fresh content"), 13);
    created.close();
    EXPECT_EQ(service.content("write/new.txt"), "fresh content");

    auto appending = engine("write/exists.txt");
    ASSERT_TRUE(appending->open(QIODevice::WriteOnly | QIODevice::Append));
    EXPECT_EQ(appending->pos(), 10);
    EXPECT_EQ(appending->write("AB", 2), 2);
    EXPECT_EQ(appending->size(), 12);
    EXPECT_EQ(appending->write("", 0), 0);
    EXPECT_EQ(appending->errorString(), "write to file failed");
    EXPECT_EQ(service.content("write/exists.txt"), "0123456789AB");

    service.clearRequests();
    auto truncating = engine("write/exists.txt");
    ASSERT_TRUE(truncating->open(QIODevice::WriteOnly | QIODevice::Truncate));
    EXPECT_EQ(service.requests("trunc").size(), 1);
    EXPECT_EQ(truncating->size(), 0);
    EXPECT_TRUE(service.content("write/exists.txt").isEmpty());

    // Read and write together keeps the content.
    service.put("write/both.txt", "abcdef");
    auto both = engine("write/both.txt");
    ASSERT_TRUE(both->open(QIODevice::ReadWrite));
    EXPECT_TRUE(both->seek(2));
    EXPECT_EQ(both->write("XY", 2), 2);
    EXPECT_EQ(service.content("write/both.txt"), "abXYef");
}

TEST_F(PRFSEngineTest, WritingDropsWhatTheCachesKnew)
{
    service.put("fresh/f.txt", "old");
    const QString path = service.root() + "fresh/f.txt";
    QFile reader(path);
    ASSERT_TRUE(reader.open(QIODevice::ReadOnly));
    EXPECT_EQ(reader.readAll(), "old");
    reader.close();

    QFile writer(path);
    ASSERT_TRUE(writer.open(QIODevice::WriteOnly));
    writer.write("newer text");
    writer.close();

    QFile again(path);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), "newer text");
}

TEST_F(PRFSEngineTest, Listings)
{
    service.put("list/a.txt", "a");
    service.put("list/b.dat", "bb");
    service.put("list/sub/c.txt", "c");
    service.put("top.txt", "t");

    service.clearRequests();
    QDir dir(service.root() + "list");
    EXPECT_EQ(dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(u','), "a.txt,b.dat,sub");
    EXPECT_EQ(dir.entryList({"*.txt"}, QDir::Files).join(u','), "a.txt");
    const QList<Request> lists = service.requests("list");
    ASSERT_EQ(lists.size(), 2);
    EXPECT_EQ(lists[1].item("filters"), "*.txt");
    EXPECT_EQ(lists[1].item("flags"), QString::number(int(QDir::Files)));
    // The listing told each entry's attributes: no info requests for them.
    EXPECT_TRUE(service.requests("info").size() <= 1); // at most the folder itself

    // One engine keeps its first listing.
    auto folder = engine("list");
    delete folder->beginEntryList(QDir::AllEntries, {"*.dat"});
    std::unique_ptr<QAbstractFileEngine::Iterator> second(folder->beginEntryList(QDir::AllEntries, {"*.txt"}));
    QStringList names;
    while (second->hasNext()) {
        second->next();
        names.append(second->currentFileName());
    }
    EXPECT_EQ(names.join(u','), "b.dat,sub");

    // The top folder's entries are known under their own paths.
    service.clearRequests();
    EXPECT_TRUE(QDir(service.root()).entryList(QDir::Files).contains("top.txt"));
    EXPECT_EQ(QFileInfo(service.root() + "top.txt").size(), 1);
    int topInfos = 0;
    for (const Request &request : service.requests("info"))
        topInfos += request.item("path") == "$top.txt";
    EXPECT_EQ(topInfos, 0);
}

TEST_F(PRFSEngineTest, NamesWithQueryCharacters)
{
    const QString name = QString::fromUtf8("odd/a+b & c=50%AB ü.txt");
    service.put(name, "odd name");
    QFile file(service.root() + name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "odd name");
}

TEST(PRFSEngineDownTest, ServiceThatDoesNotAnswer)
{
    quint16 closedPort;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        closedPort = probe.serverPort();
    }
    const QString path = QStringLiteral("rfs://127.0.0.1:%1/x/y.txt").arg(closedPort);
    QFile file(path);
    EXPECT_FALSE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(QFileInfo(path).exists());
    EXPECT_TRUE(QDir(QStringLiteral("rfs://127.0.0.1:%1/x").arg(closedPort)).entryList().isEmpty());
    PRFSEngine engine(path.mid(4));
    EXPECT_FALSE(engine.open(QIODevice::WriteOnly)); // truncation fails
    EXPECT_EQ(engine.errorString(), "could not truncate file");
}
