#include "TavoCore/qt/PZipArchive.h"

#include "TavoCore/mzcom/mzComBinary.h"
#include "TavoCore/mzcom/mzComEngine.h"
#include "TavoCore/mzcom/mzComObject.h"
#include "TavoCore/mzcom/proxyFactory.h"
#include "TavoCore/qt/PZipReader.h"
#include "TavoCore/qt/prxPZipArchive.h"
#include "mzComTestObjects.h"
#include "zipTestSupport.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QTemporaryDir>

using namespace ziptest;

namespace {

QStringList entryNames(const QString &path)
{
    QStringList names;
    PZipReader reader;
    if (reader.open(path) != PZipOk || reader.goToFirstFile() != PZipOk)
        return names;
    do {
        PZipFileInfo info;
        reader.getCurrentFileInfo(&info);
        names.append(info.fileName());
    } while (reader.goToNextFile() == PZipOk);
    return names;
}

QStringList filesBelow(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next().mid(folder.size() + 1));
    files.sort();
    return files;
}

class PZipArchiveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(writeBytes(dir.filePath("disk/one.txt"), "first file"));
        ASSERT_TRUE(writeBytes(dir.filePath("disk/two.txt"), QByteArray(4000, '2')));
    }
    QString path(const char *name) const { return dir.filePath(name); }

    QTemporaryDir dir;
};

} // namespace

TEST_F(PZipArchiveTest, WritingAndAppendingThroughTheFacade)
{
    PZipArchive archive;
    EXPECT_EQ(archive.OpenArchive(path("new.zip"), PZipArchive::WriteMode), PZipOk);
    EXPECT_EQ(archive.AddFileToArchive(path("disk/one.txt"), "one.txt"), PZipOk);
    EXPECT_EQ(archive.AddFileToArchive(path("disk/two.txt"), "sub/two.txt"), PZipOk);
    EXPECT_EQ(archive.ReadInArchive(nullptr, 10), PZipErrParam);
    EXPECT_EQ(archive.CloseArchive(), PZipOk);
    EXPECT_EQ(archive.mode(), PZipArchive::NoMode);
    EXPECT_EQ(entryNames(path("new.zip")), (QStringList{"one.txt", "sub/two.txt"}));

    PZipReader reader;
    ASSERT_EQ(reader.open(path("new.zip")), PZipOk);
    PZipFileInfo info;
    reader.getCurrentFileInfo(&info);
    EXPECT_EQ(info.info().compressionMethod, 8u);
    reader.close();

    // Appending keeps the old entries, each once and first.
    EXPECT_EQ(archive.OpenArchive(path("new.zip"), PZipArchive::WriteMode), PZipOk);
    EXPECT_EQ(archive.OpenFileInArchive("three.txt", PZipArchive::WriteMode), PZipOk);
    EXPECT_EQ(archive.WriteInArchive("third", 5), PZipOk);
    EXPECT_EQ(archive.CloseFileInArchive(), PZipOk);
    EXPECT_EQ(archive.CloseArchive(), PZipOk);
    EXPECT_EQ(entryNames(path("new.zip")), (QStringList{"one.txt", "sub/two.txt", "three.txt"}));

    ASSERT_TRUE(writeBytes(path("text.zip"), "not an archive"));
    EXPECT_EQ(archive.OpenArchive(path("text.zip"), PZipArchive::WriteMode), PZipErrBadArchive);
    archive.CloseArchive();
}

