#include "TavoCore/qt/PString.h"

#include "TavoCore/mzcom/mzComResolver.h"
#include "TavoCore/mzcom/mzComString.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <array>

const char PUrlSafeChars[] = "1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz:/.?=_-$(){}~&+";

namespace {

bool isBlankOrTab(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// The value of a hexadecimal digit, -1 for any other character.
int hexDigit(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// The digits read as one hexadecimal number; 0 when any is not a digit.
ushort hexCode(QStringView digits)
{
    uint code = 0;
    for (QChar c : digits) {
        const int d = hexDigit(c);
        if (d < 0)
            return 0;
        code = code * 16 + uint(d);
    }
    return ushort(code);
}

} // namespace

PString::PString(const mzComStringC &text) : QString(text.toQString()) {}

void PStringList::appendStrings(QStringList &target) const
{
    target.reserve(target.size() + size());
    for (const PString &s : *this)
        target.append(s);
}

QStringList PStringList::toQStringList() const
{
    QStringList out;
    appendStrings(out);
    return out;
}

// ---------------------------------------------------------------------------
// Numbers, truth values and hexadecimal text

PString intToString(int value)
{
    return QString::number(value);
}

PString doubleToString(double value, int precision, QChar separator)
{
    // The test is on the signed value: large negative numbers stay fixed.
    QString text = value > 1e60 ? QString::number(value, 'g', precision) : QString::number(value, 'f', precision);
    if (separator != QLatin1Char('.'))
        text.replace(QLatin1Char('.'), separator);
    return text;
}

bool textToBool(const QString &text)
{
    static const QLatin1String yes[] = {QLatin1String("YES"), QLatin1String("JA"), QLatin1String("1"),
                                        QLatin1String("TRUE")};
    for (QLatin1String word : yes)
        if (text.compare(word, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool isNumber(const QString &text)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && text.at(begin) == QLatin1Char(' '))
        ++begin;
    while (end > begin && text.at(end - 1) == QLatin1Char(' '))
        --end;
    if (begin == end)
        return false;
    bool dot = false;
    for (qsizetype i = begin; i < end; ++i) {
        const QChar c = text.at(i);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            continue;
        if (c == QLatin1Char('.') && !dot)
            dot = true;
        else if (i == begin && (c == QLatin1Char('-') || c == QLatin1Char('+')))
            continue;
        else
            return false;
    }
    return true;
}

PString toHexText(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex());
}

QByteArray fromHexBytes(const QByteArray &hex)
{
    return QByteArray::fromHex(hex);
}

QByteArray fromHexText(const QString &hex)
{
    return QByteArray::fromHex(hex.toLatin1());
}

PString joinInts(const QList<int> &values, QChar separator)
{
    QString out;
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i)
            out += separator;
        out += QString::number(double(values.at(i)), 'g', 6);
    }
    return out;
}

namespace {

template <class T, class Read>
QList<T> splitToNumbers(const QString &text, QChar separator, QChar quote, Read read)
{
    const QStringList fields = splitQuoted(text, separator, quote);
    QList<T> out;
    out.reserve(fields.size());
    for (const QString &f : fields)
        out.append(read(f));
    return out;
}

} // namespace

QList<int> splitToInts(const QString &text, QChar separator, QChar quote)
{
    return splitToNumbers<int>(text, separator, quote, [](const QString &f) { return f.toInt(); });
}

QList<double> splitToDoubles(const QString &text, QChar separator, QChar quote)
{
    return splitToNumbers<double>(text, separator, quote, [](const QString &f) { return f.toDouble(); });
}

// ---------------------------------------------------------------------------
// Search, replace, trim

int findFirstOf(const QString &text, const QString &set)
{
    if (set.isEmpty())
        return -1;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (set.contains(text.at(i)))
            return int(i);
    return -1;
}

