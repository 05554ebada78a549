#include "TavoCore/qt/PCharsetConversion.h"

#include <QTextCodec>

namespace {
QByteArray upToFirstZero(const QByteArray &bytes)
{
    const qsizetype zero = bytes.indexOf('\0');
    return zero < 0 ? bytes : bytes.left(zero);
}
} // namespace

QTextCodec *PCharsetConversion::codecForCharset(const QString &name)
{
    if (name.compare(QLatin1String("UNICODE"), Qt::CaseInsensitive) == 0)
        return nullptr;
    if (name.isEmpty())
        return QTextCodec::codecForLocale();
    return QTextCodec::codecForName(name.toLatin1());
}

QString PCharsetConversion::convertString(const QString &text) const
{
    // Characters above U+00FF become '?'.
    const QString decoded = m_source ? m_source->toUnicode(text.toLatin1()) : text;
    if (!m_target)
        return decoded;
    return QString::fromLatin1(upToFirstZero(m_target->fromUnicode(decoded)));
}

QByteArray PCharsetConversion::convertBytes(const QByteArray &bytes) const
{
    const QString decoded = m_source ? m_source->toUnicode(bytes) : QString::fromLatin1(upToFirstZero(bytes));
    return m_target ? m_target->fromUnicode(decoded) : decoded.toLatin1();
}

bool PCharsetConversion::toUnicode(const QByteArray &bytes, QString &text) const
{
    if (!m_source)
        return false;
    text = m_source->toUnicode(bytes);
    return true;
}

bool PCharsetConversion::fromUnicode(const QString &text, QByteArray &bytes) const
{
    if (!m_target)
        return false;
    bytes = m_target->fromUnicode(text);
    return true;
}

bool containsNonLatinCharacters(const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u > 0x024F && (u < 0xFF00 || u > 0xFFEF))
            return true;
    }
    return false;
}
