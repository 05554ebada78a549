#include "TavoCore/mzcom/marshal/mzChannelFrame.h"
#include "TavoCore/mzcom/marshal/mzDataStream.h"

#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// Records what a reader hands out.
struct RecordingSink {
    QList<mzChannelId> ids;
    QList<QByteArray> data;
    QList<qint32> unknown;
    QStringList broken;
    bool acceptIds = true;

    bool connectIdArrived(const mzChannelId &id)
    {
        ids.append(id);
        return acceptIds;
    }
    void dataArrived(const QByteArray &payload) { data.append(payload); }
    void unknownFrame(qint32 type) { unknown.append(type); }
    void streamBroken(const QString &reason) { broken.append(reason); }
};

QByteArray header(qint32 type, qint32 declared, quint32 arrayLength)
{
    QByteArray bytes(12, Qt::Uninitialized);
    qToLittleEndian(type, bytes.data());
    qToLittleEndian(declared, bytes.data() + 4);
    qToLittleEndian(arrayLength, bytes.data() + 8);
    return bytes;
}

} // namespace

TEST(mzChannelFrame, ConnectIdFrameLayout)
{
    const mzChannelId id(mzObjectId(4660, 0, 0, 0xAABBCCDDu));
    const QByteArray frame = mzChannelFrame::encode(mzChannelFrame::CONNECT_ID, mzChannelFrame::connectIdPayload(id));
    ASSERT_EQ(frame.size(), 138);
    EXPECT_EQ(frame.left(16).toHex(), QByteArray("000000007e0000007e0000007a000000"));
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(frame.constData() + 16), 61);
    EXPECT_EQ(text, QStringLiteral("001c:00000000000000000000000034120000ddccbbaa0000000000000000"));

    mzChannelId read;
    ASSERT_TRUE(mzChannelFrame::readConnectId(frame.mid(12), read));
    EXPECT_EQ(read, id);
    EXPECT_EQ(read.number(), 4660);

    // A zero host hash names this machine.
    const mzChannelId local(mzObjectId(99, 0, 0, 0));
    mzIIDS zeroHost = local;
    memset(zeroHost.body + 16, 0, 8);
    QByteArray payload;
    mzDataStream payloadStream(&payload, QIODevice::WriteOnly);
    payloadStream << zeroHost.toString().toQString();
    ASSERT_TRUE(mzChannelFrame::readConnectId(payload, read));
    EXPECT_TRUE(read.isLocalHost());
    EXPECT_EQ(read.number(), 99);
}

TEST(mzChannelFrame, InvalidConnectIdTexts)
{
    const QStringList texts = {QString(), QStringLiteral("hello"), QStringLiteral("0004:01020304"),
                               QStringLiteral("001c:zz")};
    for (const QString &text : texts) {
        QByteArray payload;
        mzDataStream payloadStream(&payload, QIODevice::WriteOnly);
    payloadStream << text;
        mzChannelId id(mzObjectId(5, 0, 0, 7));
        EXPECT_FALSE(mzChannelFrame::readConnectId(payload, id)) << text.toStdString();
        EXPECT_EQ(id.number(), 5) << "a refused id leaves the old one";
    }
    mzChannelId id;
    EXPECT_FALSE(mzChannelFrame::readConnectId(QByteArray("\x10\x00\x00", 3), id));
}

TEST(mzChannelFrame, NullAndEmptyPayloads)
{
    const QByteArray nullFrame = mzChannelFrame::encode(mzChannelFrame::CONNECT_DATA, QByteArray());
    EXPECT_EQ(nullFrame.toHex(), QByteArray("0100000000000000ffffffff"));
    const QByteArray emptyFrame = mzChannelFrame::encode(mzChannelFrame::CONNECT_DATA, QByteArray(""));
    EXPECT_EQ(emptyFrame.toHex(), QByteArray("010000000000000000000000"));

    mzChannelFrameReader reader;
    reader.append(nullFrame + emptyFrame);
    RecordingSink sink;
    reader.dispatch(sink);
    ASSERT_EQ(sink.data.size(), 2);
    EXPECT_TRUE(sink.data[0].isEmpty());
    EXPECT_TRUE(sink.data[1].isEmpty());
    EXPECT_TRUE(sink.broken.isEmpty());
    EXPECT_EQ(reader.pendingSize(), 0);
}

