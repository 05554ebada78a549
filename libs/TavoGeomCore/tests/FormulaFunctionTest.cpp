#include "TavoGeomCore/generic2d/ExprNodeFunction.h"
#include "TavoGeomCore/generic2d/ExprOperators.h"
#include "TavoGeomCore/generic2d/VarTab.h"
#include "TavoGeomCore/generic2d/Variable.h"
#include "TavoGeomCore/generic2d/GenFunctionDesc.h"

#include "TavoCore/tests/PMessageTestUtil.h"

#include <QVariant>

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace {

QVariant call(const char *name, const QVariantList &arguments)
{
    GenFunctionDescC *function = findFunction(QString::fromLatin1(name));
    if (!function) {
        ADD_FAILURE() << "no function " << name;
        return QVariant();
    }
    return function->evaluate(arguments);
}

// An invalid expected value stands for the empty result.
void expectValue(const QVariant &expected, const QVariant &actual, const std::string &what)
{
    if (!expected.isValid()) {
        EXPECT_FALSE(actual.isValid()) << what << " gave " << actual.toString().toStdString();
        return;
    }
    EXPECT_EQ(expected.metaType(), actual.metaType()) << what;
    EXPECT_EQ(expected, actual) << what << " gave '" << actual.toString().toStdString() << "'";
}

struct Case {
    const char *name;
    QVariantList arguments;
    QVariant expected;
};

void runCases(const std::vector<Case> &cases)
{
    for (const Case &c : cases) {
        QStringList args;
        for (const QVariant &a : c.arguments)
            args << a.toString();
        expectValue(c.expected, call(c.name, c.arguments),
            std::string(c.name) + "(" + args.join(QLatin1Char('|')).toStdString() + ")");
    }
}

} // namespace

TEST(FormulaFunctionTest, NumericFunctionsWorkInDegreesAndAvoidPolesAndDomainErrors)
{
    const struct {
        const char *name;
        double x;
        double expected;
    } cases[] = {
        {"sin", 30, 0.5},
        {"cos", 60, 0.5},
        {"tan", 45, 1},
        {"tan", 90, 1e100},
        {"tan", 270, -1e100},
        {"cot", 0, 1e100},
        {"cot", 180, -1e100},
        {"cot", 45, 1},
        {"asin", 2, 90},
        {"asin", 0.5, 30},
        {"acos", -3, 180},
        {"atan", 1, 45},
        {"cut", -0.5, -1},
        {"cut", -2.5, -3},
        {"cut", 2.9, 2},
        {"rnd", -0.5, 0},
        {"rnd", 2.5, 3},
        {"rnd", -2.5, -2},
        {"abs", -4, 4},
        {"sqrt", -9, 3},
        {"sqrt", 16, 4},
        {"sgn", 0, 1},
        {"sgn", -0.1, -1},
    };
    for (const auto &c : cases) {
        UnFunction *f = findUnaryFunction(QString::fromLatin1(c.name));
        ASSERT_TRUE(f) << c.name;
        const double tolerance = std::fabs(c.expected) * 1e-12 + 1e-12;
        EXPECT_NEAR(c.expected, f->apply(c.x), tolerance) << c.name << "(" << c.x << ")";
        const QVariant value = f->evaluate({c.x});
        EXPECT_EQ(QMetaType::Double, value.typeId()) << c.name;
        EXPECT_NEAR(c.expected, value.toDouble(), tolerance) << c.name << "(" << c.x << ")";
    }

    // Arguments convert themselves: a number text reads as its number, other
    // texts and missing arguments as 0.
    EXPECT_NEAR(0.5, call("sin", {QStringLiteral("30")}).toDouble(), 1e-12);
    EXPECT_EQ(QVariant(0.0), call("sin", {QStringLiteral("abc")}));
    EXPECT_EQ(QVariant(1.0), call("cos", {}));
}

TEST(FormulaFunctionTest, KfixKeepsOnePendingFlagPerThread)
{
    // A fresh thread starts without a pending flag; other values than -1, 0
    // and 1 are answered but not stored.
    std::vector<double> seen;
    std::thread([&] {
        const GenFunctionDescC *f = findFunction(QStringLiteral("kfix"));
        for (double x : {1.0, 0.5, -1.0, -1.0, 0.0})
            seen.push_back(f->evaluate({x}).toDouble());
        // The pending 0 of this thread is not seen by another one.
        std::thread([&] { seen.push_back(kfix(-1)); }).join();
        seen.push_back(kfix(-1));
    }).join();
    EXPECT_EQ((std::vector<double>{-1, 1, 1, -1, -1, -1, 0}), seen);
}

