#include "metaTestUtil.h"

#include "TavoGeomCore/schema/mRCClass.h"

#include <gtest/gtest.h>

namespace {

// A definition list of the classes the cases below use.
const char *const definitions = R"(RCDEFS{
    RCCDEF{NAME{"A"}
        RCDPL{RCDPD{NAME{"w"} DEFVALUE{2.5}} RCDPS{NAME{"t"}}}}
    RCCDEF{NAME{"B"}
        RCDPL{RCDPS{NAME{"label"} DEFVALUE{"b"}}}
        RCBL{RCBE{NAME{"A"}}}}
    RCCDEF{NAME{"Excluded"}
        RCBL{RCBE{NAME{"A"} RCIM{1}}}}
    RCCDEF{NAME{"C"}
        RCBL{RCBE{NAME{"Missing"}} RCBE{NAME{"HasC"}}}}
    RCCDEF{NAME{"HasC"}
        RCDPL{RCDPS{NAME{"C"} DEFVALUE{"in base"}}}}
    RCCDEF{NAME{"Holder"}
        RCDPL{
            RCDPCLASS{NAME{"part"} CLNM{"A"}}
            RCDPCLASS{NAME{"ghost"} CLNM{"Nowhere"}}
            RCDPA{NAME{"list"} TYPE{"RCDPCLASS"} SUBTYPE{"X"}
                RCDPAP{RCDPD{NAME{"e"} DEFVALUE{7}} RCDPS{NAME{"f"} DEFVALUE{"g"}}}}
            RCDPA{NAME{"odd"} TYPE{"OTHER"} SUBTYPE{"Y"}}}}
    RCCDEF{NAME{"Self"}
        RCDPL{RCDPCLASS{NAME{"me"} CLNM{"Self"}}}
        RCBL{RCBE{NAME{"Self"}}}}
    RCCDEF{NAME{"P"} RCBL{RCBE{NAME{"Q"}}}}
    RCCDEF{NAME{"Q"} RCDPL{RCDPD{NAME{"q"} DEFVALUE{1}}} RCBL{RCBE{NAME{"P"}}}}
})";

QString text(metaTreePtrT node)
{
    return metaTestWrite(node, true);
}

} // namespace

TEST(mRCClass, ClassKeys)
{
    const std::pair<mzComStringC, const char *> keys[] = {
            {mRCClassDefinitionListC::classKey(), "RCDEFS"},
            {mRCClassDefinitionC::classKey(), "RCCDEF"},
            {mRCClassDefinitionPropertiesC::classKey(), "RCDPL"},
            {mRCClassDefinitionStringPropertyC::classKey(), "RCDPS"},
            {mRCClassDefinitionDoublePropertyC::classKey(), "RCDPD"},
            {mRCClassDefinitionClassPropertyC::classKey(), "RCDPCLASS"},
            {mRCClassDefinitionArrayPropertyC::classKey(), "RCDPA"},
            {mRCClassDefinitionArrayDataC::classKey(), "RCDPAP"},
            {mRCBaseClassDefinitionEntriesC::classKey(), "RCBL"},
            {mRCBaseClassDefinitionEntryC::classKey(), "RCBE"},
            {mRCItemModifierC::classKey(), "RCIM"},
            {mRCClassInstanceListC::classKey(), "RCCINSLST"},
            {mRCClassInstanceC::classKey(), "RCCINS"},
            {mRCClassInstanceBaseClassesC::classKey(), "RCCIBC"},
            {mRCClassInstancePropertiesC::classKey(), "RCIPL"},
            {mRCClassInstanceArrayDataC::classKey(), "RCIPAP"},
            {mRCClassInstanceStringPropertyC::classKey(), "RCIPS"},
            {mRCClassInstanceDoublePropertyC::classKey(), "RCIPD"},
            {mRCClassInstanceClassPropertyC::classKey(), "RCIPCLASS"},
            {mRCClassInstanceArrayPropertyC::classKey(), "RCIPA"},
    };
    for (const auto &k : keys)
        EXPECT_EQ(k.first.toQString(), QLatin1String(k.second));

    mRCClassDefinitionListC list = mRCClassDefinitionListC::newNode(true);
    EXPECT_TRUE(list.ownsNode());
    EXPECT_EQ(text(list.meta().node()), QStringLiteral("RCDEFS"));
    EXPECT_TRUE(mRCClassDefinitionC::isClassDefinition(mRCClassDefinitionC::newNode(true).node()));
    EXPECT_FALSE(mRCClassDefinitionC::isClassDefinition(list.meta().node()));
}

