#pragma once
// Message logs: plain-text copies of the user messages. The message state
// owns an in-memory log, a log file and the log file of the messages-to-file
// mode; the logs only write what they are given and hold no lock of their
// own (the message state calls them under its lock).

#include <QString>

// Dialog modes of a message (the button, icon and default-button bits).
typedef int PMsgDlgModes;
// The reply to a message: 1 Ok, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes,
// 7 No; -1 when nobody answered.
typedef int PMsgReply;

class PMsgLog
{
public:
    PMsgLog() = default;
    virtual ~PMsgLog();

    // Records the text; the result is a reply, and logs never answer (-1).
    virtual int log(const QString &text, PMsgDlgModes modes);

private:
    Q_DISABLE_COPY(PMsgLog)
};

// Collects the messages in memory, separated by single line feeds.
class PMsgLogString : public PMsgLog
{
public:
    int log(const QString &text, PMsgDlgModes modes) override;

    QString text() const { return m_text; }
    void clear() { m_text = QString(); }

private:
    QString m_text;
};

// Appends each message as one record to a text file. The file is opened and
// closed for every message, so other processes may read or move it at any
// time and a new file name takes effect with the next message. Failures to
// open or write are silent.
class PMsgLogFile : public PMsgLog
{
public:
    int log(const QString &text, PMsgDlgModes modes) override;

    QString fileName() const { return m_fileName; }
    void setFileName(const QString &fileName) { m_fileName = fileName; }

private:
    QString m_fileName;
};
