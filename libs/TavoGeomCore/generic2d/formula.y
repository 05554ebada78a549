/* Grammar of the formula language. Numbers, texts and conditions are separate
 * nonterminals, so their operators never compete and mixing them is a syntax
 * error. A list's kind is the kind of its last item. The parse mode decides
 * which top-level forms are accepted. */

%require "3.8"
%define api.pure full
%define api.prefix {formula_}
%define api.token.prefix {TOK_}
/* Read the lookahead before every reduction. Reading a name may create its
 * variable (non-strict names), so which variables a rejected formula leaves
 * behind must not depend on how the tables are compressed. */
%define lr.default-reduction accepting
%expect 0

%param {AFParser *parser}
%parse-param {Expr *result} {int mode}

%code top {
#include "TavoGeomCore/generic2d/FParser.h"

#include "TavoGeomCore/generic2d/ExprNodeFunction.h"
#include "TavoGeomCore/generic2d/ExprOperators.h"
#include "TavoGeomCore/generic2d/GenFunctionDesc.h"

#include <cmath>
#include <cstring>

/* FormulaValue is not trivially copyable: declaring it here, rather than
 * through api.value.type, keeps the skeleton from ever moving the value
 * stack with memcpy. */
#define FORMULA_STYPE FormulaValue

/* The state and value stacks are fixed arrays of this size inside the parse
 * call; a deeper formula is refused as a stack overflow. */
#define YYINITDEPTH 80
#define YYMAXDEPTH 80
/* They never grow, so the skeleton's heap path is dead code; the alloca
 * variant has no free() that the compiler would question. */
#define YYSTACK_USE_ALLOCA 1
}

%code {
namespace {

int formula_lex(FormulaValue *value, AFParser *parser)
{
    const int code = parser->nextToken();
    *value = parser->currentValue();
    return code;
}

void formula_error(AFParser *parser, Expr *, int, const char *message)
{
    if (std::strcmp(message, "memory exhausted") == 0)
        parser->parseError("parser stack overflow");
    else
        parser->parseError("parse error");
}

FormulaValue exprValue(const Expr &expression)
{
    FormulaValue value;
    value.kind = FormulaValue::Expression;
    value.expression = expression;
    return value;
}

FormulaValue exprValue(ExprNode *node)
{
    return exprValue(Expr(node));
}

// A reference to the variable of a name token; false when there is none.
bool variableValue(AFParser *parser, const FormulaValue &name, FormulaValue *out)
{
    VariableI *variable = parser->lookupVariable(name.text, false);
    if (!variable)
        return false;
    *out = exprValue(Expr(variable));
    return true;
}

// name := value, the target looked up with the wish to create it.
bool assignmentValue(AFParser *parser, const FormulaValue &name, const FormulaValue &value,
                     FormulaValue *out)
{
    VariableI *target = parser->lookupVariable(name.text, true);
    if (!target)
        return false;
    *out = exprValue(new ExprNodeAssign(target, value.expression));
    return true;
}

// A call of the built-in function name with the argument list node args.
bool functionCall(const FormulaValue &name, const FormulaValue &args, bool textResult,
                  FormulaValue *out)
{
    GenFunctionDescC *function = findFunction(name.text);
    if (!function)
        return false;
    auto *call = static_cast<ExprNodeGenFunction *>(args.expression.root());
    if (!call->argumentTypesMatch(function))
        return false;
    if (!textResult) {
        if (auto *unary = dynamic_cast<UnFunction *>(function)) {
            *out = exprValue(new ExprNodeFunction(unary, call->child(0)));
            return true;
        }
    }
    call->setFunction(function);
    *out = args;
    return true;
}

// REFX/REFY[shape, point]: the shape number is truncated towards zero.
bool shapeReference(AFParser *parser, int mode, double shapeNumber)
{
    if (mode == FormulaModeText)
        return false;
    // Outside int range there is no such shape.
    if (!(std::fabs(shapeNumber) < 2147483647.0))
        return false;
    if (!parser->lookupShape(int(shapeNumber)))
        return false;
    // No expression node holds a shape point without the 2D database.
    return false;
}

bool accept(Expr *result, const FormulaValue &value, bool accepted)
{
    if (accepted)
        *result = value.expression;
    return accepted;
}

} // namespace
}

