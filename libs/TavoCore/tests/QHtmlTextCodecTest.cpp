#include "TavoCore/qt/QHtmlTextCodec.h"

#include <QTextCodec>

#include <gtest/gtest.h>

namespace {
QTextCodec *html()
{
    return QTextCodec::codecForName("HTML");
}
QTextCodec *htmlWithTags()
{
    return QTextCodec::codecForName("HTMLWITHTAGS");
}
} // namespace

TEST(QHtmlTextCodec, FoundByNameInTheRegistry)
{
    ASSERT_NE(html(), nullptr);
    ASSERT_NE(htmlWithTags(), nullptr);
    EXPECT_EQ(html()->name(), QByteArray("HTML"));
    EXPECT_EQ(htmlWithTags()->name(), QByteArray("HTMLWITHTAGS"));
    EXPECT_EQ(html()->mibEnum(), 0);
    EXPECT_TRUE(QTextCodec::availableCodecs().contains("HTMLWITHTAGS"));

    auto *plugin = qobject_cast<QHtmlTextCodecPlugin *>(qt_plugin_instance_QHtmlTextCodecPlugin());
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(qt_plugin_instance_QHtmlTextCodecPlugin(), plugin);
    EXPECT_EQ(plugin->names(), QList<QByteArray>({ "HTML", "HTMLWITHTAGS" }));
    EXPECT_EQ(plugin->createForName("html"), nullptr);
    EXPECT_EQ(plugin->createForMib(0), nullptr);
}

TEST(QHtmlTextCodec, Encoding)
{
    struct Case {
        const char16_t *text;
        const char *plain;
        const char *withTags;
    };
    const Case cases[] = {
        { u"a<b & c", "a<b &#x0026; c", "a&lt;b&nbsp;&amp;&nbsp;c" },
        { u"\u2227\u22A5", "&#x2227;&#x22a5;", "&and;&perp;" },
        { u"\u00e9\u00a0\"", "&#x00e9;&#x00a0;\"", "&eacute;&nbsp;&quot;" },
        { u"\x7f~", "&#x007f;~", "&#x007f;~" },
        { u"\U0001F600", "&#xd83d;&#xde00;", "&#xd83d;&#xde00;" },
        { u"\u20ac", "&#x20ac;", "&#x20ac;" }, // no entity name in the table
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(html()->fromUnicode(text), QByteArray(c.plain)) << c.plain;
        EXPECT_EQ(htmlWithTags()->fromUnicode(text), QByteArray(c.withTags)) << c.withTags;
    }
}

TEST(QHtmlTextCodec, Decoding)
{
    struct Case {
        const char *bytes;
        const char16_t *plain;
        const char16_t *withTags;
    };
    const Case cases[] = {
        { "&eacute;&#233;&#xe9;", u"\u00e9\u00e9\u00e9", u"\u00e9\u00e9\u00e9" },
        { "&#Xe9;", u"&#Xe9;", u"&#Xe9;" },            // capital X is no reference
        { "a&nbsp;b", u"a b", u"a b" },                  // nbsp decodes to the blank
        { "&averylongname;x", u"&averylongname;x", u"&averylongname;x" }, // ';' too far
        { "&abcdefghij;", u"&abcdefghij;", u"&abcdefghij;" },             // 11 away: unknown name
        { "x&amp", u"x&amp", u"x&amp" },                 // no ';'
        { "&#70000;", u"\u1170", u"\u1170" },            // cut to 16 bits
        { "<<b>>", u"<<b>>", u"<b>" },
        { "<ab", u"<ab", u"<b" },                        // with tags the byte after '<' goes
        { "\xe9", u"\u00e9", u"\u00e9" },                // plain bytes are Latin-1
    };
    for (const Case &c : cases) {
        const QByteArray bytes(c.bytes);
        EXPECT_EQ(html()->toUnicode(bytes), QString::fromUtf16(c.plain)) << c.bytes;
        EXPECT_EQ(htmlWithTags()->toUnicode(bytes), QString::fromUtf16(c.withTags)) << c.bytes;
    }
    // A number that does not read gives U+0000.
    EXPECT_EQ(html()->toUnicode("a&#x;b"), QStringView(u"a\0b", 3).toString());
}

TEST(QHtmlTextCodec, RoundTrip)
{
    const QString text = QStringLiteral("Größe & <Maß> \"x\" αβγ ∀x∈A ¬ 100 € \u0001");
    EXPECT_EQ(html()->toUnicode(html()->fromUnicode(text)), text);
    // The blank comes back from nbsp; markup does not survive "HTMLWITHTAGS"
    // decoding unescaped, but its named references do.
    EXPECT_EQ(htmlWithTags()->toUnicode(htmlWithTags()->fromUnicode(text)), text);
}
