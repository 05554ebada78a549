#include "TavoGeomCore/generic2d/Expr.h"
#include "TavoGeomCore/generic2d/ExprOperators.h"
#include "TavoGeomCore/generic2d/ExprPoint2D.h"
#include "TavoGeomCore/generic2d/NotifyExprRoot.h"
#include "TavoGeomCore/generic2d/Variable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

// A named leaf with a fixed value that may refer to a notifying object, the
// way variable nodes do; it counts its evaluations.
class ProbeNode : public ExprNode
{
public:
    ProbeNode(const QString &name, const QVariant &value, NotifyingObject *target = nullptr)
        : m_name(name)
        , m_value(value)
        , m_target(target)
    {
    }

    ExprNode *createEmpty() const override { return new ProbeNode(QString(), QVariant()); }
    void copyFrom(const ExprNode *source, CopyTableI *mapper) override
    {
        const auto *from = static_cast<const ProbeNode *>(source);
        m_name = from->m_name;
        m_value = from->m_value;
        m_target = mapper && from->m_target ? mapper->copyOrSelfT(from->m_target) : from->m_target;
    }
    int precedence() const override { return 100; }
    QVariant evaluate() const override
    {
        ++evaluations;
        return m_value;
    }
    QString toString() const override { return m_name; }
    bool isEqual(const ExprNode *other) const override
    {
        return m_name == static_cast<const ProbeNode *>(other)->m_name;
    }
    void addReceiver(ReferingObject *receiver, void *cookie) const override
    {
        if (m_target)
            m_target->addReceiver(receiver, cookie);
    }
    void removeReceiver(ReferingObject *receiver, void *cookie) const override
    {
        if (m_target)
            m_target->removeReceiver(receiver, cookie);
    }
    bool dependsOn(const NotifyingObject *object) const override { return m_target && m_target == object; }
    int valueType() const override { return m_value.typeId() == QMetaType::QString ? ExprTypeString : ExprTypeDouble; }

    NotifyingObject *target() const { return m_target; }
    mutable int evaluations = 0;

private:
    QString m_name;
    QVariant m_value;
    NotifyingObject *m_target;
};

Expr probe(const QString &name, const QVariant &value = QVariant(1.0), NotifyingObject *target = nullptr)
{
    return Expr(new ProbeNode(name, value, target));
}

ProbeNode *probeOf(const Expr &e)
{
    return static_cast<ProbeNode *>(e.root());
}

// Fresh leaves wherever they are used, so evaluation counts stay local.
struct Leaf {
    const char *name;
    double value;
    operator Expr() const { return probe(QString::fromLatin1(name), value); }
};
constexpr Leaf a{"a", 2.0};
constexpr Leaf b{"b", 3.0};
constexpr Leaf c{"c", 4.0};

template <class Node>
Expr op(const Expr &l, const Expr &r)
{
    return Expr(new Node(l, r));
}

Expr neg(const Expr &e)
{
    return Expr(new ExprNodeSign(e));
}

Expr text(const char *t)
{
    return Expr(QString::fromUtf8(t));
}

struct Case {
    const char *label;
    std::function<Expr()> build;
    const char *printed;
    QVariant value;
};

class FormulaExprTreeTest : public ::testing::TestWithParam<Case>
{
};

TEST_P(FormulaExprTreeTest, PrintsAndEvaluates)
{
    const Case &k = GetParam();
    const Expr e = k.build();
    EXPECT_EQ(e.toString(), QString::fromUtf8(k.printed));
    const QVariant v = e.evaluate();
    ASSERT_EQ(v.typeId(), k.value.typeId()) << v.typeName();
    if (k.value.typeId() == QMetaType::Double && std::isnan(k.value.toDouble()))
        EXPECT_TRUE(std::isnan(v.toDouble()));
    else
        EXPECT_EQ(v, k.value);
}

const QVariant kNaN(std::nan(""));

