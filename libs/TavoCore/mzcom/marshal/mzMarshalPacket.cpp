#include "TavoCore/mzcom/marshal/mzMarshalPacket.h"

#include "TavoCore/mzcom/marshal/mzDataStream.h"

mzMarshalPacket mzMarshalPacket::request(qint64 requestId, const QByteArray &input)
{
    mzMarshalPacket packet;
    packet.kind = Request;
    packet.requestId = requestId;
    packet.payload = input;
    return packet;
}

mzMarshalPacket mzMarshalPacket::reply(qint64 requestId, qint32 result, const QByteArray &output)
{
    mzMarshalPacket packet;
    packet.kind = Reply;
    packet.requestId = requestId;
    packet.result = result;
    packet.payload = output;
    return packet;
}

QByteArray mzMarshalPacket::toBytes() const
{
    QByteArray bytes;
    mzDataStream out(&bytes, QIODevice::WriteOnly);
    out << kind << requestId;
    if (kind == Reply)
        out << result;
    out << payload;
    return bytes;
}

mzMarshalPacket mzMarshalPacket::fromBytes(const QByteArray &bytes)
{
    mzMarshalPacket packet;
    mzDataStream in(bytes);
    in >> packet.kind;
    if (in.status() != QDataStream::Ok) {
        packet.kind = Invalid;
        return packet;
    }
    if (packet.kind != Request && packet.kind != Reply)
        return packet;
    in >> packet.requestId;
    if (packet.kind == Reply)
        in >> packet.result;
    in >> packet.payload;
    if (in.status() != QDataStream::Ok)
        packet.payload.clear();
    return packet;
}
