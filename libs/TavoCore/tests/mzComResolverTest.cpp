#include "TavoCore/mzcom/mzComModule.h"
#include "TavoCore/mzcom/mzComResolver.h"
#include "TavoCore/qt/PEnvVars.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {
QString resolve(const QString &text, int flags = mzComResolveAll)
{
    return mzComResolve(mzComStringC(text), flags).toQString();
}
void setVar(const char *name, const char *value)
{
    mzComSetResolverVariable(mzComStringC(name), mzComStringC(value));
}
} // namespace

TEST(mzComResolver, ReferenceForms)
{
    setVar("RTA", "[a]");
    setVar("RTVAR", "[var]");
    const struct {
        const char *text;
        const char *expected;
    } cases[] = {
        {"$RTA/x", "[a]/x"},
        {"$(RTA)/x", "[a]/x"},
        {"${RTA}/x", "[a]/x"},
        {"%RTA%/x", "[a]/x"},
        {"$RTVAR9", "[var]9"},          // 9 is no identifier character
        {"${RTA)", "${RTA)"},           // a brace closed by a parenthesis stays
        {"100% sure", "100% sure"},     // a single percent sign stays
        {"a%%b", "a%%b"},               // the empty name is unknown
        {"cost $", "cost $"},           // a trailing dollar stays
        {"$ x", "$ x"},                 // empty name after a dollar stays
        {"$RTA and $rta", "[a] and [a]"},
        {"$RT_UNKNOWN_NAME/y", "$RT_UNKNOWN_NAME/y"},
        {"plain", "plain"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(resolve(QString::fromLatin1(c.text)), QString::fromLatin1(c.expected)) << c.text;
}

TEST(mzComResolver, ValuesExpandAgainAndSelfReferencesEnd)
{
    setVar("RTBASE", "/opt/base");
    setVar("RTSUB", "$RTBASE/sub");
    EXPECT_EQ(resolve(QStringLiteral("$RTSUB/f.cfg")), QStringLiteral("/opt/base/sub/f.cfg"));
    setVar("RTX", "$RTX/a");
    EXPECT_EQ(resolve(QStringLiteral("$RTX")), QStringLiteral("/a"));
    setVar("RTP", "p$RTQ");
    setVar("RTQ", "q$RTP");
    EXPECT_EQ(resolve(QStringLiteral("$RTP")), QStringLiteral("pq")); // a cycle ends
    setVar("RTU", "has $RT_NOT_SET");
    EXPECT_EQ(resolve(QStringLiteral("$RTU")), QStringLiteral("has $RT_NOT_SET"));
}

TEST(mzComResolver, LookupOrderCustomSetsThenSetVariablesThenEnvironmentThenDefaults)
{
    // The snapshot "GLOBALENV" is taken before the variables below exist.
    PEnvVarsRegistry::instance();
    // Set variables come before the environment.
    ::setenv("RT_ORDER_ENV", "from-env", 1);
    EXPECT_EQ(resolve(QStringLiteral("$RT_ORDER_ENV")), QStringLiteral("from-env"));
    EXPECT_EQ(resolve(QStringLiteral("$rt_order_env"), mzComResolveEnvironment),
              QStringLiteral("from-env")); // case ignored in the environment too
    setVar("rt_order_env", "from-set");
    EXPECT_EQ(resolve(QStringLiteral("$RT_ORDER_ENV")), QStringLiteral("from-set"));
    EXPECT_EQ(resolve(QStringLiteral("$RT_ORDER_ENV"), mzComResolveEnvironment),
              QStringLiteral("from-env"));

    // Custom sets come first whatever the flags.
    PCustomEnvVars custom(QStringLiteral("RTSET"));
    custom.set(QStringLiteral("rt_order_env"), QStringLiteral("from-custom"));
    PEnvVarsRegistry::instance()->addThreadSet(&custom);
    EXPECT_EQ(resolve(QStringLiteral("$RT_ORDER_ENV"), 0), QStringLiteral("from-custom"));
    PEnvVarsRegistry::instance()->removeSet(&custom);
    EXPECT_EQ(resolve(QStringLiteral("$RT_ORDER_ENV"), 0), QStringLiteral("$RT_ORDER_ENV"));
    ::unsetenv("RT_ORDER_ENV");

    // The environment wins over a default; the default answers last.
    mzComSetResolverDefault(mzComStringC("RT_DEFAULTED"), mzComStringC("default"));
    EXPECT_EQ(resolve(QStringLiteral("$RT_DEFAULTED")), QStringLiteral("default"));
    ::setenv("RT_DEFAULTED", "env", 1);
    EXPECT_EQ(resolve(QStringLiteral("$RT_DEFAULTED")), QStringLiteral("env"));
    ::unsetenv("RT_DEFAULTED");

    EXPECT_EQ(resolve(QStringLiteral("$OSDLLEXT")), QStringLiteral("so"));
    EXPECT_EQ(resolve(QStringLiteral("$OSSIZE")), QStringLiteral("64"));
}

TEST(mzComResolver, StartFileSections)
{
    const QByteArray content = "; comment\r\n"
                               "[environs]\r\n"
                               "A=1\r\n"
                               "B = spaced\r\n"
                               "# skipped\r\n"
                               "no equals sign\r\n"
                               "\r\n"
                               "[OTHER]\r\n"
                               "C=3\r\n"
                               "[ENVIRONS_linux]\n"
                               "A=2\n";
    const auto entries = mzComParseStartFile(content, QStringLiteral("linux"));
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0], qMakePair(QStringLiteral("A"), QStringLiteral("1")));
    EXPECT_EQ(entries[1], qMakePair(QStringLiteral("B "), QStringLiteral(" spaced")));
    EXPECT_EQ(entries[2], qMakePair(QStringLiteral("A"), QStringLiteral("2")));
    EXPECT_TRUE(mzComParseStartFile("A=1\n", QStringLiteral("linux")).isEmpty());
}

