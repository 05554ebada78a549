#include "TavoGeomCore/generic2d/GenFunctionText.h"

#include "TavoCore/mzcom/mzComVariant.h"
#include "TavoCore/qt/PString.h"

#include <cmath>

namespace {

// The first character of a separator or quote argument; none for an empty
// one, which then never matches.
QChar firstChar(const QString &text)
{
    return text.isEmpty() ? QChar() : text.at(0);
}

QStringList fields(const QString &text, const QString &separator, QChar quote)
{
    return splitQuoted(text, firstChar(separator), quote, false);
}

// Field index of the list, -1 meaning the last one; invalid when out of range.
QVariant field(const QStringList &list, int index)
{
    if (index >= 0 && index < list.size())
        return list.at(index);
    if (index == -1 && !list.isEmpty())
        return list.last();
    return QVariant();
}

const QChar DoubleQuote(u'"');

// ---------------------------------------------------------------------------
// Label formats: "[0]W[.P][l]c" with c one of s, f, d.

struct LabelFormat {
    QChar fill = u' ';
    int width = 0;
    int precision = -1;
    char conversion = 0;
};

// Labels never need wider fields; a larger one in a formula text would only
// make us allocate without bound.
constexpr int MaxFormatNumber = 1000;

// Reads digits at pos into value; false when there are none or too many.
bool readNumber(const QString &text, qsizetype &pos, int &value)
{
    const qsizetype start = pos;
    qint64 v = 0;
    while (pos < text.size() && text.at(pos).isDigit() && text.at(pos).unicode() < 128) {
        v = v * 10 + (text.at(pos).unicode() - u'0');
        if (v > MaxFormatNumber)
            return false;
        ++pos;
    }
    value = int(v);
    return pos > start;
}

bool parseFormat(const QString &text, LabelFormat &format)
{
    qsizetype pos = 0;
    if (text.startsWith(u'0')) {
        format.fill = u'0';
        ++pos;
    }
    // The width does not start with 0.
    if (pos >= text.size() || text.at(pos) < u'1' || text.at(pos) > u'9')
        return false;
    if (!readNumber(text, pos, format.width))
        return false;
    if (pos < text.size() && text.at(pos) == u'.') {
        ++pos;
        if (!readNumber(text, pos, format.precision))
            return false;
    }
    if (pos < text.size() && text.at(pos) == u'l')
        ++pos;
    if (pos + 1 != text.size())
        return false;
    const char16_t c = text.at(pos).unicode();
    if (c != u's' && c != u'f' && c != u'd')
        return false;
    format.conversion = char(c);
    return true;
}

// Right-aligned in the width. Zeros go between a sign and the digits, as
// printf places them; texts and non-finite numbers are padded with blanks.
QString pad(const QString &text, const LabelFormat &format, bool zeroFillable)
{
    if (text.size() >= format.width)
        return text;
    if (format.fill != u'0' || !zeroFillable)
        return text.rightJustified(format.width, u' ');
    const bool signed_ = text.startsWith(u'-') || text.startsWith(u'+');
    const qsizetype digitsAt = signed_ ? 1 : 0;
    return text.left(digitsAt) + QString(format.width - text.size(), u'0') + text.mid(digitsAt);
}

// Fixed-point digits: the precision when the format gives one, else six as
// printf shows.
QString fixed(double value, const LabelFormat &format)
{
    return QString::number(value, 'f', format.precision >= 0 ? format.precision : 6);
}

QVariant formatted(const QString &text, const LabelFormat &format, bool finite)
{
    return pad(text, format, format.conversion != 's' && finite);
}

} // namespace

// ---------------------------------------------------------------------------

gfStr::gfStr()
    : GenFunctionDescC(QStringLiteral("CSTR"))
{
    setTypes(TextType, {NumberType});
}

QVariant gfStr::evaluate(const QVariantList &arguments) const
{
    return QString::number(numberArgument(arguments, 0), 'g', 14);
}

gfVal::gfVal()
    : GenFunctionDescC(QStringLiteral("CVal"))
{
    setTypes(NumberType, {TextType});
}

QVariant gfVal::evaluate(const QVariantList &arguments) const
{
    // toDouble gives 0 for a text that is no number.
    return textArgument(arguments, 0).toDouble();
}

gfLeft::gfLeft()
    : GenFunctionDescC(QStringLiteral("Left"))
{
    setTypes(TextType, {TextType, NumberType});
}

QVariant gfLeft::evaluate(const QVariantList &arguments) const
{
    const QString text = textArgument(arguments, 0);
    const int n = integerArgument(arguments, 1);
    return n < 0 || n >= text.size() ? QString() : text.left(n);
}

gfRight::gfRight()
    : GenFunctionDescC(QStringLiteral("Right"))
{
    setTypes(TextType, {TextType, NumberType});
}

QVariant gfRight::evaluate(const QVariantList &arguments) const
{
    const QString text = textArgument(arguments, 0);
    const int n = integerArgument(arguments, 1);
    return n < 0 || n >= text.size() ? QString() : text.right(n);
}

