#include "TavoCore/qt/PString.h"

#include <gtest/gtest.h>

#include "TavoCore/mzcom/mzComResolver.h"

#include <QRegularExpression>

namespace {

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

TEST(PString, ConvertsWithQStringAndReadsLatin1)
{
    const PString s("\xe4q"); // Latin-1, not UTF-8
    EXPECT_EQ(s, u("äq"));
    QString q = s;
    PString back = q + QLatin1Char('!');
    EXPECT_EQ(back, u("äq!"));
    EXPECT_TRUE(PString(static_cast<const char *>(nullptr)).isNull());

    PStringList list{PString("a"), PString("b")};
    QStringList target{QStringLiteral("x")};
    list.appendStrings(target);
    EXPECT_EQ(target, QStringList({"x", "a", "b"}));
}

TEST(PString, NumbersAndTruthValues)
{
    EXPECT_EQ(intToString(-42), QStringLiteral("-42"));
    EXPECT_EQ(doubleToString(1234.5, 2, QLatin1Char(',')), QStringLiteral("1234,50"));
    EXPECT_EQ(doubleToString(2e61, 3, QLatin1Char('.')), QStringLiteral("2e+61"));
    EXPECT_EQ(doubleToString(-2e61, 0, QLatin1Char('.')).size(), 63) << "large negatives stay fixed";
    EXPECT_EQ(joinInts({1, 1234567}, QLatin1Char(';')), QStringLiteral("1;1.23457e+06"));
    EXPECT_EQ(splitToInts(QStringLiteral("1, x ,'7'"), QLatin1Char(','), QLatin1Char('\'')), QList<int>({1, 0, 7}));
    EXPECT_EQ(splitToDoubles(QStringLiteral("1.5;-2"), QLatin1Char(';'), QLatin1Char('"')), QList<double>({1.5, -2}));

    for (const char *t : {"yes", "Ja", "TRUE", "tRuE", "1"})
        EXPECT_TRUE(textToBool(QLatin1String(t))) << t;
    for (const char *t : {" 1", "on", "y", "", "0", "yes "})
        EXPECT_FALSE(textToBool(QLatin1String(t))) << t;

    for (const char *t : {" -12.5 ", "+3", "12.", ".", "-", "007"})
        EXPECT_TRUE(isNumber(QLatin1String(t))) << t;
    for (const char *t : {"1.2.3", "1e5", "", "   ", "1-2", "\t1", "1,5"})
        EXPECT_FALSE(isNumber(QLatin1String(t))) << t;

    EXPECT_EQ(toHexText(QByteArray("\x01\xab", 2)), QStringLiteral("01ab"));
    EXPECT_EQ(fromHexText(QStringLiteral("01AB")), QByteArray("\x01\xab", 2));
    EXPECT_EQ(fromHexBytes("ff00"), QByteArray("\xff\x00", 2));
}

TEST(PString, SearchReplaceAndStrip)
{
    EXPECT_EQ(findFirstOf(QStringLiteral("path/to:x"), QStringLiteral(":/")), 4);
    EXPECT_EQ(findFirstOf(QStringLiteral("abc"), QString()), -1);
    EXPECT_EQ(findFirstOf(QStringLiteral("abc"), QStringLiteral("A")), -1);

    // The inserted replacement is not searched again.
    EXPECT_EQ(replaceAll(QStringLiteral("aaa"), QStringLiteral("a"), QStringLiteral("aa")), QStringLiteral("aaaaaa"));
    EXPECT_EQ(replaceAll(QStringLiteral("aXbxc"), QStringLiteral("x"), QStringLiteral("-"), Qt::CaseInsensitive),
              QStringLiteral("a-b-c"));
    EXPECT_EQ(replaceAll(QStringLiteral("axbxc"), QStringLiteral("x"), QStringLiteral("-"), Qt::CaseSensitive, 2),
              QStringLiteral("axb-c"));
    EXPECT_EQ(replaceAll(QStringLiteral("abc"), QString(), QStringLiteral("-")), QStringLiteral("abc"));
    EXPECT_EQ(replaceRegExpFrom(QStringLiteral("a1 b2 c3"), QRegularExpression(QStringLiteral("([a-z])(\\d)")),
                                QStringLiteral("\\2\\1"), 3),
              QStringLiteral("a1 2b 3c"));

    EXPECT_EQ(stripChar(QStringLiteral("xxaxx"), 1, QLatin1Char('x')), QStringLiteral("axx"));
    EXPECT_EQ(stripChar(QStringLiteral("xxaxx"), 2, QLatin1Char('x')), QStringLiteral("xxa"));
    EXPECT_EQ(stripChar(QStringLiteral("xxaxx"), 3, QLatin1Char('x')), QStringLiteral("a"));
    EXPECT_EQ(stripChar(QStringLiteral("xxaxx"), 4, QLatin1Char('x')), QStringLiteral("xxaxx"));
    EXPECT_EQ(stripChars(QStringLiteral(" \t \ta \t b\t \t"), 3, QStringLiteral(" \t")), QStringLiteral("a \t b"));
    EXPECT_EQ(stripChars(QStringLiteral(" \t"), 3, QStringLiteral(" \t")), QString());

    EXPECT_TRUE(containsColon(QStringLiteral("c:/x")));
    EXPECT_TRUE(containsToken(QStringLiteral("B"), QStringLiteral("a,b \t\r\n,c"), Qt::CaseInsensitive));
    EXPECT_FALSE(containsToken(QStringLiteral("B"), QStringLiteral("a,b,c"), Qt::CaseSensitive));
    EXPECT_FALSE(containsToken(QStringLiteral("b"), QStringLiteral("a, b"))) << "leading blanks stay";
    EXPECT_TRUE(containsToken(QStringLiteral("c"), QStringLiteral("a;;c;"), Qt::CaseSensitive, QLatin1Char(';')));

    const QSet<QString> set{QStringLiteral("ab"), QStringLiteral("x,\"y")};
    EXPECT_TRUE(containsAnyOf(QStringLiteral("q, a b"), set)) << "blanks outside quotes are dropped";
    EXPECT_TRUE(containsAnyOf(QStringLiteral("q,\"x,\"\"y\""), set));
    EXPECT_FALSE(containsAnyOf(QStringLiteral("x,y"), set));

    QStringList list{QStringLiteral("a"), QStringLiteral("b")};
    appendUnique(list, {QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("c"), QStringLiteral("A")});
    EXPECT_EQ(list, QStringList({"a", "b", "c", "A"}));
}

TEST(PString, SplitQuotedFollowsItsQuotingRules)
{
    struct Case {
        const char *text;
        char separator;
        bool skipEmpty;
        QStringList expected;
    };
    const Case cases[] = {
        {"a, 'b,c' , d", ',', false, {"a", "b,c", "d"}},
        {"a,,b", ',', false, {"a", "", "b"}},
        {"a,,b", ',', true, {"a", "b"}},
        {",,a", ',', true, {"a"}},
        {",a", ',', false, {"", "a"}},
        {"a,", ',', false, {"a"}},          // no last empty field
        {"a,''", ',', false, {"a", ""}},     // but a quoted empty one
        {"'it''s',x", ',', false, {"it's", "x"}},
        {"  a b  ,\t c\t", ',', false, {"a b", "c"}},
        {"' a ' ,b", ',', false, {" a ", "b"}}, // quoted blanks stay
        {"'ab'cd,e", ',', false, {"abcd", "e"}},
        {"x'y',z", ',', false, {"x'y'", "z"}}, // a quote opens only at the start
        {"'a;b';c", ';', false, {"a;b", "c"}},
        {"", ',', false, {}},
        {"   ", ',', false, {}},
        {"'open,end", ',', false, {"open,end"}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(splitQuoted(QString::fromLatin1(c.text), QLatin1Char(c.separator), QLatin1Char('\''), c.skipEmpty),
                  c.expected)
            << c.text;
    }

    // Reading stops at a NUL character.
    EXPECT_EQ(splitQuoted(QString::fromLatin1("a,b\0,c", 6), QLatin1Char(','), QLatin1Char('"')),
              QStringList({"a", "b"}));
    // The appending form returns the new size.
    QStringList out{QStringLiteral("first")};
    EXPECT_EQ(splitQuoted(QStringLiteral("x;y"), QLatin1Char(';'), QLatin1Char('"'), false, out), 3);
    EXPECT_EQ(out, QStringList({"first", "x", "y"}));

    EXPECT_EQ(joinQuoted({QStringLiteral("x"), QStringLiteral("y'z")}, QLatin1Char(';'), QLatin1Char('\'')),
              QStringLiteral("'x';'y''z'"));
    EXPECT_EQ(joinQuoted({QStringLiteral("x"), QStringLiteral("y")}, QLatin1Char(';'), QChar()), QStringLiteral("x;y"));
    EXPECT_EQ(joinQuoted({}, QLatin1Char(';'), QLatin1Char('\'')), QString());

    // joinQuoted and splitQuoted are inverse for any elements.
    const QStringList tricky{QString(), QStringLiteral(" lead"), QStringLiteral("a,b"), QStringLiteral("'q'"),
                             QStringLiteral("tail ")};
    EXPECT_EQ(splitQuoted(joinQuoted(tricky, QLatin1Char(','), QLatin1Char('\'')), QLatin1Char(','),
                          QLatin1Char('\'')),
              tricky);
}

TEST(PString, SplitQuotedAnyAsTranslationFilesUseIt)
{
    struct Case {
        const char *text;
        bool keepEmpty;
        QStringList expected;
    };
    const Case cases[] = {
        {"\"Datei\" \"File\"", false, {"Datei", "File"}},
        {"'Datei','File'", false, {"Datei", "File"}},
        {"'Datei','File'", true, {"Datei", "", "File"}},
        {"one two", false, {"one"}},          // a last unquoted field is not taken
        {"one two ", false, {"one", "two"}},
        {"\"a\\\" 'c'", false, {"a\\", "c"}}, // the backslash does not stop the closing quote
        {"\"a\\\"b\" 'c'", false, {"a\\"}},   // and what follows up to the next quote is lost
        {"x\"a, 'b'\" \"open", false, {"a, 'b'"}},
        {"", false, {}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(splitQuotedAny(QString::fromLatin1(c.text), QStringLiteral(" ,"), QStringLiteral("\"'"),
                                 QLatin1Char('\\'), c.keepEmpty),
                  c.expected)
            << c.text;
    }
}

TEST(PString, PercentEncoding)
{
    const QString plain = u("a b/ä");
    EXPECT_EQ(percentEncodeUtf8(plain), QStringLiteral("a%20b/%C3%A4"));
    EXPECT_EQ(percentDecodeUtf8(QStringLiteral("a%20b/%C3%A4")), plain);
    EXPECT_EQ(percentEncodeUtf8(QStringLiteral("\t")), QStringLiteral("%09"));
    EXPECT_EQ(percentEncodeRaw(u("ä")), QStringLiteral("%E4"));
    EXPECT_EQ(percentDecodeRaw(QStringLiteral("%u00E4")), u("ä"));
    EXPECT_EQ(percentDecodeRaw(QStringLiteral("%E4")), u("ä"));
    // Characters beyond Latin-1 come back from the raw form.
    EXPECT_EQ(percentEncodeRaw(u("€")), QStringLiteral("%u20AC"));
    EXPECT_EQ(percentDecodeRaw(percentEncodeRaw(u("x€y"))), u("x€y"));
    // Unencoded non-ASCII characters survive the UTF-8 reading.
    EXPECT_EQ(percentDecodeUtf8(u("ä%20€")), u("ä €"));
    // A "%u" form switches the UTF-8 reading off.
    EXPECT_EQ(percentDecodeUtf8(QStringLiteral("%C3%u0041")), u("ÃA"));
    // Bad digits give code 0; a "%" too close to the end is copied.
    EXPECT_EQ(percentDecodeRaw(QStringLiteral("%zz")), QString(QChar(0)));
    EXPECT_EQ(percentDecodeRaw(QStringLiteral("50%")), QStringLiteral("50%"));
    EXPECT_EQ(percentDecodeRaw(QStringLiteral("%4")), QStringLiteral("%4"));
    EXPECT_EQ(percentEncode(QStringLiteral("ab"), QStringLiteral("a"), false), QStringLiteral("a%62"));
}

TEST(PString, MatchDistanceWithWildcards)
{
    struct Case {
        const char *text;
        const char *pattern;
        int limit;
        int expected;
    };
    const Case cases[] = {
        {"Flange", "FL*", 0, 0},
        {"Flange", "FLANGF", 1, 1},
        {"Flange", "BOLT", 1, PMatchNone},
        {"Flange", "f?ange", 0, 0},
        {"Flange", "*an*", 0, 0},
        {"Flange", "*x*", 0, PMatchNone},
        {"Flange", "*x*", 1, 1},
        {"Flange", "Flang", 1, 1},
        {"Flange", "Flangexy", 2, 2},
        {"", "*", 0, 0},
        {"abc", "", 3, 3},
        {"abc", "", 2, PMatchNone},
    };
    for (const Case &c : cases)
        EXPECT_EQ(matchDistance(QLatin1String(c.text), QLatin1String(c.pattern), c.limit), c.expected)
            << c.text << " / " << c.pattern;

    // Long texts are cut, never overrun the row.
    const QString longText(5000, QLatin1Char('a'));
    EXPECT_EQ(matchDistance(longText, QStringLiteral("A*"), 0), 0);
    EXPECT_EQ(matchDistance(QString(2000, QChar(0xdf)), QStringLiteral("*"), 0), 0); // "ß" upper-cases to "SS"
}

TEST(PString, RandomTexts)
{
    const PString digits = randomTextFrom(200, false, false, true);
    ASSERT_EQ(digits.size(), 200);
    for (QChar c : digits)
        EXPECT_TRUE(c.isDigit());
    const PString mixed = randomTextFrom(50, true, true, false, QStringLiteral("#"));
    for (QChar c : mixed)
        EXPECT_TRUE(c.isLetter() || c == QLatin1Char('#'));
    EXPECT_TRUE(randomTextFrom(10, false, false, false).isEmpty());
    // Two calls in quick succession do not give the same name.
    EXPECT_NE(randomText(16, QStringLiteral("abcdef")), randomText(16, QStringLiteral("abcdef")));
}

TEST(PString, ExpandVariablesThroughTheResolver)
{
    mzComSetResolverVariable(mzComStringC(QStringLiteral("NPO_PSTRING_TEST")), mzComStringC(QStringLiteral("/opt/x")));

    const QString plain = QStringLiteral("C:/no/variables here");
    EXPECT_EQ(expandVariables(plain), plain);

    EXPECT_EQ(expandVariables(QStringLiteral("$NPO_PSTRING_TEST/a")), QStringLiteral("/opt/x/a"));
    EXPECT_EQ(expandVariables(QStringLiteral("$(NPO_PSTRING_TEST)b")), QStringLiteral("/opt/xb"));
    EXPECT_EQ(expandVariables(QStringLiteral("%NPO_PSTRING_TEST%/c")), QStringLiteral("/opt/x/c"));
    EXPECT_EQ(expandVariables(QStringLiteral("$NPO_PSTRING_UNKNOWN_42/d")), QStringLiteral("$NPO_PSTRING_UNKNOWN_42/d"));
    EXPECT_EQ(expandVariables(QStringLiteral("100%")), QStringLiteral("100%"));

    QString text = QStringLiteral("%NPO_PSTRING_TEST%");
    QString out;
    expandVariablesInto(text, out);
    EXPECT_EQ(out, QStringLiteral("/opt/x"));
    expandVariablesInPlace(text);
    EXPECT_EQ(text, QStringLiteral("/opt/x"));
}
