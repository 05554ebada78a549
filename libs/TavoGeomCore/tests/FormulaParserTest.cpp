#include "TavoGeomCore/generic2d/FParser.h"

#include "TavoGeomCore/generic2d/Expr.h"
#include "TavoGeomCore/generic2d/ExprOperators.h"
#include "TavoGeomCore/generic2d/VarTab.h"
#include "TavoGeomCore/generic2d/Variable.h"

#include <QVariant>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// A scope with a numeric variable WIDTH = 10 and a text variable T = "abc".
class FormulaParserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_scope = new VarTab;
        m_scope->addReference();
        m_width = m_scope->setVariable(QStringLiteral("WIDTH"), QString(), Expr(10.0), -1.0);
        m_text = m_scope->setVariable(QStringLiteral("T"), QString(), Expr(QStringLiteral("abc")), -1.0);
        ASSERT_NE(m_width, nullptr);
        ASSERT_NE(m_text, nullptr);
    }

    void TearDown() override
    {
        setFormulaStrictNames(1);
        setFormulaCompatibilityRetry(false);
        m_scope->releaseReference();
        m_scope->Destroy();
    }

    Expr parse(const QString &text, int mode) const
    {
        switch (mode) {
        case FormulaModeNumeric:
            return parseFormulaInScope(m_scope, text);
        case FormulaModeText:
            return parseTextFormula(m_scope, text);
        case FormulaModeCondition:
            return parseCondition(nullptr, text, m_scope);
        default:
            return parseAssignments(nullptr, text, m_scope);
        }
    }

    VarTab *m_scope = nullptr;
    VariableI *m_width = nullptr;
    VariableI *m_text = nullptr;
};

struct Accepted
{
    const char *text;
    int mode;
    QVariant value;
    const char *printed;
};

TEST_F(FormulaParserTest, AcceptedFormulasEvaluateAndPrint)
{
    const Accepted cases[] = {
        // precedence and associativity
        {"1+2*3", 1, 7.0, "1+2*3"},
        {"(1+2)*3", 1, 9.0, "(1+2)*3"},
        {"10-4-3", 1, 3.0, "10-4-3"},
        {"10-(4-3)", 1, 9.0, "10-(4-3)"},
        {"8/2/2", 1, 2.0, "8/2/2"},
        {"8/(2*2)", 1, 2.0, "8/(2*2)"},
        {"2^3^2", 1, 512.0, "2^3^2"},
        // unary signs: tighter than * /, looser than ^
        {"-2^2", 1, -4.0, "-2^2"},
        {"-2*3", 1, -6.0, "-2*3"},
        {"2*-3", 1, -6.0, "2*-3"},
        {"2^-1", 1, 0.5, "2^(-1)"},
        {"- -2", 1, 2.0, "-(-2)"},
        {"-(1+2)", 1, -3.0, "-(1+2)"},
        // numbers, blanks and line feeds
        {"1.5E+3", 1, 1500.0, "1500"},
        {".5e1\t+\n1", 1, 6.0, "5+1"},
        // lists and conditionals
        {"1, 2, 3", 1, 3.0, "1 , 2 , 3"},
        {"\"a\", 1", 1, 1.0, "\"a\" , 1"},
        {"1 + IF WIDTH > 5 THEN 2 ELSE 3 ENDIF", 1, 3.0, "1+IF WIDTH > 5 THEN 2 ELSE 3 ENDIF"},
        {"IF NOT WIDTH > 5 OR 1 = 2 THEN 2 ENDIF", 1, QVariant(), "IF !WIDTH > 5 | 1 = 2 THEN 2 ENDIF"},
        // variables, case folded, and functions by name
        {"width*2", 1, 20.0, "WIDTH*2"},
        {"-Width^2", 1, -100.0, "-WIDTH^2"},
        {"sin(30)", 1, 0.5, "SIN(30)"},
        {"Sqrt(-9)+abs(-1)", 1, 4.0, "SQRT(-9)+ABS(-1)"},
        {"CVal(\"12\")+1", 1, 13.0, "CVAL(\"12\")+1"},
        {"Contains(T, \"b\")", 1, 1.0, "CONTAINS(T,\"b\")"},
        // texts
        {"\"a\" + 'b' + T", 2, QStringLiteral("abab" "c"), "\"a\"+\"b\"+T"},
        {"Left(\"abcdef\", 2) + UCase(T)", 2, QStringLiteral("abABC"), "LEFT(\"abcdef\",2)+UCASE(T)"},
        {"CSTR(5) + \"x\"", 2, QStringLiteral("5x"), "CSTR(5)+\"x\""},
        {"1, \"a\"", 2, QStringLiteral("a"), "1 , \"a\""},
        {"IF T = \"abc\" THEN \"y\" ELSE \"n\" ENDIF", 2, QStringLiteral("y"), "IF T = \"abc\" THEN \"y\" ELSE \"n\" ENDIF"},
        {"\"\xc3\xa4\"", 2, QString::fromUtf8("\xc3\xa4"), "\"\xc3\xa4\""},
        // conditions
        {"1 < 2 & 3 > 4 | 5 = 5", 3, true, "1 < 2 & 3 > 4 | 5 = 5"},
        {"!1 < 2 & 3 > 2", 3, false, "!1 < 2 & 3 > 2"},
        {"WIDTH.EQ.10 AND 1 != 2", 3, true, "WIDTH = 10 & 1 != 2"},
        {"1 <= 1 & 2 >= 3", 3, false, "1 <= 1 & 2 >= 3"},
        {"\"a\" = \"a\"", 3, true, "\"a\" = \"a\""},
        {"(T != \"x\")", 3, true, "T != \"x\""},
        // a plain list in assignment mode
        {"1 + 2", 4, 3.0, "1+2"},
    };
    for (const Accepted &c : cases) {
        SCOPED_TRACE(c.text);
        const Expr e = parse(QString::fromUtf8(c.text), c.mode);
        ASSERT_TRUE(e.isValid());
        const QVariant value = e.evaluate();
        if (c.value.typeId() == QMetaType::Double)
            EXPECT_NEAR(value.toDouble(), c.value.toDouble(), 1e-9);
        else if (c.value.isValid())
            EXPECT_EQ(value, c.value);
        else
            EXPECT_FALSE(value.isValid());
        EXPECT_EQ(e.toString(), QString::fromUtf8(c.printed));
    }
}

