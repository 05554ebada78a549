#pragma once
// Helpers of the channel tests: waiting while the test thread serves its
// events, stopping channel threads, and a recorder of what a channel reports.

#include "TavoCore/mzcom/marshal/mzChannelId.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QPair>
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
