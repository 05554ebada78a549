#pragma once
// Helpers of the channel tests: waiting while the test thread serves its
// events, stopping channel threads, and a recorder of what a channel reports.

#include "TavoCore/mzcom/marshal/conmgrlocal_p.h"
#include "TavoCore/mzcom/marshal/conmgrremote_p.h"
#include "TavoCore/mzcom/mzComThread.h"
#include "TavoCore/mzcom/marshal/mzChannelId.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QPair>
#include <QProcess>
#include <QTcpServer>
#include <QThread>
#include <QUrl>

#include <functional>

// Serves the calling thread's events until the condition holds; false when
// it did not within the time.
inline bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 10000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

// Serves events for a while, for checks that something does not happen.
inline void serveEvents(int ms)
{
    waitUntil([] { return false; }, ms);
}

// Ends a thread's event loop and deletes the thread object once it finished.
inline void stopThread(QThread *thread)
{
    thread->quit();
    thread->wait(30000);
    delete thread;
}

// What a channel reported, in the test thread.
struct ChannelEvents : QObject {
    QList<QPair<mzChannelId, QByteArray>> packets;
    QList<mzChannelId> established;
    QList<mzChannelId> failed;
    QList<mzChannelId> closed;
    QList<QUrl> urls;

    template <class Channel>
    void watch(Channel *channel)
    {
        connect(channel, &Channel::packetArrived, this,
                [this](const mzChannelId &id, const QByteArray &data) { packets.append(qMakePair(id, data)); });
        report(channel, &Channel::connectionEstablished, established);
        report(channel, &Channel::connectionFailed, failed);
        report(channel, &Channel::connectionClosed, closed);
    }

private:
    template <class Sender, class... Args>
    void report(Sender *sender, void (Sender::*signal)(Args...), QList<mzChannelId> &list)
    {
        connect(sender, signal, this, [this, &list](Args... args) { record(list, args...); });
    }
    void record(QList<mzChannelId> &list, const mzChannelId &id) { list.append(id); }
    void record(QList<mzChannelId> &list, const QUrl &url, const mzChannelId &id = mzChannelId())
    {
        urls.append(url);
        list.append(id);
    }
};

// An IO thread of a channel that runs until the end of the scope.
template <class IOThread>
struct RunningChannel {
    explicit RunningChannel(const mzChannelId &self) : id(self), thread(new IOThread(self))
    {
        events.watch(thread);
        thread->start();
    }
    ~RunningChannel() { stop(); }
    void stop()
    {
        if (thread)
            stopThread(thread);
        thread = nullptr;
    }
    // The local channel's pipe is open.
    bool listening() { return waitUntil([this] { return thread->isListening(); }); }
    // The remote channel's port is open.
    bool listen(const QUrl &url)
    {
        bool ok = false;
        QMetaObject::invokeMethod(thread, [&] { ok = thread->addServer(url); }, Qt::BlockingQueuedConnection);
        return ok;
    }

    mzChannelId id;
    IOThread *thread;
    ChannelEvents events;
};

using LocalChannel = RunningChannel<mzComLocalIOThreadC>;
using RemoteChannel = RunningChannel<mzComRemoteIOThreadC>;

// Process numbers no real process has, so that tests running in parallel
// never meet each other's pipes.
inline mzChannelId fakeChannel(int k)
{
    return mzChannelId(-(mzComCurrentProcessId() * 16 + k));
}

inline quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The test program run again as a peer process (mzComChannelChild.Run) in a
// mode; it answers with lines "@<word>" on its output.
class ChannelChild
{
public:
    static constexpr const char *ModeVariable = "NPO_MZCOM_CHANNEL_CHILD";

    ~ChannelChild()
    {
        if (m_process.state() != QProcess::NotRunning)
            kill();
    }
    bool start(const QString &mode)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QLatin1String(ModeVariable), mode);
        m_process.setProcessEnvironment(environment);
        m_process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=mzComChannelChild.Run")});
        return m_process.waitForStarted(30000);
    }
    // Waits for the line "@<word>", serving the test thread's events meanwhile.
    bool waitFor(const QByteArray &word, int timeoutMs = 30000)
    {
        return waitUntil(
            [&] {
                m_output += m_process.readAllStandardOutput();
                return m_output.contains('@' + word + '\n') || m_process.state() == QProcess::NotRunning;
            },
            timeoutMs)
            && m_output.contains('@' + word + '\n');
    }
    void kill()
    {
        m_process.kill();
        m_process.waitForFinished(30000);
    }
    int32_t processId() const { return int32_t(m_process.processId()); }

private:
    QProcess m_process;
    QByteArray m_output;
};
