#pragma once
// The formula parser: the public parse functions and the parser classes behind
// them. A formula text becomes an Expr; a text that is not accepted gives an
// empty Expr. Every thread parses with its own FParser.

#include "TavoGeomCore/generic2d/Expr.h"

#include <QString>

#include <deque>

class GenericDatabase;
class Shape;
class VariableI;
class VarTabI;

// Numeric list (exprlist), text list (sexprlist or exprlist, no shape
// references), condition (boolexpr), assignment list (assignmentlist or
// exprlist).
enum FormulaMode {
    FormulaModeNumeric = 1,
    FormulaModeText = 2,
    FormulaModeCondition = 3,
    FormulaModeAssignments = 4,
};

// Token codes shared by the scanner, the front end and the grammar. Single
// characters are their own code.
namespace FormulaToken {
enum Code : int {
    End = 0,
    Error = 256,
    ZAHL = 258,
    STRING,
    STRFUNC,
    REALFUNC,
    STRVAR,
    REALVAR,
    NAME,
    IF,
    THEN,
    ELSE,
    ENDIF,
    REFX,
    REFY,
    ASSIGN,
    GT,
    GE,
    LT,
    LE,
    NE,
    EQ,
    NEG, // precedence of the unary minus only
};
}

// The value of a token or of a grammar symbol: tokens carry a number or a
// text, nonterminals an expression.
struct FormulaValue
{
    enum Kind { Number = 0, Text = 1, Expression = 2 };

    int kind = Number;
    double number = 0.0;
    QString text;
    // Declared after the text so that it is released first.
    Expr expression;
};

// The generated LALR(1) parser. The front end feeds it tokens and answers its
// lookups; one parse runs per call.
class AFParser
{
public:
    AFParser(const AFParser &) = delete;
    AFParser &operator=(const AFParser &) = delete;

    // 0 accepted (result holds the tree), 1 rejected, 2 stack overflow;
    // result is untouched unless accepted.
    int parse(Expr &result, int mode);

    // Told why a parse gives up; stays silent by default.
    virtual void parseError(const char *message);
    // The next token code; its value becomes currentValue().
    virtual int nextToken() = 0;
    // The variable of an upper-case name, or null; create asks for a new
    // variable when the scope lacks it.
    virtual VariableI *lookupVariable(const QString &name, bool create) = 0;
    // The shape with that number in the current database, or null.
    virtual Shape *lookupShape(int number) = 0;

    int currentToken() const { return m_token; }
    const FormulaValue &currentValue() const { return m_value; }

protected:
    AFParser() = default;
    // Never deleted through the base.
    ~AFParser() = default;

    int m_token = -2;
    FormulaValue m_value;
};

class FParser final : public AFParser
{
public:
    FParser();
    ~FParser();

    // The calling thread's parser, created on first use and destroyed with
    // the thread.
    static FParser *instance();

    // One parse of text in the given mode against scope and database (both
    // borrowed, either may be null); an empty Expr when not accepted.
    Expr parseText(const QString &text, int mode, VarTabI *scope, GenericDatabase *database);

    int setStrictNames(int strict);
    void setCompatibilityRetry(bool on);

    int nextToken() override;
    VariableI *lookupVariable(const QString &name, bool create) override;
    Shape *lookupShape(int number) override;

private:
    struct Token
    {
        int code;
        FormulaValue value;
    };

    Expr parseOnce(const QString &text, int mode);
    int readToken();
    int peekToken(std::size_t k);
    void dropToken();
    bool setInput(const QString &text);
    int classifyName(FormulaValue &value);

    // Front is the current token, the rest are read ahead.
    std::deque<Token> m_tokens;
    int m_strictNames = 1;
    VarTabI *m_scope = nullptr;
    GenericDatabase *m_database = nullptr;
    bool m_compatibilityRetry = false;
    bool m_inRetry = false;
    bool m_parsing = false;

    void *m_scanner = nullptr;     // fscanner_core_ context
    void *m_inputBuffer = nullptr; // its buffer, a copy of the text as UTF-8
};

// Mode 1 in scope, or in the database's default scope when scope is null.
Expr parseFormula(GenericDatabase *database, const QString &text, VarTabI *scope = nullptr);
// Mode 1 without a database: shape references are refused.
Expr parseFormulaInScope(VarTabI *scope, const QString &text);
// Mode 2 without a database.
Expr parseTextFormula(VarTabI *scope, const QString &text);
// Mode 3 (a condition).
Expr parseCondition(GenericDatabase *database, const QString &text, VarTabI *scope = nullptr);
// Mode 4 (assignments, or a numeric list).
Expr parseAssignments(GenericDatabase *database, const QString &text, VarTabI *scope = nullptr);

// Per thread: while strict (the default), unknown names stay unresolved;
// otherwise they create variables in the scope. Returns the previous value.
int setFormulaStrictNames(int strict);
// Per thread: parse a rejected text a second time, reading text variables
// used in arithmetic as 0 (formulas of old files).
void setFormulaCompatibilityRetry(bool on);
