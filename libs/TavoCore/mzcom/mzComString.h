#pragma once
// mzComStringC, the text value of the component model: a handle of one
// QString that the process-wide string service made. Every operation fetches
// the service and calls one of its operations, so a string made by one module
// can be used by another without the two sharing anything but the service.
// A handle owns its text (never null while it lives); copying makes a second
// QString that shares the characters through Qt's implicit sharing.

#include "TavoCore/mzcom/mzComPtr.h"

#include <QChar>
#include <QString>

#include <string>

struct mzIByteReceiver;
struct mzIWCharReceiver;

// Case flags of the string service: Qt's case sensitivity.
enum mzComCase { mzComCaseInsensitive = 0, mzComCaseSensitive = 1 };

// The string service. Text arguments are the QString of a handle; "out" is a
// new QString that becomes the content of a handle. Every operation returns 0
// when done and 1 when it failed. A length below 0 means up to the
// terminating zero; a null text pointer counts as the empty text.
struct mzIStringService : mzIUnknown {
    MZCOM_INTERFACE(mzIStringService)
    virtual unsigned create(QString *&out) = 0;
    virtual unsigned copy(const QString &text, QString *&out) = 0;
    virtual unsigned assign(QString &target, const QString *source) = 0;
    virtual unsigned destroy(QString **text) = 0;
    virtual unsigned fromLocal8Bit(const char *bytes, int length, QString *&out) = 0;
    virtual unsigned fromWCharArray(const wchar_t *chars, int length, QString *&out) = 0;
    virtual unsigned fromCodec(const char *codec, const char *bytes, int length, QString *&out) = 0;
    virtual unsigned fromUtf8(const char *bytes, int length, QString *&out) = 0;
    virtual unsigned fromLatin1(const char *bytes, int length, QString *&out) = 0;
    virtual unsigned fromUtf16(const char16_t *units, int length, QString *&out) = 0;
    virtual unsigned toLocal8Bit(const QString &text, mzIByteReceiver *receiver) = 0;
    virtual unsigned toWCharArray(const QString &text, mzIWCharReceiver *receiver) = 0;
    virtual unsigned toCodec(const QString &text, const char *codec, mzIByteReceiver *receiver) = 0;
    virtual unsigned toUtf8(const QString &text, mzIByteReceiver *receiver) = 0;
    virtual unsigned toLatin1(const QString &text, mzIByteReceiver *receiver) = 0;
    virtual unsigned toUtf16(const QString &text, mzIWCharReceiver *receiver) = 0;
    virtual unsigned append(QString &text, const QString &other) = 0;
    virtual unsigned prepend(QString &text, const QString &other) = 0;
    virtual unsigned mid(const QString &text, int position, int count, QString *&out) = 0;
    virtual unsigned left(const QString &text, int count, QString *&out) = 0;
    virtual unsigned right(const QString &text, int count, QString *&out) = 0;
    virtual unsigned length(const QString &text, int &out) = 0;
    virtual unsigned hash(const QString &text, int &out) = 0;
    virtual unsigned argString(const QString &text, const QString &value, int fieldWidth,
                               QChar fill, QString *&out) = 0;
    virtual unsigned argDouble(const QString &text, double value, int fieldWidth, char format,
                               int precision, QChar fill, QString *&out) = 0;
    virtual unsigned argLong(const QString &text, int32_t value, int fieldWidth, int base,
                             QChar fill, QString *&out) = 0;
    virtual unsigned argInt(const QString &text, int value, int fieldWidth, int base, QChar fill,
                            QString *&out) = 0;
    virtual unsigned replaceText(QString &text, const QString &before, const QString &after,
                                 int cs) = 0;
    virtual unsigned replaceRange(QString &text, int position, int count, const QString &after) = 0;
    virtual unsigned clear(QString &text) = 0;
    virtual unsigned compare(const QString &text, const QString &other, int cs, int &out) = 0;
    virtual unsigned unescape(const QString &text, QString *&out) = 0;
    virtual unsigned escape(const QString &text, QString *&out) = 0;
    virtual unsigned fill(QString &text, QChar ch, int size) = 0;
    virtual unsigned numberDouble(double value, char format, int precision, QString *&out) = 0;
    virtual unsigned numberInt(int value, int base, QString *&out) = 0;
    virtual unsigned numberLong(int32_t value, int base, QString *&out) = 0;
    virtual unsigned trimmed(const QString &text, QString *&out) = 0;
    virtual unsigned indexOf(const QString &text, const QString &other, int from, int cs,
                             int &out) = 0;
    virtual unsigned lastIndexOf(const QString &text, const QString &other, int from, int cs,
                                 int &out) = 0;
    virtual unsigned removeText(QString &text, const QString &other, int cs) = 0;
    virtual unsigned removeRange(QString &text, int position, int count) = 0;
    virtual unsigned resize(QString &text, int size) = 0;
    virtual unsigned reserve(QString &text, int capacity) = 0;
    virtual unsigned toDouble(const QString &text, double &out, bool *ok) = 0;
    virtual unsigned toInt(const QString &text, int &out, bool *ok) = 0;
    virtual unsigned toLong(const QString &text, int32_t &out, bool *ok) = 0;
    virtual unsigned toUShort(const QString &text, uint16_t &out, bool *ok) = 0;
    virtual unsigned toULong(const QString &text, uint32_t &out, bool *ok) = 0;
    virtual unsigned charToUpper(QChar *ch) = 0;
    virtual unsigned makeUpper(QString &text) = 0;
    virtual unsigned charToLower(QChar *ch) = 0;
    virtual unsigned makeLower(QString &text) = 0;
    virtual unsigned toUpper(const QString &text, QString *&out) = 0;
    virtual unsigned toLower(const QString &text, QString *&out) = 0;
    virtual unsigned at(const QString &text, int index, QChar &out) = 0;
    virtual unsigned setAt(QString &text, int index, QChar ch) = 0;
    virtual unsigned isLetter(QChar ch, bool &out) = 0;
    virtual unsigned isDigit(QChar ch, bool &out) = 0;
    virtual unsigned isSpace(QChar ch, bool &out) = 0;
    virtual unsigned isLetterOrNumber(QChar ch, bool &out) = 0;
    virtual unsigned digitValue(QChar ch, int &out) = 0;
    virtual unsigned isLower(QChar ch, bool &out) = 0;
    virtual unsigned isUpper(QChar ch, bool &out) = 0;
    virtual unsigned toQString(const QString &text, QString &target) = 0;
    virtual unsigned fromQString(const QString &text, QString *&out) = 0;
    // The application's own translations (no context).
    virtual unsigned translate(const QString &text, QString *&out) = 0;
    // The translate manager's text of a context (module) in the thread's
    // language; the application's translation when it has none.
    virtual unsigned translateInContext(const QString &text, const QString &context, QString *&out) = 0;
    // In the given context and language (empty: the current ones).
    virtual unsigned translateInLanguage(const QString &text, const QString &context, const QString &language,
                                         QString *&out) = 0;
    // Characters outside keep written as "%XX" of their UTF-8 bytes.
    virtual unsigned percentEncode(const QString &text, const QString &keep, QString *&out) = 0;
    virtual unsigned percentEncodeDefault(const QString &text, QString *&out) = 0;
    virtual unsigned percentDecode(const QString &text, QString *&out) = 0;
    virtual unsigned toHex(const QString &text, QString *&out) = 0;
    virtual unsigned fromHex(const QString &text, QString *&out) = 0;
    virtual unsigned toBase64(const QString &text, QString *&out) = 0;
    virtual unsigned fromBase64(const QString &text, QString *&out) = 0;
    virtual unsigned replaceRegExp(QString &text, const QString &pattern, const QString &after) = 0;

protected:
    ~mzIStringService() = default;
};

