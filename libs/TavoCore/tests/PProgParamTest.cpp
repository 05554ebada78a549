#include "TavoCore/qt/PProgParam.h"

#include <gtest/gtest.h>

namespace {

// The options the framework defines, in its order.
enum { SetEnv, NoDefaultStyle, ComName, NoSplash, Settings3D };

void defineFrameworkOptions(PProgParam &params)
{
    params.addParameter(QStringLiteral("-setenv"), QStringLiteral("setenv"), 99, 1, 1);
    params.addParameter(QStringLiteral("-nodefaultstyle"), QStringLiteral("nodefaultstyle"), 0, 0, 0);
    params.addParameter(QStringLiteral("-comname"), QStringLiteral("comname"), 1, 0, 0);
    params.addParameter(QStringLiteral("-nosplash"), QStringLiteral("nosplash"), 0, 0, 0);
    params.addParameter(QStringLiteral("-settings3D"), QStringLiteral("settings3D"), 1, 1, 0);
}

} // namespace

TEST(PProgParamTest, ParsesAsTheFrameworkExpects)
{
    struct Case {
        const char *what;
        QStringList arguments; // after the program name
        // Per option: present, then its values.
        QList<QPair<int, QStringList>> expected;
    };
    const QPair<int, QStringList> unset{ 0, {} };
    const Case cases[] = {
        { "interruptible option ends at the next option",
          { "-setenv", "A=1", "B=2", "-nosplash" },
          { { 1, { "A=1", "B=2" } }, unset, unset, { 1, {} }, unset } },
        { "surplus words are ignored",
          { "-comname", "first", "second" },
          { unset, unset, { 1, { "first" } }, unset, unset } },
        { "a value that is not interruptible takes what follows",
          { "-settings3D", "-nosplash" },
          { unset, unset, unset, unset, { 1, { "-nosplash" } } } },
        { "options match without regard to case",
          { "-SETENV", "X=1", "-NoSplash" },
          { { 1, { "X=1" } }, unset, unset, { 1, {} }, unset } },
        { "a repeated option keeps its maximum",
          { "-comname", "one", "-comname", "two" },
          { unset, unset, { 1, { "one" } }, unset, unset } },
        { "words before any option are ignored",
          { "stray", "-nodefaultstyle" },
          { unset, { 1, {} }, unset, unset, unset } },
        { "a dash ends interruptible values and is dropped",
          { "-setenv", "A=1", "-unknown", "B=2" },
          { { 1, { "A=1" } }, unset, unset, unset, unset } },
        { "an option with no values left still counts as given",
          { "-comname" },
          { unset, unset, { 1, {} }, unset, unset } },
        { "empty values are kept",
          { "-setenv", "", "-comname", "" },
          { { 1, { "" } }, unset, { 1, { "" } }, unset, unset } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PProgParam params;
        defineFrameworkOptions(params);
        QStringList arguments = c.arguments;
        arguments.prepend(QStringLiteral("viewer"));
        EXPECT_TRUE(params.parse(arguments));
        for (int i = 0; i < int(c.expected.size()); ++i) {
            SCOPED_TRACE(params.option(i).toStdString());
            EXPECT_EQ(params.isSet(i), c.expected[i].first);
            QStringList values;
            for (int v = 0; v < params.valueCount(i); ++v)
                values << params.value(i, v);
            EXPECT_EQ(values, c.expected[i].second);
        }
    }
}

TEST(PProgParamTest, DefinitionsAndOutOfRangeQueries)
{
    PProgParam params;
    EXPECT_EQ(params.addParameter(QStringLiteral("-a"), QStringLiteral("a"), 2, 7, 1), 0);
    EXPECT_EQ(params.addParameter(QStringLiteral("-A"), QStringLiteral("second"), 1, 0, 0), 1);
    EXPECT_EQ(params.count(), 2);
    EXPECT_EQ(params.name(0), QStringLiteral("a"));
    EXPECT_EQ(params.flag(0), 7);

    // The program name is never an option; the first definition of a text wins.
    params.parse({ QStringLiteral("-a"), QStringLiteral("-A"), QStringLiteral("x") });
    EXPECT_EQ(params.isSet(0), 1);
    EXPECT_EQ(params.isSet(1), 0);
    EXPECT_EQ(params.value(0, 0), QStringLiteral("x"));

    for (int bad : { -1, 2, 100 }) {
        EXPECT_EQ(params.isSet(bad), 0);
        EXPECT_EQ(params.valueCount(bad), 0);
        EXPECT_TRUE(params.value(bad, 0).isEmpty());
        EXPECT_TRUE(params.name(bad).isEmpty());
    }
    EXPECT_TRUE(params.value(0, 1).isEmpty());
    EXPECT_TRUE(params.value(0, -1).isEmpty());
    // Nothing to parse is no failure.
    PProgParam none;
    EXPECT_TRUE(none.parse({}));
}
