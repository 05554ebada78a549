#include "TavoCore/mzcom/mzComString.h"

#include "TavoCore/mzcom/mzComBase.h"
#include "TavoCore/mzcom/mzComReceiver.h"
#include "TavoCore/mzcom/mzComService.h"
#include "TavoCore/qt/PString.h"
#include "TavoCore/translate/ptranslate.h"

#include <QHash>
#include <QRegularExpression>
#include <QTextCodec>

#include <cstring>
#include <cwchar>

namespace {

inline Qt::CaseSensitivity qtCase(int cs)
{
    return cs ? Qt::CaseSensitive : Qt::CaseInsensitive;
}

inline int byteLength(const char *bytes, int length)
{
    if (!bytes)
        return 0;
    return length < 0 ? int(strlen(bytes)) : length;
}

class mzIStringServiceImpl : public mzComObjectT<mzIStringService>
{
public:

    unsigned create(QString *&out) override
    {
        out = new QString();
        return 0;
    }
    unsigned copy(const QString &text, QString *&out) override
    {
        out = new QString(text);
        return 0;
    }
    unsigned assign(QString &target, const QString *source) override
    {
        if (source)
            target = *source;
        return 0;
    }
    unsigned destroy(QString **text) override
    {
        if (text && *text) {
            delete *text;
            *text = nullptr;
        }
        return 0;
    }
    unsigned fromLocal8Bit(const char *bytes, int length, QString *&out) override
    {
        out = new QString(QString::fromLocal8Bit(bytes, byteLength(bytes, length)));
        return 0;
    }
    unsigned fromWCharArray(const wchar_t *chars, int length, QString *&out) override
    {
        int n = chars ? (length < 0 ? int(wcslen(chars)) : length) : 0;
        out = new QString(n ? QString::fromWCharArray(chars, n) : QString());
        return 0;
    }
    unsigned fromCodec(const char *codec, const char *bytes, int length, QString *&out) override
    {
        QTextCodec *c = codec ? QTextCodec::codecForName(codec) : nullptr;
        if (!c)
            return 1;
        out = new QString(c->toUnicode(bytes ? bytes : "", byteLength(bytes, length)));
        return 0;
    }
    unsigned fromUtf8(const char *bytes, int length, QString *&out) override
    {
        out = new QString(QString::fromUtf8(bytes, byteLength(bytes, length)));
        return 0;
    }
    unsigned fromLatin1(const char *bytes, int length, QString *&out) override
    {
        out = new QString(QString::fromLatin1(bytes, byteLength(bytes, length)));
        return 0;
    }
    unsigned fromUtf16(const char16_t *units, int length, QString *&out) override
    {
        out = new QString(units ? QString::fromUtf16(units, length) : QString());
        return 0;
    }
    unsigned toLocal8Bit(const QString &text, mzIByteReceiver *receiver) override
    {
        QByteArray b = text.toLocal8Bit();
        return receiver->receive(b.constData(), int(b.size()));
    }
    unsigned toWCharArray(const QString &text, mzIWCharReceiver *receiver) override
    {
        return receiver->receive(reinterpret_cast<const char16_t *>(text.utf16()), int(text.size()));
    }
    unsigned toCodec(const QString &text, const char *codec, mzIByteReceiver *receiver) override
    {
        QTextCodec *c = codec ? QTextCodec::codecForName(codec) : nullptr;
        if (!c)
            return 1;
        QByteArray b = c->fromUnicode(text);
        return receiver->receive(b.constData(), int(b.size()));
    }
    unsigned toUtf8(const QString &text, mzIByteReceiver *receiver) override
    {
        QByteArray b = text.toUtf8();
        return receiver->receive(b.constData(), int(b.size()));
    }
    unsigned toLatin1(const QString &text, mzIByteReceiver *receiver) override
    {
        QByteArray b = text.toLatin1();
        return receiver->receive(b.constData(), int(b.size()));
    }
    unsigned toUtf16(const QString &text, mzIWCharReceiver *receiver) override
    {
        const char16_t *units = reinterpret_cast<const char16_t *>(text.utf16());
        for (qsizetype i = 0; i < text.size(); ++i)
            receiver->receive(units + i, 1);
        return 0;
    }
    unsigned append(QString &text, const QString &other) override
    {
        text.append(other);
        return 0;
    }
    unsigned prepend(QString &text, const QString &other) override
    {
        text.prepend(other);
        return 0;
    }
    unsigned mid(const QString &text, int position, int count, QString *&out) override
    {
        out = new QString(text.mid(position, count));
        return 0;
    }
    unsigned left(const QString &text, int count, QString *&out) override
    {
        out = new QString(text.left(count));
        return 0;
    }
    unsigned right(const QString &text, int count, QString *&out) override
    {
        out = new QString(text.right(count));
        return 0;
    }
    unsigned length(const QString &text, int &out) override
    {
        out = int(text.size());
        return 0;
    }
    unsigned hash(const QString &text, int &out) override
    {
        out = int(qHash(text));
        return 0;
    }
    unsigned argString(const QString &text, const QString &value, int fieldWidth, QChar fill,
                       QString *&out) override
    {
        out = new QString(text.arg(value, fieldWidth, fill));
        return 0;
    }
    unsigned argDouble(const QString &text, double value, int fieldWidth, char format,
                       int precision, QChar fill, QString *&out) override
    {
        out = new QString(text.arg(value, fieldWidth, format, precision, fill));
        return 0;
    }
    unsigned argLong(const QString &text, int32_t value, int fieldWidth, int base, QChar fill,
                     QString *&out) override
    {
        out = new QString(text.arg(value, fieldWidth, base, fill));
        return 0;
    }
    unsigned argInt(const QString &text, int value, int fieldWidth, int base, QChar fill,
                    QString *&out) override
    {
        out = new QString(text.arg(value, fieldWidth, base, fill));
        return 0;
    }
    unsigned replaceText(QString &text, const QString &before, const QString &after, int cs) override
    {
        text.replace(before, after, qtCase(cs));
        return 0;
    }
    unsigned replaceRange(QString &text, int position, int count, const QString &after) override
    {
        text.replace(position, count, after);
        return 0;
    }
    unsigned clear(QString &text) override
    {
        text.clear();
        return 0;
    }
    unsigned compare(const QString &text, const QString &other, int cs, int &out) override
    {
        out = text.compare(other, qtCase(cs));
        return 0;
    }
    unsigned unescape(const QString &text, QString *&out) override
    {
        QString result;
        result.reserve(text.size());
        qsizetype pos = 0;
        for (;;) {
            qsizetype c = text.indexOf(QLatin1Char('\\'), pos);
            if (c < 0) {
                result.append(QStringView(text).mid(pos));
                break;
            }
            result.append(QStringView(text).mid(pos, c - pos));
            // A lone backslash at the end stays as it is.
            if (c + 1 >= text.size()) {
                result.append(QLatin1Char('\\'));
                break;
            }
            QChar next = text.at(c + 1);
            switch (next.unicode()) {
            case 'n': result.append(QLatin1Char('\n')); break;
            case 'r': result.append(QLatin1Char('\r')); break;
            case 't': result.append(QLatin1Char('\t')); break;
            default: result.append(next); break;
            }
            pos = c + 2;
        }
        out = new QString(result);
        return 0;
    }
    unsigned escape(const QString &text, QString *&out) override
    {
        QString r = text;
        // Backslashes first, so that those the later steps insert stay single.
        r.replace(QLatin1String("\\"), QLatin1String("\\\\"));
        r.replace(QLatin1String("\n"), QLatin1String("\\n"));
        r.replace(QLatin1String("\r"), QLatin1String("\\r"));
        r.replace(QLatin1String("\t"), QLatin1String("\\t"));
        r.replace(QLatin1String("\""), QLatin1String("\\\""));
        out = new QString(r);
        return 0;
    }
    unsigned fill(QString &text, QChar ch, int size) override
    {
        text.fill(ch, size);
        return 0;
    }
    unsigned numberDouble(double value, char format, int precision, QString *&out) override
    {
        out = new QString(QString::number(value, format, precision));
        return 0;
    }
    unsigned numberInt(int value, int base, QString *&out) override
    {
        out = new QString(QString::number(value, base));
        return 0;
    }
    unsigned numberLong(int32_t value, int base, QString *&out) override
    {
        out = new QString(QString::number(value, base));
        return 0;
    }
    unsigned trimmed(const QString &text, QString *&out) override
    {
        out = new QString(text.trimmed());
        return 0;
    }
    unsigned indexOf(const QString &text, const QString &other, int from, int cs, int &out) override
    {
        out = int(text.indexOf(other, from, qtCase(cs)));
        return 0;
    }
    unsigned lastIndexOf(const QString &text, const QString &other, int from, int cs,
                         int &out) override
    {
        out = int(text.lastIndexOf(other, from, qtCase(cs)));
        return 0;
    }
    unsigned removeText(QString &text, const QString &other, int cs) override
    {
        text.remove(other, qtCase(cs));
        return 0;
    }
    unsigned removeRange(QString &text, int position, int count) override
    {
        text.remove(position, count);
        return 0;
    }
    unsigned resize(QString &text, int size) override
    {
        text.resize(size < 0 ? 0 : size);
        return 0;
    }
    unsigned reserve(QString &text, int capacity) override
    {
        text.reserve(capacity);
        return 0;
    }
    unsigned toDouble(const QString &text, double &out, bool *ok) override
    {
        out = text.toDouble(ok);
        return 0;
    }
    unsigned toInt(const QString &text, int &out, bool *ok) override
    {
        out = text.toInt(ok, 10);
        return 0;
    }
    unsigned toLong(const QString &text, int32_t &out, bool *ok) override
    {
        out = text.toInt(ok, 10);
        return 0;
    }
    unsigned toUShort(const QString &text, uint16_t &out, bool *ok) override
    {
        out = text.toUShort(ok, 10);
        return 0;
    }
    unsigned toULong(const QString &text, uint32_t &out, bool *ok) override
    {
        out = text.toUInt(ok, 10);
        return 0;
    }
    unsigned charToUpper(QChar *ch) override
    {
        if (ch)
            *ch = ch->toUpper();
        return 0;
    }
    unsigned makeUpper(QString &text) override
    {
        text = text.toUpper();
        return 0;
    }
    unsigned charToLower(QChar *ch) override
    {
        if (ch)
            *ch = ch->toLower();
        return 0;
    }
    unsigned makeLower(QString &text) override
    {
        text = text.toLower();
        return 0;
    }
    unsigned toUpper(const QString &text, QString *&out) override
    {
        out = new QString(text.toUpper());
        return 0;
    }
    unsigned toLower(const QString &text, QString *&out) override
    {
        out = new QString(text.toLower());
        return 0;
    }
    unsigned at(const QString &text, int index, QChar &out) override
    {
        // Outside the text reads as a null character rather than past the end.
        out = (index >= 0 && index < text.size()) ? text.at(index) : QChar();
        return 0;
    }
    unsigned setAt(QString &text, int index, QChar ch) override
    {
        if (index < 0 || index >= text.size())
            return 1;
        text[index] = ch;
        return 0;
    }
    unsigned isLetter(QChar ch, bool &out) override
    {
        out = ch.isLetter();
        return 0;
    }
    unsigned isDigit(QChar ch, bool &out) override
    {
        out = ch.isDigit();
        return 0;
    }
    unsigned isSpace(QChar ch, bool &out) override
    {
        out = ch.isSpace();
        return 0;
    }
    unsigned isLetterOrNumber(QChar ch, bool &out) override
    {
        out = ch.isLetterOrNumber();
        return 0;
    }
    unsigned digitValue(QChar ch, int &out) override
    {
        out = ch.digitValue();
        return 0;
    }
    unsigned isLower(QChar ch, bool &out) override
    {
        out = ch.category() == QChar::Letter_Lowercase;
        return 0;
    }
    unsigned isUpper(QChar ch, bool &out) override
    {
        out = ch.category() == QChar::Letter_Uppercase;
        return 0;
    }
    unsigned toQString(const QString &text, QString &target) override
    {
        target = text;
        return 0;
    }
    unsigned fromQString(const QString &text, QString *&out) override { return copy(text, out); }
    unsigned translate(const QString &text, QString *&out) override
    {
        out = new QString(PTranslateManager::qtTranslate(text));
        return 0;
    }
    unsigned translateInContext(const QString &text, const QString &context, QString *&out) override
    {
        const QString answer = PTranslateManager::translate(text, context, QString());
        if (answer == text)
            return translate(text, out);
        out = new QString(answer);
        return 0;
    }
    unsigned translateInLanguage(const QString &text, const QString &context, const QString &language,
                                 QString *&out) override
    {
        out = new QString(PTranslateManager::translate(text, context, language));
        return 0;
    }
    unsigned percentEncode(const QString &text, const QString &keep, QString *&out) override
    {
        out = new QString(percentEncodeUtf8(text, keep));
        return 0;
    }
    unsigned percentEncodeDefault(const QString &text, QString *&out) override
    {
        out = new QString(percentEncodeUtf8(text));
        return 0;
    }
    unsigned percentDecode(const QString &text, QString *&out) override
    {
        out = new QString(percentDecodeUtf8(text));
        return 0;
    }
    unsigned toHex(const QString &text, QString *&out) override
    {
        out = new QString(QString::fromLatin1(text.toLatin1().toHex()));
        return 0;
    }
    unsigned fromHex(const QString &text, QString *&out) override
    {
        out = new QString(QString::fromLatin1(QByteArray::fromHex(text.toLatin1())));
        return 0;
    }
    unsigned toBase64(const QString &text, QString *&out) override
    {
        out = new QString(QString::fromLatin1(text.toLatin1().toBase64()));
        return 0;
    }
    unsigned fromBase64(const QString &text, QString *&out) override
    {
        out = new QString(QString::fromLatin1(QByteArray::fromBase64(text.toLatin1())));
        return 0;
    }
    unsigned replaceRegExp(QString &text, const QString &pattern, const QString &after) override
    {
        QRegularExpression re(pattern);
        if (!re.isValid())
            return 1;
        text.replace(re, after);
        return 0;
    }
};

} // namespace

