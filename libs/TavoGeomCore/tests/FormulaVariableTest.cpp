#include "TavoGeomCore/generic2d/Expr.h"
#include "TavoGeomCore/generic2d/ExprOperators.h"
#include "TavoGeomCore/generic2d/ExprNodeVariable.h"
#include "TavoGeomCore/generic2d/VarTab.h"
#include "TavoGeomCore/generic2d/Variable.h"
#include "TavoGeomCore/tavobase/PUnitManager.h"

#include "TavoCore/tests/PConfigTestUtil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

namespace {

// Counts the invalidations a watched object sends.
class InvalidationCounter : public ReferingObject
{
public:
    void receive(NotificationEvent *event, void *) override
    {
        if (dynamic_cast<NotificationEventInvalidated *>(event))
            ++count;
    }
    int count = 0;
};

class FormulaVariable : public ::testing::Test
{
protected:
    FormulaVariable() { table->addReference(); }
    ~FormulaVariable() override
    {
        table->releaseReference();
        table->Destroy();
    }

    VariableI *define(const QString &name, const Expr &expression)
    {
        return table->setVariable(name, QString(), expression, -1.0);
    }
    VariableI *freeVariable(const QString &name, double value)
    {
        VariableI *variable = table->getOrCreateVariable(name, QString());
        variable->setValue(value);
        return variable;
    }
    QStringList names() const
    {
        QStringList list;
        for (int i = 1; i <= table->count(); ++i)
            list << table->variableAt(i)->name();
        return list;
    }

