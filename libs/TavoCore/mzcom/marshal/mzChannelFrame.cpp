#include "TavoCore/mzcom/marshal/mzChannelFrame.h"

#include "TavoCore/mzcom/marshal/mzDataStream.h"

#include <QtEndian>

namespace {
constexpr quint32 NullArrayLength = 0xFFFFFFFFu;

// A channel id is 28 bytes; its text form is "001c:" and 56 hex digits.
bool isChannelIdText(const QString &text)
{
    if (text.size() != 61 || !text.startsWith(QLatin1String("001c:"), Qt::CaseInsensitive))
        return false;
    for (qsizetype i = 5; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}
} // namespace

QByteArray mzChannelFrame::encode(qint32 type, const QByteArray &payload)
{
    QByteArray frame;
    frame.reserve(HeaderSize + payload.size());
    mzDataStream stream(&frame, QIODevice::WriteOnly);
    stream << type << qint32(payload.size()) << payload;
    return frame;
}

QByteArray mzChannelFrame::connectIdPayload(const mzChannelId &id)
{
    QByteArray payload;
    mzDataStream stream(&payload, QIODevice::WriteOnly);
    stream << id.toText();
    return payload;
}

bool mzChannelFrame::readConnectId(const QByteArray &payload, mzChannelId &id)
{
    mzDataStream stream(payload);
    QString text;
    stream >> text;
    if (stream.status() != QDataStream::Ok || !stream.atEnd())
        return false;
    if (!isChannelIdText(text))
        return false;
    id = mzChannelId::channelOf(mzChannelId::fromText(text));
    return true;
}

void mzChannelFrameReader::append(const QByteArray &bytes)
{
    if (m_corrupt || bytes.isEmpty())
        return;
    if (m_offset > 0) {
        m_buffer.remove(0, m_offset);
        m_offset = 0;
    }
    m_buffer.append(bytes);
}

mzChannelFrameReader::Result mzChannelFrameReader::next(qint32 &type, QByteArray &payload)
{
    if (m_corrupt)
        return Corrupt;
    const qsizetype available = m_buffer.size() - m_offset;
    if (available < mzChannelFrame::HeaderSize)
        return NeedMore;
    const uchar *header = reinterpret_cast<const uchar *>(m_buffer.constData() + m_offset);
    const qint32 frameType = qFromLittleEndian<qint32>(header);
    const qint32 declared = qFromLittleEndian<qint32>(header + 4);
    const quint32 arrayLength = qFromLittleEndian<quint32>(header + 8);
    // Both lengths are known with the header, so a frame that can never be
    // read is refused at once instead of being buffered without end.
    const bool nullArray = arrayLength == NullArrayLength && declared == 0;
    if (declared < 0 || declared > mzChannelFrame::MaxPayload || (!nullArray && arrayLength != quint32(declared))) {
        m_corrupt = true;
        return Corrupt;
    }
    if (available - mzChannelFrame::HeaderSize < declared)
        return NeedMore;
    type = frameType;
    payload = m_buffer.mid(m_offset + mzChannelFrame::HeaderSize, declared);
    m_offset += mzChannelFrame::HeaderSize + declared;
    if (m_offset == m_buffer.size()) {
        m_buffer.clear();
        m_offset = 0;
    }
    return Frame;
}

void mzChannelFrameReader::clear()
{
    m_buffer.clear();
    m_offset = 0;
    m_corrupt = false;
}
