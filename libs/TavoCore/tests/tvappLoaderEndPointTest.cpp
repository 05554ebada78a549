#include "TavoCore/mzcom/tvappLoaderEndPoint.h"
#include "TavoCore/mzcom/mzComThread.h"

#include <gtest/gtest.h>

namespace {

TEST(tvappLoaderEndPoint, ServesOnlyProcUrlsOfApplicationsThatCanBeReached)
{
    tvappLoaderEndPoint *endPoint = tvappLoaderEndPoint::instance();
    ASSERT_TRUE(endPoint);
    EXPECT_EQ(tvappLoaderEndPoint::instance(), endPoint);
    EXPECT_EQ(endPoint->priority(), 0);
    EXPECT_TRUE(mzComIOEndPoint::endPoints().contains(endPoint));

    mzChannelId channel;
    EXPECT_FALSE(endPoint->connectAndWait(QUrl(QStringLiteral("mzcom://localhost:7000")), channel, 100, false));
    EXPECT_FALSE(endPoint->connectTo(QUrl(QStringLiteral("lcom://localhost:1")), false));
    // An application the installation does not know cannot be started.
    const QUrl unknown(QStringLiteral("proc://noSuchApplicationHere"));
    EXPECT_FALSE(endPoint->connectTo(unknown, true));
    EXPECT_FALSE(endPoint->channelFor(unknown, channel));
    // A channel it never connected closes without consequence.
    endPoint->onConnectionClosed(unknown, mzChannelId(mzComCurrentProcessId() + 5));
    EXPECT_FALSE(endPoint->channelFor(unknown, channel));
}

} // namespace
