#include "AssExportTestSupport.h"
#include "metaTestUtil.h"

#include "TavoGeomCore/asskernel/AssConnectionPointC.h"
#include "TavoGeomCore/asskernel/AssRuleC.h"
#include "TavoGeomCore/asskernel/MetaExportTreeItemIterator.h"
#include "TavoGeomCore/asskernel/RefFindAliasTreeItemIterator.h"
#include "TavoGeomCore/schema/m3dMate.h"

#include <gtest/gtest.h>

using namespace asstest;

namespace {

// Each mate as "KEY value first,second"; the value is "=v" when fixed,
// "~v" when free, followed by " min" and " max" when limited.
QStringList mateTexts(metaTreePtrT document)
{
    QStringList out;
    const metaTreePtrT mates = document ? m3dAsmC(document, false).findChild(m3dMatesC::classKey()) : nullptr;
    for (metaTreePtrT node = mates ? mates->firstChild : nullptr; node; node = node->next) {
        m3dMateC mate(node, false);
        QString text = metaTreeStore::text(node) + QLatin1Char(' ');
        text += mate.isFree() ? QStringLiteral("~%1").arg(mate.FREEVAL()) : QStringLiteral("=%1").arg(mate.VALUE());
        if (mate.hasMINVAL())
            text += QStringLiteral(" min%1").arg(mate.MINVAL());
        if (mate.hasMAXVAL())
            text += QStringLiteral(" max%1").arg(mate.MAXVAL());
        m3dMateMembersC members = mate.objMEMBER();
        text += QStringLiteral(" %1,%2").arg(members.at(0).toQString(), members.at(1).toQString());
        out.append(text);
    }
    return out;
}

// A plate with the point "Top" and a bolt with the point "Head"; the bolt's
// rule inserts it at the plate's top, 5 along, turned 30 (free within -10
// and 90).
struct MateFixture {
    AssemblyItem rootItem{nullptr, nullptr, QStringLiteral("Root"), QStringLiteral("root")};
    AssemblyItem subItem{nullptr, nullptr, QStringLiteral("Sub"), QStringLiteral("sub")};
    PartItem plate{nullptr, nullptr, QStringLiteral("Plate"), QStringLiteral("plate")};
    PartItem bolt{nullptr, nullptr, QStringLiteral("Bolt"), QStringLiteral("bolt")};
    AssConnectionPointC *top = new AssConnectionPointC(&rootItem, QStringLiteral("Top"), &plate, nullptr);
    AssConnectionPointC *head = new AssConnectionPointC(&rootItem, QStringLiteral("Head"), &bolt, nullptr);
    AssRuleC rule{&rootItem, QStringLiteral("bolt")};
    AssMainC main;
    RefTreeT root;
    RefTreeT inserted;
    AssRefItemC *plateRef = nullptr;

    explicit MateFixture(bool inSubAssembly = false)
    {
        plate.addConnectionPoint(top);
        bolt.addConnectionPoint(head);
        rule.setTargetPoint(top);
        rule.setOwnPoint(head);
        rule.setTranslation(QStringLiteral("5"));
        rule.setTranslationLimits(QStringLiteral("1"), QStringLiteral("2")); // not free: no limits written
        rule.setRotation(QStringLiteral("30"));
        rule.setRotationFree(true);
        rule.setRotationLimits(QStringLiteral("-10"), QStringLiteral("90"));
        root.reset(new AssemblyRef(&rootItem, nullptr, &main, QStringLiteral("ROOT")));
        AssRefItemC *parent = inSubAssembly ? new AssemblyRef(&subItem, root.get(), &main, QStringLiteral("SUB"))
                                            : root.get();
        plateRef = new PartRef(&plate, parent, &main, QStringLiteral("P"), {0, 0, 0}, {10, 10, 1}, matrixC4x4());
        inserted.reset(new PartRef(&bolt, parent, &main, QStringLiteral("B"), {0, 0, 0}, {1, 1, 8},
                                   translation(0, 0, 5), &rule, plateRef->findConnectionPoint(QStringLiteral("Top"))));
    }
};

const QStringList boltMates = {"TRANSZ =5 Top@1,Head@2", "ROTATEZ ~30 min-10 max90 Top@1,Head@2",
                               "SWIVEL =0 Top@1,Head@2", "TILT =0 Top@1,Head@2"};

} // namespace