TEST(FormulaFunctionTest, TableHoldsEveryBuiltInFunctionWithItsTypes)
{
    const int N = GenFunctionDescC::NumberType;
    const int T = GenFunctionDescC::TextType;
    const struct {
        const char *name;
        int result;
        QList<int> arguments;
    } table[] = {
        {"KFIX", N, {N}},
        {"SIN", N, {N}},
        {"COS", N, {N}},
        {"TAN", N, {N}},
        {"COT", N, {N}},
        {"ASIN", N, {N}},
        {"ACOS", N, {N}},
        {"ATAN", N, {N}},
        {"CUT", N, {N}},
        {"RND", N, {N}},
        {"ABS", N, {N}},
        {"SQRT", N, {N}},
        {"SGN", N, {N}},
        {"CSTR", T, {N}},
        {"CVAL", N, {T}},
        {"LEFT", T, {T, N}},
        {"RIGHT", T, {T, N}},
        {"MID", T, {T, N, N}},
        {"CONTAINS", N, {T, T}},
        {"INDEX", N, {T, T}},
        {"LCASE", T, {T}},
        {"UCASE", T, {T}},
        {"TOK", T, {T, T, N}},
        {"QTOK", T, {T, T, T, N}},
        {"NTOK", N, {T, T}},
        {"NQTOK", N, {T, T, T}},
        {"FORMATSTR", T, {T, T}},
        {"FORMATVAL", T, {T, N}},
        {"GETTHREADTEXT", T, {N, T, T, N, T}},
        {"GETTHREADVALUE", N, {N, T, T, N, T}},
    };
    for (const auto &entry : table) {
        const QString name = QString::fromLatin1(entry.name);
        GenFunctionDescC *f = findFunction(name);
        ASSERT_TRUE(f) << entry.name;
        EXPECT_EQ(name, f->name());
        EXPECT_EQ(entry.result, f->resultType()) << entry.name;
        EXPECT_EQ(entry.arguments, f->argumentTypes()) << entry.name;
        // Any spelling finds the same descriptor.
        EXPECT_EQ(f, findFunction(name.toLower()));
        EXPECT_EQ(bool(dynamic_cast<UnFunction *>(f)), entry.arguments == QList<int>{N} && entry.result == N);
    }
    EXPECT_EQ(findFunction(QStringLiteral("sin")), findFunction(QStringLiteral("Sin")));
    EXPECT_EQ(nullptr, findFunction(QStringLiteral("NOSUCHFUNCTION")));
    EXPECT_EQ(nullptr, findFunction(QString()));
    // Only numeric functions of one number are unary.
    EXPECT_TRUE(findFunction(QStringLiteral("LEFT")));
    EXPECT_EQ(nullptr, findUnaryFunction(QStringLiteral("LEFT")));
    EXPECT_EQ(nullptr, findUnaryFunction(QStringLiteral("NOSUCHFUNCTION")));
}

TEST(FormulaFunctionTest, UnaryLookupOfKfixWarnsEveryTime)
{
    ShownMessages shown;
    EXPECT_TRUE(findUnaryFunction(QStringLiteral("KFIX")));
    EXPECT_TRUE(findUnaryFunction(QStringLiteral("kFix")));
    EXPECT_TRUE(findUnaryFunction(QStringLiteral("SIN")));
    EXPECT_TRUE(findFunction(QStringLiteral("kfix")));
    const QString warning
        = QStringLiteral("WARNUNG: Funktion KFIX verwendet. Diese Funktion wird nicht mehr unterstützt!");
    EXPECT_EQ((QStringList{warning, warning}), shown.texts);
}

namespace {

// The table outlives the test, so the count of live objects must too.
int aliveCounted = 0;

class CountedFunction : public GenFunctionDescC
{
public:
    explicit CountedFunction(const char *name)
        : GenFunctionDescC(QString::fromLatin1(name), TextType, {})
    {
        ++aliveCounted;
    }
    ~CountedFunction() override { --aliveCounted; }
    QVariant evaluate(const QVariantList &) const override { return name(); }
};

} // namespace