    VarTab *table = new VarTab;
};

TEST_F(FormulaVariable, ValuesAreComputedOnDemandAndInvalidatedOnce)
{
    VariableI *a = freeVariable("A", 2);
    VariableI *b = define("B", exprSum(Expr(a), Expr(1.0)));
    VariableI *c = define("C", exprProduct(Expr(b), Expr(2.0)));
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(c->value(), QVariant(6.0));
    EXPECT_EQ(variableToDouble(c), 6.0);
    EXPECT_EQ(variableToString(c), QStringLiteral("6"));

    InvalidationCounter watcher;
    c->addReceiver(&watcher, nullptr);
    a->setValue(5);
    a->setValue(7); // a is dirty still: the second change is not announced again
    EXPECT_EQ(watcher.count, 1);
    EXPECT_TRUE(static_cast<Variable *>(c)->isDirty());
    EXPECT_EQ(c->value(), QVariant(16.0));
    EXPECT_FALSE(static_cast<Variable *>(b)->isDirty()) << "computing c brings b up to date";

    a->setValue(1);
    EXPECT_EQ(watcher.count, 2);
    EXPECT_EQ(c->value(), QVariant(4.0));

    b->setValue(99); // ignored: b is defined by an expression
    EXPECT_EQ(b->value(), QVariant(2.0));
    EXPECT_TRUE(b->isRealVar());
    EXPECT_FALSE(b->isTextVar());
    EXPECT_TRUE(b->dependsOnFreeVariable());
    c->removeReceiver(&watcher, nullptr);

    VariableI *text = define("T", Expr(QStringLiteral("abc")));
    EXPECT_TRUE(text->isTextVar());
    EXPECT_FALSE(text->dependsOnFreeVariable());
    EXPECT_EQ(variableToString(text), QStringLiteral("abc"));
}

TEST_F(FormulaVariable, CyclesAreRefusedWithoutChange)
{
    VariableI *a = define("A", Expr(3.0));
    VariableI *b = define("B", exprProduct(Expr(a), Expr(2.0)));
    EXPECT_EQ(a->value(), QVariant(3.0));

    InvalidationCounter watcher;
    a->addReceiver(&watcher, nullptr);
    EXPECT_FALSE(a->setExpression(exprSum(Expr(b), Expr(1.0)), -1.0));
    EXPECT_EQ(define("a", Expr(a)), nullptr) << "self-reference through the table";
    EXPECT_EQ(a->expression().toString(), QStringLiteral("3"));
    EXPECT_EQ(a->value(), QVariant(3.0));
    EXPECT_EQ(watcher.count, 0);

    // Links are refused where the mirrored variable needs this one ...
    a->linkTo(b);
    EXPECT_EQ(a->linkedVariable(), nullptr);
    a->linkTo(a);
    EXPECT_EQ(a->linkedVariable(), nullptr);
    EXPECT_EQ(watcher.count, 0);
    a->removeReceiver(&watcher, nullptr);

    // ... also when only links close the circle
    VariableI *x = freeVariable("X", 1);
    VariableI *y = freeVariable("Y", 2);
    x->linkTo(y);
    y->linkTo(x);
    EXPECT_EQ(x->linkedVariable(), y);
    EXPECT_EQ(y->linkedVariable(), nullptr);
    EXPECT_FALSE(y->setExpression(exprSum(Expr(x), Expr(1.0)), -1.0)) << "x mirrors y";
    EXPECT_EQ(x->value(), QVariant(2.0));

    // and when an expression would take in a variable that needs this one
    VariableI *z = freeVariable("Z", 4);
    EXPECT_FALSE(a->replaceVariable(z, b));
    EXPECT_TRUE(b->replaceVariable(a, z));
    EXPECT_EQ(b->value(), QVariant(8.0));
}

TEST_F(FormulaVariable, LinkMirrorsUntilUnlinkedOrTargetDies)
{
    VariableI *target = freeVariable("TARGET", 4);
    VariableI *mirror = define("MIRROR", Expr(1.0));
    InvalidationCounter watcher;
    mirror->addReceiver(&watcher, nullptr);

    mirror->linkTo(target);
    EXPECT_EQ(watcher.count, 1);
    EXPECT_EQ(mirror->value(), QVariant(4.0));
    EXPECT_TRUE(mirror->dependsOnFreeVariable()) << "the link's answer";
    target->setValue(6);
    EXPECT_EQ(watcher.count, 2) << "the target's change passes through";
    EXPECT_EQ(mirror->value(), QVariant(6.0));

    mirror->unlink();
    EXPECT_EQ(watcher.count, 3);
    EXPECT_EQ(target->receiverCount(), 1) << "only the table still watches the target";
    EXPECT_EQ(mirror->value(), QVariant(1.0));

    mirror->linkTo(target);
    EXPECT_TRUE(table->deleteVariable(target));
    EXPECT_EQ(mirror->linkedVariable(), nullptr);
    EXPECT_TRUE(static_cast<Variable *>(mirror)->isDirty());
    EXPECT_EQ(mirror->value(), QVariant(1.0));
    EXPECT_EQ(table->getVariable("target"), nullptr);
    mirror->removeReceiver(&watcher, nullptr);
}

TEST_F(FormulaVariable, LookupIgnoresCaseAndKeepsTableOrder)
{
    VariableI *upper = table->getOrCreateVariable("ABC", "first");
    EXPECT_EQ(table->getOrCreateVariable("abc", "again"), upper);
    EXPECT_EQ(upper->description(), QStringLiteral("again"));
    VariableI *renamed = table->getOrCreateVariable("other", QString());
    renamed->setName("Abc");
    EXPECT_EQ(table->getVariable("aBC"), upper) << "the earlier of two equal names";
    EXPECT_EQ(table->getVariable("missing"), nullptr);
    EXPECT_TRUE(table->containsVariable(renamed));

    EXPECT_EQ(table->count(), 2);
    EXPECT_EQ(table->variableAt(0), nullptr);
    EXPECT_EQ(table->variableAt(1), upper);
    EXPECT_EQ(table->variableAt(2), renamed);
    EXPECT_EQ(table->variableAt(3), nullptr);

    ComponentIterator<VariableI> *it = table->variables();
    table->getOrCreateVariable("later", QString()); // not in the snapshot
    EXPECT_EQ(componentIteratorCount(it), 2);
    EXPECT_EQ(componentIteratorCurrent(it), nullptr);
    ASSERT_TRUE(componentIteratorNext(it));
    EXPECT_EQ(componentIteratorCurrent(it), upper);
    ASSERT_TRUE(componentIteratorNext(it));
    EXPECT_EQ(componentIteratorCurrent(it), renamed);
    EXPECT_FALSE(componentIteratorNext(it));
    EXPECT_FALSE(componentIteratorNext(it));
    componentIteratorReset(it);
    ASSERT_TRUE(componentIteratorNext(it));
    EXPECT_EQ(componentIteratorCurrent(it), upper);
    componentIteratorDelete(it);
}

TEST_F(FormulaVariable, IfIsAcceptedOnlyInsideScopeOfTheThread)
{
    EXPECT_EQ(define("if", Expr(1.0)), nullptr);
    EXPECT_EQ(table->getOrCreateVariable("If", QString()), nullptr);
    {
        IfVariableNameScope scope;
        VariableI *created = nullptr;
        std::thread([&] { created = table->getOrCreateVariable("IF", QString()); }).join();
        EXPECT_EQ(created, nullptr) << "the scope belongs to this thread";
        {
            IfVariableNameScope nested;
        }
        EXPECT_NE(define("if", Expr(1.0)), nullptr);
    }
    EXPECT_FALSE(IfVariableNameScope::isActive());
    EXPECT_EQ(table->getOrCreateVariable("IF", QString()), nullptr) << "lookup refused too";
    EXPECT_EQ(table->count(), 1);
}

TEST_F(FormulaVariable, ClearDeletesUnusedVariablesInPasses)
{
    VariableI *a = freeVariable("A", 1);
    VariableI *b = define("B", exprSum(Expr(a), Expr(1.0)));
    VariableI *used = freeVariable("USED", 2);
    VariableI *c = define("C", Expr(used));
    Expr formula(used); // a formula held elsewhere, as a shape holds one
    InvalidationCounter shape;
    formula.addReceiver(&shape, &formula);

    EXPECT_FALSE(table->deleteVariable(a)) << "b's expression references a";
    EXPECT_FALSE(table->deleteVariable(nullptr));
    EXPECT_TRUE(isVariableUnused(a, table));
    EXPECT_TRUE(isVariableUnused(b, table));
    EXPECT_FALSE(isVariableUnused(used, table)) << "watched by the shape";
    EXPECT_EQ(c->referenceCount(), 0);

    table->clear();
    EXPECT_EQ(names(), QStringList{"USED"}) << "b went first and freed a; c is gone, the shape keeps USED";
    EXPECT_EQ(used->referenceCount(), 1);
    EXPECT_EQ(used->receiverCount(), 2) << "the table and the shape; c's registration went with c";

    formula.removeReceiver(&shape, &formula);
    formula.clear();
    EXPECT_TRUE(table->delVariable("used"));
    EXPECT_EQ(table->count(), 0);
}

TEST_F(FormulaVariable, SortPlacesDependenciesFirst)
{
    VariableI *c = table->getOrCreateVariable("C", QString());
    VariableI *b = table->getOrCreateVariable("B", QString());
    VariableI *a = freeVariable("A", 1);
    VariableI *d = freeVariable("D", 1);
    ASSERT_TRUE(c->setExpression(exprSum(Expr(b), Expr(1.0)), -1.0));
    ASSERT_TRUE(b->setExpression(Expr(a), -1.0));
    EXPECT_EQ(a->index(), -1);

    table->sortByDependencies();
    EXPECT_EQ(names(), (QStringList{"A", "B", "C", "D"}));
    for (int i = 1; i <= table->count(); ++i)
        EXPECT_EQ(table->variableAt(i)->index(), i);

    // A dependency through a variable of another table counts too.
    VarTab other;
    VariableI *outside = other.setVariable("OUT", QString(), Expr(d), -1.0);
    ASSERT_TRUE(a->setExpression(Expr(outside), -1.0));
    table->sortByDependencies();
    EXPECT_EQ(names(), (QStringList{"D", "A", "B", "C"}));
    ASSERT_TRUE(a->setExpression(Expr(), -1.0));
}

// A setup folder with a unit file, read afresh.
class UnitFile
{
public:
    UnitFile()
    {
        QFile file(QDir(m_dir.path()).filePath(QStringLiteral("baseunits.cfg")));
        file.open(QIODevice::WriteOnly);
        file.write("[UNITS]\nmm=1\ncm=10\nm=1000\nINCH=25.4\n");
        file.close();
        PUnitManager::release();
    }
    ~UnitFile() { PUnitManager::release(); }

private:
    QTemporaryDir m_dir;
    PConfigTest::ScopedVariables m_variables{{"TESSARO_SETUP", m_dir.path()}};
};

TEST_F(FormulaVariable, ConstantsAreStoredInTheTableUnit)
{
    EXPECT_EQ(table->getUnitBase(), -1.0);
    VariableI *unset = table->setVariable("U", QString(), Expr(5.0), 0.01);
    EXPECT_DOUBLE_EQ(variableToDouble(unset), 0.05) << "no table unit: divisor 1";

    table->setUnitBase(0.001);
    struct Case {
        Expr expression;
        double unitFactor;
        QString stored;
    };
    const Case cases[] = {
        {Expr(5.0), 0.01, "50"},
        {Expr(-5.0), 0.01, "-50"},
        {Expr(5.0), -1.0, "5"},
        {Expr(5.0), 0.0, "5"},
        {exprSum(Expr(2.0), Expr(3.0)), 0.01, "2+3"},
        {Expr(QStringLiteral("5")), 0.01, "\"5\""},
    };
    for (const Case &c : cases) {
        VariableI *l = table->setVariable("L", QString(), c.expression, c.unitFactor);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->expression().toString(), c.stored) << c.unitFactor;
    }

