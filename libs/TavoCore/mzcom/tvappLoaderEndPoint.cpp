#include "TavoCore/mzcom/tvappLoaderEndPoint.h"

#include "TavoCore/mzcom/mzComAppLoader.h"
#include "TavoCore/mzcom/mzComAtomic.h"
#include "TavoCore/mzcom/mzComObject.h"
#include "TavoCore/mzcom/mzISystemMarshaller.h"
#include "TavoCore/qt/PRecursiveMutex.h"

#include <QMap>
#include <QRandomGenerator>

namespace {

typedef mzComLazyInstanceT<tvappLoaderEndPoint, 0> Instance;

} // namespace

class tvappLoaderEndPointPrivate
{
public:
    mutable PRecursiveMutex mapLock;
    QMap<QUrl, bool> connectedFlag;
    QMap<QUrl, mzChannelId> channelByUrl;
    QMap<mzChannelId, QUrl> urlByChannel;
    QMap<mzChannelId, mzComPtrC> objectByChannel;
    // Serialises connects, so that one application is started once.
    PRecursiveMutex connectLock;
};

tvappLoaderEndPoint::tvappLoaderEndPoint() : mzComIOEndPoint(0), d(new tvappLoaderEndPointPrivate) {}

tvappLoaderEndPoint::~tvappLoaderEndPoint()
{
    delete d;
}

tvappLoaderEndPoint *tvappLoaderEndPoint::instance()
{
    return Instance::instance();
}

bool tvappLoaderEndPoint::channelFor(const QUrl &url, mzChannelId &channel) const
{
    PRecursiveMutexLocker guard(&d->mapLock);
    auto it = d->channelByUrl.constFind(url);
    if (it == d->channelByUrl.constEnd())
        return false;
    channel = it.value();
    return true;
}

bool tvappLoaderEndPoint::connectAndWait(const QUrl &url, mzChannelId &channel, int, bool)
{
    if (url.scheme() != QLatin1String("proc"))
        return false;
    PRecursiveMutexLocker connecting(&d->connectLock);
    if (channelFor(url, channel))
        return true;
    // Starts the application when it does not run.
    mzComPtrT<mzIDispatch> app = GetAppObject(url.host(), QString(), false);
    mzComPtrT<mzIComObjectStub> stub(app);
    if (!stub)
        return false;
    mzObjectId objectId;
    stub->getObjectId(objectId);
    channel = mzChannelId::channelOf(objectId);
    mzComPtrC identity;
    app->queryInterface(mzIUnknown::interfaceId(), identity);
    PRecursiveMutexLocker guard(&d->mapLock);
    d->connectedFlag.insert(url, true);
    d->channelByUrl.insert(url, channel);
    d->urlByChannel.insert(channel, url);
    d->objectByChannel.insert(channel, identity);
    return true;
}

bool tvappLoaderEndPoint::connectTo(const QUrl &url, bool flag)
{
    mzChannelId scratch;
    return connectAndWait(url, scratch, 0, flag);
}

void tvappLoaderEndPoint::onConnectionClosed(const QUrl &, const mzChannelId &rawChannel)
{
    const mzChannelId channel = mzChannelId::channelOf(rawChannel);
    QUrl url;
    bool flag = false;
    mzComPtrC application;
    {
        PRecursiveMutexLocker guard(&d->mapLock);
        auto it = d->urlByChannel.find(channel);
        if (it == d->urlByChannel.end())
            return;
        url = it.value();
        flag = d->connectedFlag.value(url);
        d->urlByChannel.erase(it);
        application = d->objectByChannel.take(channel);
        d->channelByUrl.remove(url);
    }
    // The application object goes outside the lock.
    application.clear();
    // Many clients of one application must not restart it all at once.
    mzComSleep(int(QRandomGenerator::global()->bounded(500)));
    connectTo(url, flag);
}