TEST(FormulaFunctionTest, RegisteringReplacesAnEntryOfTheSameNameAndReleasesTheOld)
{
    const int aliveBefore = aliveCounted;
    CountedFunction *first = new CountedFunction("testReplaced");
    registerFunction(first);
    EXPECT_EQ(first, findFunction(QStringLiteral("TESTREPLACED")));
    EXPECT_EQ(1, first->referenceCount());

    // A node still using the old descriptor keeps it alive past the replacement.
    refHandle<GenFunctionDescC> user(first);
    registerFunction(new CountedFunction("TestReplaced"));
    EXPECT_EQ(aliveBefore + 2, aliveCounted);
    EXPECT_NE(first, findFunction(QStringLiteral("testreplaced")));
    user.reset();
    EXPECT_EQ(aliveBefore + 1, aliveCounted);
    EXPECT_EQ(QVariant(QStringLiteral("TESTREPLACED")), call("TestReplaced", {}));
}

TEST(FormulaFunctionTest, TextFunctionsConvertAndCut)
{
    const QString abc = QStringLiteral("abc");
    runCases({
        {"CSTR", {1.0 / 3.0}, QStringLiteral("0.33333333333333")},
        {"CSTR", {1e20}, QStringLiteral("1e+20")},
        {"CSTR", {2.5}, QStringLiteral("2.5")},
        {"CVAL", {QStringLiteral("2.5")}, 2.5},
        {"CVAL", {QStringLiteral(" -3 ")}, -3.0},
        {"CVAL", {QStringLiteral("x2")}, 0.0},
        {"CVAL", {QString()}, 0.0},
        // A count equal to the length gives nothing; one less all but one.
        {"LEFT", {abc, 2}, QStringLiteral("ab")},
        {"LEFT", {abc, 3}, QString()},
        {"LEFT", {abc, 0}, QString()},
        {"LEFT", {abc, -1}, QString()},
        {"LEFT", {abc, 1.9}, QStringLiteral("a")},
        {"RIGHT", {abc, 2}, QStringLiteral("bc")},
        {"RIGHT", {abc, 3}, QString()},
        {"RIGHT", {abc, 1e300}, QString()},
        {"MID", {abc, 0, 3}, abc},
        {"MID", {abc, 1, 1}, QStringLiteral("b")},
        {"MID", {abc, 1, 3}, QString()},
        {"MID", {abc, 1, -1}, QStringLiteral("bc")},
        {"MID", {abc, 3, 0}, QString()},
        {"MID", {abc, -1, 1}, QString()},
        {"MID", {abc, 2, 2147483647.0}, QString()},
        {"CONTAINS", {abc, QStringLiteral("bc")}, true},
        {"CONTAINS", {abc, QStringLiteral("BC")}, false},
        {"INDEX", {abc, QStringLiteral("c")}, 2},
        {"INDEX", {abc, QStringLiteral("C")}, -1},
        {"LCASE", {QStringLiteral("ÄbC")}, QStringLiteral("äbc")},
        {"UCASE", {QStringLiteral("äbc")}, QStringLiteral("ÄBC")},
        // Too few arguments read as empty values and never crash.
        {"LEFT", {}, QString()},
        {"MID", {abc}, QString()},
    });
}

TEST(FormulaFunctionTest, TokenFunctionsSplitQuotedFields)
{
    const QString three = QStringLiteral("a, \"b,c\" ,d");
    const QString comma = QStringLiteral(",");
    runCases({
        {"TOK", {three, comma, 0}, QStringLiteral("a")},
        {"TOK", {three, comma, 1}, QStringLiteral("b,c")},
        {"TOK", {three, comma, -1}, QStringLiteral("d")},
        {"TOK", {three, comma, 3}, QVariant()},
        {"TOK", {three, comma, -2}, QVariant()},
        {"TOK", {QString(), comma, -1}, QVariant()},
        {"TOK", {QStringLiteral("a;b"), QStringLiteral(";x"), 1}, QStringLiteral("b")},
        // No separator: the whole text, trimmed, is the one field.
        {"TOK", {QStringLiteral(" a,b "), QString(), 0}, QStringLiteral("a,b")},
        {"TOK", {QStringLiteral(" a,b "), QString(), -1}, QStringLiteral("a,b")},
        {"TOK", {QStringLiteral("\"say \"\"hi\"\"\",x"), comma, 0}, QStringLiteral("say \"hi\"")},
        {"NTOK", {three, comma}, 3},
        {"NTOK", {QStringLiteral("a,b,"), comma}, 2},
        {"NTOK", {QStringLiteral("a,,b"), comma}, 3},
        {"NTOK", {QString(), comma}, 0},
        {"QTOK", {QStringLiteral("'x;y';z"), QStringLiteral(";"), QStringLiteral("'"), 0}, QStringLiteral("x;y")},
        {"QTOK", {QStringLiteral("'x;y';z"), QStringLiteral(";"), QStringLiteral("'"), 1}, QStringLiteral("z")},
        // Without a quote character quotes are plain text.
        {"QTOK", {QStringLiteral("\"x;y\""), QStringLiteral(";"), QString(), 0}, QStringLiteral("\"x")},
        {"NQTOK", {QStringLiteral("'x;y';z"), QStringLiteral(";"), QStringLiteral("'")}, 2},
        {"NQTOK", {QStringLiteral("'x;y';z"), QStringLiteral(";"), QStringLiteral("\"")}, 3},
    });
}