mzIStringService *mzComGetStringService()
{
    return mzComServiceSingletonT<mzIStringServiceImpl, mzIStringService>::get();
}

// ---------------------------------------------------------------------------

mzComStringCharRefC &mzComStringCharRefC::operator=(QChar ch)
{
    mzComGetStringService()->setAt(*m_text, m_index, ch);
    m_value = ch;
    return *this;
}

mzComStringC mzComStringC::adopt(QString *text)
{
    if (!text)
        mzComGetStringService()->create(text);
    return mzComStringC(text);
}

mzComStringC::mzComStringC() : m_text(nullptr)
{
    mzComGetStringService()->create(m_text);
}

mzComStringC::mzComStringC(const QChar &ch) : m_text(nullptr)
{
    const char16_t unit = ch.unicode();
    mzComGetStringService()->fromUtf16(&unit, 1, m_text);
}

mzComStringC::mzComStringC(const char *latin1, int length) : m_text(nullptr)
{
    mzComGetStringService()->fromLatin1(latin1, length, m_text);
}

mzComStringC::mzComStringC(const wchar_t *chars, int length) : m_text(nullptr)
{
    mzComGetStringService()->fromWCharArray(chars, length, m_text);
}

mzComStringC::mzComStringC(const char16_t *units, int length) : m_text(nullptr)
{
    mzComGetStringService()->fromUtf16(units, length, m_text);
}

