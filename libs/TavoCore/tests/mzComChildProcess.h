#pragma once
// A second process for tests of what processes share: the test program runs
// itself again with only mzComChildProcess.Run selected, which then serves
// the mode named in the environment. Lines starting with "@" carry the
// child's answers; commands go to its standard input, one per line.

#include <QByteArray>
#include <QProcess>
#include <QStringList>

class mzComChildProcess
{
public:
    ~mzComChildProcess();

    // Starts the child in a mode with its arguments; false when it did not start.
    bool start(const QByteArray &mode, const QStringList &arguments);
    // Waits for the next answer line that starts with "@" and the prefix;
    // rest (may be null) gets what follows the prefix. False when none came.
    bool waitFor(const QByteArray &prefix, QByteArray *rest = nullptr, int timeoutMs = 30000);
    void send(const QByteArray &command);
    // SIGKILL, then waits until it is gone.
    void kill();
    qint64 processId() const { return m_process.processId(); }

private:
    QProcess m_process;
    QByteArray m_buffer;
};
