#include "TavoCore/qt/PPathName.h"

#include "TavoCore/mzcom/mzComResolver.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

namespace {

QString s(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

struct TextCase
{
    const char *input;
    const char *expected;
};

void touch(const QString &path, const QByteArray &content = QByteArray())
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
    file.write(content);
}

} // namespace

TEST(PPathName, NormalizesPathTexts)
{
    const TextCase cases[] = {
        {"a\\b\\c", "a/b/c"},
        {"a//b///c", "a/b/c"},
        {"//srv//share/x", "//srv/share/x"},
        {"///srv/x", "//srv/x"},
        {"abc://a//b", "abc://a/b"},
        {"abc:///a", "abc://a"},
        {"file:///C:/x", "file:///C:/x"},
        {"file://host/x", "file://host/x"},
        {"file:////srv/x", "file://srv/x"},
        {"a/./b/././c", "a/b/c"},
        {"/././x", "/x"},
        {"a/b/../c", "a/c"},
        {"/a/../c", "/c"},
        {"a/../c", "a/../c"},
        {"a/b/../../c", "a/../c"},
        {"/x/../../y", "/../y"},
        {"a/../b/c/../d", "a/../b/c/../d"},
        {"/a/b/c/../../d/../e", "/a/e"},
        {"C:/a/../b", "C:/b"},
        {"C:/../x", "C:/../x"},
        {"//srv/share/../x", "//srv/x"},
        {"a/..", "a/.."},
        {"x/.", "x/."},
        {"C:/a/", "C:/a"},
        {"/", ""},
        {"///", ""},
        {"", ""},
    };
    for (const TextCase &c : cases)
        EXPECT_EQ(normalizePathText(s(c.input), false), s(c.expected)) << c.input;

    EXPECT_EQ(normalizePathText(s("C:/a/"), true), s("C:/a/"));
    EXPECT_EQ(normalizePathString(s("/")), s("/"));
    EXPECT_EQ(normalizePathString(s("a\\b/./c/")), s("a/b/c/"));
    EXPECT_EQ(normalizePathString(s("a/b/../")), s("a/"));
}

TEST(PPathName, HoldsNormalizedSharedText)
{
    EXPECT_TRUE(PPathName(s("/")).isNull());
    EXPECT_TRUE(PPathName().isNull());
    EXPECT_EQ(PPathName(s("C:/a/")).toString(), s("C:/a"));
    EXPECT_EQ(PPathName(s("a\\b")).toString(), s("a/b"));

    PPathName first(s("a/b.txt"));
    PPathName copy = first;
    copy.setExt(s("cfg"));
    EXPECT_EQ(first.toString(), s("a/b.txt")) << "a change unshares the copy";
    EXPECT_EQ(copy.toString(), s("a/b.cfg"));
    copy = copy;
    EXPECT_EQ(copy.toString(), s("a/b.cfg"));

    EXPECT_TRUE(PPathName(s("C:/A/b")).isEqual(PPathName(s("c:/a/B"))));
    EXPECT_TRUE(PPathName(s("a/b")).isNotEqual(PPathName(s("a/c"))));
    EXPECT_TRUE(PPathName(s("x/Y.TXT")).endsWith(s(".txt")));
}