mzComStringC::mzComStringC(const mzComStringC &other) : m_text(nullptr)
{
    mzComGetStringService()->copy(*other.m_text, m_text);
}

mzComStringC::mzComStringC(const QString &text) : m_text(nullptr)
{
    mzComGetStringService()->fromQString(text, m_text);
}

mzComStringC::~mzComStringC()
{
    mzComGetStringService()->destroy(&m_text);
}

mzComStringC &mzComStringC::operator=(const mzComStringC &other)
{
    if (this != &other)
        mzComGetStringService()->assign(*m_text, other.m_text);
    return *this;
}

mzComStringC &mzComStringC::operator=(const char *latin1)
{
    mzComStringC tmp(latin1);
    mzComGetStringService()->assign(*m_text, tmp.m_text);
    return *this;
}

mzComStringC &mzComStringC::operator=(const QString &text)
{
    mzComGetStringService()->assign(*m_text, &text);
    return *this;
}

mzComStringC &mzComStringC::operator+=(const mzComStringC &other)
{
    mzComGetStringService()->append(*m_text, *other.m_text);
    return *this;
}

mzComStringC &mzComStringC::operator+=(const char *latin1)
{
    mzComStringC tmp(latin1);
    return *this += tmp;
}

mzComStringC &mzComStringC::operator+=(const char16_t *units)
{
    mzComStringC tmp(units);
    return *this += tmp;
}