TEST(MetaExportMates, RuleOfAnInsertedPartBecomesFourMates)
{
    MateFixture fx;
    MetaExportTreeItemIterator exporter(fx.root.get(), &fx.main, {});
    const metaTreePtrT tree = exporter.exportTree();
    ASSERT_TRUE(tree);
    // The bolt is reached through the plate's connection point.
    EXPECT_EQ(memberTranslations(tree), QStringList({"0 0 0", "0 0 5"}));
    EXPECT_EQ(mateTexts(tree), boltMates);

    fx.main.setExportMates(false);
    MetaExportTreeItemIterator silent(fx.root.get(), &fx.main, {});
    EXPECT_EQ(mateTexts(silent.exportTree()), QStringList());
}

TEST(MetaExportMates, EveryPlacementGetsItsMatesWithItsNumber)
{
    MateFixture fx;
    fx.inserted->setPlacementCount(2);
    fx.inserted->setPlacement(translation(0, 0, 6), 1);
    MetaExportTreeItemIterator exporter(fx.root.get(), &fx.main, {});
    const QStringList mates = mateTexts(exporter.exportTree());
    ASSERT_EQ(mates.size(), 8);
    // The number goes to the partner's side: the bolt's point is its own point.
    EXPECT_EQ(mates.at(0), QStringLiteral("TRANSZ =5 Top 1@1,Head@2"));
    EXPECT_EQ(mates.at(4), QStringLiteral("TRANSZ =5 Top 2@1,Head@3"));
}

TEST(MetaExportMates, MatesOfASubAssemblyGoIntoItsDocument)
{
    MateFixture fx(true);
    fx.main.setExportSubAssemblyStructure(true);
    MetaExportTreeItemIterator exporter(fx.root.get(), &fx.main, {});
    const metaTreePtrT tree = exporter.exportTree();
    ASSERT_TRUE(tree);
    EXPECT_EQ(mateTexts(tree), QStringList());
    const metaTreePtrT sub = m3dMembersC(tree, false).at(0).document().node();
    EXPECT_EQ(mateTexts(sub), boltMates);
}

TEST(MetaExportMates, UnusedDummyBetweenPassesTheMateOn)
{
    MateFixture fx;
    // A seat (a dummy part that moves nothing) on the plate's top now takes
    // the bolt at its point "Seat".
    PartItem seat(nullptr, nullptr, QStringLiteral("Seat"), QStringLiteral("seat"));
    seat.setDummyFlag(true);
    auto *seatPoint = new AssConnectionPointC(&fx.rootItem, QStringLiteral("Seat"), &seat, nullptr);
    auto *basePoint = new AssConnectionPointC(&fx.rootItem, QStringLiteral("Base"), &seat, nullptr);
    seat.addConnectionPoint(seatPoint);
    seat.addConnectionPoint(basePoint);
    AssRuleC seatRule(&fx.rootItem, QStringLiteral("seat"));
    seatRule.setTargetPoint(fx.top);
    seatRule.setOwnPoint(basePoint);
    fx.inserted.reset();
    RefTreeT seatRef(new PartRef(&seat, fx.root.get(), &fx.main, QStringLiteral("S"), {0, 0, 0}, {1, 1, 1},
                                 matrixC4x4(), &seatRule, fx.plateRef->findConnectionPoint(QStringLiteral("Top"))));
    fx.rule.setTargetPoint(seatPoint);
    RefTreeT bolt(new PartRef(&fx.bolt, fx.root.get(), &fx.main, QStringLiteral("B"), {0, 0, 0}, {1, 1, 8},
                              translation(0, 0, 5), &fx.rule, seatRef->findConnectionPoint(QStringLiteral("Seat"))));
    fx.main.setRemoveUnusedDummyParts(true);
    ASSERT_TRUE(MetaExportTreeItemIterator::isUnusedDummyPart(seatRef.get()));

    MetaExportTreeItemIterator exporter(fx.root.get(), &fx.main, {});
    const metaTreePtrT tree = exporter.exportTree();
    EXPECT_EQ(memberTranslations(tree), QStringList({"0 0 0", "0 0 5"}));
    EXPECT_EQ(mateTexts(tree), boltMates);
}

TEST(MetaExportMates, ConnectionPairsAndConstraintsOfTheAssembly)
{
    MateFixture fx;
    fx.rule.setTargetPoint(nullptr); // the rule writes nothing now
    fx.rootItem.addConnectionPair({fx.top, fx.head});
    AssConstraintS both{fx.top, fx.head, AssConstraintS::TransZ | AssConstraintS::RotateZ, 7.0, 0.0, false};
    AssConstraintS none{fx.top, fx.head, 0, 1.0, 0.0, false};
    AssConstraintS swivel{fx.top, fx.head, AssConstraintS::Swivel | AssConstraintS::Tilt, 1.0, 3.0, true};
    fx.rootItem.addConstraint(both);
    fx.rootItem.addConstraint(none);
    fx.rootItem.addConstraint(swivel);
    MetaExportTreeItemIterator exporter(fx.root.get(), &fx.main, {});
    EXPECT_EQ(mateTexts(exporter.exportTree()),
              QStringList({"TRANSZ ~0 Top@1,Head@2", "ROTATEZ ~0 Top@1,Head@2", "TRANSZ =7 Top@1,Head@2",
                           "SWIVEL ~3 Top@1,Head@2"}));
}