%token ZAHL 258 STRING 259 STRFUNC 260 REALFUNC 261 STRVAR 262 REALVAR 263 NAME 264
%token IF 265 THEN 266 ELSE 267 ENDIF 268 REFX 269 REFY 270 ASSIGN 271
%token GT 272 GE 273 LT 274 LE 275 NE 276 EQ 277

%left '|'
%left '&'
%precedence '!'
%left '+' '-'
%left '*' '/'
%precedence NEG 278
%right '^'

%start input

%%

input
    : exprlist          { if (!accept(result, $1, mode != FormulaModeCondition)) YYABORT; }
    | sexprlist         { if (!accept(result, $1, mode == FormulaModeText)) YYABORT; }
    | assignmentlist    { if (!accept(result, $1, mode == FormulaModeAssignments)) YYABORT; }
    | boolexpr          { if (!accept(result, $1, mode == FormulaModeCondition)) YYABORT; }
    ;

assignmentlist
    : assignment
    | assignmentlist ',' assignment     { $$ = exprValue(new ExprNodeKomma($1.expression, $3.expression)); }
    ;

assignment
    : NAME ASSIGN expr                  { if (!assignmentValue(parser, $1, $3, &$$)) YYABORT; }
    | REALVAR ASSIGN expr               { if (!assignmentValue(parser, $1, $3, &$$)) YYABORT; }
    ;

exprlist
    : expr
    | exprlist ',' expr                 { $$ = exprValue(new ExprNodeKomma($1.expression, $3.expression)); }
    | sexprlist ',' expr                { $$ = exprValue(new ExprNodeKomma($1.expression, $3.expression)); }
    ;

sexprlist
    : sexpr
    | sexprlist ',' sexpr               { $$ = exprValue(new ExprNodeKomma($1.expression, $3.expression)); }
    | exprlist ',' sexpr                { $$ = exprValue(new ExprNodeKomma($1.expression, $3.expression)); }
    ;

sexpr
    : svalue
    | sexpr '+' sexpr                   { $$ = exprValue(new ExprNodePlus($1.expression, $3.expression)); }
    | '(' sexpr ')'                     { $$ = $2; }
    | IF boolexpr THEN sexprlist ELSE sexprlist ENDIF
        { $$ = exprValue(new ExprNodeIF($2.expression, $4.expression, $6.expression)); }
    | IF boolexpr THEN sexprlist ENDIF
        { $$ = exprValue(new ExprNodeIF($2.expression, $4.expression, Expr())); }
    ;

svalue
    : STRING                            { $$ = exprValue(new ExprNodeStringConst($1.text)); }
    | STRFUNC '(' arglist ')'           { if (!functionCall($1, $3, true, &$$)) YYABORT; }
    | STRFUNC                           { if (!variableValue(parser, $1, &$$)) YYABORT; }
    | STRVAR                            { if (!variableValue(parser, $1, &$$)) YYABORT; }
    ;

rvalue
    : ZAHL                              { $$ = exprValue(new ExprNodeConst($1.number)); }
    | REALVAR                           { if (!variableValue(parser, $1, &$$)) YYABORT; }
    | REALFUNC '(' arglist ')'          { if (!functionCall($1, $3, false, &$$)) YYABORT; }
    | REALFUNC                          { if (!variableValue(parser, $1, &$$)) YYABORT; }
    | NAME                              { YYABORT; /* a name that resolved to nothing */ }
    ;

arglist
    : arg
        {
            auto *call = new ExprNodeGenFunction();
            call->addChild($1.expression);
            $$ = exprValue(call);
        }
    | arglist ',' arg
        {
            static_cast<ExprNodeGenFunction *>($1.expression.root())->addChild($3.expression);
            $$ = $1;
        }
    ;

arg
    : expr
    | sexpr
    ;