mzComStringC mzComStringC::mid(int position, int count) const
{
    QString *out = nullptr;
    mzComGetStringService()->mid(*m_text, position, count, out);
    return adopt(out);
}

mzComStringC mzComStringC::left(int count) const
{
    QString *out = nullptr;
    mzComGetStringService()->left(*m_text, count, out);
    return adopt(out);
}

mzComStringC mzComStringC::right(int count) const
{
    QString *out = nullptr;
    mzComGetStringService()->right(*m_text, count, out);
    return adopt(out);
}

int mzComStringC::length() const
{
    int n = 0;
    mzComGetStringService()->length(*m_text, n);
    return n;
}

mzComStringC &mzComStringC::replace(const mzComStringC &before, const mzComStringC &after, int cs)
{
    mzComGetStringService()->replaceText(*m_text, *before.m_text, *after.m_text, cs);
    return *this;
}

mzComStringC &mzComStringC::replace(int position, int count, const mzComStringC &after)
{
    mzComGetStringService()->replaceRange(*m_text, position, count, *after.m_text);
    return *this;
}

mzComStringC &mzComStringC::remove(int position, int count)
{
    mzComGetStringService()->removeRange(*m_text, position, count);
    return *this;
}

void mzComStringC::clear()
{
    mzComGetStringService()->clear(*m_text);
}