TEST(mRCClass, InstanceHoldsTypedValuesInDefinitionOrder)
{
    metaTestTree tree(QString::fromLatin1(definitions));
    mRCClassDefinitionListC list(tree.node, false);
    mRCClassInstanceC instance;
    ASSERT_TRUE(list.createInstance(mzComStringC("A"), instance));
    EXPECT_TRUE(instance.ownsNode());
    EXPECT_EQ(text(instance.node()),
              QStringLiteral("RCCINS{NAME{\"A\"}RCIPL{RCIPD{NAME{\"w\"}VALUE{2.5}}RCIPS{NAME{\"t\"}VALUE{\"\"}}}}"));
    // Reading the definition added what it lacked.
    EXPECT_TRUE(list.find(mzComStringC("A")).objRCDPL().at(1).hasChild(mzComStringC("DEFVALUE")));

    mRCClassInstanceDoublePropertyC w(instance.findProperty(mzComStringC("w"), 1).node(), false);
    ASSERT_TRUE(w.hasNode());
    EXPECT_DOUBLE_EQ(w.VALUE(), 2.5);
    w.setVALUE(4.0);
    EXPECT_DOUBLE_EQ(mRCClassInstanceDoublePropertyC(instance.findProperty(mzComStringC("w"), 1).node(), false).VALUE(),
                     4.0);

    // An unknown class leaves the instance as it was.
    const metaTreePtrT before = instance.node();
    EXPECT_FALSE(list.createInstance(mzComStringC("Unknown"), instance));
    EXPECT_EQ(instance.node(), before);
    EXPECT_FALSE(list.find(mzComStringC("a")).hasNode()); // names are case-sensitive
}

TEST(mRCClass, BaseClassesAndPropertyLookup)
{
    metaTestTree tree(QString::fromLatin1(definitions));
    mRCClassDefinitionListC list(tree.node, false);

    mRCClassInstanceC b;
    ASSERT_TRUE(list.createInstance(mzComStringC("B"), b));
    mRCClassInstanceBaseClassesC bases = b.objRCCIBC();
    ASSERT_EQ(bases.count(), 1);
    EXPECT_EQ(bases.at(0).NAME().toQString(), QStringLiteral("A"));
    mRCClassInstancePropertyC w = b.findProperty(mzComStringC("w"), 1);
    ASSERT_TRUE(w.hasNode());
    EXPECT_EQ(w.parentNode(), bases.at(0).objRCIPL().meta().node()); // the base's own value
    EXPECT_TRUE(b.findProperty(mzComStringC("W"), 0).hasNode());
    EXPECT_FALSE(b.findProperty(mzComStringC("W"), 1).hasNode());
    EXPECT_EQ(mRCClassInstanceStringPropertyC(b.findProperty(mzComStringC("label"), 1).node(), false)
                      .VALUE()
                      .toQString(),
              QStringLiteral("b"));

    // A non-zero item modifier excludes the base.
    mRCClassInstanceC excluded;
    ASSERT_TRUE(list.createInstance(mzComStringC("Excluded"), excluded));
    EXPECT_EQ(excluded.objRCCIBC().count(), 0);
    EXPECT_FALSE(excluded.findProperty(mzComStringC("w"), 1).hasNode());

    // A missing base is left out; the own class name ends the search before
    // the bases, which have a property of that name.
    mRCClassInstanceC c;
    ASSERT_TRUE(list.createInstance(mzComStringC("C"), c));
    ASSERT_EQ(c.objRCCIBC().count(), 1);
    EXPECT_EQ(c.objRCCIBC().at(0).NAME().toQString(), QStringLiteral("HasC"));
    EXPECT_FALSE(c.findProperty(mzComStringC("C"), 1).hasNode());
    EXPECT_TRUE(c.objRCCIBC().at(0).findProperty(mzComStringC("C"), 1).hasNode());
}

