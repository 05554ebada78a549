#include "TavoCore/qt/PCharsetConversion.h"

#include <QTextCodec>

#include <gtest/gtest.h>

namespace {
PCharsetConversion open(const char *source, const char *target)
{
    return PCharsetConversion(PCharsetConversion::codecForCharset(QLatin1String(source)),
                              PCharsetConversion::codecForCharset(QLatin1String(target)));
}
} // namespace

TEST(PCharsetConversion, CharsetNames)
{
    EXPECT_EQ(PCharsetConversion::codecForCharset(QStringLiteral("UNICODE")), nullptr);
    EXPECT_EQ(PCharsetConversion::codecForCharset(QStringLiteral("unicode")), nullptr);
    EXPECT_EQ(PCharsetConversion::codecForCharset(QStringLiteral("no-such-charset")), nullptr);
    EXPECT_EQ(PCharsetConversion::codecForCharset(QString()), QTextCodec::codecForLocale());
    EXPECT_EQ(PCharsetConversion::codecForCharset(QStringLiteral("utf-8")), QTextCodec::codecForName("UTF-8"));
    // The library's own codecs are in the registry.
    ASSERT_NE(PCharsetConversion::codecForCharset(QStringLiteral("HTML")), nullptr);

    EXPECT_FALSE(open("UNICODE", "UNICODE").isValid());
    EXPECT_FALSE(open("bogus", "unicode").isValid());
    EXPECT_TRUE(open("UTF-8", "UNICODE").isValid());
}

TEST(PCharsetConversion, Strings)
{
    struct Case {
        const char *source;
        const char *target;
        const char16_t *input;
        const char16_t *output;
    };
    const Case cases[] = {
        { "UTF-8", "UNICODE", u"\u00c3\u00a9", u"\u00e9" },              // bytes of UTF-8 'é' to one character
        { "UNICODE", "UTF-8", u"\u00e9", u"\u00c3\u00a9" },              // and back to bytes
        { "ISO-8859-1", "UTF-8", u"\u00fc", u"\u00c3\u00bc" },
        { "UNICODE", "windows-1252", u"\u20ac", u"\u0080" },             // the euro sign's byte
        { "UNICODE", "UTF-16LE", u"ab", u"a" },                          // cut at the first zero byte
        { "UNICODE", "HTML", u"\u00e9 & x", u"&#x00e9; &#x0026; x" },
        { "HTML", "UNICODE", u"&eacute;&#233;", u"\u00e9\u00e9" },
        { "UTF-8", "UNICODE", u"\u4e2d", u"?" },                         // above U+00FF is no byte
    };
    for (const Case &c : cases) {
        EXPECT_EQ(open(c.source, c.target).convertString(QString::fromUtf16(c.input)), QString::fromUtf16(c.output))
            << c.source << " -> " << c.target;
    }
}

TEST(PCharsetConversion, Bytes)
{
    EXPECT_EQ(open("UTF-8", "ISO-8859-1").convertBytes("\xc3\xa9"), QByteArray("\xe9"));
    EXPECT_EQ(open("UNICODE", "UTF-8").convertBytes(QByteArray("\xe9\0x", 3)), QByteArray("\xc3\xa9"));
    EXPECT_EQ(open("UTF-8", "UNICODE").convertBytes("\xe4\xb8\xad"), QByteArray("?"));
    EXPECT_EQ(open("UNICODE", "UTF-16LE").convertBytes("ab"), QByteArray("a\0b\0", 4));

    const PCharsetConversion toUtf8 = open("UNICODE", "UTF-8");
    QString text;
    QByteArray bytes;
    EXPECT_FALSE(toUtf8.toUnicode("x", text));
    EXPECT_TRUE(toUtf8.fromUnicode(QStringLiteral("ä"), bytes));
    EXPECT_EQ(bytes, QByteArray("\xc3\xa4"));
    EXPECT_TRUE(open("UTF-8", "UNICODE").toUnicode(bytes, text));
    EXPECT_EQ(text, QStringLiteral("ä"));
    EXPECT_FALSE(open("UTF-8", "UNICODE").fromUnicode(text, bytes));
}

TEST(PCharsetConversion, NonLatinCharacters)
{
    EXPECT_FALSE(containsNonLatinCharacters(QString()));
    EXPECT_FALSE(containsNonLatinCharacters(QStringLiteral("Größenmaß Ærø ȳ")));
    EXPECT_FALSE(containsNonLatinCharacters(QStringLiteral("ＡＢＣ")));   // full-width forms
    EXPECT_TRUE(containsNonLatinCharacters(QStringLiteral("Welle 中")));
    EXPECT_TRUE(containsNonLatinCharacters(QStringLiteral("Вал")));
    EXPECT_TRUE(containsNonLatinCharacters(QStringLiteral("x\u0250")));
}