int mzComStringC::compare(const mzComStringC &other, int cs) const
{
    int r = 0;
    mzComGetStringService()->compare(*m_text, *other.m_text, cs, r);
    return r;
}

int mzComStringC::indexOf(const mzComStringC &other, int from, int cs) const
{
    int r = -1;
    mzComGetStringService()->indexOf(*m_text, *other.m_text, from, cs, r);
    return r;
}

int mzComStringC::lastIndexOf(const mzComStringC &other, int from, int cs) const
{
    int r = -1;
    mzComGetStringService()->lastIndexOf(*m_text, *other.m_text, from, cs, r);
    return r;
}

bool mzComStringC::startsWith(const mzComStringC &other, int cs) const
{
    return indexOf(other, 0, cs) == 0;
}

bool mzComStringC::endsWith(const mzComStringC &other, int cs) const
{
    int d = length() - other.length();
    return d >= 0 && indexOf(other, d, cs) == d;
}

bool mzComStringC::contains(const mzComStringC &other, int cs) const
{
    return indexOf(other, 0, cs) >= 0;
}

mzComStringC mzComStringC::takeHead(const mzComStringC &separator)
{
    mzComStringC head;
    int pos = indexOf(separator, 0, mzComCaseSensitive);
    if (pos < 0) {
        head = *this;
        clear();
        return head;
    }
    head = left(pos);
    mzComStringC rest = mid(pos + separator.length());
    *this = rest;
    return head;
}

mzComStringC mzComStringC::unescape() const
{
    QString *out = nullptr;
    mzComGetStringService()->unescape(*m_text, out);
    return adopt(out);
}

mzComStringC mzComStringC::escape() const
{
    QString *out = nullptr;
    mzComGetStringService()->escape(*m_text, out);
    return adopt(out);
}

mzComStringC mzComStringC::trimmed() const
{
    QString *out = nullptr;
    mzComGetStringService()->trimmed(*m_text, out);
    return adopt(out);
}

mzComStringC mzComStringC::toLower() const
{
    QString *out = nullptr;
    mzComGetStringService()->toLower(*m_text, out);
    return adopt(out);
}

mzComStringC mzComStringC::toUpper() const
{
    QString *out = nullptr;
    mzComGetStringService()->toUpper(*m_text, out);
    return adopt(out);
}

void mzComStringC::makeLower()
{
    mzComGetStringService()->makeLower(*m_text);
}

void mzComStringC::makeUpper()
{
    mzComGetStringService()->makeUpper(*m_text);
}

mzComStringC mzComStringC::number(int value, int base)
{
    QString *out = nullptr;
    mzComGetStringService()->numberInt(value, base, out);
    return adopt(out);
}

mzComStringC mzComStringC::number(double value, char format, int precision)
{
    QString *out = nullptr;
    mzComGetStringService()->numberDouble(value, format, precision, out);
    return adopt(out);
}

mzComStringC mzComStringC::arg(int value, int base, int fieldWidth, QChar fill) const
{
    QString *out = nullptr;
    mzComGetStringService()->argInt(*m_text, value, fieldWidth, base, fill, out);
    return adopt(out);
}

mzComStringC mzComStringC::argLong(int32_t value, int base, int fieldWidth, QChar fill) const
{
    QString *out = nullptr;
    mzComGetStringService()->argLong(*m_text, value, fieldWidth, base, fill, out);
    return adopt(out);
}

mzComStringC mzComStringC::arg(const mzComStringC &value, int fieldWidth, QChar fill) const
{
    QString *out = nullptr;
    mzComGetStringService()->argString(*m_text, *value.m_text, fieldWidth, fill, out);
    return adopt(out);
}

