#include "TavoCore/mzcom/marshal/mzComIOEndPoint.h"

#include "TavoCore/mzcom/marshal/mzComQueueManager.h"
#include "TavoCore/mzcom/mzComAtomic.h"
#include "TavoCore/qt/PSpinLock.h"

#include <QMap>
#include <QSet>

#include <algorithm>

namespace {

// The end points and the channels they carry. Two locks so that walks over
// the end points never wait for channel bookkeeping and the other way round.
struct mzComEndPointRegistry {
    PReadWriteSpinLock listLock;
    // Highest priority first; equal priorities in the order they registered.
    QList<mzComIOEndPoint *> endPoints;
    PReadWriteSpinLock channelLock;
    // The end points that carry each channel. Channels stay in the map once
    // seen; their sets only empty.
    QMap<mzChannelId, QSet<mzComIOEndPoint *>> channelEndPoints;

    void add(mzComIOEndPoint *endPoint)
    {
        PWriteSpinLocker locker(&listLock);
        auto pos = std::upper_bound(endPoints.begin(), endPoints.end(), endPoint->priority(),
                                    [](int priority, const mzComIOEndPoint *e) {
                                        return priority > e->priority();
                                    });
        endPoints.insert(pos, endPoint);
    }

    void remove(mzComIOEndPoint *endPoint)
    {
        PWriteSpinLocker locker(&listLock);
        endPoints.removeAll(endPoint);
    }

    QList<mzComIOEndPoint *> snapshot()
    {
        PReadSpinLocker locker(&listLock);
        return endPoints;
    }

    // Offers a request to each end point in turn under the list's read lock,
    // so that no end point is destroyed while it is being asked.
    template <class Fn> bool tryEach(Fn &&offer)
    {
        PReadSpinLocker locker(&listLock);
        const QList<mzComIOEndPoint *> list = endPoints;
        for (mzComIOEndPoint *endPoint : list) {
            if (offer(endPoint))
                return true;
        }
        return false;
    }
};

// Destroyed at process exit with the other component-model singletons; an
// end point that outlives it finds a fresh, empty registry.
using RegistryInstance = mzComLazyInstanceT<mzComEndPointRegistry, 0>;

mzComEndPointRegistry *registry()
{
    return RegistryInstance::instance();
}

} // namespace

mzComIOEndPoint::mzComIOEndPoint(int priority) : m_priority(priority)
{
    registry()->add(this);
}

mzComIOEndPoint::~mzComIOEndPoint()
{
    if (mzComEndPointRegistry *r = RegistryInstance::existing())
        r->remove(this);
}

bool mzComIOEndPoint::listenOn(const QUrl &)
{
    return false;
}

bool mzComIOEndPoint::sendPacket(const mzChannelId &, const QByteArray &)
{
    return false;
}

void mzComIOEndPoint::onConnectionEstablished(const QUrl &, const mzChannelId &)
{
}

void mzComIOEndPoint::onConnectionClosed(const QUrl &, const mzChannelId &)
{
}

void mzComIOEndPoint::notifyConnectionEstablished(mzComIOEndPoint *endPoint, const QUrl &url,
                                                  const mzChannelId &channel)
{
    mzComEndPointRegistry *r = registry();
    int before;
    {
        PWriteSpinLocker locker(&r->channelLock);
        QSet<mzComIOEndPoint *> &carriers = r->channelEndPoints[channel];
        before = int(carriers.size());
        carriers.insert(endPoint);
    }
    if (before != 0)
        return;
    mzComQueueManagerC::instance()->handleConnectionEstablished(url, channel);
    r->tryEach([&](mzComIOEndPoint *e) {
        e->onConnectionEstablished(url, channel);
        return false;
    });
}

void mzComIOEndPoint::notifyConnectionClosed(mzComIOEndPoint *endPoint, const QUrl &url,
                                             const mzChannelId &channel)
{
    mzComEndPointRegistry *r = registry();
    int after;
    {
        PWriteSpinLocker locker(&r->channelLock);
        QSet<mzComIOEndPoint *> &carriers = r->channelEndPoints[channel];
        carriers.remove(endPoint);
        after = int(carriers.size());
    }
    if (after != 0)
        return;
    mzComQueueManagerC::instance()->handleConnectionClosed(url, channel);
    r->tryEach([&](mzComIOEndPoint *e) {
        e->onConnectionClosed(url, channel);
        return false;
    });
}

void mzComIOEndPoint::notifyConnectionFailed(const QUrl &url, const mzChannelId &channel)
{
    mzComQueueManagerC::instance()->handleConnectionFailed(url, channel);
}

void mzComIOEndPoint::notifyPacketArrived(const mzChannelId &channel, const QByteArray &packet)
{
    mzComQueueManagerC::instance()->handlePacket(channel, packet);
}

bool mzComIOEndPoint::connectAny(const QUrl &url, bool flag)
{
    return registry()->tryEach([&](mzComIOEndPoint *e) { return e->connectTo(url, flag); });
}

bool mzComIOEndPoint::connectAnyAndWait(const QUrl &url, mzChannelId &channel, int timeoutMs, bool flag)
{
    return registry()->tryEach(
        [&](mzComIOEndPoint *e) { return e->connectAndWait(url, channel, timeoutMs, flag); });
}

bool mzComIOEndPoint::listenAny(const QUrl &url)
{
    return registry()->tryEach([&](mzComIOEndPoint *e) { return e->listenOn(url); });
}

bool mzComIOEndPoint::sendAny(const mzChannelId &channel, const QByteArray &packet)
{
    return registry()->tryEach([&](mzComIOEndPoint *e) { return e->sendPacket(channel, packet); });
}

QList<mzComIOEndPoint *> mzComIOEndPoint::endPoints()
{
    return registry()->snapshot();
}

int mzComIOEndPoint::carrierCount(const mzChannelId &channel)
{
    mzComEndPointRegistry *r = registry();
    PReadSpinLocker locker(&r->channelLock);
    auto it = r->channelEndPoints.constFind(channel);
    return it == r->channelEndPoints.constEnd() ? 0 : int(it->size());
}