TEST_F(PZipArchiveTest, ReadingAndModeSwitches)
{
    PZipArchive archive;
    EXPECT_EQ(archive.OpenFileInArchive("x", PZipArchive::ReadMode), PZipErrParam); // no archive yet
    ASSERT_EQ(archive.OpenArchive(path("r.zip"), PZipArchive::WriteMode), PZipOk);
    ASSERT_EQ(archive.AddFileToArchive(path("disk/one.txt"), "one.txt"), PZipOk);
    ASSERT_EQ(archive.CloseArchive(), PZipOk);

    ASSERT_EQ(archive.OpenArchive(path("r.zip"), PZipArchive::ReadMode), PZipOk);
    EXPECT_EQ(archive.WriteInArchive("x", 1), PZipErrParam);
    EXPECT_EQ(archive.AddFileToArchive(path("disk/two.txt"), "two.txt"), PZipErrParam);
    ASSERT_EQ(archive.OpenFileInArchive("ONE.TXT", PZipArchive::ReadMode), PZipOk);
    char data[64];
    EXPECT_EQ(archive.ReadInArchive(data, 5), 5);
    EXPECT_EQ(archive.ReadInArchive(data + 5, 59), 5);
    EXPECT_EQ(QByteArray(data, 10), "first file");
    EXPECT_EQ(archive.ReadInArchive(data, 64), 0);
    EXPECT_EQ(archive.CloseFileInArchive(), PZipOk);

    // Writing from read mode: the reader closes and the archive reopens for
    // adding.
    EXPECT_EQ(archive.OpenFileInArchive("written.txt", PZipArchive::WriteMode), PZipOk);
    EXPECT_EQ(archive.mode(), PZipArchive::WriteMode);
    EXPECT_EQ(archive.WriteInArchive("w", 1), PZipOk);
    EXPECT_EQ(archive.CloseArchive(), PZipOk);
    EXPECT_EQ(entryNames(path("r.zip")), (QStringList{"one.txt", "written.txt"}));

    ASSERT_EQ(archive.OpenArchive(path("r.zip"), PZipArchive::ReadMode), PZipOk);
    EXPECT_EQ(archive.ExtractFileToDisk("missing.txt", path("out/missing.txt")), PZipErrNotFound);
    EXPECT_FALSE(QFile::exists(path("out/missing.txt")));
    EXPECT_EQ(archive.ExtractFileToDisk("one.txt", path("one.out")), PZipOk);
    EXPECT_EQ(readBytes(path("one.out")), "first file");
    EXPECT_EQ(archive.CloseArchive(), PZipOk);
}

TEST_F(PZipArchiveTest, ExtractAllStaysInsideTheFolder)
{
    Archive hostile;
    hostile.entries = {
        {"docs/", ""},
        {"docs/a.txt", "a", 8},
        {"nodir/b.txt", "b"},
        {"../escape.txt", "escaped"},
        {"docs/../../up.txt", "up"},
        {"/absolute.txt", "absolute"},
        {"C:evil.txt", "drive"},
        {"badcrc.txt", "crc"},
        {"last.txt", "last"},
    };
    hostile.entries[7].crc = 1;
    ASSERT_TRUE(writeBytes(path("hostile.zip"), hostile.build()));

    PZipArchive archive;
    ASSERT_EQ(archive.OpenArchive(path("hostile.zip"), PZipArchive::ReadMode), PZipOk);
    EXPECT_EQ(archive.ExtractAllToDisk(path("target/inner")), PZipErrBadArchive); // the first refusal
    EXPECT_EQ(filesBelow(path("target")), (QStringList{"inner/docs/a.txt", "inner/last.txt", "inner/nodir/b.txt"}));
    EXPECT_FALSE(QFile::exists(path("escape.txt")));
    EXPECT_FALSE(QFile::exists(path("target/escape.txt")));
    EXPECT_FALSE(QFile::exists(path("up.txt")));
    EXPECT_FALSE(QFile::exists("/absolute.txt"));
    archive.CloseArchive();

    // A link planted in the folder does not carry data out of it.
    Archive linked;
    linked.entries = {{"link/file.txt", "through the link"}, {"plain.txt", "plain"}};
    ASSERT_TRUE(writeBytes(path("linked.zip"), linked.build()));
    QDir().mkpath(path("elsewhere"));
    QDir().mkpath(path("links"));
    ASSERT_TRUE(QFile::link(path("elsewhere"), path("links/link")));
    ASSERT_EQ(archive.OpenArchive(path("linked.zip"), PZipArchive::ReadMode), PZipOk);
    EXPECT_EQ(archive.ExtractAllToDisk(path("links")), PZipErrIo);
    EXPECT_TRUE(QDir(path("elsewhere")).isEmpty());
    EXPECT_EQ(readBytes(path("links/plain.txt")), "plain");
}