TEST(PPathName, SplitsNamesAndExtensions)
{
    EXPECT_TRUE(PPathName(s("a.b/c")).ext().isNull());
    EXPECT_TRUE(PPathName(s("a/b")).ext().isNull());
    EXPECT_EQ(PPathName(s("c.tar.gz")).ext(), s("gz"));
    EXPECT_EQ(PPathName(s(".profile")).getExt(), s("profile"));
    EXPECT_EQ(lowerCaseExtension(s("X/Model.VXM")), s("vxm"));

    PPathName p(s("a/b.txt"));
    p.setExt(QString());
    EXPECT_EQ(p.toString(), s("a/b"));
    p.setExt(s("cfg"));
    EXPECT_EQ(p.toString(), s("a/b.cfg"));
    p.setExt(s(".ini"));
    EXPECT_EQ(p.toString(), s("a/b.ini"));
    PPathName hidden(s(".profile"));
    hidden.setExt(s("txt"));
    EXPECT_EQ(hidden.toString(), s(".profile.txt"));

    const PPathName archive(s("d/x.tar.gz"));
    EXPECT_EQ(archive.fileName(), s("x.tar.gz"));
    EXPECT_EQ(archive.name().toString(), s("x.tar.gz"));
    EXPECT_EQ(archive.baseName(), s("x"));
    EXPECT_EQ(archive.completeBaseNameText(), s("x.tar"));
    EXPECT_EQ(archive.completeBaseName().toString(), s("x.tar"));
    EXPECT_EQ(PPathName(s("plain")).fileName(), s("plain"));

    EXPECT_TRUE(PPathName(s("c")).path().isNull());
    EXPECT_TRUE(PPathName(s("/x")).path().isNull());
    EXPECT_EQ(PPathName(s("C:/x")).path().toString(), s("C:"));
    EXPECT_EQ(PPathName(s("/usr/lib/x.so")).path().toString(), s("/usr/lib"));
    EXPECT_EQ(folderOf(s("/usr/lib/x.so")), s("/usr/lib"));
    EXPECT_EQ(fileNameOf(s("/usr/lib/x.so")), s("x.so"));
}

TEST(PPathName, ClassifiesDriveAndNetworkForms)
{
    EXPECT_TRUE(PPathName(s("file:/x")).isAbsolute());
    EXPECT_FALSE(PPathName(s("cache:/x")).isAbsolute());
    EXPECT_TRUE(PPathName(s(":/icons/a.png")).isAbsolute());
    EXPECT_TRUE(PPathName(s("/x")).isAbsolute());
    EXPECT_TRUE(PPathName(s("C:x")).isAbsolute());
    EXPECT_TRUE(PPathName(s("a/b")).isRelative());

    EXPECT_TRUE(PPathName(s("//srv/sh")).isShareRoot());
    EXPECT_FALSE(PPathName(s("//srv/s")).isShareRoot());
    EXPECT_FALSE(PPathName(s("//srv/sh/x")).isShareRoot());
    EXPECT_TRUE(PPathName(s("//srv")).isComputerName());
    EXPECT_FALSE(PPathName(s("//srv/sh")).isComputerName());
    EXPECT_TRUE(PPathName(s("//srv/sh")).hasShare());
    EXPECT_FALSE(PPathName(s("//srv")).hasShare());
    EXPECT_TRUE(PPathName(s("C:")).isDriveOnly());
    EXPECT_FALSE(PPathName(s("C:/a")).isDriveOnly());
    EXPECT_TRUE(PPathName(s("C:/a")).hasDrive());

    const PPathName unc(s("\\\\srv\\share\\d\\f.txt"));
    EXPECT_EQ(unc.toString(), s("//srv/share/d/f.txt"));
    EXPECT_EQ(unc.hostName(), s("srv"));
    EXPECT_EQ(unc.shareName(), s("share"));
    EXPECT_EQ(unc.root(), s("//srv/share"));
    EXPECT_EQ(unc.standard(), s("\\\\srv\\share/d/f.txt"));
    EXPECT_EQ(PPathName(s("//srv/share")).root(), s("//srv/share"));
    EXPECT_EQ(PPathName(s("//srv")).standard(), s("\\\\srv"));
    EXPECT_EQ(PPathName(s("C:/a")).standard(), s("C:/a"));
    EXPECT_EQ(PPathName(s("C:/a")).drive(), s("C"));
    EXPECT_EQ(PPathName(s("C:/a")).root(), s("C:"));
    EXPECT_TRUE(PPathName(s("a/b")).root().isEmpty());

    EXPECT_EQ(PPathName(s(":/icons/a.png")).native(), s(":/icons/a.png"));
    EXPECT_EQ(PPathName(s("/usr/lib")).native(), QDir::toNativeSeparators(s("/usr/lib")));
}

