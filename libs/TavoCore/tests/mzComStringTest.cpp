#include "TavoCore/mzcom/mzComReceiver.h"
#include "TavoCore/mzcom/mzComString.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

TEST(mzComString, ConstructionAndLosslessConversion)
{
    EXPECT_TRUE(mzComStringC(static_cast<const char *>(nullptr), -1).isEmpty());
    EXPECT_TRUE(mzComStringC("abc", 0).isEmpty());
    EXPECT_EQ(mzComStringC("abc", 2).toQString(), QStringLiteral("ab"));
    const QString umlauts = QStringLiteral("Gr\u00f6\u00dfe \u20ac \U0001F600");
    EXPECT_EQ(mzComStringC(umlauts).toQString(), umlauts);
    EXPECT_EQ(mzComStringC("\xe4").toQString(), QString(QChar(0xe4))); // Latin-1
    EXPECT_EQ(mzComStringC(QChar(0x263a)).toQString(), QString(QChar(0x263a)));
    EXPECT_EQ(mzComStringC(L"w\u00fc").toQString(), QStringLiteral("w\u00fc"));

    mzComStringC a("x");
    mzComStringC b(a);
    b += "y";
    EXPECT_EQ(a.toQString(), QStringLiteral("x")); // copies do not share changes
    EXPECT_EQ((a + b + "z").toQString(), QStringLiteral("xxyz"));
    EXPECT_EQ(QStringLiteral("q") + a, QStringLiteral("qx"));
}

TEST(mzComString, ComparisonSearchAndHead)
{
    mzComStringC upper("Hello"), lower("hello");
    EXPECT_FALSE(upper == lower);
    EXPECT_EQ(upper.compare(lower, 0), 0);
    EXPECT_LT(upper.compare(lower, 1), 0);
    EXPECT_TRUE(upper.startsWith(mzComStringC()));
    EXPECT_FALSE(upper.endsWith(mzComStringC("xxHello")));
    EXPECT_TRUE(upper.endsWith(mzComStringC("LLO"), 0));
    EXPECT_TRUE(upper.contains(mzComStringC("ell")));

    mzComStringC list("a,b,c");
    EXPECT_EQ(list.takeHead(mzComStringC(",")).toQString(), QStringLiteral("a"));
    EXPECT_EQ(list.toQString(), QStringLiteral("b,c"));
    mzComStringC single("abc");
    EXPECT_EQ(single.takeHead(mzComStringC(",")).toQString(), QStringLiteral("abc"));
    EXPECT_TRUE(single.isEmpty());

    mzComStringC s("abcabc");
    s.replace(mzComStringC("B"), mzComStringC("x"), 0);
    EXPECT_EQ(s.toQString(), QStringLiteral("axcaxc"));
    s[0] = QChar('z');
    EXPECT_EQ(s.toQString(), QStringLiteral("zxcaxc"));
    EXPECT_TRUE(s[1] == 'x');
}

TEST(mzComString, EscapeAndUnescape)
{
    const QString raw = QStringLiteral("a\\b\nc\"d\te\r");
    mzComStringC escaped = mzComStringC(raw).escape();
    EXPECT_EQ(escaped.toQString(), QStringLiteral("a\\\\b\\nc\\\"d\\te\\r"));
    EXPECT_EQ(escaped.unescape().toQString(), raw);
    EXPECT_EQ(mzComStringC("\\q").unescape().toQString(), QStringLiteral("q"));
    EXPECT_EQ(mzComStringC("\\\\").unescape().toQString(), QStringLiteral("\\"));
    EXPECT_EQ(mzComStringC("end\\").unescape().toQString(), QStringLiteral("end\\"));
}

TEST(mzComString, NumbersAndArguments)
{
    bool ok = true;
    EXPECT_EQ(mzComStringC("12a").toInt(&ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(mzComStringC("0x10").toInt(&ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(mzComStringC("-42").toLong(&ok), -42);
    EXPECT_TRUE(ok);
    EXPECT_DOUBLE_EQ(mzComStringC("2.5").toDouble(&ok), 2.5);
    EXPECT_EQ(mzComStringC::number(255, 16).toQString(), QStringLiteral("ff"));
    EXPECT_EQ(mzComStringC("%1").arg(7, 10, 3, QLatin1Char('0')).toQString(), QStringLiteral("007"));
    EXPECT_EQ(mzComStringC("%2-%1").arg(mzComStringC("a")).toQString(), QStringLiteral("%2-a"));
}

TEST(mzComString, ReceiversDeliverOutsideEncodings)
{
    EXPECT_TRUE(mzComStringC().toUtf8().empty());
    EXPECT_EQ(mzComStringC(QStringLiteral("\u00e4")).toUtf8(), std::string("\xc3\xa4"));
    EXPECT_EQ(mzComStringC(QStringLiteral("\u00e4")).toLatin1(), std::string("\xe4"));
    std::u16string wide = mzComStringC(QStringLiteral("\U0001F600")).toWCharArray();
    ASSERT_EQ(wide.size(), 2u);
    EXPECT_EQ(wide[0], char16_t(0xD83D));
    EXPECT_EQ(wide[1], char16_t(0xDE00));

    mzComPtrT<mzIByteReceiver> r(new mzIByteReceiverImpl);
    r->receive("ab", 2);
    r->receive("c", 1);
    r->receive("zz", 0);
    EXPECT_EQ(static_cast<mzIByteReceiverImpl *>(r.get())->collected(), std::string("abc"));

    mzIStringService *svc = mzComGetStringService();
    QString *out = nullptr;
    EXPECT_EQ(svc->fromCodec("no-such-codec", "x", 1, out), 1u);
    EXPECT_EQ(out, nullptr);
    ASSERT_EQ(svc->fromCodec("ISO 8859-15", "\xa4", 1, out), 0u);
    EXPECT_EQ(*out, QString(QChar(0x20ac)));
    svc->destroy(&out);
    EXPECT_EQ(out, nullptr);
}

TEST(mzComString, PercentEncodingAndTranslationFallBack)
{
    mzIStringService *svc = mzComGetStringService();
    QString *out = nullptr;
    svc->percentEncodeDefault(QStringLiteral("a b\u00e4/"), out);
    EXPECT_EQ(*out, QStringLiteral("a%20b%C3%A4/"));
    QString *back = nullptr;
    svc->percentDecode(*out, back);
    EXPECT_EQ(*back, QStringLiteral("a b\u00e4/"));
    svc->destroy(&out);
    svc->destroy(&back);
    svc->percentEncode(QStringLiteral("a-b"), QStringLiteral("ab"), out);
    EXPECT_EQ(*out, QStringLiteral("a%2Db"));
    svc->destroy(&out);
    // A text no translator knows comes back as it is. (Translators that other
    // code loaded stay in the application's chain, so a common word may not.)
    svc->translateInContext(QStringLiteral("Unübersetzter Prüftext"), QStringLiteral("npordoscope-test"), out);
    EXPECT_EQ(*out, QStringLiteral("Unübersetzter Prüftext"));
    svc->destroy(&out);
}

TEST(mzComString, ServiceIsOnePerProcess)
{
    std::vector<std::thread> threads;
    std::vector<mzIStringService *> seen(8);
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([i, &seen] { seen[i] = mzComGetStringService(); });
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(std::set<mzIStringService *>(seen.begin(), seen.end()).size(), 1u);
    mzComPtrT<mzIStringService> again(static_cast<mzIUnknown *>(seen[0]));
    EXPECT_EQ(again.get(), seen[0]);
}
