#pragma once
// The local channel: component-model packets between processes of this
// machine over named pipes. Every process that runs it listens on the pipe
// "mzcom.io.<process id>" and reaches a peer by opening the peer's pipe on the
// first packet for it. As an end point it comes first (priority 1000), takes
// every packet for a channel of this machine, and declines URLs.

#include "TavoCore/mzcom/marshal/mzComChannelEndPoint.h"

class mzComLocalCommunicationC : public mzComChannelEndPoint
{
    Q_OBJECT
public:
    mzComLocalCommunicationC();

    bool connectTo(const QUrl &url, bool flag) override;
    bool connectAndWait(const QUrl &url, mzChannelId &channel, int timeoutMs, bool flag) override;
    bool listenOn(const QUrl &url) override;
    // Any thread: queues the packet for a channel of this machine (starting
    // the channel if needed); false for another machine or after stop().
    bool sendPacket(const mzChannelId &channel, const QByteArray &packet) override;

protected:
    void makeThreads(QThread *&ioThread, QThread *&eventThread) override;
};