TEST(mzChannelFrame, FramesAcrossReads)
{
    const mzChannelId peer(mzObjectId(77, 0, 0, 0));
    QByteArray big(70000, 'x');
    for (int i = 0; i < big.size(); ++i)
        big[i] = char(i * 31);
    const QByteArray stream = mzChannelFrame::encode(0, mzChannelFrame::connectIdPayload(peer))
        + mzChannelFrame::encode(1, "first") + mzChannelFrame::encode(7, "ignored")
        + mzChannelFrame::encode(1, big) + mzChannelFrame::encode(1, "last");

    // All at once, byte by byte, and in uneven pieces: the same frames in order.
    for (int piece : {int(stream.size()), 1, 5, 4096}) {
        mzChannelFrameReader reader;
        RecordingSink sink;
        for (qsizetype at = 0; at < stream.size(); at += piece) {
            reader.append(stream.mid(at, piece));
            reader.dispatch(sink);
        }
        ASSERT_EQ(sink.ids.size(), 1) << piece;
        EXPECT_EQ(sink.ids[0], peer);
        ASSERT_EQ(sink.data.size(), 3) << piece;
        EXPECT_EQ(sink.data[0], QByteArray("first"));
        EXPECT_EQ(sink.data[1], big);
        EXPECT_EQ(sink.data[2], QByteArray("last"));
        EXPECT_EQ(sink.unknown, QList<qint32>{7});
        EXPECT_TRUE(sink.broken.isEmpty());
        EXPECT_EQ(reader.pendingSize(), 0);
    }
}

TEST(mzChannelFrame, BrokenStreamsStopTheReader)
{
    struct Case {
        const char *name;
        QByteArray bytes;
    };
    const QByteArray good = mzChannelFrame::encode(1, "ok");
    const Case cases[] = {
        {"unequal lengths", header(1, 4, 5) + "abcde"},
        {"negative length", header(1, -1, 0xFFFFFFFFu)},
        {"null array with a length", header(1, 3, 0xFFFFFFFFu)},
        {"beyond the limit", header(1, mzChannelFrame::MaxPayload + 1, mzChannelFrame::MaxPayload + 1)},
        {"huge length", header(1, 0x7FFFFFFF, 0x7FFFFFFF)},
    };
    for (const Case &c : cases) {
        mzChannelFrameReader reader;
        RecordingSink sink;
        // The header alone is enough to tell.
        reader.append(good + c.bytes.left(12));
        reader.dispatch(sink);
        EXPECT_EQ(sink.data, QList<QByteArray>{"ok"}) << c.name;
        EXPECT_EQ(sink.broken.size(), 1) << c.name;
        // Nothing after a broken frame is read, nor buffered.
        reader.append(good);
        reader.dispatch(sink);
        EXPECT_EQ(sink.data.size(), 1) << c.name;
    }

    // An id that the connection refuses breaks the stream too.
    mzChannelFrameReader reader;
    RecordingSink sink;
    sink.acceptIds = false;
    reader.append(mzChannelFrame::encode(0, mzChannelFrame::connectIdPayload(mzChannelId(3))) + good);
    reader.dispatch(sink);
    EXPECT_EQ(sink.broken.size(), 1);
    EXPECT_TRUE(sink.data.isEmpty());

    // A truncated frame only waits.
    mzChannelFrameReader waiting;
    RecordingSink patient;
    waiting.append(good.left(good.size() - 1));
    waiting.dispatch(patient);
    EXPECT_TRUE(patient.data.isEmpty());
    EXPECT_TRUE(patient.broken.isEmpty());
    EXPECT_EQ(waiting.pendingSize(), good.size() - 1);
}
