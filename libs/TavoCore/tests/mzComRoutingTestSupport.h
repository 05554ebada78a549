#pragma once
// Fakes for the routing tests: a transport that records what it is asked and
// can play the peer process, and a call object that records how it was
// completed and where it ran.

#include "TavoCore/mzcom/marshal/mzComIOEndPoint.h"
#include "TavoCore/mzcom/marshal/mzComQueueManager.h"
#include "TavoCore/mzcom/marshal/mzIComCall.h"
#include "TavoCore/mzcom/marshal/mzMarshalPacket.h"
#include "TavoCore/mzcom/mzComThread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutex>
#include <QSet>
#include <QStringList>
#include <QThread>

#include <functional>

#include <gtest/gtest.h>

// A transport that carries the channels it is told to carry.
class FakeEndPoint : public mzComIOEndPoint
{
public:
    FakeEndPoint(const QString &name, int priority, QStringList *journal = nullptr)
        : mzComIOEndPoint(priority), m_name(name), m_journal(journal)
    {
    }

    bool connectTo(const QUrl &url, bool) override
    {
        note(QStringLiteral("connect"));
        return url.scheme() == m_scheme;
    }
    bool connectAndWait(const QUrl &url, mzChannelId &channel, int, bool) override
    {
        note(QStringLiteral("connectAndWait"));
        if (url.scheme() != m_scheme)
            return false;
        channel = m_peer;
        return true;
    }
    bool listenOn(const QUrl &url) override
    {
        note(QStringLiteral("listen"));
        return url.scheme() == m_scheme;
    }
    bool sendPacket(const mzChannelId &channel, const QByteArray &packet) override
    {
        note(QStringLiteral("send"));
        if (!carries(channel))
            return false;
        {
            QMutexLocker locker(&m_mutex);
            m_sent.append({channel, packet});
        }
        if (m_loopContext) {
            // Back as if the peer had sent it, from the event thread.
            const mzChannelId from = channel;
            QMetaObject::invokeMethod(m_loopContext, [from, packet] {
                mzComIOEndPoint::notifyPacketArrived(from, packet);
            }, Qt::QueuedConnection);
            return true;
        }
        if (m_peerAnswer) {
            const mzMarshalPacket request = mzMarshalPacket::fromBytes(packet);
            if (request.kind == mzMarshalPacket::Request)
                m_peerAnswer(channel, request);
        }
        return true;
    }
    void onConnectionEstablished(const QUrl &, const mzChannelId &) override { ++established; }
    void onConnectionClosed(const QUrl &, const mzChannelId &) override { ++closed; }

    void carry(const mzChannelId &channel)
    {
        QMutexLocker locker(&m_mutex);
        m_channels.insert(channel);
    }
    bool carries(const mzChannelId &channel)
    {
        QMutexLocker locker(&m_mutex);
        return m_channels.contains(channel);
    }
    // URLs of this scheme are taken; connectAndWait reports the peer.
    void serveScheme(const QString &scheme, const mzChannelId &peer = mzChannelId())
    {
        m_scheme = scheme;
        m_peer = peer;
    }
    // Plays the peer: called with every request packet taken.
    void answerRequests(std::function<void(const mzChannelId &, const mzMarshalPacket &)> answer)
    {
        m_peerAnswer = std::move(answer);
    }
    // Every packet taken arrives again from the same channel, delivered in
    // the context's thread: this process serves as its own peer.
    void loopBack(QObject *eventContext) { m_loopContext = eventContext; }
    QList<QPair<mzChannelId, QByteArray>> sent()
    {
        QMutexLocker locker(&m_mutex);
        return m_sent;
    }

    int established = 0;
    int closed = 0;

private:
    void note(const QString &what)
    {
        if (m_journal)
            m_journal->append(m_name + QLatin1Char(':') + what);
    }

    QString m_name;
    QStringList *m_journal;
    QString m_scheme = QStringLiteral("none");
    mzChannelId m_peer;
    QMutex m_mutex;
    QSet<mzChannelId> m_channels;
    QList<QPair<mzChannelId, QByteArray>> m_sent;
    std::function<void(const mzChannelId &, const mzMarshalPacket &)> m_peerAnswer;
    QObject *m_loopContext = nullptr;
};

// A call whose invocation runs a given function on the target thread.
class FakeCall : public mzComObjectT<mzIComCall>
{
public:
    explicit FakeCall(const mzObjectId &target = mzObjectId(), const QByteArray &input = QByteArray())
        : m_target(target), m_input(input)
    {
    }