// The process-wide string service (no reference added; never released).
mzIStringService *mzComGetStringService();

class mzComStringC;

// What operator[] yields: the character as read, and the place it came from;
// assigning to it writes the character back.
class mzComStringCharRefC
{
public:
    mzComStringCharRefC(QString *text, int index, QChar value)
        : m_value(value), m_text(text), m_index(index)
    {
    }
    operator QChar() const { return m_value; }
    QChar value() const { return m_value; }
    mzComStringCharRefC &operator=(QChar ch);
    bool operator==(char c) const { return m_value.unicode() == static_cast<unsigned char>(c); }
    bool operator!=(char c) const { return !(*this == c); }
    bool operator==(QChar c) const { return m_value == c; }
    bool operator!=(QChar c) const { return m_value != c; }

private:
    QChar m_value;
    QString *m_text;
    int m_index;
};

class mzComStringC
{
public:
    mzComStringC();
    mzComStringC(const QChar &ch);
    // Latin-1 text; length -1: up to the terminating zero.
    mzComStringC(const char *latin1, int length = -1);
    // The platform's wide characters.
    mzComStringC(const wchar_t *chars, int length = -1);
    // UTF-16 code units.
    mzComStringC(const char16_t *units, int length = -1);
    mzComStringC(const mzComStringC &other);
    mzComStringC(const QString &text);
    ~mzComStringC();

