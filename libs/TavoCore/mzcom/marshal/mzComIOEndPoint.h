#pragma once
// The base of every transport that carries component-model packets between
// processes, and the process-wide registry of those transports.
//
// An end point enters the registry when it is constructed and leaves it when
// it is destroyed. The routing code never talks to a transport directly: it
// asks the registered end points, highest priority first, to connect, listen
// or send, and the first one that accepts does the work. Transports report
// arriving packets and channels that come up, fail or go down through the
// notify operations; the registry counts how many end points carry a channel
// and tells the queue manager only about the first and the last.

#include "TavoCore/mzcom/marshal/mzChannelId.h"

#include <QByteArray>
#include <QList>
#include <QUrl>

class mzComIOEndPoint
{
public:
    // Enters the end point into the registry, ordered by priority.
    explicit mzComIOEndPoint(int priority);
    // Removes it from the registry. The channels it reported stay counted;
    // a transport reports them closed before it goes.
    virtual ~mzComIOEndPoint();

    int priority() const { return m_priority; }

    // True when this end point took on the URL and starts connecting. The
    // flag means what the transport makes of it (e.g. reconnect on loss).
    virtual bool connectTo(const QUrl &url, bool flag) = 0;
    // True when this end point is connected to the URL and has filled in the
    // peer's channel id, within timeoutMs.
    virtual bool connectAndWait(const QUrl &url, mzChannelId &channel, int timeoutMs, bool flag) = 0;
    // True when this end point now accepts connections at the URL.
    virtual bool listenOn(const QUrl &url);
    // True when this end point carries the channel and took the packet.
    virtual bool sendPacket(const mzChannelId &channel, const QByteArray &packet);
    // A channel came up / went down, whichever end point carries it.
    virtual void onConnectionEstablished(const QUrl &url, const mzChannelId &channel);
    virtual void onConnectionClosed(const QUrl &url, const mzChannelId &channel);

    // Transport events, called from the transports' own threads. None of them
    // holds a registry lock while it calls the queue manager.
    static void notifyConnectionEstablished(mzComIOEndPoint *endPoint, const QUrl &url,
                                            const mzChannelId &channel);
    static void notifyConnectionClosed(mzComIOEndPoint *endPoint, const QUrl &url,
                                       const mzChannelId &channel);
    // The channel may be all zero or have process id 0 when the peer was
    // never identified.
    static void notifyConnectionFailed(const QUrl &url, const mzChannelId &channel);
    static void notifyPacketArrived(const mzChannelId &channel, const QByteArray &packet);

    // Offer a request to the registered end points, highest priority first;
    // true when one of them accepted. The registry's list lock is held for
    // reading during the whole walk, a waiting connect included.
    static bool connectAny(const QUrl &url, bool flag);
    static bool connectAnyAndWait(const QUrl &url, mzChannelId &channel, int timeoutMs, bool flag);
    static bool listenAny(const QUrl &url);
    static bool sendAny(const mzChannelId &channel, const QByteArray &packet);

    // The registered end points, highest priority first.
    static QList<mzComIOEndPoint *> endPoints();
    // How many end points carry the channel right now.
    static int carrierCount(const mzChannelId &channel);

private:
    Q_DISABLE_COPY(mzComIOEndPoint)

    const int m_priority;
};
