#include "AssExportTestSupport.h"

#include "TavoGeomCore/asskernel/AssConnectionPointC.h"
#include "TavoGeomCore/asskernel/AssItemAssemblyC.h"
#include "TavoGeomCore/asskernel/AssItemDummyVarTabC.h"
#include "TavoGeomCore/asskernel/AssItemNativeC.h"
#include "TavoGeomCore/asskernel/AssPoolItemAssemblyC.h"
#include "TavoGeomCore/asskernel/AssPoolItemAssemblyVarTabC.h"
#include "TavoGeomCore/asskernel/AssPoolItemNativeC.h"
#include "TavoGeomCore/asskernel/AssPoolItemVarTabC.h"
#include "TavoGeomCore/asskernel/AssRefItemNativeC.h"
#include "TavoGeomCore/asskernel/AssRuleC.h"
#include "TavoGeomCore/asskernel/AssVariableSharingTableC.h"
#include "TavoGeomCore/generic2d/Expr.h"

#include "TavoCore/tests/PMessageTestUtil.h"

#include <gtest/gtest.h>

using namespace asstest;

namespace {

// Columns L and D (numbers) and NAME (text); line 0 is current, line 1
// leaves D empty.
PRefPtr<TavoTab> boltTable()
{
    PRefPtr<TavoTab> table(new TavoTab);
    MMListVar &columns = table->variables();
    columns.AddVariable(MerkmalVar::StatusData, QStringLiteral("L"), QStringLiteral("Length"), QStringLiteral("mm"),
                        QLatin1Char('Z'), 0, 0);
    columns.AddVariable(MerkmalVar::StatusData, QStringLiteral("D"), QStringLiteral("Diameter"),
                        QStringLiteral("mm"), QLatin1Char('Z'), 0, 1);
    columns.AddVariable(MerkmalVar::StatusData, QStringLiteral("NAME"), QStringLiteral("Name"), QString(),
                        QLatin1Char('T'), 0, 2);
    table->AppendLine({QStringLiteral("100"), QStringLiteral("8"), QStringLiteral("M8x100")});
    table->AppendLine({QStringLiteral("60"), QStringLiteral("-1e30"), QStringLiteral("M10x60")});
    table->SetCurrentLine(0);
    return table;
}

double valueOf(VariableI *variable)
{
    return variable ? variableToDouble(variable) : -999.0;
}

// variable * factor + offset, built node by node.
Expr scaled(VariableI *variable, double factor, double offset)
{
    Expr formula(variable);
    formula *= Expr(factor);
    formula += Expr(offset);
    return formula;
}

// A part-like pool item whose formulas read its table, as part and native
// pool items do.
class TablePartPoolItem : public AssPoolItemC
{
public:
    TablePartPoolItem(AssItemC *definition, AssPoolItemC *parent, AssMainC *main) : AssPoolItemC(definition, parent, main)
    {
        setVarTable(new AssPoolItemVarTabC(this));
    }
    void onAttached() override {}
    bool isAssembly() const override { return false; }
};

// An assembly level whose variables are the columns of its table.
class TableAssemblyPoolItem : public AssemblyPoolItem
{
public:
    TableAssemblyPoolItem(AssItemC *definition, AssMainC *main, const QString &nb)
        : AssemblyPoolItem(definition, main, nb)
    {
        setVarTable(new AssPoolItemVarTabC(this));
    }
};

class TableAssemblyRef : public AssRefItemBaseAssemblyC
{
public:
    TableAssemblyRef(AssItemC *definition, AssMainC *main, const QString &nb)
        : AssRefItemBaseAssemblyC(definition, nullptr, nullptr, nullptr, main)
    {
        attachPoolItem(main->pool()->addItem(new TableAssemblyPoolItem(definition, main, nb)));
        poolItem()->setTable(boltTable());
    }
    bool computePlacements(const matrixC4x4 &, bool &placed) override { return placed = true; }
    AssPoolItemVarTabC *table() const { return static_cast<AssPoolItemVarTabC *>(getVarTable()); }
};

} // namespace