PString replaceAll(const QString &text, const QString &pattern, const QString &replacement, Qt::CaseSensitivity cs,
                   int start)
{
    if (pattern.isEmpty() || pattern == replacement)
        return text;
    qsizetype pos = text.indexOf(pattern, qMax(start, 0), cs);
    if (pos < 0)
        return text;
    // Built in one pass: the rest of the text after a replacement is the
    // original's, so searching the original is the same as searching the
    // result, without moving the tail on every hit.
    QString out;
    out.reserve(text.size());
    qsizetype done = 0;
    while (pos >= 0) {
        out.append(QStringView(text).mid(done, pos - done));
        out.append(replacement);
        done = pos + pattern.size();
        if (done >= text.size())
            break;
        pos = text.indexOf(pattern, done, cs);
    }
    out.append(QStringView(text).mid(done));
    return out;
}

PString replaceRegExpFrom(const QString &text, const QRegularExpression &re, const QString &replacement, int position)
{
    const qsizetype pos = qBound(qsizetype(0), qsizetype(position), text.size());
    QString tail = text.mid(pos);
    tail.replace(re, replacement);
    return text.left(pos) + tail;
}

namespace {

template <class IsStripped>
PString stripEnds(const QString &text, int mode, IsStripped isStripped)
{
    if (mode != PStripLeading && mode != PStripTrailing && mode != PStripBoth)
        return text;
    qsizetype begin = 0, end = text.size();
    if (mode & PStripLeading)
        while (begin < end && isStripped(text.at(begin)))
            ++begin;
    if (mode & PStripTrailing)
        while (end > begin && isStripped(text.at(end - 1)))
            --end;
    return begin == 0 && end == text.size() ? text : text.mid(begin, end - begin);
}

} // namespace

PString stripChar(const QString &text, int mode, QChar c)
{
    return stripEnds(text, mode, [c](QChar x) { return x == c; });
}

PString stripChars(const QString &text, int mode, const QString &set)
{
    return stripEnds(text, mode, [&set](QChar x) { return set.contains(x); });
}

bool containsColon(const QString &text)
{
    return text.contains(QLatin1Char(':'));
}

bool containsToken(const QString &token, const QString &list, Qt::CaseSensitivity cs, QChar separator)
{
    const qsizetype n = list.size();
    qsizetype pos = 0;
    while (pos < n) {
        const qsizetype sep = list.indexOf(separator, pos);
        const qsizetype end = sep < 0 ? n : sep;
        if (end > pos) {
            QStringView piece = QStringView(list).mid(pos, end - pos);
            while (!piece.isEmpty()) {
                const QChar last = piece.back();
                if (!isBlankOrTab(last) && last != QLatin1Char('\r') && last != QLatin1Char('\n'))
                    break;
                piece.chop(1);
            }
            if (piece.compare(token, cs) == 0)
                return true;
        }
        if (sep < 0)
            break;
        pos = sep + 1;
    }
    return false;
}

bool containsAnyOf(const QString &list, const QSet<QString> &set)
{
    const QChar quote = QLatin1Char('"');
    QString element;
    bool inQuotes = false;
    const qsizetype n = list.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = list.at(i);
        if (inQuotes) {
            if (c != quote)
                element += c;
            else if (i + 1 < n && list.at(i + 1) == quote)
                element += list.at(++i);
            else
                inQuotes = false;
        } else if (c == quote) {
            inQuotes = true;
        } else if (c == QLatin1Char(',')) {
            if (!element.isEmpty() && set.contains(element))
                return true;
            element.clear();
        } else if (!isBlankOrTab(c)) {
            element += c;
        }
    }
    return !element.isEmpty() && set.contains(element);
}

void appendUnique(QStringList &list, const QStringList &other)
{
    QSet<QString> present(list.cbegin(), list.cend());
    for (const QString &s : other) {
        if (present.contains(s))
            continue;
        present.insert(s);
        list.append(s);
    }
}

// ---------------------------------------------------------------------------
// Variables

namespace {

bool mayHoldVariables(const QString &text)
{
    return text.contains(QLatin1Char('$')) || text.contains(QLatin1Char('%'));
}

} // namespace

PString expandVariables(const QString &text)
{
    // Most paths hold no variable: spare them the resolver.
    if (!mayHoldVariables(text))
        return text;
    return mzComResolve(mzComStringC(text), mzComResolveAll).toQString();
}

void expandVariablesInto(const QString &text, QString &out)
{
    out = expandVariables(text);
}

void expandVariablesInPlace(QString &text)
{
    if (mayHoldVariables(text))
        text = expandVariables(text);
}

