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
#include "TavoGeomCore/generic2d/FParser.h"
#include "TavoGeomCore/schema/m3dMate.h"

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

double evaluated(const AssRefItemC &reference, const char *formula)
{
    return reference.evaluateInParentScope(QString::fromUtf8(formula)).getValue();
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

// A bolt below a table-driven level; its rule reads the level's columns.
TEST(AssRefItemFormulas, RuleFormulasEvaluateInTheParentScope)
{
    AssMainC main;
    AssemblyItem frameItem(&main, nullptr, QStringLiteral("Frame"), QStringLiteral("FRAME"));
    PartItem plate(&main, &frameItem, QStringLiteral("Plate"), QStringLiteral("PLATE"));
    PartItem bolt(&main, &frameItem, QStringLiteral("Bolt"), QStringLiteral("BOLT"));
    auto *top = new AssConnectionPointC(&frameItem, QStringLiteral("Top"), &plate, nullptr);
    plate.addConnectionPoint(top);
    RefTreeT frame(new TableAssemblyRef(&frameItem, &main, QStringLiteral("FRAME")));
    auto *plateRef = new PartRef(&plate, frame.get(), &main, QStringLiteral("P"), {0, 0, 0}, {1, 1, 1},
                                 matrixC4x4());
    AssRuleC rule(&frameItem, QStringLiteral("bolt"));
    RefTreeT boltRef(new PartRef(&bolt, frame.get(), &main, QStringLiteral("B"), {0, 0, 0}, {1, 1, 1},
                                 matrixC4x4(), &rule, plateRef->findConnectionPoint(QStringLiteral("Top"))));

    // Attached at the plate: the plate's parent is the scope.
    EXPECT_DOUBLE_EQ(evaluated(*boltRef, "L/2"), 50.0);
    EXPECT_DOUBLE_EQ(evaluated(*boltRef, "D*2+1"), 17.0);
    EXPECT_DOUBLE_EQ(evaluated(*boltRef, "L/"), 0.0); // no formula
    // Not attached: its own parent; without parent no variables at all.
    EXPECT_DOUBLE_EQ(evaluated(*plateRef, "L-D"), 92.0);
    EXPECT_DOUBLE_EQ(evaluated(*frame, "L"), 0.0);
    EXPECT_DOUBLE_EQ(evaluated(*frame, "2*4"), 8.0);

    rule.setCondition(true, QStringLiteral("L>80 & D<10"));
    EXPECT_TRUE(rule.conditionHolds(frame.get()));
    static_cast<TableAssemblyRef *>(frame.get())->poolItem()->table()->SetCurrentLine(1);
    static_cast<TableAssemblyRef *>(frame.get())->table()->raiseGeneration();
    EXPECT_FALSE(rule.conditionHolds(frame.get()));
    EXPECT_DOUBLE_EQ(evaluated(*boltRef, "L/2"), 30.0);
    EXPECT_DOUBLE_EQ(evaluated(*boltRef, "D*2+1"), 1.0); // D is empty: 0
    rule.setCondition(true, QStringLiteral("L>"));
    EXPECT_FALSE(rule.conditionHolds(frame.get())); // does not parse
    rule.setCondition(false, QStringLiteral("L>"));
    EXPECT_TRUE(rule.conditionHolds(frame.get()));
}

TEST(AssRefItemFormulas, OriginFormulasReadTheParentsVariables)
{
    AssMainC main;
    AssItemNativeC outerItem(&main, nullptr, QString(), QStringLiteral("OUTER"));
    AssItemNativeC innerItem(&main, &outerItem, QString(), QStringLiteral("INNER"));
    innerItem.setOriginFormulas(true, {QStringLiteral("L/4"), QStringLiteral("D"), QStringLiteral("0"),
                                       QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("0"),
                                       QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("0")});
    AssRefItemNativeC outer(&outerItem, nullptr, &main);
    outer.poolItem()->setTable(boltTable());
    AssRefItemNativeC inner(&innerItem, &outer, &main);
    bool placed = false;
    ASSERT_TRUE(inner.computePlacements(matrixC4x4(), placed));
    matrixC4x4 m;
    inner.getPlacement(m, 0, true);
    EXPECT_DOUBLE_EQ(m.data()[3], 25.0);
    EXPECT_DOUBLE_EQ(m.data()[7], 8.0);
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

    // Formulas check against it; unknown names are not made up.
    EXPECT_DOUBLE_EQ(parseFormulaInScope(dummy, QStringLiteral("L*3+D")).getValue(), 4.0);
    EXPECT_FALSE(parseFormulaInScope(dummy, QStringLiteral("X+1")).isValid());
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
    EXPECT_DOUBLE_EQ(parseFormulaInScope(scope, QStringLiteral("BOLT@L+SUB@LENGTH")).getValue(), 2.0);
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
    EXPECT_DOUBLE_EQ(parseFormulaInScope(fx.scope(), QStringLiteral("BOLT@L/2")).getValue(), 50.0);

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
    // The formula parser receives no variable either.
    EXPECT_FALSE(parseFormulaInScope(fx.scope(), QStringLiteral("A@X+1")).isValid());
    EXPECT_FALSE(shown.texts.isEmpty());
    for (const QString &text : std::as_const(shown.texts))
        EXPECT_EQ(text, QStringLiteral("Variable A@X in Bauteil Baugruppe A nicht vorhanden"));
}

TEST(AssPoolItemAssemblyVarTab, MirrorsForgetAComponentThatIsGone)
{
    AssemblyScopeFixture fx;
    fx.bolt->setUsedMark(true);
    const Expr formula = parseFormulaInScope(fx.scope(), QStringLiteral("BOLT@L"));
    EXPECT_DOUBLE_EQ(formula.getValue(), 100.0);
    ASSERT_TRUE(fx.main.pool()->removeIfUnused(fx.bolt));
    EXPECT_DOUBLE_EQ(formula.getValue(), 0.0);
}

// A frame level with the table columns L and D; a bolt inserted at the
// plate's top by the rule L/2 along, turned D*2+1: the export writes the
// values as the bolt's mates, and follows a change of the table line.
TEST(AssVarTabExport, RuleFormulasPlaceTheInsertedPart)
{
    AssemblyItem rootItem(nullptr, nullptr, QStringLiteral("Frame"), QStringLiteral("FRAME"));
    PartItem plate(nullptr, &rootItem, QStringLiteral("Plate"), QStringLiteral("PLATE"));
    PartItem bolt(nullptr, &rootItem, QStringLiteral("Bolt"), QStringLiteral("BOLT"));
    auto *top = new AssConnectionPointC(&rootItem, QStringLiteral("Top"), &plate, nullptr);
    auto *head = new AssConnectionPointC(&rootItem, QStringLiteral("Head"), &bolt, nullptr);
    plate.addConnectionPoint(top);
    bolt.addConnectionPoint(head);
    AssRuleC rule(&rootItem, QStringLiteral("bolt"));
    rule.setTargetPoint(top);
    rule.setOwnPoint(head);
    rule.setTranslation(QStringLiteral("L/2"));
    rule.setRotation(QStringLiteral("D*2+1"));
    AssMainC main;
    RefTreeT root(new TableAssemblyRef(&rootItem, &main, QStringLiteral("FRAME")));
    auto *plateRef = new PartRef(&plate, root.get(), &main, QStringLiteral("PL"), {0, 0, 0}, {100, 100, 10},
                                 matrixC4x4());
    RefTreeT boltRef(new PartRef(&bolt, root.get(), &main, QStringLiteral("M8"), {0, 0, 0}, {8, 8, 30},
                                 translation(0, 50, 10), &rule, plateRef->findConnectionPoint(QStringLiteral("Top"))));
    main.setRootReference(root.get());

    const auto mates = [&main] {
        QStringList out;
        metaTreePtrT tree = main.exportMeta({});
        if (!tree)
            return out;
        m3dMatesC list(m3dAsmC(tree, false).findChild(m3dMatesC::classKey()), false);
        for (int i = 0; i < list.count(); ++i)
            out << QStringLiteral("%1 %2").arg(metaTreeStore::text(list.at(i).node())).arg(list.at(i).VALUE());
        metaTreeStore::freeNode(tree);
        return out;
    };
    EXPECT_EQ(mates(), QStringList({"TRANSZ 50", "ROTATEZ 17", "SWIVEL 0", "TILT 0"}));

    root->poolItem()->table()->SetCurrentLine(1);
    static_cast<TableAssemblyRef *>(root.get())->table()->raiseGeneration();
    EXPECT_EQ(mates(), QStringList({"TRANSZ 30", "ROTATEZ 1", "SWIVEL 0", "TILT 0"}));
}