TEST(FormulaFunctionTest, FormatFunctionsPadToTheWidth)
{
    const auto s = [](const char *text) { return QString::fromUtf8(text); };
    runCases({
        {"FORMATVAL", {s("05d"), 42.9}, s("00042")},
        {"FORMATVAL", {s("5d"), -42.9}, s("  -42")},
        {"FORMATVAL", {s("05d"), -42.9}, s("-0042")},
        {"FORMATVAL", {s("8.3s"), 3.14159265}, s(" 3.14159")},
        {"FORMATVAL", {s("8.2f"), 3.14159}, s("    3.14")},
        {"FORMATVAL", {s("010.3lf"), 2.5}, s("000002.500")},
        {"FORMATVAL", {s("08f"), 1.5}, s("1.500000")},
        {"FORMATVAL", {s("2.1f"), 12345.678}, s("12345.7")},
        {"FORMATVAL", {s("3d"), 1e300}, s("2147483647")},
        {"FORMATSTR", {s("6s"), s("abc")}, s("   abc")},
        {"FORMATSTR", {s("06s"), s("abc")}, s("   abc")},
        {"FORMATSTR", {s("2s"), s("abcdef")}, s("abcdef")},
        {"FORMATSTR", {s("4d"), s("17")}, s("  17")},
        {"FORMATSTR", {s("4d"), s("17.5")}, s("   0")},
        {"FORMATSTR", {s("06.1f"), s("-2.24")}, s("-002.2")},
        {"FORMATSTR", {s("5.1f"), s("x")}, s("  0.0")},
        // Formats that are not accepted.
        {"FORMATVAL", {s("%5d"), 1.0}, QVariant()},
        {"FORMATVAL", {s("5D"), 1.0}, QVariant()},
        {"FORMATVAL", {s("5.2x"), 1.0}, QVariant()},
        {"FORMATVAL", {s("d"), 1.0}, QVariant()},
        {"FORMATVAL", {s("005d"), 1.0}, QVariant()},
        {"FORMATVAL", {s("5.d"), 1.0}, QVariant()},
        {"FORMATVAL", {s("5dd"), 1.0}, QVariant()},
        {"FORMATVAL", {s(""), 1.0}, QVariant()},
        {"FORMATSTR", {s("5ls "), s("x")}, QVariant()},
        // A width from a formula text must not make us allocate without bound.
        {"FORMATSTR", {s("2000000000s"), s("x")}, QVariant()},
        {"FORMATVAL", {s("5.99999999999f"), 1.0}, QVariant()},
    });
}

TEST(FormulaFunctionTest, ThreadFunctionsGiveEmptyValuesForUnknownNorms)
{
    const QVariantList arguments{10.0, QStringLiteral("NO SUCH NORM"), QString(), 0.0, QStringLiteral("NN")};
    EXPECT_FALSE(call("GETTHREADTEXT", arguments).isValid());
    EXPECT_FALSE(call("GETTHREADVALUE", arguments).isValid());
}

// ---------------------------------------------------------------------------
// Function nodes

namespace {

Expr genCall(const char *name, const QList<Expr> &arguments)
{
    auto *node = new ExprNodeGenFunction(findFunction(QString::fromLatin1(name)));
    for (const Expr &a : arguments)
        node->addChild(a);
    return Expr(node);
}

Expr unaryCall(const char *name, const Expr &argument)
{
    return Expr(new ExprNodeFunction(findUnaryFunction(QString::fromLatin1(name)), argument));
}

} // namespace