    UnitFile units;
    table->setUnitBaseName("Cm");
    EXPECT_EQ(table->getUnitBaseName(), QStringLiteral("Cm"));
    EXPECT_EQ(table->getUnitBase(), 10.0);
    table->setUnitBase(3);
    EXPECT_EQ(table->getUnitBase(), 10.0) << "a named unit fixes the base";
    table->setUnitBaseName("furlong");
    EXPECT_EQ(table->getUnitBase(), 10.0);
    EXPECT_DOUBLE_EQ(variableToDouble(table->setVariable("M", QString(), Expr(2.0), 25.4)), 5.08);
}

TEST_F(FormulaVariable, VariableNodesFollowTheVariable)
{
    VariableI *a = freeVariable("A", 1);
    VariableI *b = freeVariable("B", 2);
    VariableI *twin = new Variable("A", QString());
    twin->addReference();

    Expr formula = exprSum(Expr(a), exprProduct(Expr(a), Expr(3.0)));
    EXPECT_EQ(formula.toString(), QStringLiteral("A+A*3"));
    a->setName("LENGTH");
    EXPECT_EQ(formula.toString(), QStringLiteral("LENGTH+LENGTH*3"));
    EXPECT_FALSE(Expr(a).isEqual(Expr(twin)));
    EXPECT_TRUE(Expr(a).isEqual(Expr(a)));
    EXPECT_TRUE(formula.dependsOn(a));
    EXPECT_FALSE(formula.dependsOn(b));
    EXPECT_TRUE(formula.root()->refersToVariable(a));
    EXPECT_EQ(Expr(a).root()->valueType(), ExprTypeDouble);

    EXPECT_EQ(a->referenceCount(), 2);
    EXPECT_TRUE(formula.root()->replaceReference(a, b));
    EXPECT_EQ(a->referenceCount(), 0);
    EXPECT_EQ(b->referenceCount(), 2);
    EXPECT_EQ(formula.toString(), QStringLiteral("B+B*3"));
    EXPECT_EQ(formula.getValue(), 8.0);
    EXPECT_FALSE(formula.root()->replaceReference(a, b));

    // A copy through a copy table names the mapped variable.
    CopyTableC copies;
    copies.setCopy(b, twin);
    Expr copy;
    copy.copyFrom(formula, &copies);
    EXPECT_EQ(copy.toString(), QStringLiteral("A+A*3"));
    EXPECT_EQ(twin->referenceCount(), 3);
    copy.clear();
    formula.clear();
    EXPECT_EQ(b->referenceCount(), 0);

    // A variable's own expression follows a replacement with its registrations.
    VariableI *sum = define("SUM", exprSum(Expr(a), Expr(1.0)));
    EXPECT_EQ(a->receiverCount(), 2);
    EXPECT_TRUE(sum->replaceVariable(a, b));
    EXPECT_EQ(a->receiverCount(), 1);
    EXPECT_EQ(b->receiverCount(), 2);
    EXPECT_EQ(sum->value(), QVariant(3.0));
    b->setValue(10);
    EXPECT_EQ(sum->value(), QVariant(11.0));

    twin->releaseReference();
    EXPECT_TRUE(twin->Destroy());
}