expr
    : IF boolexpr THEN exprlist ELSE exprlist ENDIF
        { $$ = exprValue(new ExprNodeIF($2.expression, $4.expression, $6.expression)); }
    | IF boolexpr THEN exprlist ENDIF
        { $$ = exprValue(new ExprNodeIF($2.expression, $4.expression, Expr())); }
    | expr '+' expr                     { $$ = exprValue(new ExprNodePlus($1.expression, $3.expression)); }
    | expr '-' expr                     { $$ = exprValue(new ExprNodeMinus($1.expression, $3.expression)); }
    | expr '*' expr                     { $$ = exprValue(new ExprNodeProduct($1.expression, $3.expression)); }
    | expr '/' expr                     { $$ = exprValue(new ExprNodeDivide($1.expression, $3.expression)); }
    | '-' expr %prec NEG                { $$ = exprValue(new ExprNodeSign($2.expression)); }
    | expr '^' expr                     { $$ = exprValue(new ExprNodePower($1.expression, $3.expression)); }
    | REFX '[' ZAHL ',' ZAHL ']'
        { if (!shapeReference(parser, mode, $3.number)) YYABORT; }
    | REFY '[' ZAHL ',' ZAHL ']'
        { if (!shapeReference(parser, mode, $3.number)) YYABORT; }
    | '(' exprlist ')'                  { $$ = $2; }
    | rvalue
    ;

boolexpr
    : '(' boolexpr ')'                  { $$ = $2; }
    | '!' boolexpr                      { $$ = exprValue(new ExprNodeNot($2.expression)); }
    | boolexpr '|' boolexpr             { $$ = exprValue(new ExprNodeOr($1.expression, $3.expression)); }
    | boolexpr '&' boolexpr             { $$ = exprValue(new ExprNodeAnd($1.expression, $3.expression)); }
    | expr LT expr                      { $$ = exprValue(new ExprNodeLessThan($1.expression, $3.expression)); }
    | expr GT expr                      { $$ = exprValue(new ExprNodeGreaterThan($1.expression, $3.expression)); }
    | expr LE expr                      { $$ = exprValue(new ExprNodeLessOrEqual($1.expression, $3.expression)); }
    | expr GE expr                      { $$ = exprValue(new ExprNodeGreaterOrEqual($1.expression, $3.expression)); }
    | expr EQ expr                      { $$ = exprValue(new ExprNodeEqual($1.expression, $3.expression)); }
    | expr NE expr                      { $$ = exprValue(new ExprNodeNotEqual($1.expression, $3.expression)); }
    | sexpr EQ sexpr                    { $$ = exprValue(new ExprNodeEqual($1.expression, $3.expression)); }
    | sexpr NE sexpr                    { $$ = exprValue(new ExprNodeNotEqual($1.expression, $3.expression)); }
    ;

%%

static_assert(int(TOK_ZAHL) == FormulaToken::ZAHL && int(TOK_STRING) == FormulaToken::STRING
                  && int(TOK_STRFUNC) == FormulaToken::STRFUNC && int(TOK_REALFUNC) == FormulaToken::REALFUNC
                  && int(TOK_STRVAR) == FormulaToken::STRVAR && int(TOK_REALVAR) == FormulaToken::REALVAR
                  && int(TOK_NAME) == FormulaToken::NAME && int(TOK_IF) == FormulaToken::IF
                  && int(TOK_THEN) == FormulaToken::THEN && int(TOK_ELSE) == FormulaToken::ELSE
                  && int(TOK_ENDIF) == FormulaToken::ENDIF && int(TOK_REFX) == FormulaToken::REFX
                  && int(TOK_REFY) == FormulaToken::REFY && int(TOK_ASSIGN) == FormulaToken::ASSIGN
                  && int(TOK_GT) == FormulaToken::GT && int(TOK_GE) == FormulaToken::GE
                  && int(TOK_LT) == FormulaToken::LT && int(TOK_LE) == FormulaToken::LE
                  && int(TOK_NE) == FormulaToken::NE && int(TOK_EQ) == FormulaToken::EQ
                  && int(TOK_NEG) == FormulaToken::NEG && int(TOK_FORMULA_error) == FormulaToken::Error,
              "token codes of the grammar and of the scanner differ");

int AFParser::parse(Expr &result, int mode)
{
    return formula_parse(this, &result, mode);
}

void AFParser::parseError(const char *)
{
}