// ---------------------------------------------------------------------------
// Quoted lists

PString joinQuoted(const QStringList &list, QChar separator, QChar quote)
{
    const bool quoted = !quote.isNull();
    const QString doubled = quoted ? QString(2, quote) : QString();
    QString out;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i)
            out += separator;
        if (!quoted) {
            out += list.at(i);
            continue;
        }
        out += quote;
        QString element = list.at(i);
        out += element.replace(quote, doubled);
        out += quote;
    }
    return out;
}

qsizetype splitQuoted(const QString &text, QChar separator, QChar quote, bool skipEmpty, QStringList &out)
{
    QString field;
    bool quoted = false;     // the field began with a quote
    bool inQuotes = false;
    bool atStart = true;     // nothing but dropped blanks read for this field yet
    bool afterClose = false; // right after a closing quote, blanks are dropped

    auto endField = [&] {
        out.append(quoted ? field : stripChars(field, PStripBoth, QStringLiteral(" \t")));
        field.clear();
        quoted = inQuotes = afterClose = false;
        atStart = true;
    };

    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c.isNull())
            break;
        if (inQuotes) {
            if (c != quote) {
                field += c;
            } else if (i + 1 < n && text.at(i + 1) == quote) {
                field += quote;
                ++i;
            } else {
                inQuotes = false;
                afterClose = true;
            }
            continue;
        }
        if (atStart && c == quote) {
            inQuotes = quoted = true;
            atStart = false;
        } else if (c == separator) {
            if (!(skipEmpty && atStart))
                endField();
        } else if (isBlankOrTab(c) && (atStart || afterClose)) {
            // dropped
        } else {
            field += c;
            atStart = afterClose = false;
        }
    }
    if (!field.isEmpty() || quoted)
        endField();
    return out.size();
}

QStringList splitQuoted(const QString &text, QChar separator, QChar quote, bool skipEmpty)
{
    QStringList out;
    splitQuoted(text, separator, quote, skipEmpty, out);
    return out;
}