TEST(AssPoolItemVarTab, VariablesReadTheCurrentLineOncePerGeneration)
{
    AssMainC main;
    AssItemNativeC item(&main, nullptr, QString(), QStringLiteral("BOLT"));
    AssRefItemNativeC bolt(&item, nullptr, &main);
    bolt.poolItem()->setTable(boltTable());
    auto *table = dynamic_cast<AssPoolItemVarTabC *>(bolt.getVarTable());
    ASSERT_TRUE(table);
    EXPECT_EQ(table->generation(), 0);

    VariableI *length = table->getVariable(QStringLiteral("L"));
    EXPECT_EQ(table->getVariable(QStringLiteral("l")), length); // one variable per name, any case
    EXPECT_TRUE(length->isRealVar());
    EXPECT_DOUBLE_EQ(valueOf(length), 100.0);
    VariableI *name = table->getVariable(QStringLiteral("NAME"));
    EXPECT_TRUE(name->isTextVar());
    EXPECT_EQ(variableToString(name), QStringLiteral("M8x100"));

    // A variable that depends on the column follows the raised generation.
    VarTab other;
    VariableI *twice = other.setVariable(QStringLiteral("W"), QString(),
                                         scaled(length, 2.0, 0.0), -1.0);
    ASSERT_TRUE(twice);
    EXPECT_DOUBLE_EQ(valueOf(twice), 200.0);

    bolt.poolItem()->table()->SetCurrentLine(1);
    EXPECT_DOUBLE_EQ(valueOf(length), 100.0); // cached until the generation is raised
    table->raiseGeneration();
    EXPECT_EQ(table->generation(), 1);
    EXPECT_DOUBLE_EQ(valueOf(length), 60.0);
    EXPECT_DOUBLE_EQ(valueOf(twice), 120.0);
    EXPECT_EQ(variableToString(name), QStringLiteral("M10x60"));

    // The empty marker reads 0; a name the table lacks has no value.
    EXPECT_DOUBLE_EQ(valueOf(table->getVariable(QStringLiteral("D"))), 0.0);
    auto *missing = dynamic_cast<AssPoolItemVariableC *>(table->getVariable(QStringLiteral("X")));
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->hasValue());
    EXPECT_EQ(missing->value(), QVariant(0));

    // A used pool item without current line has no values.
    bolt.poolItem()->setUsedMark(true);
    bolt.poolItem()->table()->SetCurrentLine(-1);
    table->raiseGeneration();
    EXPECT_EQ(length->value(), QVariant(0));
}

TEST(AssPoolItemVarTab, VariablesNamedElsewhereOutliveTheirPoolItem)
{
    Expr formula;
    VariableI *length = nullptr;
    {
        AssMainC main;
        AssItemNativeC item(&main, nullptr, QString(), QStringLiteral("BOLT"));
        AssRefItemNativeC bolt(&item, nullptr, &main);
        bolt.poolItem()->setTable(boltTable());
        length = bolt.getVarTable()->getVariable(QStringLiteral("L"));
        formula = scaled(length, 1.0, 1.0);
        EXPECT_DOUBLE_EQ(formula.getValue(), 101.0);
    }
    // Pool item and table are gone: the variable keeps its last value.
    EXPECT_DOUBLE_EQ(formula.getValue(), 101.0);
    EXPECT_DOUBLE_EQ(valueOf(length), 100.0);
    // Whoever named it last deletes it.
    formula = Expr();
    EXPECT_TRUE(length->Destroy());
}

