#include "TavoCore/mzcom/marshal/mzChannelId.h"

#include "TavoCore/mzcom/mzComThread.h"

#include <QSet>
#include <QSysInfo>

#include <gtest/gtest.h>

TEST(mzChannelId, TextFormOfTheProcessForm)
{
    const mzChannelId id = mzChannelId::channelOf(mzObjectId(4660, 0, 0, 90));
    EXPECT_EQ(id.toText(), QStringLiteral("001c:"
                                          "0000000000000000"   // object pointer
                                          "00000000"           // thread, low half
                                          "34120000"           // process 4660
                                          "5a00000000000000"   // node 90
                                          "00000000"));        // thread, high half
    EXPECT_EQ(mzChannelId::fromText(id.toText()), id);
    EXPECT_EQ(mzChannelId::fromText(id.toText()).getNodeId(), 90u);

    // Text that is no id gives the all-zero id, whose text is "0000:".
    for (const char *bad : {"", "zz", "001c", "hello world"}) {
        const mzObjectId parsed = mzObjectId::fromText(QString::fromLatin1(bad));
        EXPECT_EQ(parsed.length, 0u) << bad;
        EXPECT_EQ(parsed.getProcessId(), 0) << bad;
        EXPECT_EQ(parsed.toText(), QStringLiteral("0000:")) << bad;
    }
}

TEST(mzChannelId, FieldReaders)
{
    const uint64_t thread = 0x1122334455667788ull;
    const mzObjectId id(-7, thread, 0xdeadbeefcafe0001ull, 0x0abcdef1ull);
    EXPECT_EQ(id.length, 28u);
    EXPECT_EQ(id.getProcessId(), -7);
    EXPECT_EQ(id.getThreadId(), thread);
    EXPECT_EQ(id.getObjectPtr(), 0xdeadbeefcafe0001ull);
    EXPECT_EQ(id.getNodeId(), 0x0abcdef1ull);

    // Below length 28 the high half of the thread id is not part of the id.
    QString text = id.toText();
    text.replace(0, 4, QStringLiteral("0018"));
    EXPECT_EQ(mzObjectId::fromText(text).getThreadId(), 0x55667788u);

    // The process form keeps process and node, clears the rest.
    const mzChannelId channel(id);
    EXPECT_EQ(channel.getProcessId(), -7);
    EXPECT_EQ(channel.number(), -7);
    EXPECT_EQ(channel.getNodeId(), 0x0abcdef1ull);
    EXPECT_EQ(channel.getObjectPtr(), 0u);
    EXPECT_EQ(channel.getThreadId(), 0u);
    EXPECT_EQ(mzChannelId::channelOf(id), channel);

    // Node 0 stands for this machine.
    EXPECT_EQ(mzObjectId(5, 0, 0, 0).getNodeId(), mzComLocalNodeId());
    const mzChannelId zeroNode = mzChannelId::fromText(QStringLiteral("001c:") + QString(56, QLatin1Char('0')));
    EXPECT_EQ(zeroNode.getNodeId(), 0u);
    EXPECT_EQ(mzChannelId::channelOf(zeroNode).getNodeId(), mzComLocalNodeId());
}

TEST(mzChannelId, LocalityTests)
{
    const int pid = mzComCurrentProcessId();
    const uint64_t me = mzComCurrentThreadId();
    struct Case {
        mzObjectId id;
        bool process, thread;
    } cases[] = {
        {mzObjectId(pid, 0, 1, 0), true, true},
        {mzObjectId(pid, me, 1, 0), true, true},
        {mzObjectId(pid, me + 1, 1, 0), true, false},
        {mzObjectId(pid + 1, 0, 1, 0), false, false},
        {mzObjectId(pid, 0, 1, mzComLocalNodeId() + 1), false, false},
        {mzObjectId(), false, false},
        {mzObjectId::make(0, 0, 1, 0), true, true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.id.isLocalProcess(), c.process) << c.id.toText().toStdString();
        EXPECT_EQ(c.id.isLocalThread(), c.thread) << c.id.toText().toStdString();
    }
    EXPECT_TRUE(mzChannelId::current().isLocalProcess());
    EXPECT_EQ(mzChannelId::current(), mzChannelId(pid));
    EXPECT_TRUE(mzChannelId(pid + 1).isLocalHost());
    EXPECT_FALSE(mzChannelId().isLocalHost());
}

TEST(mzChannelId, NodeIdIsTheHostNameHash)
{
    // The classic shift-and-fold hash: 4 bits per character, folded into
    // 28 bits.
    EXPECT_EQ(mzComNodeHash(QString()), 0u);
    EXPECT_EQ(mzComNodeHash(QStringLiteral("a")), 0x61u);
    EXPECT_EQ(mzComNodeHash(QStringLiteral("ab")), 0x672u);
    EXPECT_EQ(mzComNodeHash(QStringLiteral("abcdefgh")), 0x89ab038u);
    EXPECT_LE(mzComNodeHash(QStringLiteral("a-much-longer-host-name.example")), 0x0fffffffu);

    const QString host = QSysInfo::machineHostName();
    EXPECT_EQ(mzComLocalNodeId(), mzComNodeHash(host.left(host.indexOf(QLatin1Char('.')))));
    EXPECT_EQ(mzComHostHash(), mzComLocalNodeId());
}

TEST(mzChannelId, VariantsHashesAndOrder)
{
    const mzChannelId a(100), b(200);
    EXPECT_EQ(mzChannelIdFromVariant(QVariant::fromValue(a)), a);
    EXPECT_EQ(mzChannelIdFromVariant(QVariant(42)).length, 0u);
    EXPECT_EQ(mzChannelIdFromVariant(QVariant()).length, 0u);
    const mzObjectId o(1, 0, 2, 0);
    EXPECT_EQ(mzObjectIdFromVariant(QVariant::fromValue(o)), o);
    // A channel id is not an object id.
    EXPECT_EQ(mzObjectIdFromVariant(QVariant::fromValue(a)).length, 0u);

    EXPECT_STREQ(QMetaType(mzChannelIdMetaTypeId()).name(), "mzChannelId");
    EXPECT_STREQ(QMetaType(mzObjectIdMetaTypeId()).name(), "mzObjectId");

    QSet<mzChannelId> set{a, mzChannelId::fromText(a.toText()), b};
    EXPECT_EQ(set.size(), 2);
    EXPECT_TRUE(a < b);
}
