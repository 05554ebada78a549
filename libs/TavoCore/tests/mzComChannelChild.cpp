// The peer-process side of the channel tests: the test program started again
// by ChannelChild, in the mode named in the environment.
#include "mzComChannelTestSupport.h"

#include "TavoCore/mzcom/marshal/conmgrlocal.h"
#include "TavoCore/mzcom/marshal/conmgrremote.h"
#include "TavoCore/mzcom/marshal/qwinpipedevice.h"

#include <QTcpSocket>

#include <gtest/gtest.h>

#include <iostream>

namespace {

void answer(const char *word)
{
    std::cout << '@' << word << std::endl;
}

// Serves events until the parent kills this process, or a minute passed.
void serveUntilKilled()
{
    serveEvents(60000);
}

// Echoes every packet to its sender with "echo:" in front.
void localEcho()
{
    LocalChannel channel(mzChannelId::current());
    QObject::connect(channel.thread, &mzComLocalIOThreadC::packetArrived, channel.thread,
                     [&channel](const mzChannelId &from, const QByteArray &data) {
                         channel.thread->sendPacket(from, "echo:" + data);
                     });
    ASSERT_TRUE(channel.listening());
    answer("listening");
    waitUntil([&] { return !channel.events.closed.isEmpty(); }, 60000);
}

// The local end point, answering requests through the queue manager.
void localEndPoint()
{
    mzComLocalCommunicationC endPoint;
    endPoint.start();
    const QString name = mzComLocalIOThreadC::pipeName(mzChannelId::current().number());
    ASSERT_TRUE(waitUntil([&] { return QWinPipeSocket().connect(name); }));
    answer("listening");
    serveUntilKilled();
}

// The remote end point listening on the URL.
void remoteEndPoint(const QUrl &url)
{
    mzComRemoteCommunicationC endPoint;
    ASSERT_TRUE(endPoint.listenOn(url));
    ASSERT_TRUE(waitUntil([&] {
        QTcpSocket probe;
        probe.connectToHost(url.host(), quint16(url.port()));
        return probe.waitForConnected(100);
    }));
    answer("listening");
    serveUntilKilled();
}

} // namespace

TEST(mzComChannelChild, Run)
{
    const QStringList mode = QString::fromLocal8Bit(qgetenv(ChannelChild::ModeVariable)).split(QLatin1Char(' '));
    if (mode.at(0).isEmpty())
        GTEST_SKIP() << "runs only as the child of a test";
    if (mode.at(0) == QLatin1String("local-echo"))
        localEcho();
    else if (mode.at(0) == QLatin1String("endpoint-local"))
        localEndPoint();
    else if (mode.at(0) == QLatin1String("endpoint-remote") && mode.size() == 2)
        remoteEndPoint(QUrl(mode.at(1)));
    else
        FAIL() << "unknown mode " << mode.join(QLatin1Char(' ')).toStdString();
}