TEST(AssItemDummyVarTab, PartTablesAnswerDummyValues)
{
    PartItem part(nullptr, nullptr, QStringLiteral("Bolt"), QStringLiteral("BOLT"));
    const PRefPtr<TavoTab> table = boltTable();
    auto *dummy = new AssItemDummyVarTabC(&part, *table);
    part.setVariableTable(dummy);
    ASSERT_EQ(dummy->entries().size(), 3);
    EXPECT_TRUE(dummy->entries().at(0).numeric);
    EXPECT_FALSE(dummy->entries().at(2).numeric);
    EXPECT_EQ(dummy->entries().at(1).description, QStringLiteral("Diameter"));

    // Every lookup makes a new variable.
    VariableI *first = dummy->getVariable(QStringLiteral("L"));
    VariableI *second = dummy->getVariable(QStringLiteral("L"));
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_DOUBLE_EQ(valueOf(first), 1.0);
    EXPECT_DOUBLE_EQ(valueOf(second), 1.0);
    EXPECT_EQ(first->description(), QStringLiteral("Length"));
    EXPECT_EQ(variableToString(dummy->getVariable(QStringLiteral("NAME"))), QStringLiteral("A"));
    EXPECT_EQ(dummy->getVariable(QStringLiteral("l")), nullptr); // names compare exactly
    EXPECT_EQ(dummy->getVariable(QStringLiteral("X")), nullptr);
}

TEST(AssItemDummyVarTab, AssembliesAnswerComponentVariables)
{
    const PRefPtr<TavoTab> table = boltTable();
    auto *root = new AssItemAssemblyC(nullptr, nullptr, QStringLiteral("Root"), QStringLiteral("ROOT"));
    std::unique_ptr<AssItemAssemblyC> owner(root);
    auto *bolt = new PartItem(nullptr, root, QStringLiteral("Bolt"), QStringLiteral("BOLT"));
    bolt->setVariableTable(new AssItemDummyVarTabC(bolt, *table));
    root->addChild(bolt, true);
    auto *sub = new AssItemAssemblyC(nullptr, root, QStringLiteral("Sub"), QStringLiteral("SUB"));
    root->addChild(sub, true);
    auto *nut = new PartItem(nullptr, sub, QStringLiteral("Nut"), QStringLiteral("NUT"));
    nut->setVariableTable(new AssItemDummyVarTabC(nut, *table));
    sub->addChild(nut, true);
    sub->variableSharing()->setNameMap({{QStringLiteral("LENGTH"), QStringLiteral("NUT@L")}});

    VarTab *scope = root->variableTable();
    ASSERT_TRUE(scope);
    VariableI *length = scope->getVariable(QStringLiteral("BOLT@L"));
    ASSERT_TRUE(length);
    EXPECT_EQ(length->name(), QStringLiteral("BOLT@L"));
    EXPECT_DOUBLE_EQ(valueOf(length), 1.0);
    EXPECT_EQ(variableToString(scope->getVariable(QStringLiteral("BOLT@NAME"))), QStringLiteral("A"));
    // A sub-assembly answers only what it publishes.
    EXPECT_DOUBLE_EQ(valueOf(scope->getVariable(QStringLiteral("SUB@LENGTH"))), 1.0);
    for (const char *name : {"SUB@L", "NUT@L", "L", "BOLT@X", "bolt@L"})
        EXPECT_EQ(scope->getVariable(QString::fromUtf8(name)), nullptr) << name;
}

namespace {

// Root assembly with a bolt (table L, D, NAME) and the sub-assembly A, which
// publishes X as B@Y; its sub-assembly B publishes nothing.
struct AssemblyScopeFixture {
    AssItemAssemblyC rootItem{nullptr, nullptr, QStringLiteral("Root"), QStringLiteral("ROOT")};
    PartItem *boltItem = new PartItem(nullptr, &rootItem, QStringLiteral("Bolt"), QStringLiteral("BOLT"));
    AssItemAssemblyC *aItem = new AssItemAssemblyC(nullptr, &rootItem, QStringLiteral("Baugruppe A"),
                                                   QStringLiteral("A"));
    AssItemAssemblyC *bItem = new AssItemAssemblyC(nullptr, aItem, QStringLiteral("Baugruppe B"),
                                                   QStringLiteral("B"));
    AssMainC main;
    AssPoolItemC *root = nullptr;
    AssPoolItemC *bolt = nullptr;
    AssPoolItemC *a = nullptr;