TEST(PPathName, ListsComponents)
{
    EXPECT_EQ(PPathName(s("/usr/lib")).components(), QStringList({s(""), s("usr"), s("lib")}));
    EXPECT_EQ(PPathName(s("C:/a")).components(), QStringList({s("C:"), s("a")}));
    EXPECT_EQ(PPathName(s("//srv/share/d")).components(),
              QStringList({s("\\\\srv"), s(""), s("share"), s("d")}));
    EXPECT_EQ(PPathName().components(), QStringList({s("")}));

    EXPECT_EQ(splitPathComponents(s("/usr/x")), QStringList({s("/usr"), s("x")}));
    EXPECT_EQ(splitPathComponents(s("//srv/share")), QStringList({s("//srv"), s("share")}));
    EXPECT_EQ(splitPathComponents(s("C:/x")), QStringList({s("C:"), s("x")}));
    EXPECT_EQ(splitPathComponents(s("a//b")), QStringList({s("a"), s(""), s("b")}));
    EXPECT_EQ(splitPathComponents(s("\"x\"\"y\"/z")), QStringList({s("x\"y"), s("z")}));
    EXPECT_EQ(splitPathComponents(s("a/\"b/c")), QStringList({s("a"), s("b/c")})) << "an open quote takes the rest";
    EXPECT_TRUE(splitPathComponents(QString()).isEmpty());
}

TEST(PPathName, JoinsAndRelates)
{
    struct JoinCase
    {
        const char *left, *right, *expected;
    } joins[] = {
        {"C:/a", "b", "C:/a/b"},
        {"C:/a", "D:/b", "D:/b"},
        {"", "b", "b"},
        {"C:/a", "", "C:/a"},
        {"/usr", "lib/../bin", "/usr/bin"},
        {"/usr", "/etc", "/etc"},
    };
    for (const JoinCase &c : joins)
        EXPECT_EQ((PPathName(s(c.left)) + PPathName(s(c.right))).toString(), s(c.expected)) << c.left << " + " << c.right;
    EXPECT_EQ((PPathName(s("a")) + "b.txt").toString(), s("a/b.txt"));
    EXPECT_EQ((PPathName(s("a")) + s("b")).toString(), s("a/b"));
    PPathName joined(s("a"));
    joined += PPathName(s("b"));
    EXPECT_EQ(joined.toString(), s("a/b"));

    EXPECT_EQ(PPathName(s("C:/A/b/c")).relativeTo(PPathName(s("c:/a"))).toString(), s("b/c"));
    EXPECT_TRUE(PPathName(s("C:/a")).relativeTo(PPathName(s("C:/a"))).isNull());
    EXPECT_EQ(PPathName(s("C:/ab")).relativeTo(PPathName(s("C:/a"))).toString(), s("C:/ab"));
    EXPECT_EQ(PPathName(s("x/y")).relativeTo(PPathName(s("/x"))).toString(), s("x/y"));
    EXPECT_TRUE(PPathName(s("C:/a/b")).isInside(PPathName(s("C:/a"))));
    EXPECT_FALSE(PPathName(s("C:/a")).isInside(PPathName(s("C:/a"))));
    EXPECT_FALSE(PPathName(s("C:/ab")).isInside(PPathName(s("C:/a"))));

    PPathName p(s("//srv/x"));
    EXPECT_TRUE(p.setDrive(s("D")));
    EXPECT_EQ(p.toString(), s("D:/srv/x"));
    EXPECT_TRUE(p.setDrive(s("E")));
    EXPECT_EQ(p.toString(), s("E:/srv/x"));
    PPathName relative(s("a/b"));
    EXPECT_FALSE(relative.setDrive(s("D")));
    EXPECT_EQ(relative.toString(), s("a/b"));
    PPathName empty;
    EXPECT_FALSE(empty.setDrive(s("D")));

    PPathName messy(s("a/b"));
    messy += PPathName(s("../c"));
    EXPECT_EQ(messy.toString(), s("a/c"));
}

TEST(PPathName, NetworkFormsKeepTheirFailureResults)
{
    int ok = 0;
    EXPECT_EQ(universalName(s("/home/x"), &ok), s("/home/x"));
    EXPECT_EQ(ok, -1);
    EXPECT_TRUE(adaptToReference(PPathName(s("C:/x")), PPathName(s("//srv/share/y"))).isNull());
    EXPECT_TRUE(adaptToReference(PPathName(s("//srv/share")), PPathName(s("C:/y"))).isNull());
    EXPECT_EQ(adaptToReference(PPathName(s("/a")), PPathName(s("/b/c"))).toString(), s("/b/c"));
    EXPECT_TRUE(QFileInfo(executablePath()).isFile());
}