INSTANTIATE_TEST_SUITE_P(
    Trees, FormulaExprTreeTest,
    ::testing::Values(
        Case{"constant", [] { return Expr(2.5); }, "2.5", 2.5},
        Case{"negativeConstant", [] { return Expr(-2.5); }, "-2.5", -2.5},
        Case{"zero", [] { return Expr(0.0); }, "0", 0.0},
        Case{"negativeZero", [] { return Expr(-0.0); }, "0", 0.0},
        Case{"huge", [] { return Expr(1e300); }, "1E+300", 1e300},
        Case{"minusHugeBracketed", [] { return op<ExprNodeProduct>(Expr(2.0), Expr(-1e300)); }, "2*(-1E+300)", -2e300},
        Case{"text", [] { return text("a\"b\\c\td"); }, "\"a\\\"b\\\\c\\\td\"", QString::fromUtf8("a\"b\\c\td")},
        Case{"emptyText", [] { return text(""); }, "\"\"", QString()},
        Case{"textPlusNumber", [] { return op<ExprNodePlus>(text("1"), Expr(2.0)); }, "\"1\"+2", QString("12")},
        Case{"numberPlusNumber", [] { return op<ExprNodePlus>(Expr(1.0), Expr(2.0)); }, "1+2", 3.0},
        Case{"textMinusNumber", [] { return op<ExprNodeMinus>(text("x"), Expr(2.0)); }, "\"x\"-2", 1e300 - 2},
        Case{"sumTimes", [] { return op<ExprNodeProduct>(op<ExprNodePlus>(a, b), c); }, "(a+b)*c", 20.0},
        Case{"minusOfMinus", [] { return op<ExprNodeMinus>(a, op<ExprNodeMinus>(b, c)); }, "a-(b-c)", 3.0},
        Case{"minusOfProduct", [] { return op<ExprNodeMinus>(a, op<ExprNodeProduct>(b, c)); }, "a-b*c", -10.0},
        Case{"leftMinus", [] { return op<ExprNodeMinus>(op<ExprNodeMinus>(a, b), c); }, "a-b-c", -5.0},
        Case{"divideByProduct", [] { return op<ExprNodeDivide>(a, op<ExprNodeProduct>(b, c)); }, "a/(b*c)", 2.0 / 12},
        Case{"powerRight", [] { return op<ExprNodePower>(a, op<ExprNodePower>(b, c)); }, "a^b^c", std::pow(2.0, 81.0)},
        Case{"powerLeft", [] { return op<ExprNodePower>(op<ExprNodePower>(a, b), c); }, "a^b^c", 4096.0},
        Case{"comparisonInSum", [] { return op<ExprNodePlus>(op<ExprNodeLessThan>(a, b), Expr(1.0)); }, "a < b+1", 2.0},
        Case{"signOfPower", [] { return neg(op<ExprNodePower>(a, Expr(2.0))); }, "-a^2", -4.0},
        Case{"signOfSum", [] { return neg(op<ExprNodePlus>(a, b)); }, "-(a+b)", -5.0},
        Case{"signOfSign", [] { return neg(neg(a)); }, "-(-a)", 2.0},
        Case{"timesSignedConstant", [] { return op<ExprNodeProduct>(a, Expr(-2.0)); }, "a*-2", -4.0},
        Case{"notOfComparison", [] { return Expr(new ExprNodeNot(op<ExprNodeEqual>(a, b))); }, "!a = b", true},
        Case{"notOfSum", [] { return Expr(new ExprNodeNot(op<ExprNodePlus>(a, b))); }, "!(a+b)", false},
        Case{"andOr", [] { return op<ExprNodeOr>(op<ExprNodeAnd>(a, Expr(0.0)), b); }, "a & 0 | b", true},
        Case{"orInAnd", [] { return op<ExprNodeAnd>(a, op<ExprNodeOr>(Expr(0.0), Expr(0.0))); }, "a & (0 | 0)", false},
        Case{"divideByZero", [] { return op<ExprNodeDivide>(Expr(5.0), Expr(0.0)); }, "5/0", 1e300},
        Case{"negativeByZero", [] { return op<ExprNodeDivide>(Expr(-5.0), Expr(0.0)); }, "-5/0", -1e300},
        Case{"zeroByZero", [] { return op<ExprNodeDivide>(Expr(0.0), Expr(0.0)); }, "0/0", -1e300},
        Case{"powerZero", [] { return op<ExprNodePower>(Expr(0.0), Expr(0.0)); }, "0^0", 1.0},
        Case{"powerNegative", [] { return op<ExprNodePower>(Expr(2.0), Expr(-2.0)); }, "2^(-2)", 0.25},
        Case{"powerRootOfNegative", [] { return op<ExprNodePower>(Expr(-8.0), op<ExprNodeDivide>(Expr(1.0), Expr(3.0))); },
             "(-8)^(1/3)", kNaN},
        Case{"powerNaNExponent", [] { return op<ExprNodePower>(Expr(2.0), probe("n", kNaN)); }, "2^n", 0},
        Case{"equalTexts", [] { return op<ExprNodeEqual>(text("ab"), text("ab")); }, "\"ab\" = \"ab\"", true},
        Case{"equalTextNumber", [] { return op<ExprNodeEqual>(text("2"), Expr(2.0)); }, "\"2\" = 2", true},
        Case{"equalWithinTolerance", [] { return op<ExprNodeEqual>(Expr(1.0), Expr(1.00005)); }, "1 = 1.00005", true},
        Case{"notEqualBeyondTolerance", [] { return op<ExprNodeNotEqual>(Expr(1.0), Expr(1.0002)); }, "1 != 1.0002", true},
        Case{"lessOrEqual", [] { return op<ExprNodeLessOrEqual>(b, Expr(3.0)); }, "b <= 3", true},
        Case{"greaterOrEqual", [] { return op<ExprNodeGreaterOrEqual>(a, b); }, "a >= b", false},
        Case{"greaterNaN", [] { return op<ExprNodeGreaterThan>(probe("n", kNaN), a); }, "n > a", false},
        Case{"komma", [] { return op<ExprNodeKomma>(a, text("t")); }, "a , \"t\"", QString("t")},
        Case{"ifElse", [] { return Expr(new ExprNodeIF(op<ExprNodeGreaterThan>(a, b), a, b)); },
             "IF a > b THEN a ELSE b ENDIF", 3.0},
        Case{"ifNoElse", [] { return Expr(new ExprNodeIF(Expr(0.0), a)); }, "IF 0 THEN a ENDIF", QVariant()}),
    [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.label); });