TEST_F(PZipArchiveTest, DeletingFilesAndFolders)
{
    PZipArchive archive;
    ASSERT_EQ(archive.OpenArchive(path("d.zip"), PZipArchive::WriteMode), PZipOk);
    for (const char *name : {"keep.txt", "docs/a.txt", "docs/sub/b.txt", "Docs2/c.txt", "gone.txt"})
        ASSERT_EQ(archive.AddFileToArchive(path("disk/one.txt"), name), PZipOk);
    ASSERT_EQ(archive.CloseArchive(), PZipOk);

    // The name tree follows the archive's entries, without regard to case.
    ASSERT_EQ(archive.OpenArchive(path("d.zip"), PZipArchive::ReadMode), PZipOk);
    ASSERT_TRUE(archive.findNode("DOCS\\SUB"));
    EXPECT_EQ(archive.findNode("docs/sub")->fullPath(), "docs/sub");
    EXPECT_EQ(archive.findNode("X:/#anything"), archive.findNode(""));
    EXPECT_FALSE(archive.findNode("nothing/here"));
    EXPECT_EQ(archive.DeleteDirInArchive("nothing"), PZipErrNotFound);
    EXPECT_EQ(archive.DeleteDirInArchive("keep.txt"), PZipErrNotFound); // a file, no folder

    EXPECT_EQ(archive.DeleteFileInArchive("gone.txt"), PZipOk);
    EXPECT_EQ(archive.mode(), PZipArchive::DeleteMode);
    EXPECT_FALSE(archive.findNode("gone.txt"));
    EXPECT_EQ(archive.DeleteDirInArchive("/docs"), PZipOk);
    EXPECT_FALSE(archive.findNode("docs/sub"));
    EXPECT_EQ(archive.OpenFileInArchive("keep.txt", PZipArchive::ReadMode), PZipErrParam); // in delete mode
    EXPECT_EQ(archive.CloseArchive(), PZipOk);
    EXPECT_EQ(entryNames(path("d.zip")), (QStringList{"keep.txt", "Docs2/c.txt"}));
    EXPECT_FALSE(QFile::exists(path("d.zip.bak")));
}

TEST_F(PZipArchiveTest, ScriptsUseTheProxy)
{
    mzComPtrT<mzIComEngine> engine;
    mzComGetEngine(engine);
    EXPECT_EQ(proxyFactoryC::instance()->findClass(mzComStringC("prxPZipArchive")), &prxPZipArchive::s_classInfo);
    mzComPtrT<mzIDispatch> proxy;
    ASSERT_EQ(mzComCreateObject(mzIIDS("qrvtools.PZipArchive"), proxy), 0u);
    ASSERT_TRUE(proxy);

    const auto call = [&proxy](const char *name, const mzComVariantArrayC &args, unsigned *status = nullptr) {
        mzComVariantC result;
        mzComPtrT<mzIException> exception;
        const unsigned s = proxy->invokeByName(mzComStringC(name), proxyMethod, args, result, exception);
        if (status)
            *status = s;
        return result.toQVariant().toInt();
    };
    const auto args = [](const QVariantList &list) { return mzComVariantArrayC(list); };

    EXPECT_EQ(call("OpenArchive", args({path("s.zip"), 2})), PZipOk);
    EXPECT_EQ(call("OpenFileInArchive", args({"script.txt", 2})), PZipOk);
    mzComVariantArrayC write;
    write.append(mzComVariantC(mzComBinaryC(QByteArray("written by a script"))));
    write.append(mzComVariantC(8));
    EXPECT_EQ(call("WriteInArchive", write), PZipOk);
    mzComVariantArrayC tooLong;
    tooLong.append(mzComVariantC(mzComBinaryC(QByteArray("abc"))));
    tooLong.append(mzComVariantC(100));
    EXPECT_EQ(call("WriteInArchive", tooLong), PZipErrParam); // never beyond the value
    EXPECT_EQ(call("CloseFileInArchive", args({})), PZipOk);
    EXPECT_EQ(call("AddFileToArchive", args({path("disk/one.txt"), "one.txt"})), PZipOk);
    EXPECT_EQ(call("CloseArchive", args({})), PZipOk);

    EXPECT_EQ(call("OpenArchive", args({path("s.zip"), 1})), PZipOk);
    EXPECT_EQ(call("OpenFileInArchive", args({"script.txt", 1})), PZipOk);
    mzComPtrC variable = TestSymbol::make(mzComVariantC());
    mzComVariantArrayC read;
    read.append(mzComVariantC(variable));
    read.append(mzComVariantC(100));
    EXPECT_EQ(call("ReadInArchive", read), 8);
    auto *symbol = static_cast<TestSymbol *>(static_cast<mzComBaseC *>(variable.get()));
    mzComBinaryC bytes;
    ASSERT_EQ(symbol->value.get(bytes), 0u);
    EXPECT_EQ(bytes.toQByteArray(), "written ");

    // A plain value is no variable to read into.
    unsigned status = 0;
    call("ReadInArchive", args({5, 10}), &status);
    EXPECT_NE(status, 0u);
    EXPECT_EQ(call("ExtractAllToDisk", args({path("script-out")})), PZipOk);
    EXPECT_EQ(readBytes(path("script-out/script.txt")), "written ");
    EXPECT_EQ(call("DeleteFileInArchive", args({"one.txt"})), PZipOk);
    EXPECT_EQ(call("DeleteDirInArchive", args({"nothing"})), PZipErrNotFound);
    EXPECT_EQ(call("CloseArchive", args({})), PZipOk);
    EXPECT_EQ(entryNames(path("s.zip")), QStringList{"script.txt"});
}
