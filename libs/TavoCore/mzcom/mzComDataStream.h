#pragma once
// mzComDataStreamC, the serialisation stream of the component model: a
// QDataStream on a byte buffer, made by the process-wide data-stream service.
// Every stream uses Qt's data-stream version 9 and little-endian order. A new
// stream writes into an empty buffer; one made from a binary reads a copy of
// its bytes.

#include "TavoCore/mzcom/mzComBinary.h"
#include "TavoCore/mzcom/mzComString.h"

#include <QDataStream>

class mzComVariantC;
struct mzComStreamObject;

struct mzIDataStreamService : mzIUnknown {
    MZCOM_INTERFACE(mzIDataStreamService)
    virtual unsigned create(mzComStreamObject *&out) = 0;
    virtual unsigned createReader(const QByteArray &bytes, mzComStreamObject *&out) = 0;
    virtual unsigned destroy(mzComStreamObject **stream) = 0;
    // What was written so far, shared.
    virtual unsigned buffer(mzComStreamObject &stream, QByteArray *&out) = 0;
    virtual unsigned readBinary(mzComStreamObject &stream, QByteArray &target) = 0;
    virtual unsigned writeBinary(mzComStreamObject &stream, const QByteArray &value) = 0;
    virtual unsigned readString(mzComStreamObject &stream, QString &target) = 0;
    virtual unsigned writeString(mzComStreamObject &stream, const QString &value) = 0;
    virtual unsigned readVariant(mzComStreamObject &stream, QVariant &target) = 0;
    virtual unsigned writeVariant(mzComStreamObject &stream, const QVariant &value) = 0;
    virtual unsigned readInt8(mzComStreamObject &stream, qint8 &target) = 0;
    virtual unsigned writeInt8(mzComStreamObject &stream, const qint8 *value) = 0;
    virtual unsigned readInt32(mzComStreamObject &stream, qint32 &target) = 0;
    virtual unsigned writeInt32(mzComStreamObject &stream, const qint32 *value) = 0;
    virtual unsigned readInt64(mzComStreamObject &stream, qint64 &target) = 0;
    virtual unsigned writeInt64(mzComStreamObject &stream, const qint64 *value) = 0;
    virtual unsigned readDouble(mzComStreamObject &stream, double &target) = 0;
    virtual unsigned writeDouble(mzComStreamObject &stream, const double *value) = 0;
    virtual unsigned isOk(mzComStreamObject &stream, bool &out) = 0;
    // Read past the end or corrupt data.
    virtual unsigned hasReadError(mzComStreamObject &stream, bool &out) = 0;
    virtual unsigned atEnd(mzComStreamObject &stream, bool &out) = 0;
    virtual unsigned qDataStream(mzComStreamObject &stream, QDataStream *&out) = 0;

protected:
    ~mzIDataStreamService() = default;
};

mzIDataStreamService *mzComGetDataStreamService();

class mzComDataStreamC
{
public:
    // A writing stream.
    mzComDataStreamC();
    // A reading stream over a copy of the bytes.
    explicit mzComDataStreamC(const mzComBinaryC &bytes);
    ~mzComDataStreamC();

    mzComBinaryC data() const;
    QDataStream *qDataStream() const;
    bool isOk() const;
    bool hasReadError() const;
    bool atEnd() const;

    mzComDataStreamC &operator<<(qint8 value);
    mzComDataStreamC &operator<<(qint32 value);
    mzComDataStreamC &operator<<(qint64 value);
    mzComDataStreamC &operator<<(double value);
    mzComDataStreamC &operator<<(const mzComStringC &value);
    mzComDataStreamC &operator<<(const mzComBinaryC &value);
    mzComDataStreamC &operator<<(const mzComVariantC &value);
    mzComDataStreamC &operator>>(qint8 &value);
    mzComDataStreamC &operator>>(qint32 &value);
    mzComDataStreamC &operator>>(qint64 &value);
    mzComDataStreamC &operator>>(double &value);
    mzComDataStreamC &operator>>(mzComStringC &value);
    mzComDataStreamC &operator>>(mzComBinaryC &value);
    mzComDataStreamC &operator>>(mzComVariantC &value);

private:
    mzComDataStreamC(const mzComDataStreamC &) = delete;
    mzComDataStreamC &operator=(const mzComDataStreamC &) = delete;
    mzComStreamObject *m_stream;
};