TEST(FormulaExprTest, ConstantsAndConversions)
{
    EXPECT_FALSE(Expr(-2.5).isConstant());
    EXPECT_TRUE(Expr(-2.5).isConstant(true));
    EXPECT_TRUE(Expr(2.5).isConstant());
    EXPECT_TRUE(Expr(-1e300).isConstant());
    EXPECT_EQ(Expr(-1e300).root()->precedence(), 0);
    EXPECT_FALSE(text("2").isConstant(true));
    EXPECT_FALSE(Expr().isConstant(true));

    EXPECT_EQ(text("12").getValue(), 12.0);
    EXPECT_EQ(text("abc").getValue(), 1e300);
    EXPECT_EQ(Expr().getValue(), 1e300);
    EXPECT_EQ(Expr(new ExprNodeIF(Expr(0.0), a)).getValue(), 1e300);
    EXPECT_EQ(op<ExprNodeLessThan>(a, b).getValue(), 1.0);
    EXPECT_EQ(op<ExprNodePlus>(Expr(2.0), text("5")).valueText(), QString("25"));

    EXPECT_FALSE(Expr().evaluate().isValid());
    EXPECT_EQ(Expr().toString(), QString());
    EXPECT_FALSE(Expr().dependsOn(nullptr));
}

TEST(FormulaExprTest, ValueTypes)
{
    EXPECT_TRUE(Expr(1.0).isNumeric());
    EXPECT_TRUE(text("x").isString());
    EXPECT_FALSE(Expr().isNumeric());
    EXPECT_TRUE(op<ExprNodePlus>(text("x"), Expr(1.0)).isString());
    EXPECT_TRUE(op<ExprNodePlus>(Expr(1.0), text("x")).isNumeric());
    EXPECT_TRUE(op<ExprNodeKomma>(Expr(1.0), text("x")).isString());
    EXPECT_TRUE(op<ExprNodeEqual>(text("x"), text("y")).isNumeric());
    EXPECT_TRUE(Expr(new ExprNodeIF(Expr(1.0), text("x"), Expr(2.0))).isString());
    EXPECT_EQ(op<ExprNodeMinus>(Expr(), Expr(1.0)).root()->valueType(), ExprTypeUnknown);
    EXPECT_EQ(Expr(new ExprNodeMultiple(Expr(1.0), Expr(2.0))).root()->valueType(), ExprTypeUnknown);
}

