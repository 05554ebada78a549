#include "TavoCore/mzcom/mzComDataStream.h"

#include "TavoCore/mzcom/mzComService.h"
#include "TavoCore/mzcom/mzComVariant.h"

#include <QIODevice>

#include <memory>

// A buffer and a stream on it, made together and freed stream first.
struct mzComStreamObject {
    explicit mzComStreamObject(const QByteArray *readFrom)
    {
        if (readFrom) {
            buffer = *readFrom;
            stream.reset(new QDataStream(buffer));
        } else {
            stream.reset(new QDataStream(&buffer, QIODevice::WriteOnly));
        }
        stream->setVersion(QDataStream::Qt_4_3);
        stream->setByteOrder(QDataStream::LittleEndian);
    }
    QByteArray buffer;
    std::unique_ptr<QDataStream> stream;
};

namespace {

class mzIDataStreamServiceImpl : public mzComObjectT<mzIDataStreamService>
{
public:
    unsigned create(mzComStreamObject *&out) override
    {
        out = new mzComStreamObject(nullptr);
        return 0;
    }
    unsigned createReader(const QByteArray &bytes, mzComStreamObject *&out) override
    {
        out = new mzComStreamObject(&bytes);
        return 0;
    }
    unsigned destroy(mzComStreamObject **stream) override
    {
        if (stream && *stream) {
            delete *stream;
            *stream = nullptr;
        }
        return 0;
    }
    unsigned buffer(mzComStreamObject &s, QByteArray *&out) override
    {
        out = new QByteArray(s.buffer);
        return 0;
    }
    unsigned readBinary(mzComStreamObject &s, QByteArray &target) override { return read(s, target); }
    unsigned writeBinary(mzComStreamObject &s, const QByteArray &value) override { return write(s, value); }
    unsigned readString(mzComStreamObject &s, QString &target) override { return read(s, target); }
    unsigned writeString(mzComStreamObject &s, const QString &value) override { return write(s, value); }
    unsigned readVariant(mzComStreamObject &s, QVariant &target) override { return read(s, target); }
    unsigned writeVariant(mzComStreamObject &s, const QVariant &value) override { return write(s, value); }
    unsigned readInt8(mzComStreamObject &s, qint8 &target) override { return read(s, target); }
    unsigned writeInt8(mzComStreamObject &s, const qint8 *value) override { return write(s, *value); }
    unsigned readInt32(mzComStreamObject &s, qint32 &target) override { return read(s, target); }
    unsigned writeInt32(mzComStreamObject &s, const qint32 *value) override { return write(s, *value); }
    unsigned readInt64(mzComStreamObject &s, qint64 &target) override { return read(s, target); }
    unsigned writeInt64(mzComStreamObject &s, const qint64 *value) override { return write(s, *value); }
    unsigned readDouble(mzComStreamObject &s, double &target) override { return read(s, target); }
    unsigned writeDouble(mzComStreamObject &s, const double *value) override { return write(s, *value); }
    unsigned isOk(mzComStreamObject &s, bool &out) override
    {
        out = s.stream->status() == QDataStream::Ok;
        return 0;
    }
    unsigned hasReadError(mzComStreamObject &s, bool &out) override
    {
        out = s.stream->status() == QDataStream::ReadPastEnd
              || s.stream->status() == QDataStream::ReadCorruptData;
        return 0;
    }
    unsigned atEnd(mzComStreamObject &s, bool &out) override
    {
        out = s.stream->atEnd();
        return 0;
    }
    unsigned qDataStream(mzComStreamObject &s, QDataStream *&out) override
    {
        out = s.stream.get();
        return 0;
    }

private:
    template <class T> static unsigned read(mzComStreamObject &s, T &target)
    {
        *s.stream >> target;
        return 0;
    }
    template <class T> static unsigned write(mzComStreamObject &s, const T &value)
    {
        *s.stream << value;
        return 0;
    }
};

inline mzIDataStreamService *svc()
{
    return mzComGetDataStreamService();
}

} // namespace

