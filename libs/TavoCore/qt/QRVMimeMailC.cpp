#include "TavoCore/qt/QRVMimeMailC.h"

#include <QLocale>
#include <QTextCodec>

#include <atomic>

namespace {

const char kCrlf[] = "\r\n";
const char kMailBoundary[] = "-------MessageBodySeparator";

// A header text without line breaks.
QString headerText(const QString &text)
{
    QString out = text;
    out.remove(QLatin1Char('\r'));
    out.remove(QLatin1Char('\n'));
    return out;
}

QByteArray headerLatin1(const QString &text)
{
    return headerText(text).toLatin1();
}

// A file name inside double quotes.
QByteArray quotedName(const QString &name)
{
    QString escaped = headerText(name);
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return '"' + escaped.toLatin1() + '"';
}

QString dispositionText(int disposition)
{
    switch (disposition) {
    case QRVMimeInline:
        return QStringLiteral("inline");
    case QRVMimeAttachment:
        return QStringLiteral("attachment");
    default:
        return QString();
    }
}

void appendParts(QByteArray &out, const QByteArray &boundary, const QRVMimePartList &parts)
{
    for (const QRVMimePartEntry &entry : parts) {
        out += kCrlf;
        out += "--" + boundary + kCrlf;
        if (entry.part)
            out += entry.part->compose(dispositionText(entry.disposition));
    }
    out += kCrlf;
    out += "--" + boundary + "--" + kCrlf;
}

std::atomic<int> g_boundaryLetter{0};

} // namespace

// ---------------------------------------------------------------------------

void QRVMimePartBaseC::setContentType(const QString &contentType)
{
    m_contentType = contentType;
}

QString QRVMimePartBaseC::contentType() const
{
    return m_contentType;
}

void QRVMimePartBaseC::setCharset(const QString &charset)
{
    m_charset = charset;
}

QString QRVMimePartBaseC::charset() const
{
    return m_charset.isEmpty() ? QStringLiteral("iso-8859-1") : m_charset;
}

void QRVMimePartBaseC::setContentId(const QString &contentId)
{
    m_contentId = contentId;
}

QString QRVMimePartBaseC::contentId() const
{
    return m_contentId;
}

QByteArray &QRVMimePartBaseC::body()
{
    return m_body;
}

const QByteArray &QRVMimePartBaseC::body() const
{
    return m_body;
}

// ---------------------------------------------------------------------------

QRVMimeText::QRVMimeText(const QString &text, const QString &contentType, const QString &charset)
{
    setContentType(contentType);
    setCharset(charset);
    QTextCodec *codec = charset.isEmpty() ? nullptr : QTextCodec::codecForName(charset.toLatin1());
    body() = codec ? codec->fromUnicode(text) : text.toLatin1();
}

QByteArray QRVMimeText::compose(const QString &disposition) const
{
    QByteArray out = "Content-Type: " + headerLatin1(contentType()) + "; charset=\"" + headerLatin1(charset())
        + "\"" + kCrlf;
    if (!disposition.isEmpty())
        out += "Content-Disposition: " + headerLatin1(disposition) + ";" + kCrlf;
    out += "Content-Transfer-Encoding: 8bit";
    out += kCrlf;
    out += kCrlf;
    out += body();
    return out;
}

// ---------------------------------------------------------------------------

QRVMimeFile::QRVMimeFile(const QString &fileName, const QByteArray &data, const QString &contentType)
    : m_fileName(fileName)
{
    setContentType(contentType);
    body() = data;
}

QRVMimeFile::QRVMimeFile(const QString &contentType)
{
    setContentType(contentType);
}

QString QRVMimeFile::fileName() const
{
    return m_fileName;
}

QByteArray QRVMimeFile::compose(const QString &disposition) const
{
    const QRVEncodeBase64 encoding;
    QByteArray out = "Content-Type: " + headerLatin1(contentType()) + ";" + kCrlf + "\tname=" + quotedName(m_fileName)
        + kCrlf;
    if (!contentId().isEmpty())
        out += "Content-ID: <" + headerLatin1(contentId()) + ">" + kCrlf;
    out += "Content-Transfer-Encoding: " + encoding.name().toLatin1() + kCrlf;
    if (!disposition.isEmpty())
        out += "Content-Disposition: " + headerLatin1(disposition) + ";" + kCrlf + "\tfilename="
            + quotedName(m_fileName) + kCrlf;
    out += kCrlf;
    out += encoding.encode(body());
    return out;
}

// ---------------------------------------------------------------------------

QRVMimeGroup::QRVMimeGroup(const QString &contentType)
{
    setContentType(contentType);
}

QRVMimeGroup::~QRVMimeGroup() = default;

void QRVMimeGroup::addPart(QRVMimePartI *part, int disposition)
{
    m_parts.push_back(QRVMimePartEntry{std::unique_ptr<QRVMimePartI>(part), disposition});
}

