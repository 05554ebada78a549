#pragma once
// The mail kit: a mail message composed as bytes ready for an SMTP server,
// with header lines, an optional plain body and MIME parts (texts in a chosen
// character set, files in Base64, nested multipart groups).
//
// Header texts are written in Latin-1 (other characters become "?"), the
// subject as one RFC 2047 encoded word. Carriage returns and line feeds are
// removed from header texts, so that no text can add header lines of its own.

#include "TavoCore/qt/QRVEncodeBase64.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QRVMimePartI
{
public:
    virtual ~QRVMimePartI() = default;
    // The part's header lines, an empty line and its encoded body. The
    // disposition is "inline", "attachment" or empty (no disposition line).
    virtual QByteArray compose(const QString &disposition) const = 0;
    virtual void setContentType(const QString &contentType) = 0;
    virtual QString contentType() const = 0;
};

// Dispositions of parts in groups and mails.
enum QRVMimeDisposition { QRVMimeInline = 0, QRVMimeAttachment = 1, QRVMimeNoDisposition = 2 };

// A part of a group or mail, owned by it, with its disposition.
struct QRVMimePartEntry
{
    std::unique_ptr<QRVMimePartI> part;
    int disposition;
};
using QRVMimePartList = std::vector<QRVMimePartEntry>;

class QRVMimePartBaseC : public QRVMimePartI
{
public:
    void setContentType(const QString &contentType) override;
    QString contentType() const override;
    void setCharset(const QString &charset);
    // "iso-8859-1" while none is set.
    QString charset() const;
    void setContentId(const QString &contentId);
    QString contentId() const;
    QByteArray &body();
    const QByteArray &body() const;

private:
    QString m_contentType;
    QString m_charset;
    QString m_contentId;
    QByteArray m_body;
};

// A text in a character set, sent as 8 bit.
class QRVMimeText : public QRVMimePartBaseC
{
public:
    // The body is the text in the character set named (Latin-1 when Qt has no
    // codec of that name).
    QRVMimeText(const QString &text, const QString &contentType, const QString &charset);
    QByteArray compose(const QString &disposition) const override;
};

// A file's bytes, sent in Base64.
class QRVMimeFile : public QRVMimePartBaseC
{
public:
    QRVMimeFile(const QString &fileName, const QByteArray &data, const QString &contentType);
    QByteArray compose(const QString &disposition) const override;
    QString fileName() const;

protected:
    explicit QRVMimeFile(const QString &contentType);
    QString m_fileName;
};

// A multipart group of further parts, which it owns.
class QRVMimeGroup : public QRVMimePartBaseC
{
public:
    explicit QRVMimeGroup(const QString &contentType);
    ~QRVMimeGroup() override;
    void addPart(QRVMimePartI *part, int disposition);
    // The disposition passed in is not used: a group has none of its own.
    QByteArray compose(const QString &disposition) const override;

private:
    QRVMimePartList m_parts;
};

class QRVMailI
{
public:
    virtual ~QRVMailI() = default;
    virtual QByteArray compose() const = 0;
    // The "From" header and the envelope sender.
    virtual void setFrom(const QString &from);
    virtual void setSender(const QString &sender) = 0;
    virtual void setFromHeader(const QString &from) = 0;
    // The "To" header and the single envelope recipient.
    virtual void setTo(const QString &to);
    virtual void setRecipient(const QString &recipient) = 0;
    virtual void setToHeader(const QString &to) = 0;
    virtual void setToList(const QStringList &list) = 0;
    virtual void setCcList(const QStringList &list) = 0;
    virtual void setBccList(const QStringList &list) = 0;
    virtual void setSubject(const QString &subject) = 0;
    // The envelope sender and recipient.
    virtual QString from() const;
    virtual QString to() const;
    virtual QString fromHeader() const = 0;
    virtual QString toHeader() const = 0;
    virtual QString sender() const = 0;
    virtual QString recipient() const = 0;
    virtual QStringList &ccList() = 0;
    virtual QStringList &bccList() = 0;
    virtual QStringList &toList() = 0;
    virtual QString subject() const = 0;
};

class QRVMimeMailC : public QRVMailI
{
public:
    QRVMimeMailC();
    ~QRVMimeMailC() override;

    // Header; body; when there are parts, each after the mail's boundary.
    QByteArray compose() const override;
    void setSender(const QString &sender) override;
    void setFromHeader(const QString &from) override;
    void setRecipient(const QString &recipient) override;
    // When set, replaces the To list in the header.
    void setToHeader(const QString &to) override;
    void setToList(const QStringList &list) override;
    void setCcList(const QStringList &list) override;
    // Envelope only: never written into the message.
    void setBccList(const QStringList &list) override;
    void setSubject(const QString &subject) override;
    QString fromHeader() const override;
    QString toHeader() const override;
    QString sender() const override;
    QString recipient() const override;
    QStringList &ccList() override;
    QStringList &bccList() override;
    QStringList &toList() override;
    QString subject() const override;

    // Bytes placed after the header, before the first part.
    void setBody(const QByteArray &body);
    QByteArray body() const;
    // "multipart/mixed" unless set otherwise.
    void setContentType(const QString &contentType);
    QString contentType() const;
    // The mail owns the part from now on.
    void addPart(QRVMimePartI *part, int disposition);

private:
    QRVMimeMailC(const QRVMimeMailC &) = delete;
    QRVMimeMailC &operator=(const QRVMimeMailC &) = delete;

    QRVMimePartList m_parts;
    QString m_fromHeader;
    QString m_sender;
    QString m_toHeader;
    QString m_recipient;
    QStringList m_toList;
    QStringList m_ccList;
    QStringList m_bccList;
    QByteArray m_body;
    QString m_subject;
    QString m_contentType;
};

// "=?UTF-8?q?...?=": the UTF-8 bytes from "A" to "z" but "_" as they are,
// every other byte as "=" and two upper-case hexadecimal digits.
QString encodeHeaderWord(const QString &text);
// "-------" L "MessageBodySeparator" L with the process-wide letter L, which
// runs from "A" to "Y" and then starts again.
QString newBoundary();
// The mail's date text: "Tue, 04 Nov 2014 09:05:07 UT" (the time in UTC).
QString mailDateText(const QDateTime &dateTime);