mzIDataStreamService *mzComGetDataStreamService()
{
    return mzComServiceSingletonT<mzIDataStreamServiceImpl, mzIDataStreamService>::get();
}

mzComDataStreamC::mzComDataStreamC() : m_stream(nullptr)
{
    // Objects in variants stream as their type alone; make sure Qt knows it.
    mzComObjectTypeId();
    svc()->create(m_stream);
}

mzComDataStreamC::mzComDataStreamC(const mzComBinaryC &bytes) : m_stream(nullptr)
{
    mzComObjectTypeId();
    svc()->createReader(bytes.constBytes(), m_stream);
}

mzComDataStreamC::~mzComDataStreamC()
{
    svc()->destroy(&m_stream);
}

mzComBinaryC mzComDataStreamC::data() const
{
    QByteArray *out = nullptr;
    svc()->buffer(*m_stream, out);
    mzComBinaryC result(*out);
    delete out;
    return result;
}

QDataStream *mzComDataStreamC::qDataStream() const
{
    QDataStream *out = nullptr;
    svc()->qDataStream(*m_stream, out);
    return out;
}

bool mzComDataStreamC::isOk() const
{
    bool r = false;
    svc()->isOk(*m_stream, r);
    return r;
}

bool mzComDataStreamC::hasReadError() const
{
    bool r = false;
    svc()->hasReadError(*m_stream, r);
    return r;
}

bool mzComDataStreamC::atEnd() const
{
    bool r = false;
    svc()->atEnd(*m_stream, r);
    return r;
}

mzComDataStreamC &mzComDataStreamC::operator<<(qint8 value)
{
    svc()->writeInt8(*m_stream, &value);
    return *this;
}

mzComDataStreamC &mzComDataStreamC::operator<<(qint32 value)
{
    svc()->writeInt32(*m_stream, &value);
    return *this;
}

mzComDataStreamC &mzComDataStreamC::operator<<(qint64 value)
{
    svc()->writeInt64(*m_stream, &value);
    return *this;
}

mzComDataStreamC &mzComDataStreamC::operator<<(double value)
{
    svc()->writeDouble(*m_stream, &value);
    return *this;
}

mzComDataStreamC &mzComDataStreamC::operator<<(const mzComStringC &value)
{
    svc()->writeString(*m_stream, value.qString());
    return *this;
}

mzComDataStreamC &mzComDataStreamC::operator<<(const mzComBinaryC &value)
{
    svc()->writeBinary(*m_stream, value.constBytes());
    return *this;
}

mzComDataStreamC &mzComDataStreamC::operator<<(const mzComVariantC &value)
{
    svc()->writeVariant(*m_stream, value.constQVariant());
    return *this;
}

mzComDataStreamC &mzComDataStreamC::operator>>(qint8 &value)
{
    svc()->readInt8(*m_stream, value);
    return *this;
}

mzComDataStreamC &mzComDataStreamC::operator>>(qint32 &value)
{
    svc()->readInt32(*m_stream, value);
    return *this;
}

mzComDataStreamC &mzComDataStreamC::operator>>(qint64 &value)
{
    svc()->readInt64(*m_stream, value);
    return *this;
}

mzComDataStreamC &mzComDataStreamC::operator>>(double &value)
{
    svc()->readDouble(*m_stream, value);
    return *this;
}

mzComDataStreamC &mzComDataStreamC::operator>>(mzComStringC &value)
{
    QString s;
    svc()->readString(*m_stream, s);
    value = s;
    return *this;
}

mzComDataStreamC &mzComDataStreamC::operator>>(mzComBinaryC &value)
{
    svc()->readBinary(*m_stream, value.bytes());
    return *this;
}

mzComDataStreamC &mzComDataStreamC::operator>>(mzComVariantC &value)
{
    svc()->readVariant(*m_stream, *value.qVariant());
    return *this;
}
