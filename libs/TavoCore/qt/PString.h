#pragma once
// The core library's string type, its list, and the text functions used
// throughout the system. None of the functions keeps state; all return new
// values.

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QSet>
#include <QString>
#include <QStringList>

class QRegularExpression;
class mzComStringC;

// A QString with the library's constructors; the two convert freely into each
// other. 8-bit C strings are read as Latin-1.
class PString : public QString
{
public:
    PString() noexcept = default;
    PString(const QString &other) noexcept : QString(other) {}
    PString(QString &&other) noexcept : QString(std::move(other)) {}
    PString(const char *latin1) : QString(QString::fromLatin1(latin1)) {}
    PString(QLatin1String latin1) : QString(latin1) {}
    PString(QChar c) : QString(c) {}
    PString(QStringView view) : QString(view.toString()) {}
    PString(const QChar *unicode, qsizetype size) : QString(unicode, size) {}
    PString(const mzComStringC &text);
};

Q_DECLARE_TYPEINFO(PString, Q_RELOCATABLE_TYPE);

inline size_t qHash(const PString &key, size_t seed = 0) noexcept
{
    return qHash(static_cast<const QString &>(key), seed);
}

class PStringList : public QList<PString>
{
public:
    using QList<PString>::QList;
    PStringList() = default;
    PStringList(const QList<PString> &other) : QList<PString>(other) {}
    PStringList(const QStringList &other) : QList<PString>(other.cbegin(), other.cend()) {}

    // Appends the elements, in order, to the end of target.
    void appendStrings(QStringList &target) const;
    QStringList toQStringList() const;
};

// ---------------------------------------------------------------------------
// Numbers, truth values and hexadecimal text

PString intToString(int value);
// Fixed notation with `precision` decimals; general notation with
// `precision` significant digits above 1e60. Every "." becomes `separator`.
PString doubleToString(double value, int precision, QChar separator = QLatin1Char('.'));
// True for "YES", "JA", "1" and "TRUE" in any letter case, nothing else.
bool textToBool(const QString &text);
// Digits with at most one "." and a sign at the start, blanks around
// allowed; no exponent. A lone ".", "-" or "+" counts.
bool isNumber(const QString &text);
// Two lower-case hexadecimal digits per byte.
PString toHexText(const QByteArray &bytes);
QByteArray fromHexBytes(const QByteArray &hex);
QByteArray fromHexText(const QString &hex);
// For diagnostics: each value in general notation with six significant digits.
PString joinInts(const QList<int> &values, QChar separator);
// splitQuoted(), then each field read as a number (0 when unreadable).
QList<int> splitToInts(const QString &text, QChar separator, QChar quote);
QList<double> splitToDoubles(const QString &text, QChar separator, QChar quote);

// ---------------------------------------------------------------------------
// Search, replace, trim

// Index of the first character of text that occurs in set; -1 if none does.
int findFirstOf(const QString &text, const QString &set);
// Every occurrence from `start` on replaced; the search goes on after the
// inserted replacement, so the replacement is never searched again.
PString replaceAll(const QString &text, const QString &pattern, const QString &replacement,
                   Qt::CaseSensitivity cs = Qt::CaseSensitive, int start = 0);
// Every match of re from `position` on replaced (with back-references);
// the text before position stays as it is.
PString replaceRegExpFrom(const QString &text, const QRegularExpression &re, const QString &replacement,
                          int position);

enum PStripMode { PStripLeading = 1, PStripTrailing = 2, PStripBoth = 3 };
// Removes every leading (mode 1), trailing (2) or both (3) occurrence of c;
// other modes change nothing.
PString stripChar(const QString &text, int mode, QChar c);
// The same for every character of set, in any mixture.
PString stripChars(const QString &text, int mode, const QString &set);
bool containsColon(const QString &text);
// Whether one of the separated pieces of list, its trailing white space
// removed, equals token.
bool containsToken(const QString &token, const QString &list, Qt::CaseSensitivity cs = Qt::CaseSensitive,
                   QChar separator = QLatin1Char(','));
// Whether an element of the comma-separated list (double quotes group,
// blanks and tabs outside quotes dropped) is in set.
bool containsAnyOf(const QString &list, const QSet<QString> &set);
// Appends each element of other that list does not contain yet.
void appendUnique(QStringList &list, const QStringList &other);

// ---------------------------------------------------------------------------
// Variables

// References to variables ("$NAME", "$(NAME)", "%NAME%") replaced by their
// values through the component model's resolver; references to unknown
// variables stay as written. A text without "$" and "%" is returned as it is
// without asking the resolver.
PString expandVariables(const QString &text);
void expandVariablesInto(const QString &text, QString &out);
void expandVariablesInPlace(QString &text);

// ---------------------------------------------------------------------------
// Quoted lists

// Every element quoted (unless quote is NUL), inner quotes doubled.
PString joinQuoted(const QStringList &list, QChar separator, QChar quote);
// Splits a separated-values line. A field that starts with the quote is
// quoted: inside, a doubled quote stands for one and separators are plain
// characters. Unquoted fields lose surrounding blanks and tabs. skipEmpty
// makes runs of separators count as one and drops leading ones. A trailing
// separator gives no last field, a trailing '' does. Reading stops at NUL.
QStringList splitQuoted(const QString &text, QChar separator, QChar quote, bool skipEmpty = false);
// The same, appending to out; returns the new size of out.
qsizetype splitQuoted(const QString &text, QChar separator, QChar quote, bool skipEmpty, QStringList &out);
// The split of translation files: any of `separators` ends a field, any of
// `quotes` opens one that the same character closes. Only fields followed by
// a separator or a closing quote are taken; the escape character does not
// keep a quote from closing. Without keepEmpty, empty fields are dropped.
QStringList splitQuotedAny(const QString &text, const QString &separators, const QString &quotes, QChar escape,
                           bool keepEmpty);

// ---------------------------------------------------------------------------
// URL texts, matching, random texts

// The 77 characters that URL texts keep as they are.
extern const char PUrlSafeChars[];

// Characters outside `safe` written as "%XX". Without raw the text is
// encoded as UTF-8 bytes first; with raw, characters above 0xFF are
// written as "%uXXXX", which percentDecode() reads back.
PString percentEncode(const QString &text, const QString &safe, bool raw);
// "%XX" and "%uXXXX" decoded; without raw (and no "%u" form) the escaped
// bytes are read as UTF-8.
PString percentDecode(const QString &text, bool raw);
PString percentEncodeUtf8(const QString &text, const QString &safe = QLatin1String(PUrlSafeChars));
PString percentEncodeRaw(const QString &text, const QString &safe = QLatin1String(PUrlSafeChars));
PString percentDecodeUtf8(const QString &text);
PString percentDecodeRaw(const QString &text);

// Returned by matchDistance() for a distance above the limit.
constexpr int PMatchNone = 1024;
// Case-insensitive edit distance between text and a wildcard pattern ("?"
// any one character, "*" any run, both free); PMatchNone when above limit.
// With limit 0 it is a wildcard match: 0 means the text matches.
int matchDistance(const QString &text, const QString &pattern, int limit);

// Not for secrets: file names and the like. An empty alphabet gives an
// empty text.
PString randomText(int length, const QString &alphabet);
PString randomTextFrom(int length, bool lower, bool upper, bool digits, const QString &extra = QString());

Q_DECLARE_METATYPE(PString)
Q_DECLARE_METATYPE(PStringList)
