#pragma once
// The frame every component-model channel writes: the packet type and the
// payload length as 32-bit integers, then the payload as a byte array (its own
// 32-bit length, 0xFFFFFFFF for a null array, then the bytes), all through a
// mzDataStream. The length is on the wire twice; a frame whose two lengths
// differ is corrupt.
//
// Every connection opens with a CONNECT_ID frame from each side carrying the
// sender's channel id as text; CONNECT_DATA frames carry one packet of the
// queue manager each. Frames of other types are skipped.

#include "TavoCore/mzcom/marshal/mzChannelId.h"

#include <QByteArray>

class mzChannelFrame
{
public:
    enum Type : qint32 {
        CONNECT_ID = 0,
        CONNECT_DATA = 1,
    };

    // Size of the fixed part before the payload bytes.
    static constexpr int HeaderSize = 12;
    // The largest payload a reader accepts. The wire has no limit, but a
    // declared length beyond this is taken for garbage rather than buffered.
    static constexpr qint32 MaxPayload = 256 * 1024 * 1024;

    // The bytes of one frame.
    static QByteArray encode(qint32 type, const QByteArray &payload);

    // The CONNECT_ID payload of an id: its text form as a QString.
    static QByteArray connectIdPayload(const mzChannelId &id);
    // The channel part of the id a CONNECT_ID payload names; false (and id
    // untouched) when the payload is not the text of a 28-byte id.
    static bool readConnectId(const QByteArray &payload, mzChannelId &id);
};

// Splits the bytes of one connection into frames. Bytes are appended as they
// arrive; next() hands out complete frames in order.
class mzChannelFrameReader
{
public:
    enum Result {
        Frame,      // type and payload hold the next frame
        NeedMore,   // the next frame is not complete yet
        Corrupt,    // the stream cannot be read further: unequal or impossible lengths
    };

    void append(const QByteArray &bytes);
    Result next(qint32 &type, QByteArray &payload);

    // Hands every complete frame to the sink, in order:
    //   sink.connectIdArrived(const mzChannelId &) -> bool (false: the id is refused)
    //   sink.dataArrived(const QByteArray &)
    //   sink.unknownFrame(qint32 type)
    //   sink.streamBroken(const QString &reason), after which nothing more is read.
    template <class Sink>
    void dispatch(Sink &sink);
    // Bytes received and not yet handed out.
    qsizetype pendingSize() const { return m_buffer.size() - m_offset; }
    void clear();

private:
    QByteArray m_buffer;
    // Start of the first frame not handed out; the consumed front is dropped
    // once per append, not once per frame.
    qsizetype m_offset = 0;
    bool m_corrupt = false;
};

template <class Sink>
void mzChannelFrameReader::dispatch(Sink &sink)
{
    qint32 type = 0;
    QByteArray payload;
    for (;;) {
        switch (next(type, payload)) {
        case NeedMore:
            return;
        case Corrupt:
            sink.streamBroken(QStringLiteral("corrupt frame"));
            return;
        case Frame:
            break;
        }
        if (type == mzChannelFrame::CONNECT_ID) {
            mzChannelId id;
            if (!mzChannelFrame::readConnectId(payload, id) || !sink.connectIdArrived(id)) {
                // The peer is not who it must be; nothing it sends can be trusted.
                m_corrupt = true;
                sink.streamBroken(QStringLiteral("invalid CONNECT_ID"));
                return;
            }
        } else if (type == mzChannelFrame::CONNECT_DATA) {
            sink.dataArrived(payload);
        } else {
            sink.unknownFrame(type);
        }
    }
}