TEST_F(FormulaParserTest, RejectedFormulasGiveAnEmptyExpr)
{
    const struct
    {
        const char *text;
        int mode;
    } cases[] = {
        {"", 1}, {"   ", 2}, {"", 3}, {" ", 4}, {"1,", 1},
        // scanner: no such number, unclosed or doubled quotes, stray bytes
        {"1.", 1}, {"1.2.3", 1}, {"2a", 1}, {"1e", 1},
        {"'it''s'", 2}, {"\"abc", 2}, {"'abc", 2}, {"1 # 2", 1}, {"1 ; 2", 1},
        {"1\r\n+2", 1}, {"\xc3\xa4", 1}, {"_x", 1}, {"WIDTH@", 1}, {"a : = 1", 4},
        // grammar: chains, doubled operators, mixed kinds
        {"1 == 1", 3}, {"1 <> 2", 3}, {"1 && 1", 3}, {"1 < 2 < 3", 3}, {"1 = 1 = 1", 3},
        {"1 + \"a\"", 2}, {"\"a\" = 1", 3}, {"\"a\" < \"b\"", 3},
        {"IF 1 > 0 THEN 1 ELSE \"a\" ENDIF", 2}, {"1 +* 2", 1}, {"(1", 1}, {"1)", 1},
        // the mode decides the top level
        {"1, \"a\"", 1}, {"\"a\"", 1}, {"1 < 2", 1}, {"1", 3}, {"A := 1", 1},
        // names: unknown, lower-case keywords, function without call
        {"FOO + 1", 1}, {"if 1 > 0 then 1 endif", 1}, {"sin + 1", 1},
        // calls: unknown, empty, wrong count or argument kind
        {"NOSUCH(1)", 1}, {"sin()", 1}, {"sin(1, 2)", 1}, {"sin(\"a\")", 1},
        {"Left(\"abc\")", 2}, {"Left(1, 2)", 2}, {"CVal(1)", 1}, {"T + 1", 1},
        // shape points need a database
        {"REFX[1,1]", 1}, {"REFY[2.7, 1.9] + 1", 4}, {"REFX[1,1]", 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_FALSE(parse(QString::fromUtf8(c.text), c.mode).isValid());
    }
    EXPECT_EQ(m_scope->count(), 2);
}

TEST_F(FormulaParserTest, ModesAcceptTheirTopLevelForms)
{
    const Expr list = parse(QStringLiteral("1, 2, 3"), FormulaModeNumeric);
    ASSERT_TRUE(list.isValid());
    // Lists nest to the left.
    auto *outer = dynamic_cast<ExprNodeKomma *>(list.root());
    ASSERT_NE(outer, nullptr);
    EXPECT_NE(dynamic_cast<ExprNodeKomma *>(outer->child(0).root()), nullptr);
    EXPECT_NE(dynamic_cast<ExprNodeConst *>(outer->child(1).root()), nullptr);

    EXPECT_TRUE(parse(QStringLiteral("\"a\" + \"b\""), FormulaModeText).isValid());
    EXPECT_TRUE(parse(QStringLiteral("1 + 2"), FormulaModeText).isValid());
    EXPECT_TRUE(parse(QStringLiteral("\"a\" = \"b\""), FormulaModeCondition).isValid());

    // Assignments set variables without an expression when evaluated.
    VariableI *a = m_scope->setVariable(QStringLiteral("A"), QString(), Expr(), -1.0);
    VariableI *b = m_scope->setVariable(QStringLiteral("B"), QString(), Expr(), -1.0);
    const Expr assignments = parse(QStringLiteral("a := 1, B := WIDTH + 3"), FormulaModeAssignments);
    ASSERT_TRUE(assignments.isValid());
    EXPECT_EQ(assignments.toString(), QStringLiteral("A:=1 , B:=WIDTH+3"));
    EXPECT_DOUBLE_EQ(assignments.getValue(), 13.0);
    EXPECT_DOUBLE_EQ(a->value().toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(b->value().toDouble(), 13.0);
    EXPECT_FALSE(parse(QStringLiteral("A := 1, 2"), FormulaModeAssignments).isValid());
    EXPECT_FALSE(parse(QStringLiteral("T := 1"), FormulaModeAssignments).isValid());
    // In strict mode an unknown assignment target is refused.
    EXPECT_FALSE(parse(QStringLiteral("C := 1"), FormulaModeAssignments).isValid());
}

TEST_F(FormulaParserTest, NamesResolveCaseInsensitivelyInTheScope)
{
    const Expr lower = parseFormulaInScope(m_scope, QStringLiteral("width + 1"));
    const Expr upper = parseFormulaInScope(m_scope, QStringLiteral("WIDTH + 1"));
    ASSERT_TRUE(lower.isValid());
    EXPECT_TRUE(lower.isEqual(upper));
    EXPECT_TRUE(lower.dependsOn(m_width));

    // Without a scope every plain name stays unresolved; calls still work.
    EXPECT_FALSE(parseFormulaInScope(nullptr, QStringLiteral("WIDTH")).isValid());
    EXPECT_DOUBLE_EQ(parseFormulaInScope(nullptr, QStringLiteral("abs(-2)")).getValue(), 2.0);

    // A variable named like a function is a variable unless "(" follows.
    m_scope->setVariable(QStringLiteral("SIN"), QString(), Expr(4.0), -1.0);
    EXPECT_DOUBLE_EQ(parseFormulaInScope(m_scope, QStringLiteral("sin + sin(90)")).getValue(), 5.0);
}

TEST_F(FormulaParserTest, StrictNamesDecideWhetherUnknownNamesAreCreated)
{
    EXPECT_FALSE(parseFormulaInScope(m_scope, QStringLiteral("foo + 1")).isValid());
    EXPECT_EQ(m_scope->getVariable(QStringLiteral("FOO")), nullptr);

    EXPECT_EQ(setFormulaStrictNames(0), 1);
    const Expr e = parseAssignments(nullptr, QStringLiteral("bar := foo + 1"), m_scope);
    EXPECT_EQ(setFormulaStrictNames(1), 0);
    ASSERT_TRUE(e.isValid());
    VariableI *foo = m_scope->getVariable(QStringLiteral("FOO"));
    VariableI *bar = m_scope->getVariable(QStringLiteral("BAR"));
    ASSERT_NE(foo, nullptr);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(foo->name(), QStringLiteral("FOO"));
    EXPECT_EQ(foo->description(), QStringLiteral("(automatic)"));
    EXPECT_EQ(e.toString(), QStringLiteral("BAR:=FOO+1"));
    // The table refuses the name IF even when names are created.
    setFormulaStrictNames(0);
    EXPECT_FALSE(parseAssignments(nullptr, QStringLiteral("if := 1"), m_scope).isValid());
}

TEST_F(FormulaParserTest, CompatibilityRetryReadsTextVariablesAsZero)
{
    EXPECT_FALSE(parseFormulaInScope(m_scope, QStringLiteral("T + 1")).isValid());
    setFormulaCompatibilityRetry(true);
    const Expr e = parseFormulaInScope(m_scope, QStringLiteral("T + 1"));
    ASSERT_TRUE(e.isValid());
    EXPECT_DOUBLE_EQ(e.getValue(), 1.0);
    // Texts that parse the first time keep their text variables.
    EXPECT_EQ(parseTextFormula(m_scope, QStringLiteral("T + \"!\"")).evaluate(), QStringLiteral("abc!"));
}

TEST_F(FormulaParserTest, NestingIsLimitedByTheParseStack)
{
    const auto nested = [](int depth, const QString &open, const QString &close) {
        return open.repeated(depth) + QStringLiteral("2") + close.repeated(depth);
    };
    const QString paren = QStringLiteral("("), closing = QStringLiteral(")");
    EXPECT_DOUBLE_EQ(parseFormulaInScope(m_scope, nested(76, paren, closing)).getValue(), 2.0);
    EXPECT_FALSE(parseFormulaInScope(m_scope, nested(77, paren, closing)).isValid());

    const QString minus = QStringLiteral("-");
    EXPECT_DOUBLE_EQ(parseFormulaInScope(m_scope, nested(77, minus, QString())).getValue(), -2.0);
    EXPECT_FALSE(parseFormulaInScope(m_scope, nested(78, minus, QString())).isValid());

    const auto powers = [](int count) { return QStringLiteral("1^").repeated(count) + QStringLiteral("1"); };
    EXPECT_TRUE(parseFormulaInScope(m_scope, powers(38)).isValid());
    EXPECT_FALSE(parseFormulaInScope(m_scope, powers(39)).isValid());

    // Far deeper input fails the same way, and the thread's parser goes on.
    EXPECT_FALSE(parseFormulaInScope(m_scope, nested(100000, paren, closing)).isValid());
    EXPECT_DOUBLE_EQ(parseFormulaInScope(m_scope, QStringLiteral("WIDTH")).getValue(), 10.0);
}

TEST_F(FormulaParserTest, ReadAheadOfAFailedParseDoesNotLeakIntoTheNext)
{
    // "sin" is looked ahead of and the parse fails behind it.
    EXPECT_FALSE(parseFormulaInScope(m_scope, QStringLiteral("1 sin 2")).isValid());
    EXPECT_FALSE(parseFormulaInScope(m_scope, QStringLiteral("sin(")).isValid());
    EXPECT_DOUBLE_EQ(parseFormulaInScope(m_scope, QStringLiteral("7")).getValue(), 7.0);
}

// A table whose lookups parse formulas of their own, as a receiver of the
// events of a created variable might.
class ReparsingTable : public VarTab
{
public:
    VariableI *getVariable(const QString &name, bool flag) override
    {
        nestedValues.append(parseFormulaInScope(nullptr, QStringLiteral("2+3*abs(-1)")).getValue());
        return VarTab::getVariable(name, flag);
    }

    QList<double> nestedValues;
};

TEST(FormulaParserNestingTest, ALookupMayParseAgainOnTheSameThread)
{
    auto *scope = new ReparsingTable;
    scope->addReference();
    scope->setVariable(QStringLiteral("W"), QString(), Expr(4.0), -1.0);
    scope->nestedValues.clear();
    {
        // Released before the table, which deletes only unreferenced variables.
        const Expr e = parseFormulaInScope(scope, QStringLiteral("w + sin(30) + w"));
        EXPECT_DOUBLE_EQ(e.getValue(), 8.5);
    }
    EXPECT_EQ(scope->nestedValues, QList<double>({5.0, 5.0, 5.0, 5.0}));
    scope->releaseReference();
    scope->Destroy();
}

TEST(FormulaParserThreadsTest, ThreadsParseWithTheirOwnParsers)
{
    constexpr int threadCount = 4;
    std::atomic<int> failures{0};
    std::atomic<int> started{0};
    std::vector<FParser *> parsers(threadCount, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([t, &failures, &started, &parsers] {
            parsers[t] = FParser::instance();
            // All parsers exist at once, so their addresses must differ.
            ++started;
            while (started.load() < threadCount)
                std::this_thread::yield();
            auto *scope = new VarTab;
            scope->addReference();
            scope->setVariable(QStringLiteral("X"), QString(), Expr(double(t)), -1.0);
            for (int i = 0; i < 300; ++i) {
                const Expr e = parseFormulaInScope(scope, QStringLiteral("x*1000 + %1 - sin(0)").arg(i));
                if (!e.isValid() || e.getValue() != t * 1000.0 + i)
                    ++failures;
                if (parseFormulaInScope(scope, QStringLiteral("x +")).isValid())
                    ++failures;
            }
            scope->releaseReference();
            scope->Destroy();
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    for (int t = 0; t < threadCount; ++t)
        for (int u = t + 1; u < threadCount; ++u)
            EXPECT_NE(parsers[t], parsers[u]);
}

} // namespace