TEST(FormulaExprTest, LogicalOperatorsSkipTheRightOperand)
{
    const Expr right = probe("r", 1.0);
    EXPECT_EQ(op<ExprNodeAnd>(Expr(0.0), right).evaluate(), QVariant(false));
    EXPECT_EQ(op<ExprNodeOr>(Expr(2.0), right).evaluate(), QVariant(true));
    EXPECT_EQ(probeOf(right)->evaluations, 0);
    EXPECT_EQ(op<ExprNodeAnd>(Expr(2.0), right).evaluate(), QVariant(true));
    EXPECT_EQ(op<ExprNodeOr>(Expr(0.0), right).evaluate(), QVariant(true));
    EXPECT_EQ(probeOf(right)->evaluations, 2);

    // Only the chosen branch of a conditional runs; a list runs both sides.
    const Expr thenBranch = probe("t", 1.0);
    const Expr elseBranch = probe("e", 2.0);
    EXPECT_EQ(Expr(new ExprNodeIF(Expr(0.0), thenBranch, elseBranch)).getValue(), 2.0);
    EXPECT_EQ(probeOf(thenBranch)->evaluations, 0);
    EXPECT_EQ(op<ExprNodeKomma>(thenBranch, elseBranch).getValue(), 2.0);
    EXPECT_EQ(probeOf(thenBranch)->evaluations, 1);
}

TEST(FormulaExprTest, HandlesShareAndCount)
{
    auto *node = new ExprNodeConst(1.0);
    EXPECT_EQ(node->referenceCount(), 0);
    {
        Expr first(node);
        EXPECT_EQ(node->referenceCount(), 1);
        Expr second = first;
        EXPECT_EQ(node->referenceCount(), 2);
        first = first;
        EXPECT_EQ(node->referenceCount(), 2);
        second.clear();
        EXPECT_EQ(node->referenceCount(), 1);
        Expr sum = exprSum(first, first);
        EXPECT_EQ(node->referenceCount(), 3);
        EXPECT_EQ(sum.toString(), QString("1+1"));
    }
    // The node is gone once the last handle let go (checked by ASan).
}

TEST(FormulaExprTest, Equality)
{
    EXPECT_TRUE(Expr(2.0).isEqual(Expr(2.0)));
    EXPECT_FALSE(Expr(2.0).isEqual(text("2")));
    EXPECT_TRUE(Expr().isEqual(Expr()));
    EXPECT_FALSE(Expr().isEqual(Expr(1.0)));
    EXPECT_FALSE(Expr(1.0).isEqual(Expr()));
    EXPECT_TRUE(Expr(-2.0).isEqual(Expr(-2.0)));

    const Expr sum = op<ExprNodePlus>(a, Expr(1.0));
    EXPECT_TRUE(sum.isEqual(op<ExprNodePlus>(probe("a"), Expr(1.0))));
    EXPECT_FALSE(sum.isEqual(op<ExprNodeMinus>(a, Expr(1.0))));
    EXPECT_FALSE(sum.isEqual(op<ExprNodePlus>(a, Expr(2.0))));
    EXPECT_FALSE(sum.isEqual(op<ExprNodePlus>(a, Expr())));
    EXPECT_FALSE(Expr(new ExprNodeIF(a, b)).isEqual(Expr(new ExprNodeIF(a, b, c))));
    EXPECT_TRUE(Expr(new ExprNodeIF(a, b)).isEqual(Expr(new ExprNodeIF(a, b))));
}