    mzComStringC &operator=(const mzComStringC &other);
    mzComStringC &operator=(const char *latin1);
    mzComStringC &operator=(const QString &text);

    mzComStringC &operator+=(const mzComStringC &other);
    mzComStringC &operator+=(const char *latin1);
    mzComStringC &operator+=(const char16_t *units);

    mzComStringC mid(int position, int count = -1) const;
    mzComStringC left(int count) const;
    mzComStringC right(int count) const;
    int length() const;
    bool isEmpty() const { return length() == 0; }

    mzComStringC &replace(const mzComStringC &before, const mzComStringC &after,
                          int cs = mzComCaseSensitive);
    mzComStringC &replace(int position, int count, const mzComStringC &after);
    mzComStringC &remove(int position, int count);
    void clear();

    // 0 when equal; cs 0 ignores case.
    int compare(const mzComStringC &other, int cs = mzComCaseSensitive) const;
    bool operator==(const mzComStringC &other) const { return compare(other, 1) == 0; }
    bool operator!=(const mzComStringC &other) const { return compare(other, 1) != 0; }
    bool operator<(const mzComStringC &other) const { return compare(other, 1) < 0; }
    bool operator<=(const mzComStringC &other) const { return compare(other, 1) < 1; }
    bool operator>=(const mzComStringC &other) const { return compare(other, 1) >= 0; }
    bool operator>(const mzComStringC &other) const { return compare(other, 1) > 0; }

    int indexOf(const mzComStringC &other, int from = 0, int cs = mzComCaseSensitive) const;
    int lastIndexOf(const mzComStringC &other, int from = -1, int cs = mzComCaseSensitive) const;
    bool startsWith(const mzComStringC &other, int cs = mzComCaseSensitive) const;
    bool endsWith(const mzComStringC &other, int cs = mzComCaseSensitive) const;
    bool contains(const mzComStringC &other, int cs = mzComCaseSensitive) const;
    // Returns the text before the first separator and keeps the rest; without
    // a separator returns everything and becomes empty.
    mzComStringC takeHead(const mzComStringC &separator);

    mzComStringC unescape() const;
    mzComStringC escape() const;
    mzComStringC trimmed() const;
    mzComStringC toLower() const;
    mzComStringC toUpper() const;
    void makeLower();
    void makeUpper();

    static mzComStringC number(int value, int base = 10);
    static mzComStringC number(double value, char format = 'g', int precision = 6);
    // Note the order: base before field width, as callers write it.
    mzComStringC arg(int value, int base = 10, int fieldWidth = 0, QChar fill = QLatin1Char(' ')) const;
    mzComStringC argLong(int32_t value, int base = 10, int fieldWidth = 0,
                         QChar fill = QLatin1Char(' ')) const;
    mzComStringC arg(const mzComStringC &value, int fieldWidth = 0,
                     QChar fill = QLatin1Char(' ')) const;

    int toInt(bool *ok = nullptr) const;
    double toDouble(bool *ok = nullptr) const;
    int32_t toLong(bool *ok = nullptr) const;

    static mzComStringC fromLatin1(const char *text, int length = -1);
    static mzComStringC fromLocal8Bit(const char *text, int length = -1);
    static mzComStringC fromUtf8(const char *text, int length = -1);
    static mzComStringC fromWCharArray(const wchar_t *text, int length = -1);

    QString toQString() const;
    // The handle's own QString (read-only).
    const QString &qString() const { return *m_text; }

    mzComStringCharRefC operator[](int index);
    QChar operator[](int index) const;
    static bool isUpper(QChar ch);
    static bool isDigit(QChar ch);

    // Copies in outside encodings, delivered through receivers.
    std::string toLocal8Bit() const;
    std::string toUtf8() const;
    std::string toLatin1() const;
    std::string toLatin1(int ignored) const;
    std::u16string toWCharArray() const;

private:
    explicit mzComStringC(QString *adopted) : m_text(adopted) {}
    static mzComStringC adopt(QString *text);

    QString *m_text;
};

mzComStringC operator+(const mzComStringC &a, const mzComStringC &b);
mzComStringC operator+(const char *a, const mzComStringC &b);
mzComStringC operator+(const mzComStringC &a, const char *b);
mzComStringC operator+(const mzComStringC &a, const char16_t *b);
mzComStringC operator+(const mzComStringC &a, const QString &b);
QString operator+(const QString &a, const mzComStringC &b);

// Makes the shared text behind a string: a new QString from the service.
QString *allocSharedString(const QString &text);
