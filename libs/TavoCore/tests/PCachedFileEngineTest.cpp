#include "TavoCore/qt/PCachedFileEngine.h"

#include "PGlobalCacheTestSupport.h"

#include <QFileInfo>

namespace {

QByteArray pattern(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char('A' + (i * 13 + i / 97) % 26);
    return bytes;
}

class PCachedFileEngineTest : public GlobalCacheFixture
{
protected:
    void SetUp() override
    {
        GlobalCacheFixture::SetUp();
        useCache(QStringLiteral(".*\\.(dat|txt)"), QString(), QStringLiteral(".*/direct/.*"));
    }
};

} // namespace

TEST_F(PCachedFileEngineTest, SmallFileIsReadWholeAtOpen)
{
    const QString path = serverFile(QStringLiteral("small.txt"));
    writeFile(path, "line one\nline two\n");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    PCachedFileEngine *engine = engineIn<PCachedFileEngine>(&file);
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->mode(), PCachedFileEngine::WholeFile);
    EXPECT_EQ(engine->engine()->handle(), -1); // the platform engine is closed again

    // Gone on the server, still served from memory.
    writeBehindCache(path, "changed");
    EXPECT_EQ(file.readLine(), QByteArray("line one\n"));
    EXPECT_EQ(file.readAll(), QByteArray("line two\n"));
    EXPECT_EQ(file.size(), 18);
    EXPECT_TRUE(file.seek(5));
    EXPECT_EQ(file.read(3), QByteArray("one"));
    file.close();
    EXPECT_EQ(file.error(), QFile::NoError);

    QFile again(path);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), QByteArray("line one\nline two\n"));
}

TEST_F(PCachedFileEngineTest, LargeFileIsReadInSharedBlocks)
{
    const QString path = serverFile(QStringLiteral("large.dat"));
    const QByteArray content = pattern(40000);
    writeFile(path, content);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    PCachedFileEngine *engine = engineIn<PCachedFileEngine>(&file);
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->mode(), PCachedFileEngine::Blocks);
    ASSERT_TRUE(file.seek(12000));
    EXPECT_EQ(file.read(10000), content.mid(12000, 10000)); // across a block boundary
    EXPECT_EQ(file.pos(), 22000);
    ASSERT_TRUE(file.seek(39990));
    EXPECT_EQ(file.read(100), content.mid(39990));
    ASSERT_TRUE(file.seek(50000)); // past the end: nothing to read
    EXPECT_EQ(file.read(10), QByteArray());
    file.close();

    // Another reader gets the blocks from memory, not from the server.
    writeBehindCache(path, pattern(40000).replace('A', 'z'));
    QFile other(path);
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(other.readAll(), content);
}

TEST_F(PCachedFileEngineTest, WritingDropsWhatIsCachedForThePath)
{
    const QString path = serverFile(QStringLiteral("written.dat"));
    writeFile(path, pattern(20000));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), pattern(20000));
    }
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        PCachedFileEngine *engine = engineIn<PCachedFileEngine>(&file);
        ASSERT_NE(engine, nullptr);
        EXPECT_EQ(engine->mode(), PCachedFileEngine::PassThrough);
        EXPECT_EQ(file.write("neu"), 3);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("neu"));
    EXPECT_EQ(QFileInfo(path).size(), 3);

    // Read and write together counts as writing.
    QFile both(path);
    ASSERT_TRUE(both.open(QIODevice::ReadWrite));
    EXPECT_EQ(engineIn<PCachedFileEngine>(&both)->mode(), PCachedFileEngine::PassThrough);
    EXPECT_EQ(both.readAll(), QByteArray("neu"));
}

TEST_F(PCachedFileEngineTest, OpenFailsForMissingFilesAndFolders)
{
    const QString missing = serverFile(QStringLiteral("missing.txt"));
    QFile file(missing);
    EXPECT_FALSE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.error(), QFile::OpenError);
    EXPECT_TRUE(file.errorString().contains(QStringLiteral("does not exists")));

    // The cache keeps believing the file is missing until told otherwise.
    writeBehindCache(missing, "now here");
    EXPECT_FALSE(file.open(QIODevice::ReadOnly));
    invalidateCachedFile(missing);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));

    const QString folder = serverFile(QStringLiteral("folder.txt"));
    QDir().mkpath(folder);
    QFile dir(folder);
    EXPECT_FALSE(dir.open(QIODevice::ReadOnly));
    EXPECT_TRUE(dir.errorString().contains(QStringLiteral("is no file")));
}

TEST_F(PCachedFileEngineTest, MetadataComesFromTheCache)
{
    const QString path = serverFile(QStringLiteral("meta.txt"));
    writeFile(path, "12345");
    QFileInfo info(path);
    EXPECT_EQ(info.size(), 5);
    EXPECT_TRUE(info.isFile());
    EXPECT_TRUE(info.isReadable());

    writeBehindCache(path, "1234567890");
    QFileInfo later(path);
    EXPECT_EQ(later.size(), 5);
    EXPECT_TRUE(later.isWritable()); // permissions are asked of the server

    // mkdir through a cached engine forgets the engine's own path.
    EXPECT_TRUE(QDir().mkdir(serverFile(QStringLiteral("sub.dat"))));
    EXPECT_TRUE(QFileInfo(serverFile(QStringLiteral("sub.dat"))).isDir());
    EXPECT_TRUE(QFile::remove(path));
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(PCachedFileEngineTest, OnlyMatchingPathsBelowTheRootAreCached)
{
    const QString direct = serverFile(QStringLiteral("direct/a.txt"));
    const QString other = serverFile(QStringLiteral("b.bin"));
    writeFile(direct, "x");
    writeFile(other, "y");
    for (const QString &path : {direct, other}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(engineIn<PCachedFileEngine>(&file), nullptr) << qPrintable(path);
    }
    PEngineHandler::instance()->setUseCacheFs(false);
    QFile file(serverFile(QStringLiteral("c.txt")));
    EXPECT_EQ(engineIn<PCachedFileEngine>(&file), nullptr);
}