TEST(mzComResolver, EnumerationsAndModulePaths)
{
    ::setenv("RT_ENUM_VAR", "a=b", 1);
    struct Seen {
        QString value;
        int calls = 0;
    } seen;
    mzComEnumProcessEnvironment(&seen, [](void *ctx, const mzComStringC &name, const mzComStringC &value) {
        auto *s = static_cast<Seen *>(ctx);
        ++s->calls;
        if (name.toQString() == QLatin1String("RT_ENUM_VAR"))
            s->value = value.toQString();
    });
    EXPECT_EQ(seen.value, QStringLiteral("a=b")); // split at the first "="
    EXPECT_GT(seen.calls, 1);
    ::unsetenv("RT_ENUM_VAR");

    setVar("RT_ENUMERATED", "v");
    bool found = false;
    mzComEnumResolverVariables(&found, [](void *ctx, const mzComStringC &name, const mzComStringC &) {
        if (name.toQString() == QLatin1String("rt_enumerated"))
            *static_cast<bool *>(ctx) = true;
    });
    EXPECT_TRUE(found);

    EXPECT_TRUE(ownModulePath().endsWith(QStringLiteral("/libnpordoscope.so"))) << qPrintable(ownModulePath());
    EXPECT_EQ(QString::fromUtf16(thisModuleFileName()), QStringLiteral("libnpordoscope.so"));
    char16_t buffer[8];
    modulePathOfAddress(reinterpret_cast<const void *>(&mzComSetResolverDefault), buffer, 8);
    EXPECT_EQ(QString::fromUtf16(buffer), ownModulePath().left(7));
    EXPECT_TRUE(modulePathOfAddress(nullptr).isEmpty());
    EXPECT_EQ(moduleFileNameOf(QStringLiteral("noseparator")), QStringLiteral("noseparator"));
    EXPECT_EQ(moduleFileNameOf(QStringLiteral("a\\b/c.so")), QStringLiteral("c.so"));
}