int mzComStringC::toInt(bool *ok) const
{
    int v = 0;
    mzComGetStringService()->toInt(*m_text, v, ok);
    return v;
}

double mzComStringC::toDouble(bool *ok) const
{
    double v = 0;
    mzComGetStringService()->toDouble(*m_text, v, ok);
    return v;
}

int32_t mzComStringC::toLong(bool *ok) const
{
    int32_t v = 0;
    mzComGetStringService()->toLong(*m_text, v, ok);
    return v;
}

mzComStringC mzComStringC::fromLatin1(const char *text, int length)
{
    QString *out = nullptr;
    mzComGetStringService()->fromLatin1(text, length, out);
    return adopt(out);
}

mzComStringC mzComStringC::fromLocal8Bit(const char *text, int length)
{
    QString *out = nullptr;
    mzComGetStringService()->fromLocal8Bit(text, length, out);
    return adopt(out);
}

mzComStringC mzComStringC::fromUtf8(const char *text, int length)
{
    QString *out = nullptr;
    mzComGetStringService()->fromUtf8(text, length, out);
    return adopt(out);
}

mzComStringC mzComStringC::fromWCharArray(const wchar_t *text, int length)
{
    QString *out = nullptr;
    mzComGetStringService()->fromWCharArray(text, length, out);
    return adopt(out);
}

QString mzComStringC::toQString() const
{
    QString r;
    mzComGetStringService()->toQString(*m_text, r);
    return r;
}

mzComStringCharRefC mzComStringC::operator[](int index)
{
    QChar ch;
    mzComGetStringService()->at(*m_text, index, ch);
    return mzComStringCharRefC(m_text, index, ch);
}

QChar mzComStringC::operator[](int index) const
{
    QChar ch;
    mzComGetStringService()->at(*m_text, index, ch);
    return ch;
}

bool mzComStringC::isUpper(QChar ch)
{
    bool r = false;
    mzComGetStringService()->isUpper(ch, r);
    return r;
}

bool mzComStringC::isDigit(QChar ch)
{
    bool r = false;
    mzComGetStringService()->isDigit(ch, r);
    return r;
}

namespace {
// One conversion: a fresh receiver, one service call, a copy of what arrived.
template <class Receiver, class Result, class Call> Result receiveThrough(Call call)
{
    Receiver *receiver = new Receiver();
    mzComPtrC hold(static_cast<mzIUnknown *>(static_cast<mzComBaseC *>(receiver)));
    call(receiver);
    return receiver->collected();
}
} // namespace

std::string mzComStringC::toLocal8Bit() const
{
    return receiveThrough<mzIByteReceiverImpl, std::string>(
        [this](mzIByteReceiverImpl *r) { mzComGetStringService()->toLocal8Bit(*m_text, r); });
}

std::string mzComStringC::toUtf8() const
{
    return receiveThrough<mzIByteReceiverImpl, std::string>(
        [this](mzIByteReceiverImpl *r) { mzComGetStringService()->toUtf8(*m_text, r); });
}

std::string mzComStringC::toLatin1() const
{
    return receiveThrough<mzIByteReceiverImpl, std::string>(
        [this](mzIByteReceiverImpl *r) { mzComGetStringService()->toLatin1(*m_text, r); });
}

std::string mzComStringC::toLatin1(int) const
{
    return toLatin1();
}

std::u16string mzComStringC::toWCharArray() const
{
    return receiveThrough<mzIWCharReceiverImpl, std::u16string>(
        [this](mzIWCharReceiverImpl *r) { mzComGetStringService()->toWCharArray(*m_text, r); });
}

mzComStringC operator+(const mzComStringC &a, const mzComStringC &b)
{
    mzComStringC r(a);
    r += b;
    return r;
}

mzComStringC operator+(const char *a, const mzComStringC &b)
{
    mzComStringC r(a);
    r += b;
    return r;
}

mzComStringC operator+(const mzComStringC &a, const char *b)
{
    mzComStringC r(a);
    r += b;
    return r;
}

mzComStringC operator+(const mzComStringC &a, const char16_t *b)
{
    mzComStringC r(a);
    r += b;
    return r;
}

mzComStringC operator+(const mzComStringC &a, const QString &b)
{
    mzComStringC r(a);
    r += mzComStringC(b);
    return r;
}

QString operator+(const QString &a, const mzComStringC &b)
{
    return a + b.toQString();
}

QString *allocSharedString(const QString &text)
{
    QString *out = nullptr;
    mzComGetStringService()->fromQString(text, out);
    return out;
}