QStringList splitQuotedAny(const QString &text, const QString &separators, const QString &quotes, QChar escape,
                           bool keepEmpty)
{
    QStringList out;
    auto take = [&](qsizetype from, qsizetype to) {
        if (keepEmpty || to > from)
            out.append(text.mid(from, to - from));
    };
    qsizetype fieldStart = 0;
    QChar closer;
    bool inQuotes = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (inQuotes) {
            // The escape is passed over without effect on what follows: a
            // quote after it still closes the field.
            if (c == escape)
                continue;
            if (c == closer) {
                take(fieldStart, i);
                inQuotes = false;
                fieldStart = i + 1;
            }
        } else if (quotes.contains(c)) {
            inQuotes = true;
            closer = c;
            fieldStart = i + 1;
        } else if (separators.contains(c)) {
            take(fieldStart, i);
            fieldStart = i + 1;
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
// URL texts

PString percentEncode(const QString &text, const QString &safe, bool raw)
{
    std::array<bool, 256> safeByte{};
    for (QChar c : safe)
        if (c.unicode() < 256)
            safeByte[c.unicode()] = true;

    QString chars;
    if (raw) {
        chars = text;
    } else {
        QByteArray utf8 = text.toUtf8();
        const qsizetype nul = utf8.indexOf('\0');
        if (nul >= 0)
            utf8.truncate(nul);
        chars = QString::fromLatin1(utf8);
    }

    static const char digits[] = "0123456789ABCDEF";
    QString out;
    out.reserve(chars.size() * 3);
    for (QChar c : chars) {
        const ushort u = c.unicode();
        if (u < 256 ? safeByte[u] : safe.contains(c)) {
            out += c;
        } else if (u < 256) {
            out += QLatin1Char('%');
            out += QLatin1Char(digits[u >> 4]);
            out += QLatin1Char(digits[u & 15]);
        } else {
            // The form percentDecode() reads back.
            out += QLatin1String("%u");
            for (int shift = 12; shift >= 0; shift -= 4)
                out += QLatin1Char(digits[(u >> shift) & 15]);
        }
    }
    return out;
}

PString percentDecode(const QString &text, bool raw)
{
    // Both forms are built at once: the decoded characters, and the bytes
    // for reading as UTF-8, in which plain characters are UTF-8 already and
    // escapes are the bytes themselves.
    QString chars;
    QByteArray bytes;
    bool unicodeForm = false;
    qsizetype plainFrom = 0;
    const qsizetype n = text.size();
    qsizetype i = 0;
    auto flushPlain = [&] {
        if (!raw && i > plainFrom)
            bytes += QStringView(text).mid(plainFrom, i - plainFrom).toUtf8();
    };
    while (i < n) {
        if (text.at(i) != QLatin1Char('%')) {
            chars += text.at(i++);
            continue;
        }
        if (i + 5 < n && text.at(i + 1) == QLatin1Char('u')) {
            flushPlain();
            chars += QChar(hexCode(QStringView(text).mid(i + 2, 4)));
            unicodeForm = true;
            i += 6;
        } else if (i + 2 < n) {
            flushPlain();
            const ushort code = hexCode(QStringView(text).mid(i + 1, 2));
            chars += QChar(code);
            bytes += char(code);
            i += 3;
        } else {
            chars += text.at(i++);
            continue;
        }
        plainFrom = i;
    }
    if (raw || unicodeForm)
        return chars;
    flushPlain();
    return QString::fromUtf8(bytes);
}

PString percentEncodeUtf8(const QString &text, const QString &safe)
{
    return percentEncode(text, safe, false);
}

PString percentEncodeRaw(const QString &text, const QString &safe)
{
    return percentEncode(text, safe, true);
}

PString percentDecodeUtf8(const QString &text)
{
    return percentDecode(text, false);
}

PString percentDecodeRaw(const QString &text)
{
    return percentDecode(text, true);
}

// ---------------------------------------------------------------------------
// Matching and random texts

int matchDistance(const QString &text, const QString &pattern, int limit)
{
    constexpr qsizetype maxLength = PMatchNone - 1;
    // Cut again after upper-casing, which may lengthen a text ("ß" -> "SS").
    const QString t = text.left(maxLength).toUpper().left(maxLength);
    const QString p = pattern.left(maxLength).toUpper().left(maxLength);
    const qsizetype n = t.size();

    // row[j]: distance between the pattern read so far and t's first j
    // characters. Row minima never decrease, which allows the early stop.
    std::array<int, PMatchNone> row;
    for (qsizetype j = 0; j <= n; ++j)
        row[j] = int(j);

    for (QChar pc : p) {
        int rowMin;
        if (pc == QLatin1Char('*')) {
            // Matches empty (the row above) or absorbs one more character.
            rowMin = row[0];
            for (qsizetype j = 1; j <= n; ++j) {
                row[j] = std::min(row[j], row[j - 1]);
                rowMin = std::min(rowMin, row[j]);
            }
        } else {
            const bool any = pc == QLatin1Char('?');
            int diagonal = row[0];
            rowMin = ++row[0];
            for (qsizetype j = 1; j <= n; ++j) {
                const int up = row[j];
                const int substitute = diagonal + ((any || t.at(j - 1) == pc) ? 0 : 1);
                row[j] = std::min({substitute, up + 1, row[j - 1] + 1});
                diagonal = up;
                rowMin = std::min(rowMin, row[j]);
            }
        }
        if (rowMin > limit)
            return PMatchNone;
    }
    return row[n] <= limit ? row[n] : PMatchNone;
}

PString randomText(int length, const QString &alphabet)
{
    if (alphabet.isEmpty() || length <= 0)
        return PString();
    QString out(length, Qt::Uninitialized);
    QRandomGenerator *gen = QRandomGenerator::global();
    for (int i = 0; i < length; ++i)
        out[i] = alphabet.at(gen->bounded(int(alphabet.size())));
    return out;
}

PString randomTextFrom(int length, bool lower, bool upper, bool digits, const QString &extra)
{
    QString alphabet;
    if (lower)
        alphabet += QLatin1String("abcdefghijklmnopqrstuvwxyz");
    if (upper)
        alphabet += QLatin1String("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    if (digits)
        alphabet += QLatin1String("0123456789");
    alphabet += extra;
    return randomText(length, alphabet);
}
