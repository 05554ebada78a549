#pragma once
// Transfer encodings of the mail kit.

#include <QByteArray>
#include <QString>

class QRVEncodingI
{
public:
    virtual ~QRVEncodingI() = default;
    // The name written into "Content-Transfer-Encoding".
    virtual QString name() const = 0;
    virtual QByteArray encode(const QByteArray &data) const = 0;
    virtual QByteArray decode(const QByteArray &data) const = 0;
};

// Base64 with "=" fill, a CRLF after every 76 characters of full groups.
// Decoding skips every character outside the alphabet and "=", and drops a
// last group that the end cuts short.
class QRVEncodeBase64 : public QRVEncodingI
{
public:
    QString name() const override;
    QByteArray encode(const QByteArray &data) const override;
    QByteArray decode(const QByteArray &data) const override;
};