TEST(FormulaFunctionTest, FunctionNodesEvaluateAndPrintTheirCalls)
{
    const Expr sine = unaryCall("sin", Expr(30.0));
    EXPECT_EQ(QMetaType::Double, sine.evaluate().typeId());
    EXPECT_NEAR(0.5, sine.getValue(), 1e-12);
    EXPECT_EQ(QStringLiteral("SIN(30)"), sine.toString());
    EXPECT_TRUE(sine.isNumeric());
    // A text argument reads as its number, or 0; the result stays a double.
    EXPECT_EQ(QVariant(0.0), unaryCall("sin", Expr(QStringLiteral("abc"))).evaluate());
    EXPECT_EQ(QVariant(0.0), unaryCall("sin", Expr()).evaluate());

    const Expr left = genCall("Left", {Expr(QStringLiteral("abc")), Expr(2.0)});
    EXPECT_EQ(QVariant(QStringLiteral("ab")), left.evaluate());
    EXPECT_EQ(QStringLiteral("LEFT(\"abc\",2)"), left.toString());
    EXPECT_TRUE(left.isString());
    EXPECT_EQ(
        QStringLiteral("CSTR(SIN(30)*2)"), genCall("cstr", {unaryCall("sin", Expr(30.0)) *= Expr(2.0)}).toString());

    // A text that is no number, and an empty result, are 1e300 as numbers.
    EXPECT_EQ(1e300, left.getValue());
    const Expr thread = genCall("GETTHREADVALUE",
        {Expr(10.0), Expr(QStringLiteral("M")), Expr(QString()), Expr(0.0), Expr(QStringLiteral("KDA"))});
    EXPECT_FALSE(thread.evaluate().isValid());
    EXPECT_EQ(1e300, thread.getValue());
    EXPECT_EQ(QStringLiteral("GETTHREADVALUE(10,\"M\",\"\",0,\"KDA\")"), thread.toString());
}

namespace {

class ListFunction : public GenFunctionDescC
{
public:
    ListFunction()
        : GenFunctionDescC(QStringLiteral("F"), TextType, {})
    {
    }
    QVariant evaluate(const QVariantList &arguments) const override
    {
        QStringList texts;
        for (const QVariant &a : arguments)
            texts << (a.isValid() ? a.toString() : QStringLiteral("?"));
        return texts.join(QLatin1Char(';'));
    }
};

} // namespace

TEST(FormulaFunctionTest, GeneralCallsHandArgumentsInOrderWithoutConverting)
{
    auto *node = new ExprNodeGenFunction;
    node->setFunction(new ListFunction);
    Expr call(node);
    EXPECT_EQ(QStringLiteral("F()"), call.toString());
    EXPECT_EQ(QVariant(QString()), call.evaluate());

    node->addChild(Expr(QStringLiteral("a")));
    node->addChild(Expr(-2.5));
    node->addChild(Expr(new ExprNodeIF(Expr(0.0), Expr(1.0))));
    EXPECT_EQ(QStringLiteral("F(\"a\",-2.5,IF 0 THEN 1 ENDIF)"), call.toString());
    EXPECT_EQ(QVariant(QStringLiteral("a;-2.5;?")), call.evaluate());
}

TEST(FormulaFunctionTest, ArgumentTypesMustFitTheDescriptor)
{
    GenFunctionDescC *left = findFunction(QStringLiteral("LEFT"));
    const Expr text(QStringLiteral("abc"));
    const Expr number(2.0);
    const Expr textCall = genCall("CSTR", {number});
    const struct {
        QList<Expr> arguments;
        bool fits;
    } cases[] = {
        {{text, number}, true}, {{textCall, number}, true},
        {{text, textCall}, false}, // a text where a number is declared
        {{number, number}, false}, // a number where a text is declared
        {{text}, false}, {{text, number, number}, false}, {{}, false},
        {{text, Expr()}, true},    // an empty argument has no type: not a text
        {{Expr(), number}, false}, // ... so it cannot stand for one
    };
    for (const auto &c : cases) {
        ExprNodeGenFunction node;
        node.addReference();
        for (const Expr &a : c.arguments)
            node.addChild(a);
        EXPECT_EQ(c.fits, node.argumentTypesMatch(left)) << node.childCount() << " arguments";
        EXPECT_FALSE(node.argumentTypesMatch(nullptr));
        node.releaseReference();
    }
}

