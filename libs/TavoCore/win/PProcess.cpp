#include "TavoCore/win/PProcess.h"

#include "TavoCore/qt/PEnvVars.h"
#include "TavoCore/qt/PString.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <vector>

namespace {

const char kEnvSetProperty[] = "envset";

// The scheduling state of a process from /proc ('R', 'S', 'D', 'Z', ...);
// 0 when it is gone.
char processState(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    // "pid (comm) S ...": the name may hold blanks and parentheses.
    const QByteArray line = stat.read(4096);
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && close + 2 < line.size() ? line.at(close + 2) : 0;
}

// Waits until the process sleeps waiting for something (three looks in a
// row), ends, or the time is up.
void waitForInputIdle(qint64 pid, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    int sleeping = 0;
    while (!deadline.hasExpired()) {
        const char state = processState(pid);
        if (state == 0 || state == 'Z' || state == 'X')
            return;
        sleeping = state == 'S' ? sleeping + 1 : 0;
        if (sleeping >= 3)
            return;
        QThread::msleep(10);
    }
}

} // namespace

PProcess::PProcess(QObject *parent) : QProcess(parent) {}

PProcess::~PProcess() = default;

void PProcess::setEnvironment(const QMap<QString, QString> &environment)
{
    QStringList entries;
    entries.reserve(environment.size());
    for (auto it = environment.cbegin(); it != environment.cend(); ++it)
        entries.append(it.key() + QLatin1Char('=') + it.value());
    setProperty(kEnvSetProperty, true);
    QProcess::setEnvironment(entries);
}

void PProcess::start(const QString &program, const QStringList &arguments, OpenMode mode)
{
    if (!property(kEnvSetProperty).toBool())
        setEnvironment(environmentMap());
    QProcess::start(program, arguments, mode);
}

bool PProcess::startDetached(const QString &program, const QStringList &arguments, const QString &workingDirectory,
                             qint64 *pid, int /*argumentMode*/)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(workingDirectory);
    process.setEnvironment(environmentList());
    return process.startDetached(pid);
}

bool PProcess::startDetached(const QString &program)
{
    return startDetached(program, QStringList(), QString(), nullptr, 0);
}

qint64 PProcess::startAndWaitForInput(const QString &program, const QStringList &arguments)
{
    const QString commandLine = QLatin1Char('"') + program + QLatin1String("\" ") + arguments.join(QLatin1Char(' '));
    QProcess process;
    process.setProgram(program);
    process.setArguments(splitCommandLine(commandLine).mid(1));
    qint64 pid = 0;
    if (!process.startDetached(&pid))
        return 0;
    waitForInputIdle(pid, 10000);
    return pid;
}

qint64 PProcess::findProcessId(const QString &executableName)
{
    const QDir proc(QStringLiteral("/proc"));
    if (!proc.exists())
        return 0;
    std::vector<qint64> pids;
    for (const QString &entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (ok && pid > 0)
            pids.push_back(pid);
    }
    std::sort(pids.begin(), pids.end());
    const QString wanted = executableName.toLower();
    for (qint64 pid : pids) {
        // Unreadable for processes of other users: passed over.
        QString exe = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
        if (exe.isEmpty())
            continue;
        if (exe.endsWith(QLatin1String(" (deleted)")))
            exe.chop(10);
        if (QFileInfo(exe).fileName().toLower() == wanted)
            return pid;
    }
    return 0;
}

QStringList PProcess::splitCommandLine(const QString &commandLine)
{
    return splitQuoted(commandLine, QLatin1Char(' '), QLatin1Char('"'), true);
}

void systemEnvironmentMap(QMap<QString, QString> &environment)
{
    environment.clear();
    for (const QString &entry : QProcess::systemEnvironment()) {
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        environment.insert(entry.left(eq), entry.mid(eq + 1));
    }
}
