#include "TavoCore/mzcom/mzIIDS.h"

#include "TavoCore/mzcom/mzComString.h"
#include "TavoCore/mzcom/mzComThread.h"

#include <QByteArray>
#include <QHashFunctions>
#include <QRegularExpression>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>

namespace {

inline int asciiLower(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

size_t textLength(const mzIIDS &id)
{
    return strnlen(id.body, sizeof(id.body));
}

inline int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

int mzIIDS::compare(const mzIIDS &other) const
{
    if (length == 0 && other.length == 0) {
        for (size_t i = 0; i < sizeof(body); ++i) {
            int a = asciiLower(static_cast<unsigned char>(body[i]));
            int b = asciiLower(static_cast<unsigned char>(other.body[i]));
            if (a != b)
                return a - b;
            if (!a)
                return 0;
        }
        return 0;
    }
    size_t la = length ? (length > 32 ? 32 : length) : textLength(*this);
    size_t lb = other.length ? (other.length > 32 ? 32 : other.length) : textLength(other);
    if (la != lb)
        return la > lb ? 1 : -1;
    return memcmp(body, other.body, la);
}

size_t qHash(const mzIIDS &id, size_t seed) noexcept
{
    const size_t n = id.length ? (id.length > 32 ? 32 : id.length) : textLength(id);
    char folded[32];
    for (size_t i = 0; i < n; ++i)
        folded[i] = char(asciiLower(static_cast<unsigned char>(id.body[i])));
    return qHashBits(folded, n, seed);
}

mzComStringC mzIIDS::toString() const
{
    char head[16];
    snprintf(head, sizeof(head), "%04x:", length);
    QByteArray text(head);
    if (length == 0) {
        text.append(body, int(textLength(*this)));
    } else {
        static const char digits[] = "0123456789abcdef";
        uint32_t n = length > 32 ? 32 : length;
        for (uint32_t i = 0; i < n; ++i) {
            unsigned char b = static_cast<unsigned char>(body[i]);
            text.append(digits[b >> 4]);
            text.append(digits[b & 15]);
        }
    }
    return mzComStringC(text.constData(), text.size());
}

unsigned mzIIDS::fromString(const mzComStringC &text)
{
    return fromString(text.toLatin1().c_str());
}

unsigned mzIIDS::fromString(const char *text)
{
    if (!text)
        return 1;
    // "%04x:%s": up to four hex digits, a colon, then the rest up to the
    // first white space, which must not be empty.
    const char *p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')
        ++p;
    uint32_t len = 0;
    int digits = 0;
    while (digits < 4 && hexValue(*p) >= 0) {
        len = len * 16 + uint32_t(hexValue(*p));
        ++p;
        ++digits;
    }
    if (!digits || *p != ':')
        return 1;
    ++p;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')
        ++p;
    const char *rest = p;
    while (*p && !(*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v'))
        ++p;
    size_t restLen = size_t(p - rest);
    if (!restLen)
        return 1;

    memset(body, 0, sizeof(body));
    length = len;
    if (len == 0) {
        memcpy(body, rest, restLen < 31 ? restLen : 31);
        return 0;
    }
    // Whole pairs of hex characters, at most 32 bytes; an odd last character
    // is ignored. A pair that is not hex reads as far as it goes ("%x").
    for (size_t i = 0; i + 1 < restLen && i / 2 < 32; i += 2) {
        int hi = hexValue(rest[i]);
        int lo = hexValue(rest[i + 1]);
        int v = 0;
        if (hi >= 0) {
            v = hi;
            if (lo >= 0)
                v = hi * 16 + lo;
        }
        body[i / 2] = char(v);
    }
    return 0;
}

unsigned mzComMakeUniqueId(const char *prefix, mzIIDS &out)
{
    // Not locked: two threads may use one counter value, their ids still
    // differ by the thread id.
    static uint32_t counter = 1;
    char text[64];
    int n = snprintf(text, sizeof(text), "%3s:%8x:%8x:%4x", prefix ? prefix : "",
                     unsigned(mzComCurrentProcessId()), unsigned(mzComCurrentThreadId()),
                     counter);
    ++counter;
    if (n < 0)
        n = 0;
    if (n > 32)
        n = 32;
    out = mzIIDS();
    out.length = uint32_t(n);
    memcpy(out.body, text, size_t(n));
    return 0;
}

mzComStringC mzComTypeNameOf(const std::type_info &type)
{
    int status = 0;
    char *demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    QString name = QString::fromLatin1(status == 0 && demangled ? demangled : type.name());
    free(demangled);
    name.remove(QStringLiteral("class "));
    name.remove(QStringLiteral("struct "));
    name.remove(QStringLiteral("const "));
    // GCC writes a qualifier after the type ("T const*").
    static const QRegularExpression trailingConst(QStringLiteral("\\bconst\\b"));
    name.remove(trailingConst);
    name.remove(QLatin1Char(' '));
    return mzComStringC(name);
}