TEST(FormulaExprTest, DeepCopyIsEqualAndIndependent)
{
    NotifyingObject *source = new NotifyingObject;
    NotifyingObject *replacement = new NotifyingObject;
    const Expr original = Expr(new ExprNodeIF(op<ExprNodeGreaterThan>(probe("p", 1.0, source), Expr(-3.0)),
                                              text("yes"), op<ExprNodeProduct>(a, b)));

    Expr copy;
    copy.copyFrom(original);
    EXPECT_TRUE(copy.isEqual(original));
    EXPECT_NE(copy.root(), original.root());
    EXPECT_EQ(copy.toString(), original.toString());
    EXPECT_EQ(copy.evaluate(), QString("yes"));
    EXPECT_EQ(original.root()->referenceCount(), 1);

    auto *copyIf = static_cast<ExprNodeIF *>(copy.root());
    auto *origIf = static_cast<ExprNodeIF *>(original.root());
    EXPECT_NE(copyIf->child(2).root(), origIf->child(2).root());

    // A copy table re-points references at the copies it knows.
    CopyTableC table;
    table.setCopy(source, replacement);
    Expr mapped;
    mapped.copyFrom(original, &table);
    EXPECT_TRUE(mapped.dependsOn(replacement));
    EXPECT_FALSE(mapped.dependsOn(source));
    EXPECT_TRUE(original.dependsOn(source));

    // Copying a handle onto itself keeps the tree.
    copy.copyFrom(copy);
    EXPECT_TRUE(copy.isEqual(original));

    EXPECT_TRUE(source->Destroy());
    EXPECT_TRUE(replacement->Destroy());
}

TEST(FormulaExprTest, TreeQueries)
{
    const Expr tree = op<ExprNodePlus>(probe("v"), op<ExprNodeProduct>(Expr(-3.0), Expr(2.0)));
    const ExprNode *root = tree.root();
    EXPECT_FALSE(root->isConstant());
    EXPECT_TRUE(root->containsConstant());
    EXPECT_TRUE(root->containsNumericConstant());
    EXPECT_FALSE(root->containsStringConstant());
    EXPECT_FALSE(root->containsShapeReference());
    EXPECT_FALSE(root->isGeometryDependent());
    EXPECT_FALSE(root->reservedQuery(nullptr));
    EXPECT_FALSE(root->dependsOnFreeVariable());
    EXPECT_TRUE(op<ExprNodePlus>(a, Expr()).root()->dependsOnFreeVariable());
    EXPECT_TRUE(Expr(new ExprNodeIF(text("x"), a)).root()->containsStringConstant());
    EXPECT_TRUE(text("x").root()->isConstant());

    Expr walk = tree;
    QList<Expr *> constants;
    walk.collectConstantExprs(constants);
    ASSERT_EQ(constants.size(), 2);
    EXPECT_EQ(constants[0]->toString(), QString("-3"));
    EXPECT_EQ(constants[1]->toString(), QString("2"));
    // The collected handles are the tree's own: rewriting one shows in the tree.
    *constants[1] = Expr(5.0);
    EXPECT_EQ(tree.toString(), QString("v+-3*5"));
}

class Recorder : public ReferingObject
{
public:
    void receive(NotificationEvent *event, void *cookie) override { cookies.push_back({event->sender(), cookie}); }
    std::vector<std::pair<NotifyingObject *, void *>> cookies;
};

void invalidate(NotifyingObject *object)
{
    NotificationEventInvalidated event(object);
    object->notify(&event);
}

TEST(FormulaExprTest, NotifyingRootRegistersOncePerHolder)
{
    NotifyingObject *target = new NotifyingObject;
    NotifyingObject *other = new NotifyingObject;
    Recorder owner;
    const Expr twice = op<ExprNodePlus>(probe("t", 1.0, target), op<ExprNodeProduct>(probe("t", 1.0, target), a));
    {
        NotifyExprRoot<Expr> holder;
        holder.setOwner(&owner);
        EXPECT_TRUE(holder.isActive());
        holder = twice;
        holder = twice;
        EXPECT_EQ(target->receiverCount(), 1);

        NotifyExprRoot<Expr> second;
        second = twice;
        EXPECT_EQ(target->receiverCount(), 1); // no owner, no registration
        second.setOwner(&owner);
        EXPECT_EQ(target->receiverCount(), 2);

        invalidate(target);
        ASSERT_EQ(owner.cookies.size(), 2u);
        EXPECT_EQ(owner.cookies[0], std::make_pair(target, static_cast<void *>(&holder)));
        EXPECT_EQ(owner.cookies[1], std::make_pair(target, static_cast<void *>(&second)));

        // A new formula moves the registration.
        holder = probe("o", 1.0, other);
        EXPECT_EQ(target->receiverCount(), 1);
        EXPECT_EQ(other->receiverCount(), 1);
        holder.clear();
        EXPECT_EQ(other->receiverCount(), 0);
        holder = op<ExprNodeMinus>(probe("o", 1.0, other), Expr(1.0));
        EXPECT_EQ(other->receiverCount(), 1);
    }
    EXPECT_EQ(target->receiverCount(), 0);
    EXPECT_EQ(other->receiverCount(), 0);
    EXPECT_TRUE(target->Destroy());
    EXPECT_TRUE(other->Destroy());
}