TEST(MetaExportMates, WalksAndSearchesGoThroughConnectionPoints)
{
    MateFixture fx;
    EXPECT_EQ(RefCountPartsTreeItemIterator(fx.root.get()).count(), 2);
    EXPECT_EQ(RefFindAliasTreeItemIterator::findAlias(QStringLiteral("Bolt"), fx.root.get(), false),
              fx.inserted.get());
    fx.inserted->setPending(true);
    EXPECT_EQ(RefFindAliasTreeItemIterator::findAlias(QStringLiteral("Bolt"), fx.root.get(), false), nullptr);
    EXPECT_EQ(RefFindAliasTreeItemIterator::findAlias(QStringLiteral("Bolt"), fx.root.get(), true),
              fx.inserted.get());
    fx.inserted->setPending(false);

    // The visible walks leave out a part whose rule does not apply.
    PartItem absent(nullptr, nullptr, QStringLiteral("Absent"), QStringLiteral("absent"));
    AssRuleC dependent(&fx.rootItem, QStringLiteral("dependent"));
    struct Case {
        const char *what;
        bool conditionActive;
        const char *condition;
        QList<AssItemC *> required;
        bool requireAll;
        bool dependentUsed;
        int parts;
    } cases[] = {
            {"no restriction", false, "", {}, true, false, 2},
            {"condition holds", true, "2 > 1", {}, true, false, 2},
            {"condition fails", true, "1 > 2", {}, true, false, 1},
            {"invalid condition", true, "L >", {}, true, false, 1},
            {"required present", false, "", {&fx.plate}, true, false, 2},
            {"one required missing", false, "", {&fx.plate, &absent}, true, false, 1},
            {"one of them present", false, "", {&fx.plate, &absent}, false, false, 2},
            {"dependent rule in use", false, "", {}, true, true, 1},
    };
    fx.rule.addDependent(&dependent);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fx.rule.setCondition(c.conditionActive, QLatin1String(c.condition));
        fx.rule.setRequiredItems(!c.required.isEmpty(), c.requireAll, c.required);
        dependent.setUsed(c.dependentUsed);
        EXPECT_EQ(RefCountPartsTreeItemIterator(fx.root.get()).count(), c.parts);
    }
    fx.rule.setCondition(false, QString());
    fx.rule.setRequiredItems(false, true, {});
    dependent.setUsed(false);

    // An inactive point hides what is inserted there from the visible walks.
    fx.plateRef->findConnectionPoint(QStringLiteral("Top"))->setActive(false);
    EXPECT_EQ(RefCountPartsTreeItemIterator(fx.root.get()).count(), 1);

    // The plate dies first: the bolt forgets where it was attached.
    fx.root.reset();
    EXPECT_EQ(fx.inserted->attachPoint(), nullptr);
}

TEST(AssConnectionPoint, RulesOfForwardingPointsAreCollected)
{
    AssemblyItem outer(nullptr, nullptr, QStringLiteral("Outer"), QStringLiteral("outer"));
    AssemblyItem inner(nullptr, &outer, QStringLiteral("Inner"), QStringLiteral("inner"));
    PartItem part(nullptr, &inner, QStringLiteral("Part"), QStringLiteral("part"));
    auto *own = new AssConnectionPointC(&inner, QStringLiteral("P"), &part, nullptr);
    part.addConnectionPoint(own);
    auto *published = new AssConnectionPointC(&inner, QStringLiteral("InnerP"), &inner, own);
    inner.addConnectionPoint(published);
    auto *again = new AssConnectionPointC(&outer, QStringLiteral("OuterP"), &outer, published);
    outer.addConnectionPoint(again);
    EXPECT_EQ(own->ruleCount(), 0);
    EXPECT_EQ(own->findRule(QStringLiteral("a")), nullptr);

    AssRuleC a(&part, QStringLiteral("a")), b(&inner, QStringLiteral("b")), c(&outer, QStringLiteral("c"));
    again->addRule(&c);
    published->addRule(&b);
    own->addRule(&a);
    EXPECT_EQ(own->collectRules(), QList<AssRuleC *>({&a, &b, &c}));
    EXPECT_EQ(again->finalTarget(), own);
    EXPECT_EQ(own->findRule(QStringLiteral("c")), &c);
    EXPECT_EQ(own->findRule(QStringLiteral("C")), nullptr);
}