    unsigned setInput(const mzIIDS &, const mzIIDS &, const mzComStringC &, const mzComVariantArrayC &) override
    {
        return 1;
    }
    unsigned getResult(mzComVariantArrayC &) override { return result(); }
    unsigned getState(int &state) override
    {
        QMutexLocker locker(&m_mutex);
        state = m_state;
        return 0;
    }
    unsigned cancel(unsigned result) override
    {
        QMutexLocker locker(&m_mutex);
        m_result = result;
        m_state = mzComCallDone;
        ++m_completions;
        return 0;
    }
    // Serves the calling thread's events until the call is done.
    unsigned wait(int timeoutMs) override
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!isDone() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(1);
        }
        return isDone() ? 0 : 1;
    }
    unsigned getObjectId(mzObjectId &id) override
    {
        id = m_target;
        return 0;
    }
    unsigned invokeCall() override
    {
        {
            QMutexLocker locker(&m_mutex);
            m_ranOn = mzComCurrentThreadId();
        }
        if (onInvoke)
            onInvoke();
        cancel(0);
        return 0;
    }
    unsigned getInputData(mzComBinaryC &data) override
    {
        data = m_input;
        return 0;
    }
    unsigned setReplyData(unsigned result, const mzComBinaryC &data) override
    {
        {
            QMutexLocker locker(&m_mutex);
            m_reply = data.toQByteArray();
        }
        return cancel(result);
    }
    unsigned setState(int state) override
    {
        QMutexLocker locker(&m_mutex);
        if (m_state != mzComCallDone)
            m_state = state;
        return 0;
    }

    int state()
    {
        QMutexLocker locker(&m_mutex);
        return m_state;
    }
    bool isDone() { return state() == mzComCallDone; }
    unsigned result()
    {
        QMutexLocker locker(&m_mutex);
        return m_result;
    }
    int completions()
    {
        QMutexLocker locker(&m_mutex);
        return m_completions;
    }
    QByteArray reply()
    {
        QMutexLocker locker(&m_mutex);
        return m_reply;
    }
    uint32_t ranOn()
    {
        QMutexLocker locker(&m_mutex);
        return m_ranOn;
    }

    std::function<void()> onInvoke;

private:
    QMutex m_mutex;
    mzObjectId m_target;
    QByteArray m_input;
    QByteArray m_reply;
    int m_state = mzComCallCreated;
    unsigned m_result = 0;
    int m_completions = 0;
    uint32_t m_ranOn = 0;
};

inline mzComPtrT<mzIComCall> callPtr(FakeCall *call)
{
    return mzComPtrT<mzIComCall>(static_cast<mzIComCall *>(call));
}

// An object of a process on another machine, so that the channels of this
// machine (which take every local peer) leave its packets to the fakes.
inline mzObjectId remoteObject(int32_t processId, uint64_t object = 0x1000)
{
    return mzObjectId(processId, 0, object, 0x5eedf00d5eedULL);
}

inline mzChannelId remoteChannel(int32_t processId)
{
    return mzChannelId::channelOf(remoteObject(processId));
}

// A thread with an event loop that registered itself with the queue manager.
class RegisteredThread
{
public:
    explicit RegisteredThread(int flags = 0) : m_context(new QObject)
    {
        m_context->moveToThread(&m_thread);
        QObject::connect(&m_thread, &QThread::finished, m_context, &QObject::deleteLater);
        m_thread.start();
        run([this, flags] {
            mzComQueueManagerC::instance()->registerThread(QThread::currentThread());
            if (flags)
                mzComQueueManagerC::instance()->setThreadFlags(flags);
            m_id = mzComCurrentThreadId();
        });
    }
    ~RegisteredThread() { stop(); }

    void stop()
    {
        m_thread.quit();
        m_thread.wait(5000);
    }
    QThread *thread() { return &m_thread; }
    QObject *context() { return m_context; }
    mzObjectId object() const { return mzObjectId(mzComCurrentProcessId(), m_id, 0x2000, 0); }
    uint32_t id() const { return m_id; }
    template <class Fn> void run(Fn fn) { QMetaObject::invokeMethod(m_context, fn, Qt::BlockingQueuedConnection); }

private:
    QThread m_thread;
    QObject *m_context;
    uint32_t m_id = 0;
};

// Suites that make the queue manager open the process's own channels close
// them again when they end: later tests listen on the process's pipe
// themselves.
class ProcessRoutingTest : public ::testing::Test
{
public:
    static void TearDownTestSuite() { mzComQueueManagerC::instance()->shutdown(); }
};