TEST(FormulaExprTest, NotifyingPointRegistersBothCoordinates)
{
    NotifyingObject *px = new NotifyingObject;
    NotifyingObject *py = new NotifyingObject;
    Recorder owner;
    {
        NotifyExprRoot<ExprPoint2D> holder;
        holder.setOwner(&owner);
        holder = ExprPoint2D(probe("x", 1.0, px), probe("y", 2.0, py));
        EXPECT_EQ(px->receiverCount(), 1);
        EXPECT_EQ(py->receiverCount(), 1);
        invalidate(py);
        ASSERT_EQ(owner.cookies.size(), 1u);
        EXPECT_EQ(owner.cookies[0].second, static_cast<void *>(&holder));
        EXPECT_EQ(holder.point().value(), vectorC2d(1.0, 2.0));
    }
    EXPECT_EQ(px->receiverCount(), 0);
    EXPECT_EQ(py->receiverCount(), 0);
    EXPECT_TRUE(px->Destroy());
    EXPECT_TRUE(py->Destroy());
}

TEST(FormulaExprTest, ExpressionPoints)
{
    const ExprPoint2D fromDoubles(vectorC2d(-1.0, 2.0));
    EXPECT_EQ(fromDoubles.x.toString(), QString("-1"));
    EXPECT_EQ(fromDoubles[1].toString(), QString("2"));
    EXPECT_EQ(fromDoubles.value(), vectorC2d(-1.0, 2.0));
    EXPECT_TRUE(fromDoubles.isValid());
    EXPECT_FALSE(ExprPoint2D().isValid());

    const Expr pa = a;
    const Expr pb = b;
    const ExprPoint2D ab(pa, pb);
    EXPECT_EQ(probeOf(pa)->evaluations, 1);
    EXPECT_EQ(probeOf(pb)->evaluations, 1);
    const ExprPoint2D scaled = exprPointScaled(ab, -2.0);
    EXPECT_EQ(scaled.x.toString(), QString("a*-2"));
    EXPECT_EQ(scaled.y.toString(), QString("b*-2"));
    EXPECT_EQ(scaled.value(), vectorC2d(-4.0, -6.0));
    const ExprPoint2D sum = exprPointSum(ab, fromDoubles);
    EXPECT_EQ(sum.x.toString(), QString("a+-1"));
    EXPECT_EQ(sum.value(), vectorC2d(1.0, 5.0));

    EXPECT_EQ(ExprPoint2D(text("abc"), Expr(3.0)).value(), vectorC2d(1e300, 3.0));

    ExprPoint2D copy;
    copy.copyFrom(scaled);
    EXPECT_TRUE(copy.x.isEqual(scaled.x));
    EXPECT_NE(copy.x.root(), scaled.x.root());

    NotifyingObject *before = new NotifyingObject;
    NotifyingObject *after = new NotifyingObject;
    ExprPoint2D refs(Expr(1.0), op<ExprNodePlus>(probe("r", 1.0, before), Expr(1.0)));
    EXPECT_TRUE(refs.dependsOn(before));
    EXPECT_FALSE(ExprPoint2D().replaceReference(before, after));
    EXPECT_TRUE(before->Destroy());
    EXPECT_TRUE(after->Destroy());
}

// Variables in these tests belong to no table; the handles delete them.
using VariableRef = refHandle<Variable>;

VariableRef variable(const char *name, const Expr &definition = Expr())
{
    VariableRef v(new Variable(QString::fromLatin1(name), QString()));
    if (definition.isValid())
        v->setExpression(definition, -1.0);
    return v;
}

Expr assign(VariableI *target, const Expr &value)
{
    return Expr(new ExprNodeAssign(target, value));
}

