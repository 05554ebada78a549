#pragma once
// The application loader's end point for URLs of the scheme "proc": the host
// names an application of the installation. Connecting starts the
// application when needed and fetches its application object, whose stub
// names the channel to the application's process; the object is kept, so the
// connection lives on. When that channel closes, the application is started
// and connected again after a short random wait.

#include "TavoCore/mzcom/marshal/mzComIOEndPoint.h"

#include <QByteArray>

class tvappLoaderEndPointPrivate;

class tvappLoaderEndPoint : public mzComIOEndPoint
{
public:
    // The process-wide end point, made on first use and destroyed by the
    // shutdown handlers.
    static tvappLoaderEndPoint *instance();

    bool connectTo(const QUrl &url, bool flag) override;
    bool connectAndWait(const QUrl &url, mzChannelId &channel, int timeoutMs, bool flag) override;
    void onConnectionClosed(const QUrl &url, const mzChannelId &channel) override;

    // The channel the URL is connected through; false when it is not.
    bool channelFor(const QUrl &url, mzChannelId &channel) const;

    tvappLoaderEndPoint();
    ~tvappLoaderEndPoint() override;

private:
    tvappLoaderEndPointPrivate *d;
};
