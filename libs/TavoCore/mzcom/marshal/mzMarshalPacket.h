#pragma once
// The request and reply packets of calls between processes, the payload of
// one data frame of a channel. A request is kind (int8 0), request id (int64)
// and the call's marshalled input; a reply is kind (int8 1), the id of the
// request it answers, the call's result (int32) and the marshalled output.
// Byte arrays are written as a data stream writes them: a 32-bit length
// (0xFFFFFFFF for a null array), then the bytes.

#include <QByteArray>

struct mzMarshalPacket {
    enum Kind : qint8 {
        Request = 0,
        Reply = 1,
        // What an empty packet reads as.
        Invalid = -1,
    };

    qint8 kind = Request;
    qint64 requestId = 0;
    // Replies only.
    qint32 result = 0;
    QByteArray payload;

    static mzMarshalPacket request(qint64 requestId, const QByteArray &input);
    static mzMarshalPacket reply(qint64 requestId, qint32 result, const QByteArray &output);

    QByteArray toBytes() const;
    // Fields missing from a short packet read as zero or empty; a kind other
    // than Request or Reply is kept for the receiver to refuse, with nothing
    // else read.
    static mzMarshalPacket fromBytes(const QByteArray &bytes);
};