TEST(FormulaFunctionTest, NodesShareTheirDescriptorAndCopyTheirArguments)
{
    UnFunction *sine = findUnaryFunction(QStringLiteral("SIN"));
    const int before = sine->referenceCount();
    const Expr original = unaryCall("SIN", exprSum(Expr(10.0), Expr(20.0)));
    EXPECT_EQ(sine, static_cast<ExprNodeFunction *>(original.root())->function());
    EXPECT_EQ(before + 1, sine->referenceCount());

    Expr copy;
    copy.copyFrom(original);
    EXPECT_NE(original.root(), copy.root());
    EXPECT_EQ(sine, static_cast<ExprNodeFunction *>(copy.root())->function());
    EXPECT_NE(static_cast<ExprNodeFunction *>(original.root())->operand().root(),
        static_cast<ExprNodeFunction *>(copy.root())->operand().root());
    EXPECT_EQ(before + 2, sine->referenceCount());
    EXPECT_TRUE(original.isEqual(copy));
    EXPECT_EQ(original.toString(), copy.toString());
    EXPECT_FALSE(original.isEqual(unaryCall("COS", exprSum(Expr(10.0), Expr(20.0)))));
    EXPECT_FALSE(original.isEqual(unaryCall("SIN", exprSum(Expr(10.0), Expr(21.0)))));

    const Expr general = genCall("LEFT", {Expr(QStringLiteral("abc")), Expr(2.0)});
    Expr generalCopy;
    generalCopy.copyFrom(general);
    EXPECT_TRUE(general.isEqual(generalCopy));
    EXPECT_EQ(QVariant(QStringLiteral("ab")), generalCopy.evaluate());
    EXPECT_FALSE(general.isEqual(genCall("RIGHT", {Expr(QStringLiteral("abc")), Expr(2.0)})));

    copy.clear();
    EXPECT_EQ(before + 1, sine->referenceCount());
}

TEST(FormulaFunctionTest, CallsFollowTheirVariablesAndRescaleLengthsOutsideAngles)
{
    VarTab *table = new VarTab;
    table->addReference();
    VariableI *l = table->getOrCreateVariable(QStringLiteral("L"), QString());
    VariableI *m = table->getOrCreateVariable(QStringLiteral("M"), QString());
    l->setValue(30);
    m->setValue(1);

    // The formulas let go of the variables before the table deletes them.
    {
        const Expr sine = unaryCall("SIN", Expr(l));
        EXPECT_TRUE(sine.dependsOn(l));
        EXPECT_FALSE(sine.dependsOn(m));
        EXPECT_NEAR(0.5, sine.getValue(), 1e-12);
        l->setValue(90);
        EXPECT_NEAR(1.0, sine.getValue(), 1e-12);
        const Expr cut = genCall("LEFT", {Expr(QStringLiteral("abcdef")), Expr(m)});
        EXPECT_TRUE(cut.dependsOn(m));
        EXPECT_EQ(QVariant(QStringLiteral("a")), cut.evaluate());

        const QSet<QString> names{QStringLiteral("L"), QStringLiteral("M")};
        const auto ratio = [&] { return Expr(new ExprNodeDivide(Expr(l), Expr(m))); };
        const struct {
            Expr expression;
            int mode;
            const char *scaled;
        } cases[] = {
            // An angle argument keeps its lengths; the sine of a length stays a length.
            {unaryCall("SIN", Expr(l)), 2, "SIN(L)*2"},
            {unaryCall("COS", Expr(l)), 0, "COS(L)"},
            // The inverse functions take a ratio of lengths, even inside an angle.
            {unaryCall("ATAN", ratio()), 1, "ATAN(L/2/(M/2))"},
            {unaryCall("ASIN", ratio()), 0, "ASIN(L/2/(M/2))"},
            // Other functions rescale their argument as any composite does.
            {unaryCall("ABS", Expr(l)), 2, "ABS(L/2)*2"},
            {unaryCall("ABS", Expr(l)), 0, "ABS(L)"},
        };
        for (const auto &c : cases) {
            Expr e = c.expression;
            e.scaleLengths(Expr(2.0), names, c.mode);
            EXPECT_EQ(QString::fromLatin1(c.scaled), e.toString()) << c.expression.toString().toStdString();
        }
    }
    table->releaseReference();
    table->Destroy();
}