QByteArray QRVMimeGroup::compose(const QString &) const
{
    const QByteArray boundary = newBoundary().toLatin1();
    QByteArray out = "Content-Type: " + headerLatin1(contentType()) + "; boundary=\"" + boundary + "\"" + kCrlf;
    out += kCrlf;
    appendParts(out, boundary, m_parts);
    return out;
}

// ---------------------------------------------------------------------------

void QRVMailI::setFrom(const QString &from)
{
    setFromHeader(from);
    setSender(from);
}

void QRVMailI::setTo(const QString &to)
{
    setToHeader(to);
    setRecipient(to);
}

QString QRVMailI::from() const
{
    return sender();
}

QString QRVMailI::to() const
{
    return recipient();
}

// ---------------------------------------------------------------------------

QRVMimeMailC::QRVMimeMailC() : m_contentType(QStringLiteral("multipart/mixed")) {}

QRVMimeMailC::~QRVMimeMailC() = default;

QByteArray QRVMimeMailC::compose() const
{
    QByteArray out = "Date: " + mailDateText(QDateTime::currentDateTimeUtc()).toLatin1() + kCrlf;
    if (!m_toHeader.isEmpty()) {
        out += "To: " + headerLatin1(m_toHeader) + kCrlf;
    } else {
        for (const QString &to : m_toList)
            out += "To: " + headerLatin1(to) + kCrlf;
    }
    out += "From: " + headerLatin1(m_fromHeader) + kCrlf;
    for (const QString &cc : m_ccList)
        out += "CC: " + headerLatin1(cc) + kCrlf;
    out += "Subject: " + encodeHeaderWord(m_subject).toLatin1() + kCrlf;
    if (!m_parts.empty()) {
        out += "MIME-Version: 1.0";
        out += kCrlf;
        out += "Content-Type: " + headerLatin1(m_contentType) + "; boundary=\"" + kMailBoundary + "\"" + kCrlf;
    }
    out += kCrlf;
    out += m_body;
    if (!m_parts.empty())
        appendParts(out, kMailBoundary, m_parts);
    return out;
}

void QRVMimeMailC::setSender(const QString &sender)
{
    m_sender = sender;
}

void QRVMimeMailC::setFromHeader(const QString &from)
{
    m_fromHeader = from;
}

void QRVMimeMailC::setRecipient(const QString &recipient)
{
    m_recipient = recipient;
}

void QRVMimeMailC::setToHeader(const QString &to)
{
    m_toHeader = to;
}

void QRVMimeMailC::setToList(const QStringList &list)
{
    m_toList = list;
}

void QRVMimeMailC::setCcList(const QStringList &list)
{
    m_ccList = list;
}

void QRVMimeMailC::setBccList(const QStringList &list)
{
    m_bccList = list;
}

void QRVMimeMailC::setSubject(const QString &subject)
{
    m_subject = subject;
}

QString QRVMimeMailC::fromHeader() const
{
    return m_fromHeader;
}

QString QRVMimeMailC::toHeader() const
{
    return m_toHeader;
}

QString QRVMimeMailC::sender() const
{
    return m_sender;
}

QString QRVMimeMailC::recipient() const
{
    return m_recipient;
}

QStringList &QRVMimeMailC::ccList()
{
    return m_ccList;
}

QStringList &QRVMimeMailC::bccList()
{
    return m_bccList;
}

QStringList &QRVMimeMailC::toList()
{
    return m_toList;
}

QString QRVMimeMailC::subject() const
{
    return m_subject;
}

void QRVMimeMailC::setBody(const QByteArray &body)
{
    m_body = body;
}

QByteArray QRVMimeMailC::body() const
{
    return m_body;
}

void QRVMimeMailC::setContentType(const QString &contentType)
{
    m_contentType = contentType;
}

QString QRVMimeMailC::contentType() const
{
    return m_contentType;
}

void QRVMimeMailC::addPart(QRVMimePartI *part, int disposition)
{
    m_parts.push_back(QRVMimePartEntry{std::unique_ptr<QRVMimePartI>(part), disposition});
}

// ---------------------------------------------------------------------------

QString encodeHeaderWord(const QString &text)
{
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    QByteArray out("=?UTF-8?q?");
    out.reserve(out.size() + utf8.size() * 3 + 2);
    for (char ch : utf8) {
        const uchar c = uchar(ch);
        if (c >= 0x41 && c <= 0x7A && c != 0x5F)
            out.append(char(c));
        else
            out.append('=').append(hex[c >> 4]).append(hex[c & 15]);
    }
    out.append("?=");
    return QString::fromLatin1(out);
}

QString newBoundary()
{
    // Letters "A" to "Y": reading and advancing is one step.
    int letter = g_boundaryLetter.load();
    while (!g_boundaryLetter.compare_exchange_weak(letter, letter + 1 >= 25 ? 0 : letter + 1)) {
    }
    const QChar l(char16_t(u'A' + letter));
    return QLatin1String("-------") + l + QLatin1String("MessageBodySeparator") + l;
}

QString mailDateText(const QDateTime &dateTime)
{
    return QLocale::c().toString(dateTime.toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss")) + QLatin1String(" UT");
}