TEST(mRCClass, ClassAndArrayProperties)
{
    metaTestTree tree(QString::fromLatin1(definitions));
    mRCClassDefinitionListC list(tree.node, false);
    mRCClassInstanceC holder;
    ASSERT_TRUE(list.createInstance(mzComStringC("Holder"), holder));
    mRCClassInstancePropertiesC values = holder.objRCIPL();
    ASSERT_EQ(values.count(), 4);

    mRCClassInstanceClassPropertyC part(values.at(0).node(), false);
    ASSERT_TRUE(part.hasRCCINS());
    EXPECT_EQ(text(part.objRCCINS().node()),
              QStringLiteral("RCCINS{NAME{\"A\"}RCIPL{RCIPD{NAME{\"w\"}VALUE{2.5}}RCIPS{NAME{\"t\"}VALUE{\"\"}}}}"));
    mRCClassInstanceClassPropertyC ghost(values.at(1).node(), false);
    EXPECT_EQ(ghost.NAME().toQString(), QStringLiteral("ghost"));
    EXPECT_FALSE(ghost.hasRCCINS());

    mRCClassInstanceArrayPropertyC array(values.at(2).node(), false);
    EXPECT_EQ(array.TYPE().toQString(), QStringLiteral("RCIPCLASS"));
    EXPECT_EQ(array.SUBTYPE().toQString(), QStringLiteral("X"));
    EXPECT_EQ(text(array.objRCIPAP().meta().node()),
              QStringLiteral("RCIPAP{RCIPD{NAME{\"e\"}VALUE{7}}RCIPS{NAME{\"f\"}VALUE{\"g\"}}}"));
    mRCClassInstanceArrayPropertyC odd(values.at(3).node(), false);
    EXPECT_TRUE(odd.TYPE().toQString().isEmpty());
    EXPECT_FALSE(odd.hasSUBTYPE());

    // The list operations of the value lists.
    mRCClassInstancePropertyC added = values.append(mRCClassInstanceStringPropertyC::classKey());
    EXPECT_EQ(values.count(), 5);
    int ok = 0;
    EXPECT_EQ(values.at(4, &ok).node(), added.node());
    EXPECT_EQ(ok, 1);
    values.at(9, &ok);
    EXPECT_EQ(ok, 0);
}

TEST(mRCClass, ClassesThatContainThemselvesStop)
{
    metaTestTree tree(QString::fromLatin1(definitions));
    mRCClassDefinitionListC list(tree.node, false);

    mRCClassInstanceC self;
    ASSERT_TRUE(list.createInstance(mzComStringC("Self"), self));
    EXPECT_EQ(self.objRCCIBC().count(), 0);
    mRCClassInstanceClassPropertyC me(self.objRCIPL().at(0).node(), false);
    EXPECT_EQ(me.NAME().toQString(), QStringLiteral("me"));
    EXPECT_FALSE(me.hasRCCINS());

    // P has base Q, whose base P is already on the way.
    mRCClassInstanceC p;
    ASSERT_TRUE(list.createInstance(mzComStringC("P"), p));
    ASSERT_EQ(p.objRCCIBC().count(), 1);
    mRCClassInstanceC q = p.objRCCIBC().at(0);
    EXPECT_EQ(q.NAME().toQString(), QStringLiteral("Q"));
    EXPECT_EQ(q.objRCCIBC().count(), 0);
    EXPECT_TRUE(p.findProperty(mzComStringC("q"), 1).hasNode());
}

TEST(mRCClass, SetPropertyListCopiesTheList)
{
    metaTestTree source(QStringLiteral("RCIPL{RCIPD{NAME{\"R\"}VALUE{1}}RCIPS{NAME{\"t\"}VALUE{\"x\"}}}"));
    const mRCClassInstancePropertiesC properties(source.node, false);

    // An existing list loses its old elements; the source stays as it was.
    mRCClassInstanceC instance(metaTreeTextReader().parse(QStringLiteral("RCCINS{NAME{\"C\"}RCIPL{RCIPD{NAME{\"old\"}}}}")),
                               true);
    instance.setRCIPL(properties);
    EXPECT_EQ(text(instance.node()),
              QStringLiteral("RCCINS{NAME{\"C\"}RCIPL{RCIPD{NAME{\"R\"}VALUE{1}}RCIPS{NAME{\"t\"}VALUE{\"x\"}}}}"));
    EXPECT_NE(instance.objRCIPL().at(0).node(), properties.at(0).node()); // copies, not moved
    EXPECT_EQ(properties.count(), 2);

    // A list view without node empties the list.
    instance.setRCIPL(mRCClassInstancePropertiesC());
    EXPECT_EQ(text(instance.node()), QStringLiteral("RCCINS{NAME{\"C\"}RCIPL}"));

    // An instance without node stays without one.
    mRCClassInstanceC none;
    none.setRCIPL(properties);
    EXPECT_FALSE(none.hasRCIPL());
}