TEST(FormulaExprTest, AssignmentSetsFreeVariablesOnly)
{
    const VariableRef x = variable("x");
    const VariableRef y = variable("y", Expr(7.0));
    const Expr toX = assign(x.data(), op<ExprNodeProduct>(Expr(2.0), Expr(3.0)));
    EXPECT_EQ(toX.toString(), QString("x:=2*3"));
    EXPECT_EQ(toX.evaluate(), QVariant(6.0));
    EXPECT_EQ(x->value(), QVariant(6.0));
    EXPECT_TRUE(toX.isNumeric());

    const Expr toY = assign(y.data(), Expr(1.0));
    EXPECT_EQ(toY.getValue(), 7.0);
    EXPECT_EQ(y->value(), QVariant(7.0));

    // A list of assignments runs left to right.
    const VariableRef z = variable("z");
    const Expr both = op<ExprNodeKomma>(assign(z.data(), Expr(1.0)), assign(x.data(), op<ExprNodePlus>(Expr(z.data()), Expr(1.0))));
    EXPECT_EQ(both.toString(), QString("z:=1 , x:=z+1"));
    EXPECT_EQ(both.getValue(), 2.0);

    QList<VariableI *> assigned;
    Expr(op<ExprNodeKomma>(both, toX)).root()->collectAssignedVariables(assigned);
    EXPECT_EQ(assigned, (QList<VariableI *>{z.data(), x.data()}));

    EXPECT_TRUE(toX.dependsOn(x.data()));
    EXPECT_FALSE(toX.dependsOn(y.data()));
    EXPECT_TRUE(toX.isEqual(assign(x.data(), op<ExprNodeProduct>(Expr(2.0), Expr(3.0)))));
    EXPECT_FALSE(toX.isEqual(assign(z.data(), op<ExprNodeProduct>(Expr(2.0), Expr(3.0)))));
}

TEST(FormulaExprTest, AssignmentReferencesItsTargetWithoutOwningIt)
{
    // The handles outlive the formulas: the nodes never delete a variable.
    const VariableRef x = variable("x");
    const VariableRef w = variable("w");
    const VariableRef x2 = variable("x2");
    Expr a1 = assign(x.data(), Expr(w.data()));
    EXPECT_EQ(x->referenceCount(), 2);

    // Copies map the target and the operand's variables through the table.
    CopyTableC table;
    table.setCopy(x.data(), x2.data());
    Expr copy;
    copy.copyFrom(a1, &table);
    EXPECT_EQ(copy.toString(), QString("x2:=w"));
    EXPECT_EQ(x2->referenceCount(), 2);
    EXPECT_EQ(w->referenceCount(), 3);

    // Re-pointing reaches operand and target; only a variable replaces a target.
    NotifyingObject *notVariable = new NotifyingObject;
    EXPECT_FALSE(a1.root()->replaceReference(x.data(), notVariable));
    EXPECT_TRUE(notVariable->Destroy());
    EXPECT_TRUE(a1.root()->replaceReference(x.data(), x2.data()));
    EXPECT_EQ(a1.toString(), QString("x2:=w"));
    EXPECT_EQ(x->referenceCount(), 1);
    EXPECT_EQ(x2->referenceCount(), 3);

    // Letting go of the formulas leaves the variables to their owners.
    VariableI *raw = new Variable("t", QString());
    {
        const Expr toRaw = assign(raw, Expr(1.0));
        EXPECT_EQ(raw->referenceCount(), 1);
    }
    EXPECT_EQ(raw->referenceCount(), 0);
    EXPECT_TRUE(raw->Destroy());
}

TEST(FormulaExprTest, ReceiversReachVariablesAndAssignmentTargets)
{
    const VariableRef x = variable("x");
    const VariableRef y = variable("y");
    Recorder owner;
    {
        NotifyExprRoot<Expr> holder;
        holder.setOwner(&owner);
        holder = op<ExprNodePlus>(Expr(x.data()), assign(y.data(), op<ExprNodeProduct>(Expr(x.data()), Expr(2.0))));
        EXPECT_EQ(x->receiverCount(), 1);
        EXPECT_EQ(y->receiverCount(), 1);
        EXPECT_EQ(holder.getValue(), 0.0); // x is 0, so y gets 0

        x->setValue(5.0);
        ASSERT_FALSE(owner.cookies.empty());
        EXPECT_EQ(owner.cookies.back(), std::make_pair(static_cast<NotifyingObject *>(x.data()), static_cast<void *>(&holder)));
        EXPECT_EQ(holder.getValue(), 15.0);
        EXPECT_EQ(y->value(), QVariant(10.0));
    }
    EXPECT_EQ(x->receiverCount(), 0);
    EXPECT_EQ(y->receiverCount(), 0);
}