TEST(PPathName, AnswersFromItsCachedFileInformation)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    touch(dir.filePath(s("f.txt")), "12345");
    PPathName file(dir.filePath(s("f.txt")));
    EXPECT_TRUE(file.isFile());
    EXPECT_EQ(file.fileSize(), 5);
    EXPECT_EQ(fileSizeOf(file.toString()), 5);

    PPathName copy = file; // shares the bound information
    QFile::remove(file.toString());
    EXPECT_TRUE(copy.isFile(false)) << "answered from the cache";
    EXPECT_FALSE(copy.exists(true));
    EXPECT_TRUE(file.exists()) << "the refresh of the copy left the first value alone";
    touch(dir.filePath(s("f.txt")));
    EXPECT_TRUE(copy.isFile(true));

    const PPathName fromInfo{QFileInfo(dir.path())};
    PPathName bound = fromInfo;
    EXPECT_TRUE(bound.isDir());
}

TEST(PPathName, CreatesAndDeletesTrees)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString base = dir.path();

    PPathName deep(base + s("/a/b/c"));
    EXPECT_TRUE(deep.createDir(true));
    EXPECT_TRUE(QFileInfo(base + s("/a/b/c")).isDir());
    EXPECT_TRUE(deep.createDir(true)) << "an existing folder is fine";
    EXPECT_FALSE(PPathName().createDir(true));
    EXPECT_FALSE(PPathName(base + s("/x/y")).createDir(false));

    const QString cwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(base));
    EXPECT_FALSE(PPathName(s("missing/y")).createDir(true)) << "a relative chain ends at the empty path";
    QDir::setCurrent(cwd);

    PPathName file(base + s("/a/f.txt"));
    EXPECT_FALSE(file.isFile());
    EXPECT_TRUE(file.createFile(false));
    EXPECT_TRUE(file.isFile()) << "the value sees the file it made";
    touch(base + s("/a/f.txt"), "keep");
    EXPECT_TRUE(file.createFile(false));
    EXPECT_EQ(QFileInfo(base + s("/a/f.txt")).size(), 4) << "an existing file stays untouched";
    EXPECT_FALSE(PPathName(base + s("/nope/f.txt")).createFile(false));
    EXPECT_TRUE(PPathName(base + s("/new/sub/f.txt")).createFile(true));

    touch(base + s("/a/b/.hidden"));
    PPathName folderB(base + s("/a/b"));
    EXPECT_FALSE(folderB.isEmptyDir());
    PPathName onlyHidden(base + s("/a/b/c"));
    touch(base + s("/a/b/c/.h"));
    EXPECT_TRUE(onlyHidden.isEmptyDir()) << "hidden entries are not listed";

    PPathName a(base + s("/a"));
    EXPECT_FALSE(a.unlink(false)) << "a folder with content stays";
    EXPECT_TRUE(QFileInfo::exists(base + s("/a")));
    a.unlinkFiles(true);
    EXPECT_TRUE(QFileInfo(base + s("/a/b/c")).isDir());
    EXPECT_FALSE(QFileInfo::exists(base + s("/a/f.txt")));
    EXPECT_FALSE(QFileInfo::exists(base + s("/a/b/c/.h")));

    touch(base + s("/a/b/g.txt"));
    EXPECT_FALSE(PPathName(base + s("/a/b/g.txt")).unlinkContents());
    EXPECT_TRUE(PPathName(base + s("/a")).unlinkContents());
    EXPECT_TRUE(QFileInfo(base + s("/a")).isDir());
    EXPECT_TRUE(QDir(base + s("/a")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));

    touch(base + s("/a/.z"));
    PPathName tree(base + s("/a"));
    EXPECT_TRUE(tree.unlink(true));
    EXPECT_FALSE(QFileInfo::exists(base + s("/a")));
}