TEST_F(FormulaVariable, ReferencedVariablesOutliveTheirTable)
{
    auto *own = new VarTab;
    own->addReference();
    VariableI *kept = own->setVariable("KEPT", QString(), Expr(2.0), -1.0);
    VariableI *dropped = own->setVariable("DROPPED", QString(), Expr(kept), -1.0);
    ASSERT_TRUE(dropped);
    Expr formula(kept);
    own->releaseReference();
    EXPECT_TRUE(own->Destroy());

    EXPECT_EQ(kept->receiverCount(), 0) << "neither the table nor the deleted variable is left";
    NotificationEventGetUnitBase ask(kept);
    kept->notify(&ask);
    EXPECT_EQ(ask.unitBase, -1.0);
    EXPECT_EQ(formula.getValue(), 2.0);
    formula.clear();
    EXPECT_TRUE(kept->Destroy());
}

TEST_F(FormulaVariable, LengthScalingDividesTheNamedVariables)
{
    VariableI *l = freeVariable("L", 4);
    VariableI *m = freeVariable("M", 6);
    const QSet<QString> names{"L"};
    struct Case {
        Expr expression;
        int mode;
        QString scaled;
    };
    const Case cases[] = {
        {exprSum(Expr(l), Expr(10.0)), 2, "(L/2+10)*2"},
        {Expr(new ExprNodeGreaterThan(Expr(l), Expr(5.0))), 1, "(L/2) > 5"},
        {exprSum(Expr(m), Expr(1.0)), 2, "(M+1)*2"},
        {exprProduct(Expr(l), Expr(m)), 0, "L*M"},
        {Expr(l), 1, "L/2"},
    };
    for (const Case &c : cases) {
        Expr scaled = c.expression;
        scaled.scaleLengths(Expr(2.0), names, c.mode);
        EXPECT_EQ(scaled.toString(), c.scaled) << c.mode;
    }
}

TEST_F(FormulaVariable, ConstructedVariablesStartDirtyAndWatchTheirExpression)
{
    Variable scaled("S", QString(), Expr(5.0), 0.01);
    EXPECT_TRUE(scaled.isDirty());
    EXPECT_DOUBLE_EQ(variableToDouble(&scaled), 0.05) << "no table asked yet: divisor 1";
    EXPECT_FALSE(scaled.isDirty());

    VariableI *a = freeVariable("A", 1);
    auto *sum = new Variable("SUM", QString(), exprSum(Expr(a), Expr(1.0)), -1.0);
    EXPECT_EQ(sum->value(), QVariant(2.0));
    a->setValue(4);
    EXPECT_TRUE(sum->isDirty());
    EXPECT_EQ(sum->value(), QVariant(5.0));
    EXPECT_TRUE(sum->Destroy());
    EXPECT_EQ(a->receiverCount(), 1) << "the deleted variable withdrew its registration";
    EXPECT_EQ(a->referenceCount(), 0);
}

} // namespace