TEST(FormulaExprTest, VariableReferencesFollowTheVariable)
{
    const VariableRef length = variable("L");
    const VariableRef sameName = variable("L");
    const Expr e = op<ExprNodeProduct>(Expr(length.data()), Expr(2.0));
    EXPECT_FALSE(Expr(length.data()).isEqual(Expr(sameName.data())));
    length->setName("LEN");
    EXPECT_EQ(e.toString(), QString("LEN*2"));

    Expr walk = op<ExprNodePlus>(e, Expr(sameName.data()));
    QList<Expr *> references;
    walk.collectVariableExprs(references);
    ASSERT_EQ(references.size(), 2);
    EXPECT_EQ(references[0]->toString(), QString("LEN"));
    *references[1] = Expr(1.0);
    EXPECT_EQ(walk.toString(), QString("LEN*2+1"));
    EXPECT_TRUE(walk.root()->dependsOnFreeVariable());
    EXPECT_TRUE(walk.root()->refersToVariable(length.data()));
    EXPECT_FALSE(walk.root()->refersToVariable(sameName.data()));
}

TEST(FormulaExprTest, ReplaceReferenceVisitsEveryOperand)
{
    const VariableRef first = variable("A");
    const VariableRef second = variable("B");
    const Expr e = Expr(new ExprNodeIF(op<ExprNodeLessThan>(Expr(first.data()), Expr(1.0)), Expr(first.data()), Expr(2.0)));
    EXPECT_TRUE(e.root()->replaceReference(first.data(), second.data()));
    EXPECT_EQ(e.toString(), QString("IF B < 1 THEN B ELSE 2 ENDIF"));
    EXPECT_EQ(first->referenceCount(), 1);
    EXPECT_EQ(second->referenceCount(), 3);
    EXPECT_FALSE(e.root()->replaceReference(first.data(), second.data()));
}

TEST(FormulaExprTest, SubstituteVariableSharesTheDefinition)
{
    const VariableRef a1 = variable("A", op<ExprNodePlus>(Expr(2.0), Expr(3.0)));
    const VariableRef free = variable("F");
    Expr e = op<ExprNodeProduct>(Expr(a1.data()), op<ExprNodeMinus>(Expr(a1.data()), Expr(free.data())));
    e.substituteVariable(a1.data());
    EXPECT_EQ(e.toString(), QString("(2+3)*(2+3-F)"));
    EXPECT_FALSE(e.dependsOn(a1.data()));
    auto *product = static_cast<ExprNodeProduct *>(e.root());
    EXPECT_EQ(product->left().root(), a1->expression().root());

    // A variable without a definition stays referenced.
    e.substituteVariable(free.data());
    EXPECT_TRUE(e.dependsOn(free.data()));

    Expr single(a1.data());
    single.substituteVariable(a1.data());
    EXPECT_EQ(single.toString(), QString("2+3"));
}

TEST(FormulaExprTest, ScaleLengths)
{
    const VariableRef length = variable("L");
    const VariableRef other = variable("M");
    const QSet<QString> names{QStringLiteral("L")};
    const Expr two(2.0);
    struct {
        Expr formula;
        int mode;
        const char *scaled;
    } cases[] = {
        {op<ExprNodePlus>(Expr(length.data()), Expr(10.0)), 2, "(L/2+10)*2"},
        {op<ExprNodeGreaterThan>(Expr(length.data()), Expr(5.0)), 1, "(L/2) > 5"},
        {op<ExprNodeGreaterThan>(Expr(length.data()), Expr(5.0)), 0, "(L/2) > 5"},
        {op<ExprNodeDivide>(Expr(length.data()), Expr(other.data())), 1, "L/2/M"},
        {op<ExprNodePlus>(Expr(length.data()), Expr(10.0)), 0, "L+10"},
        {Expr(other.data()), 2, "M*2"},
        {Expr(length.data()), 2, "L/2*2"},
        {Expr(3.0), 1, "3"},
    };
    for (auto &k : cases) {
        k.formula.scaleLengths(two, names, k.mode);
        EXPECT_EQ(k.formula.toString(), QString::fromLatin1(k.scaled)) << k.scaled;
    }
}

} // namespace