TEST(PPathName, RenamesAndChangesPermissionsAndTimes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(s("f.txt"));
    touch(path, "x");
    PPathName file(path);
    EXPECT_TRUE(file.renameTo(PPathName(dir.filePath(s("g.txt")))));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(s("g.txt"))));
    PPathName folder(dir.filePath(s("d")));
    ASSERT_TRUE(folder.createDir(false));
    EXPECT_TRUE(folder.renameTo(PPathName(dir.filePath(s("e")))));
    EXPECT_TRUE(QFileInfo(dir.filePath(s("e"))).isDir());

    PPathName g(dir.filePath(s("g.txt")));
    ASSERT_TRUE(QFile::setPermissions(g.toString(), QFile::permissions(g.toString()) | QFileDevice::WriteOther));
    EXPECT_TRUE(g.setWritable(false));
    EXPECT_FALSE(QFile::permissions(g.toString()) & (QFileDevice::WriteOwner | QFileDevice::WriteOther));
    g.refresh();
    if (!g.isWritable()) { // the superuser may write anyway: then nothing changes
        EXPECT_TRUE(g.setWritable(true));
        const QFileDevice::Permissions perms = QFile::permissions(g.toString());
        EXPECT_TRUE(perms & QFileDevice::WriteOwner);
        EXPECT_TRUE(perms & QFileDevice::WriteGroup);
        EXPECT_FALSE(perms & QFileDevice::WriteOther);
    }
    ASSERT_TRUE(QFile::setPermissions(g.toString(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));

    const QDateTime when = QDateTime::fromSecsSinceEpoch(1500000000);
    PPathName timed(g.toString());
    EXPECT_TRUE(timed.setLastModified(when, true));
    EXPECT_TRUE(timed.setFileTimes(2 | 4, when.addSecs(60), false, false));
    QDateTime read;
    PPathName fresh(g.toString());
    EXPECT_TRUE(fresh.lastModified(read, false));
    EXPECT_EQ(read, when.addSecs(60));
    EXPECT_EQ(fresh.lastModified(), when.addSecs(60));
    EXPECT_FALSE(timed.setFileTimes(0, when, false, false)) << "nothing selected";
}

namespace {

void setVariable(const char *name, const QString &value)
{
    mzComSetResolverVariable(mzComStringC(QString::fromLatin1(name)), mzComStringC(value));
}

} // namespace

TEST(PPathName, ExpandsVariables)
{
    setVariable("NPO_PATH_TEST", s("/opt/x/"));
    const PPathName withVariable(s("$NPO_PATH_TEST/a//b"));
    EXPECT_EQ(withVariable.toString(), s("$NPO_PATH_TEST/a/b"));
    EXPECT_EQ(withVariable.expanded().toString(), s("/opt/x/a/b"));
    EXPECT_EQ(PPathName(s("%NPO_PATH_TEST%")).expanded().toString(), s("/opt/x"));
    const PPathName plain(s("/no/variables"));
    EXPECT_EQ(plain.expanded().toString(), plain.toString());

    PPathName inPlace = withVariable;
    inPlace.expand();
    EXPECT_EQ(inPlace.toString(), s("/opt/x/a/b"));
    EXPECT_EQ(withVariable.toString(), s("$NPO_PATH_TEST/a/b")) << "the copy was unshared";
    PPathName network(s("//srv/share/$NPO_PATH_TEST"));
    network.expand();
    EXPECT_EQ(network.toString(), s("//srv/share/opt/x"));
}

