#pragma once
// The remote channel: component-model packets between processes over TCP,
// also across machines. It serves URLs mzcom://host:port: listening ports and
// connections are made only on request, a packet goes only over a connection
// whose peer has identified itself, and connections can be marked for
// automatic reconnection, tried once a second. As an end point it comes last
// (priority 0).

#include "TavoCore/mzcom/marshal/mzComChannelEndPoint.h"

class mzComRemoteIOThreadC;

class mzComRemoteCommunicationC : public mzComChannelEndPoint
{
    Q_OBJECT
public:
    mzComRemoteCommunicationC();

    // Any thread. Each declines a URL that is not mzcom://host:port.
    // Starts connecting; flag marks the URL for automatic reconnection.
    bool connectTo(const QUrl &url, bool flag) override;
    // Connects and waits in a nested event loop of the calling thread until
    // the peer identified itself (true, its id in channel), the attempt
    // failed or ended, or timeoutMs passed (0 or less: no time limit).
    bool connectAndWait(const QUrl &url, mzChannelId &channel, int timeoutMs, bool flag) override;
    // Opens the port on the URL's numeric address (0.0.0.0: all) without
    // waiting for it.
    bool listenOn(const QUrl &url) override;
    // True when an identified connection to the channel took the packet.
    bool sendPacket(const mzChannelId &channel, const QByteArray &packet) override;

protected:
    void makeThreads(QThread *&ioThread, QThread *&eventThread) override;

private:
    // For a URL of this channel: starts the channel and runs work with its IO
    // thread under the lock; false when the URL is not ours or the channel stopped.
    template <class Work>
    bool withIOThread(const QUrl &url, Work work);
};
