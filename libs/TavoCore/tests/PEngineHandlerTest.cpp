#include "TavoCore/qt/PEngineHandler.h"

#include "TavoCore/mzcom/mzComResolver.h"

#include "PFileTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// What a handler was asked for.
struct Call
{
    QString prefix, path, innerPath;
    bool withEngine = false;
};

// Serves its prefixes (or extensions) with the local file target.
class RecordingHandler : public PAbstractFileEngineHandler
{
public:
    RecordingHandler(QStringList prefixes, QStringList extensions, QString target)
        : m_prefixes(std::move(prefixes)), m_extensions(std::move(extensions)), m_target(std::move(target))
    {
    }

    QStringList prefixes() const override { return m_prefixes; }
    QStringList extensions() const override { return m_extensions; }

    PAbstractFileEngine *createEngine(PAbstractFileEngine *inner, const QString &prefix, const QString &path,
                                      const QString &innerPath) override
    {
        calls.append({prefix, path, innerPath, inner != nullptr});
        PAbstractFileEngineHandler::createEngine(inner, prefix, path, innerPath); // disposes of inner
        return PEngineHandler::instance()->createStandardEngine(m_target);
    }

    PAbstractFileEngine *createExtEngine(PAbstractFileEngine *outer, const QString &outerPath,
                                         const QString &extension, const QString &innerPath) override
    {
        calls.append({extension, outerPath, innerPath, outer != nullptr});
        PAbstractFileEngineHandler::createExtEngine(outer, outerPath, extension, innerPath);
        return PEngineHandler::instance()->createStandardEngine(m_target);
    }

    QList<Call> calls;

private:
    QStringList m_prefixes, m_extensions;
    QString m_target;
};

class PEngineHandlerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        target = dir.filePath(s("target.txt"));
        writeFile(target, "served");
    }

    QString path(const char *name) const { return dir.filePath(s(name)); }

    QTemporaryDir dir;
    QString target;
};

} // namespace

TEST_F(PEngineHandlerTest, SearchPathsAreLookedUpOnceAndRemembered)
{
    writeFile(path("p2/a/b.png"), "two");
    QDir::setSearchPaths(s("vfsicons"), {path("p1"), path("p2")});

    EXPECT_EQ(readFile(s("vfsicons:a/b.png")), QByteArray("two"));
    EXPECT_TRUE(QFileInfo(s("vfsicons:a/b.png")).isFile());

    // The name is remembered with the folder it was found in, however the
    // folders change later.
    writeFile(path("p1/a/b.png"), "one");
    EXPECT_EQ(readFile(s("vfsicons:a/b.png")), QByteArray("two"));

    // A name found nowhere is a resource that does not exist, and is not
    // remembered: once the file is there it is found.
    EXPECT_FALSE(QFileInfo::exists(s("vfsicons:a/late.png")));
    writeFile(path("p2/a/late.png"), "late");
    EXPECT_EQ(readFile(s("vfsicons:a/late.png")), QByteArray("late"));

    QDir::setSearchPaths(s("vfsicons"), {});
}

TEST_F(PEngineHandlerTest, OtherFormsReachLocalAndResourceFiles)
{
    const QString cwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    writeFile(s("ab:x"), "colon");   // a prefix without search paths is part of a name
    writeFile(s("C:/x.txt"), "drive"); // a drive letter is no prefix
    writeFile(s("x.abc!y"), "bang");  // no handler for the extension abc
    writeFile(s("bare"), "bare");
    EXPECT_EQ(readFile(s("ab:x")), QByteArray("colon"));
    EXPECT_EQ(readFile(s("C:/x.txt")), QByteArray("drive"));
    EXPECT_EQ(readFile(s("x.abc!y")), QByteArray("bang"));
    EXPECT_EQ(readFile(s("bare")), QByteArray("bare"));
    EXPECT_EQ(QFileInfo(s("bare")).size(), 4);
    QDir::setCurrent(cwd);

    EXPECT_TRUE(QFileInfo(s(":/")).isDir()) << "the resource root";
    EXPECT_FALSE(QFileInfo::exists(s(":/nix")));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).contains(s("bare")));
}