gfMid::gfMid()
    : GenFunctionDescC(QStringLiteral("Mid"))
{
    setTypes(TextType, {TextType, NumberType, NumberType});
}

QVariant gfMid::evaluate(const QVariantList &arguments) const
{
    const QString text = textArgument(arguments, 0);
    const qint64 start = integerArgument(arguments, 1);
    const qint64 count = integerArgument(arguments, 2);
    if (start < 0 || start >= text.size() || start + count > text.size())
        return QString();
    return count < 0 ? text.mid(start) : text.mid(start, count);
}

gfContains::gfContains()
    : GenFunctionDescC(QStringLiteral("Contains"))
{
    setTypes(NumberType, {TextType, TextType});
}

QVariant gfContains::evaluate(const QVariantList &arguments) const
{
    return textArgument(arguments, 0).contains(textArgument(arguments, 1), Qt::CaseSensitive);
}

gfIndex::gfIndex()
    : GenFunctionDescC(QStringLiteral("Index"))
{
    setTypes(NumberType, {TextType, TextType});
}

QVariant gfIndex::evaluate(const QVariantList &arguments) const
{
    return int(textArgument(arguments, 0).indexOf(textArgument(arguments, 1), 0, Qt::CaseSensitive));
}

gfLCase::gfLCase()
    : GenFunctionDescC(QStringLiteral("LCase"))
{
    setTypes(TextType, {TextType});
}

QVariant gfLCase::evaluate(const QVariantList &arguments) const
{
    return textArgument(arguments, 0).toLower();
}

gfUCase::gfUCase()
    : GenFunctionDescC(QStringLiteral("UCase"))
{
    setTypes(TextType, {TextType});
}

QVariant gfUCase::evaluate(const QVariantList &arguments) const
{
    return textArgument(arguments, 0).toUpper();
}

// ---------------------------------------------------------------------------

gfToken::gfToken()
    : GenFunctionDescC(QStringLiteral("Tok"))
{
    setTypes(TextType, {TextType, TextType, NumberType});
}

QVariant gfToken::evaluate(const QVariantList &arguments) const
{
    return field(
        fields(textArgument(arguments, 0), textArgument(arguments, 1), DoubleQuote), integerArgument(arguments, 2));
}

gfQToken::gfQToken()
    : GenFunctionDescC(QStringLiteral("QTok"))
{
    setTypes(TextType, {TextType, TextType, TextType, NumberType});
}

QVariant gfQToken::evaluate(const QVariantList &arguments) const
{
    return field(fields(textArgument(arguments, 0), textArgument(arguments, 1), firstChar(textArgument(arguments, 2))),
        integerArgument(arguments, 3));
}

gfNToken::gfNToken()
    : GenFunctionDescC(QStringLiteral("NTok"))
{
    setTypes(NumberType, {TextType, TextType});
}

QVariant gfNToken::evaluate(const QVariantList &arguments) const
{
    return int(fields(textArgument(arguments, 0), textArgument(arguments, 1), DoubleQuote).size());
}

gfNQToken::gfNQToken()
    : GenFunctionDescC(QStringLiteral("NQTok"))
{
    setTypes(NumberType, {TextType, TextType, TextType});
}

QVariant gfNQToken::evaluate(const QVariantList &arguments) const
{
    return int(
        fields(textArgument(arguments, 0), textArgument(arguments, 1), firstChar(textArgument(arguments, 2))).size());
}

// ---------------------------------------------------------------------------

gfFormatStr::gfFormatStr()
    : GenFunctionDescC(QStringLiteral("FormatStr"))
{
    setTypes(TextType, {TextType, TextType});
}

QVariant gfFormatStr::evaluate(const QVariantList &arguments) const
{
    LabelFormat format;
    if (!parseFormat(textArgument(arguments, 0), format))
        return QVariant();
    const QString value = textArgument(arguments, 1);
    switch (format.conversion) {
    case 'd':
        return formatted(QString::number(value.toInt()), format, true);
    case 'f': {
        const double d = value.toDouble();
        return formatted(fixed(d, format), format, std::isfinite(d));
    }
    default:
        return formatted(value, format, false);
    }
}

gfFormatDbl::gfFormatDbl()
    : GenFunctionDescC(QStringLiteral("FormatVal"))
{
    setTypes(TextType, {TextType, NumberType});
}

QVariant gfFormatDbl::evaluate(const QVariantList &arguments) const
{
    LabelFormat format;
    if (!parseFormat(textArgument(arguments, 0), format))
        return QVariant();
    const double value = numberArgument(arguments, 1);
    switch (format.conversion) {
    case 'd':
        // Truncated toward zero, saturating at the ends of the int range.
        return formatted(QString::number(mzComVariantToInt(value)), format, true);
    case 'f':
        return formatted(fixed(value, format), format, std::isfinite(value));
    default:
        return formatted(QString::number(value, 'g', 6), format, false);
    }
}