TEST(PPathName, ComparesAndRelatesPathTexts)
{
    struct
    {
        const char *a, *b;
        int expected;
    } comparisons[] = {
        {"C:/A", "c:/a/b", 2}, {"C:/a/b", "C:/a", 1}, {"C:/ab", "C:/a", -1}, {"C:/x", "", -1},
        {"C:/a", "c:\\A", 0}, {"C:/a/", "C:/a/b", -1}, {"C:/a", "C:/a:stream", 2}, {"", "", 0},
    };
    for (const auto &c : comparisons)
        EXPECT_EQ(comparePaths(s(c.a), s(c.b)), c.expected) << c.a << " ~ " << c.b;
    setVariable("NPO_PATH_ROOT", s("/srv/data"));
    EXPECT_EQ(comparePaths(s("$NPO_PATH_ROOT/x"), s("/SRV/data")), 1);

    EXPECT_EQ(resolveRelativePath(s("C:/a"), s("b/../c"), false), s("C:/a/c"));
    EXPECT_EQ(resolveRelativePath(s("C:/a"), s("D:/x"), false), s("D:/x"));
    EXPECT_EQ(resolveRelativePath(QString(), s("x"), false), s("x"));
    EXPECT_EQ(resolveRelativePath(s("//srv/share"), s("d"), false), s("\\\\srv\\share/d"));
    EXPECT_EQ(resolveRelativePath(s("/base"), s("$NPO_PATH_ROOT/y"), false), s("$NPO_PATH_ROOT/y"))
            << "an absolute path with a variable is taken as it is";
    EXPECT_EQ(resolveRelativePath(s("/base"), s("$NPO_PATH_ROOT/y"), true), s("/srv/data/y"));

    int ok = 0;
    EXPECT_EQ(relativePathBelow(s("C:/a"), s("C:/a/b/c"), &ok), s("b/c"));
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(relativePathBelow(s("C:/a/b"), s("C:/a"), &ok), QString());
    EXPECT_EQ(ok, -1);
    EXPECT_EQ(relativePathBelow(s("C:/a"), s("C:/A"), &ok), QString());
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(relativePathBelow(s("C:/a"), s("C:/b/c"), &ok), QString());
    EXPECT_EQ(ok, -1);
    EXPECT_EQ(relativePathBelow(s("$NPO_PATH_ROOT"), s("/srv/data/q/r"), nullptr), s("q/r"));
}

TEST(PPathName, FindsFilesAlongFolderLists)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir().mkpath(dir.filePath(s("first")));
    QDir().mkpath(dir.filePath(s("se;cond")));
    touch(dir.filePath(s("first/a.cfg")));
    touch(dir.filePath(s("se;cond/a.cfg")));
    touch(dir.filePath(s("se;cond/b.cfg")));
    setVariable("NPO_PATH_FIRST", dir.filePath(s("first")));

    const QString list = s("$NPO_PATH_FIRST; \"") + dir.filePath(s("se;cond")) + s("\"");
    EXPECT_EQ(findFile(s("a.cfg"), list, false), s("$NPO_PATH_FIRST/a.cfg")) << "the variable stays";
    EXPECT_EQ(findFile(s("a.cfg"), list, true), dir.filePath(s("first/a.cfg")));
    EXPECT_EQ(findFile(s("b.cfg"), list, false), dir.filePath(s("se;cond/b.cfg"))) << "a quoted folder keeps its ';'";
    EXPECT_TRUE(findFile(s("c.cfg"), list, true).isNull());
    EXPECT_EQ(findFile(s("a.cfg"), s("first"), true, dir.path()), dir.filePath(s("first/a.cfg")));
}

TEST(PPathName, TemporaryNamesAndTheCurrentFolder)
{
    const QString one = tempFileName(s("pre"), s("tmp"));
    const QString two = tempFileName(s("pre"), s("tmp"));
    EXPECT_NE(one, two);
    const QString pid = QString::number(QCoreApplication::applicationPid());
    EXPECT_TRUE(QFileInfo(one).fileName().startsWith(s("pre_") + pid + u'_')) << qPrintable(one);
    EXPECT_TRUE(one.endsWith(s(".tmp")));
    EXPECT_TRUE(QFileInfo(QFileInfo(one).path()).isDir()) << "the folder exists";
    const QStringList a = QFileInfo(one).completeBaseName().split(u'_');
    const QStringList b = QFileInfo(two).completeBaseName().split(u'_');
    ASSERT_EQ(a.size(), 3);
    EXPECT_EQ(b[2].toInt(), a[2].toInt() + 1) << "only the counter differs";

    QTemporaryDir dir;
    const QString cwd = QDir::currentPath();
    setVariable("NPO_PATH_CWD", dir.path());
    EXPECT_EQ(setCurrentPath(s("$NPO_PATH_CWD")), 1);
    EXPECT_EQ(currentPath(), QDir(dir.path()).canonicalPath());
    EXPECT_EQ(setCurrentPath(dir.filePath(s("missing"))), -1);
    QDir::setCurrent(cwd);
}

TEST(PPathName, FileOperationsOnTexts)
{
    EXPECT_EQ(relativeFilePath(s("/a/b/c.txt"), s("/a")), s("b/c.txt"));
    EXPECT_EQ(currentPath(), QDir::currentPath());
}