TEST_F(PEngineHandlerTest, PrefixAndContainerPathsGoToTheirHandlers)
{
    RecordingHandler http({s("tsthttp")}, {}, target);
    RecordingHandler remote({s("tstrfs")}, {}, target);
    RecordingHandler zip({}, {s("tstzip")}, target);

    EXPECT_EQ(readFile(s("tsthttp://host/a/b.txt")), QByteArray("served"));
    ASSERT_EQ(http.calls.size(), 1);
    EXPECT_EQ(http.calls[0].prefix, s("tsthttp"));
    EXPECT_EQ(http.calls[0].path, s("//host/a/b.txt"));
    EXPECT_TRUE(http.calls[0].innerPath.isEmpty());
    EXPECT_FALSE(http.calls[0].withEngine) << "a plain path part has no engine of its own";

    http.calls.clear();
    QFileInfo(s("tsthttp://host/a.tstzip!/x")).exists();
    ASSERT_EQ(http.calls.size(), 1) << "the prefix form is tried before the container form";
    EXPECT_EQ(http.calls[0].path, s("//host/a.tstzip"));
    EXPECT_EQ(http.calls[0].innerPath, s("/x"));
    EXPECT_TRUE(zip.calls.isEmpty());

    http.calls.clear();
    EXPECT_EQ(QFileInfo(s("tstrfs:tsthttp://h/x")).size(), 6);
    ASSERT_EQ(remote.calls.size(), 1);
    EXPECT_EQ(remote.calls[0].path, s("tsthttp://h/x"));
    EXPECT_TRUE(remote.calls[0].withEngine) << "the inner prefix path brings its engine";
    EXPECT_EQ(http.calls.size(), 1);

    EXPECT_EQ(readFile(path("parts.tstzip") + s("!/x/y.stl")), QByteArray("served"));
    ASSERT_EQ(zip.calls.size(), 1);
    EXPECT_EQ(zip.calls[0].prefix, s("tstzip"));
    EXPECT_EQ(zip.calls[0].path, path("parts.tstzip"));
    EXPECT_EQ(zip.calls[0].innerPath, s("/x/y.stl"));
    EXPECT_FALSE(zip.calls[0].withEngine);

    // Names are case-sensitive: an unknown prefix is a search-path name.
    EXPECT_FALSE(QFileInfo::exists(s("TSTHTTP://host/a")));
    EXPECT_EQ(http.calls.size(), 1);
}

TEST_F(PEngineHandlerTest, VariablesAreExpandedBeforeAnyLookup)
{
    mzComSetResolverVariable(mzComStringC(s("NPO_VFS_DIR")), mzComStringC(dir.path()));
    EXPECT_EQ(readFile(s("$NPO_VFS_DIR/target.txt")), QByteArray("served"));
    EXPECT_TRUE(QFileInfo(s("%NPO_VFS_DIR%//./target.txt")).isFile());
    EXPECT_EQ(QFile(s("$NPO_VFS_DIR/target.txt")).size(), 6);

    RecordingHandler http({s("tsthttp")}, {}, target);
    mzComSetResolverVariable(mzComStringC(s("NPO_VFS_HOST")), mzComStringC(s("host.example")));
    EXPECT_EQ(readFile(s("tsthttp://$NPO_VFS_HOST//a")), QByteArray("served"));
    ASSERT_EQ(http.calls.size(), 1);
    EXPECT_EQ(http.calls[0].path, s("//host.example/a")) << "expanded and normalised";
}

TEST_F(PEngineHandlerTest, ALaterHandlerReplacesAnEarlierOne)
{
    writeFile(path("second.txt"), "second");
    RecordingHandler first({s("tstswap")}, {}, target);
    EXPECT_EQ(readFile(s("tstswap:x")), QByteArray("served"));
    {
        RecordingHandler second({s("tstswap")}, {}, path("second.txt"));
        EXPECT_EQ(readFile(s("tstswap:x")), QByteArray("second"));
        EXPECT_EQ(first.calls.size(), 1);
    }
    // A handler that goes away leaves no name behind.
    EXPECT_FALSE(QFileInfo::exists(s("tstswap:x")));
}

TEST_F(PEngineHandlerTest, ModeHeadersComeFromRegisteredModesOnly)
{
    PEngineHandler *handler = PEngineHandler::instance();
    EXPECT_EQ(handler->largestModeHeader({s("crypt")}), 9);
    EXPECT_EQ(handler->largestModeHeader({s("compressed"), s("rc4")}), 9);
    EXPECT_EQ(handler->largestModeHeader({s("compressed")}), 0);
    EXPECT_EQ(handler->largestModeHeader({}), 0);
}
