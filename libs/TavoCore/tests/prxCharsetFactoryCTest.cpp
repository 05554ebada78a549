#include "TavoCore/qt/prxCharsetFactoryC.h"

#include "TavoCore/mzcom/mzComEngine.h"
#include "TavoCore/mzcom/mzComObject.h"
#include "TavoCore/mzcom/proxyFactory.h"

#include <QTextCodec>

#include <gtest/gtest.h>

namespace {

struct Call {
    unsigned status;
    mzComVariantC result;
};

Call call(const mzComPtrT<mzIDispatch> &proxy, const char *name, unsigned kind, const QVariantList &args = {})
{
    Call c;
    mzComPtrT<mzIException> exception;
    c.status = proxy->invokeByName(mzComStringC(name), kind, mzComVariantArrayC(args), c.result, exception);
    return c;
}

mzComPtrT<mzIDispatch> createFactory()
{
    mzComPtrT<mzIComEngine> engine;
    mzComGetEngine(engine); // the server starts, the registrars register
    mzComPtrT<mzIDispatch> factory;
    mzComCreateObject(mzIIDS("qrvtools.charsetconvert"), factory);
    return factory;
}

} // namespace

TEST(prxCharsetFactoryC, ScriptMembers)
{
    const mzComPtrT<mzIDispatch> factory = createFactory();
    ASSERT_TRUE(factory);
    EXPECT_EQ(proxyFactoryC::instance()->findClass(mzComStringC("prxCharsetConverterC")),
              &prxCharsetConverterC::s_classInfo);

    const Call names = call(factory, "AvailableCharsets", proxyGet);
    ASSERT_EQ(names.status, 0u);
    mzComVariantArrayC array;
    ASSERT_EQ(names.result.get(array), 0u);
    const QStringList list = array.toStringList();
    EXPECT_EQ(list.size(), QTextCodec::availableCodecs().size());
    EXPECT_TRUE(list.contains(QStringLiteral("HTMLWITHTAGS")));
    EXPECT_EQ(call(factory, "LocaleCharset", proxyGet).result.toQVariant().toString(),
              QString::fromLatin1(QTextCodec::codecForLocale()->name()));

    EXPECT_EQ(call(factory, "isValidCharset", proxyMethod, { "HTML" }).result.toQVariant().toInt(), 1);
    EXPECT_EQ(call(factory, "isValidCharset", proxyMethod, { "no-such" }).result.toQVariant().toInt(), 0);

    struct Case {
        const char *source;
        const char *target;
        const char16_t *text;
        const char16_t *expected;
    };
    const Case cases[] = {
        { "UTF-8", "UNICODE", u"\u00c3\u00a9", u"\u00e9" },
        { "UNICODE", "UNICODE", u"\u00c3\u00a9", u"\u00c3\u00a9" },      // nothing to open: unchanged
        { "nonsense", "unknown", u"abc", u"abc" },
        { "unicode", "HTMLWITHTAGS", u"a<b", u"a&lt;b" },
    };
    for (const Case &c : cases) {
        const Call converted = call(factory, "Convert", proxyMethod,
                                    { c.source, c.target, QString::fromUtf16(c.text) });
        EXPECT_EQ(converted.status, 0u);
        EXPECT_EQ(converted.result.toQVariant().toString(), QString::fromUtf16(c.expected))
            << c.source << " -> " << c.target;
    }

    // A converter object for scripts.
    const Call opened = call(factory, "openConverter", proxyMethod, { "UTF-8", "UNICODE" });
    ASSERT_EQ(opened.status, 0u);
    mzComPtrT<mzIDispatch> converter;
    ASSERT_EQ(opened.result.getDispatch(converter), 0u);
    EXPECT_EQ(call(converter, "ConvertString", proxyMethod, { QStringLiteral("\u00c3\u00bc") }).result.toQVariant(),
              QVariant(QStringLiteral("ü")));
    EXPECT_EQ(call(converter, "Reset", proxyMethod).result.toQVariant().toUInt(), 0u);

    const Call none = call(factory, "openConverter", proxyMethod, { "UNICODE", "UNICODE" });
    EXPECT_EQ(none.status, 0u);
    mzComPtrT<mzIDispatch> nothing;
    none.result.getDispatch(nothing);
    EXPECT_FALSE(nothing);

    // Arguments are counted.
    EXPECT_NE(call(factory, "Convert", proxyMethod, { "UTF-8", "UNICODE" }).status, 0u);
}

TEST(prxCharsetFactoryC, ComponentModelInterfaces)
{
    const mzComPtrT<mzIDispatch> dispatch = createFactory();
    ASSERT_TRUE(dispatch);
    mzComPtrC unknown;
    ASSERT_EQ(dispatch->queryInterface(mzICharsetFactory::interfaceId(), unknown), 0u);
    mzICharsetFactory *factory = static_cast<mzICharsetFactory *>(unknown.get());

    mzComVariantArrayC names;
    EXPECT_EQ(factory->availableCharsets(names), 0u);
    EXPECT_GT(names.count(), 0);
    mzComStringC locale;
    EXPECT_EQ(factory->localeCharset(locale), 0u);
    EXPECT_FALSE(locale.toQString().isEmpty());

    mzComPtrT<mzICharsetConverter> none;
    EXPECT_EQ(factory->openConverter(mzComStringC("UNICODE"), mzComStringC("bogus"), none), 1u);
    EXPECT_FALSE(none);

    mzComPtrT<mzICharsetConverter> toUtf16;
    ASSERT_EQ(factory->openConverter(mzComStringC("unicode"), mzComStringC("UTF-16LE"), toUtf16), 0u);
    ASSERT_TRUE(toUtf16);
    QByteArray bytes;
    EXPECT_EQ(toUtf16->convertBytes("ab", bytes), 0u);
    EXPECT_EQ(bytes, QByteArray("a\0b\0", 4));
    mzComStringC text;
    EXPECT_EQ(toUtf16->convertString(mzComStringC("ab"), text), 0u);
    EXPECT_EQ(text.toQString(), QStringLiteral("a")); // cut at the first zero byte
    EXPECT_EQ(toUtf16->toUnicode("x", text), 1u);     // no source codec
    EXPECT_EQ(toUtf16->fromUnicode(mzComStringC(QStringLiteral("é")), bytes), 0u);
    EXPECT_EQ(bytes, QByteArray("\xe9\0", 2));
    EXPECT_EQ(toUtf16->reset(), 0u);

    // The converter is a script object too.
    mzComPtrC asDispatch;
    EXPECT_EQ(toUtf16->queryInterface(mzIDispatch::interfaceId(), asDispatch), 0u);
}
