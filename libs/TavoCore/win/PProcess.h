#pragma once
// Child processes that see the framework's environment variables, and the
// static helpers around them: detached starts with that environment, starting
// a program and waiting until it is ready for input, finding a running
// program by its executable name and splitting command lines.

#include <QMap>
#include <QProcess>
#include <QStringList>

class PProcess : public QProcess
{
    Q_OBJECT

public:
    explicit PProcess(QObject *parent = nullptr);
    ~PProcess() override;

    // Entries "name=value" in name order; the process keeps this environment
    // from now on (dynamic property "envset").
    void setEnvironment(const QMap<QString, QString> &environment);
    // Unless an environment was set, the child gets the framework's full
    // environment map first.
    void start(const QString &program, const QStringList &arguments, OpenMode mode = ReadWrite);

    // Starts the program detached with the framework's environment list. The
    // argument-passing mode is accepted for the callers' sake: arguments
    // always reach the program one by one, as given.
    static bool startDetached(const QString &program, const QStringList &arguments,
                              const QString &workingDirectory, qint64 *pid, int argumentMode);
    static bool startDetached(const QString &program);

    // Starts the program with the command line '"program" arguments...' (the
    // arguments joined with blanks and split again, so an argument with a
    // blank arrives as two) in the parent's environment and folder, waits at
    // most 10 seconds until it sits waiting for input, and returns its id,
    // 0 when it could not be started.
    static qint64 startAndWaitForInput(const QString &program, const QStringList &arguments);
    // The first running process whose executable has this name (without
    // regard to case); 0 when none. Processes that cannot be examined
    // (other users') are passed over.
    static qint64 findProcessId(const QString &executableName);
    // Splits at blanks; double quotes keep blanks inside an element.
    static QStringList splitCommandLine(const QString &commandLine);
};

// The process environment as a map; entries without a name are skipped.
void systemEnvironmentMap(QMap<QString, QString> &environment);