    AssemblyScopeFixture()
    {
        rootItem.addChild(boltItem, true);
        rootItem.addChild(aItem, true);
        aItem->addChild(bItem, true);
        aItem->variableSharing()->setNameMap({{QStringLiteral("X"), QStringLiteral("B@Y")}});
        root = main.pool()->addItem(new AssPoolItemAssemblyC(&rootItem, nullptr, &main));
        bolt = main.pool()->addItem(new TablePartPoolItem(boltItem, root, &main));
        bolt->setTable(boltTable());
        a = main.pool()->addItem(new AssPoolItemAssemblyC(aItem, root, &main));
        main.pool()->addItem(new AssPoolItemAssemblyC(bItem, a, &main));
    }
    VarTabI *scope() const { return root->getVarTable(); }
};

} // namespace

TEST(AssPoolItemAssemblyVarTab, ComponentVariablesAreMirrored)
{
    AssemblyScopeFixture fx;
    VariableI *length = fx.scope()->getVariable(QStringLiteral("BOLT@L"));
    ASSERT_TRUE(length);
    EXPECT_EQ(fx.scope()->getVariable(QStringLiteral("bolt@l")), length);
    EXPECT_TRUE(length->isRealVar());
    EXPECT_FALSE(length->dependsOnFreeVariable());
    // The component is not in use yet: 0 although the table has a value.
    EXPECT_EQ(length->value(), QVariant(0));
    fx.bolt->setUsedMark(true);
    EXPECT_DOUBLE_EQ(valueOf(length), 100.0);

    AssPoolItemC *component = nullptr;
    auto *table = static_cast<AssPoolItemAssemblyVarTabC *>(fx.scope());
    EXPECT_TRUE(table->resolve(QStringLiteral("BOLT@D"), component));
    EXPECT_EQ(component, fx.bolt);

    // The assembly's own name reaches what it publishes itself; a map that
    // leads back to the same name resolves to nothing.
    fx.rootItem.variableSharing()->setNameMap({{QStringLiteral("LEN"), QStringLiteral("BOLT@L")},
                                               {QStringLiteral("LOOP"), QStringLiteral("ROOT@LOOP")}});
    VariableI *own = fx.scope()->getVariable(QStringLiteral("ROOT@LEN"));
    ASSERT_TRUE(own);
    fx.root->setUsedMark(true);
    EXPECT_DOUBLE_EQ(valueOf(own), 100.0);
    ShownMessages shown;
    EXPECT_EQ(fx.scope()->getVariable(QStringLiteral("ROOT@LOOP")), nullptr);
    EXPECT_EQ(shown.texts, QStringList({"Variable ROOT@LOOP in Bauteil Root nicht vorhanden"}));
}

TEST(AssPoolItemAssemblyVarTab, UnresolvedNamesAreReportedOncePerLevel)
{
    AssemblyScopeFixture fx;
    ShownMessages shown;
    // A maps X to B@Y, B publishes no Y: B's level stays silent, A's level
    // reports.
    EXPECT_EQ(fx.scope()->getVariable(QStringLiteral("A@X")), nullptr);
    EXPECT_EQ(shown.texts, QStringList({"Variable A@X in Bauteil Baugruppe A nicht vorhanden"}));
    shown.texts.clear();
    // Names that reach no table: no message.
    for (const char *name : {"A@Z", "NONE@L", "L", "B@Y"})
        EXPECT_EQ(fx.scope()->getVariable(QString::fromUtf8(name)), nullptr) << name;
    EXPECT_TRUE(shown.texts.isEmpty()) << shown.texts.join(QLatin1Char('\n')).toStdString();
}

TEST(AssPoolItemAssemblyVarTab, MirrorsForgetAComponentThatIsGone)
{
    AssemblyScopeFixture fx;
    fx.bolt->setUsedMark(true);
    const Expr formula(fx.scope()->getVariable(QStringLiteral("BOLT@L")));
    EXPECT_DOUBLE_EQ(formula.getValue(), 100.0);
    ASSERT_TRUE(fx.main.pool()->removeIfUnused(fx.bolt));
    EXPECT_DOUBLE_EQ(formula.getValue(), 0.0);
}

