#include "TavoCore/win/PProcess.h"

#include "TavoCore/mzcom/mzComResolver.h"
#include "TavoCore/qt/PEnvVars.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

// Waits up to five seconds for a file whose last line is "end".
QByteArray waitForFile(const QString &path)
{
    const QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray content = f.readAll();
            if (content.endsWith("end\n"))
                return content;
        }
        QThread::msleep(20);
    }
    return QByteArray();
}

// A variable set that the environment of children includes.
class ExtraVariables
{
public:
    ExtraVariables() : m_set("NPOTEST")
    {
        m_set.set("npo_child_marker", "seen by children");
        PEnvVarsRegistry::instance()->addExtraSet(&m_set);
    }
    ~ExtraVariables() { PEnvVarsRegistry::instance()->removeSet(&m_set); }

private:
    PCustomEnvVars m_set;
};

TEST(PProcess, ChildrenGetTheFrameworkEnvironment)
{
    const ExtraVariables extra;
    PProcess child;
    child.start("/usr/bin/env", {});
    ASSERT_TRUE(child.waitForFinished(10000));
    const QStringList lines = QString::fromLocal8Bit(child.readAllStandardOutput()).split('\n');
    EXPECT_TRUE(lines.contains("NPO_CHILD_MARKER=seen by children"));
    EXPECT_TRUE(child.property("envset").toBool());

    // A reduced environment set before the start is kept.
    PProcess reduced;
    reduced.setEnvironment({{"ONLY", "this"}, {"ALSO", "that"}});
    reduced.start("/usr/bin/env", {});
    ASSERT_TRUE(reduced.waitForFinished(10000));
    EXPECT_EQ(reduced.readAllStandardOutput(), "ALSO=that\nONLY=this\n");
}

TEST(PProcess, DetachedStartWithEnvironmentAndFolder)
{
    // Detached children get every variable the resolver knows, resolved.
    mzComSetResolverVariable(mzComStringC("NPO_DETACHED_MARKER"), mzComStringC("$NPO_DETACHED_BASE/x"));
    mzComSetResolverVariable(mzComStringC("NPO_DETACHED_BASE"), mzComStringC("/base"));
    QTemporaryDir dir;
    const QString out = dir.filePath("out.txt");
    qint64 pid = 0;
    ASSERT_TRUE(PProcess::startDetached("/bin/sh", {"-c", "pwd > \"$1\"; env >> \"$1\"; echo end >> \"$1\"", "sh", out},
                                        dir.path(), &pid, 0));
    EXPECT_GT(pid, 0);
    const QStringList lines = QString::fromLocal8Bit(waitForFile(out)).split('\n');
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(QDir(lines.first()).canonicalPath(), QDir(dir.path()).canonicalPath());
    EXPECT_TRUE(lines.contains("NPO_DETACHED_MARKER=/base/x"));
    EXPECT_FALSE(PProcess::startDetached("/nonexistent/program"));
}

TEST(PProcess, StartAndWaitForInputSplitsTheCommandLine)
{
    QTemporaryDir dir;
    const QString touch = QStandardPaths::findExecutable("touch");
    ASSERT_FALSE(touch.isEmpty());
    // One argument with a blank becomes two; a quoted one stays whole.
    const qint64 pid = PProcess::startAndWaitForInput(
        touch, {dir.filePath("first") + " " + dir.filePath("second"), "\"" + dir.filePath("with blank") + "\""});
    EXPECT_GT(pid, 0);
    const QDeadlineTimer deadline(5000);
    while (!QFile::exists(dir.filePath("with blank")) && !deadline.hasExpired())
        QThread::msleep(20);
    EXPECT_TRUE(QFile::exists(dir.filePath("first")));
    EXPECT_TRUE(QFile::exists(dir.filePath("second")));
    EXPECT_TRUE(QFile::exists(dir.filePath("with blank")));
    EXPECT_EQ(PProcess::startAndWaitForInput(dir.filePath("missing"), {}), 0);

    // A program that waits for input is waited for until it does, not longer.
    QElapsedTimer timer;
    timer.start();
    const qint64 sleeper = PProcess::startAndWaitForInput(QStandardPaths::findExecutable("sleep"), {"30"});
    ASSERT_GT(sleeper, 0);
    EXPECT_LT(timer.elapsed(), 5000);
    ::kill(pid_t(sleeper), SIGKILL);
}

TEST(PProcess, FindsProcessesByExecutableName)
{
    QTemporaryDir dir;
    const QString program = dir.filePath("NpoSleepyTest");
    ASSERT_TRUE(QFile::copy(QStandardPaths::findExecutable("sleep"), program));
    QProcess child;
    child.start(program, {"30"});
    ASSERT_TRUE(child.waitForStarted(5000));
    EXPECT_EQ(PProcess::findProcessId("npOsleepYtest"), child.processId());
    EXPECT_EQ(PProcess::findProcessId("npo-no-such-program"), 0);
    child.kill();
    child.waitForFinished(5000);
}

TEST(PProcess, SplitsCommandLines)
{
    const struct
    {
        const char *line;
        QStringList parts;
    } cases[] = {
        {"a b  c", {"a", "b", "c"}},
        {"\"C:/Program Files/x.exe\" -f \"two words\"", {"C:/Program Files/x.exe", "-f", "two words"}},
        {"  lead", {"lead"}},
        {"", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PProcess::splitCommandLine(c.line), c.parts) << c.line;
}

TEST(PProcess, SystemEnvironmentMap)
{
    qputenv("NPO_WITH_EQUALS", "a=b=c");
    static char nameless[] = "=nameless";
    ::putenv(nameless);
    // Later tests in this process read the environment, so the entries go
    // with this one. No library call removes a nameless entry: it is taken
    // out of the table itself.
    struct Restore {
        ~Restore()
        {
            qunsetenv("NPO_WITH_EQUALS");
            char **e = environ;
            while (*e && *e != nameless)
                ++e;
            for (; *e; ++e)
                *e = *(e + 1);
        }
    } restore;
    QMap<QString, QString> env{{"stale", "x"}};
    systemEnvironmentMap(env);
    EXPECT_EQ(env.value("NPO_WITH_EQUALS"), "a=b=c");
    EXPECT_FALSE(env.contains("stale"));
    EXPECT_FALSE(env.contains(""));
    EXPECT_EQ(env.value("PATH"), qEnvironmentVariable("PATH"));
}

} // namespace
