// Option pages of interface modules: lookups, values, merging pages of
// several modules, carrying stored values over, page lists, the batch export
// page and the registry of built-in pages.

#include "TavoGeomCore/mdlliface/mDllBatchExportPageC.h"
#include "TavoGeomCore/translator/tavoformatmgr.h"

#include <gtest/gtest.h>

namespace {

metaObjectC parse(const QString &text)
{
    return metaObjectC(mzComStringC(text), true, false);
}

mDllIfaceOptionPageC page(const QString &text)
{
    metaObjectC tree = parse(text);
    EXPECT_TRUE(tree.hasNode()) << text.toStdString();
    tree.setOwnership(false);
    return mDllIfaceOptionPageC(tree.node(), true);
}

std::string textOf(const metaObjectC &object)
{
    return object.writeToString(true).qString().toStdString();
}

::testing::AssertionResult sameTree(const metaObjectC &actual, const QString &expected)
{
    // Compared as text of the single node: the node may have siblings.
    const std::string got = textOf(actual);
    const std::string want = textOf(parse(expected));
    if (got == want)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << got << "\nwant " << want;
}

} // namespace

TEST(OptionPageTest, LookupsIgnoreCaseAndAddReturnsTheExisting)
{
    mDllIfaceOptionPageC p = page("OPTPAGE{ID{\"p\"}}");
    EXPECT_FALSE(p.getOption("x").hasNode());
    EXPECT_TRUE(sameTree(p, "OPTPAGE{ID{\"p\"} OPTITEMS}")); // the lookup left an empty container

    mDllIfaceOptItemC item = p.addOption("Speed");
    item.setValue(3);
    EXPECT_EQ(p.addOption("SPEED").node(), item.node());
    EXPECT_EQ(item.getID().qString(), "Speed");
    EXPECT_TRUE(p.hasOption("speed"));
    p.addType("Unit");
    p.addGroup("Main");
    EXPECT_TRUE(p.hasType("unit"));
    EXPECT_TRUE(p.hasGroup("MAIN"));
    EXPECT_TRUE(sameTree(p, "OPTPAGE{ID{\"p\"} OPTITEMS{OPTITEM{ID{\"Speed\"} VAL{3}}} OPTTYPES{OPTTYPE{ID{\"Unit\"}}}"
                            " OPTGROUPS{OPTGROUP{ID{\"Main\"}}}}"));

    EXPECT_TRUE(p.delOption("SPEED"));
    EXPECT_FALSE(p.delOption("speed"));
    EXPECT_TRUE(p.delType("UNIT"));
    EXPECT_TRUE(p.delGroup("main"));
    EXPECT_FALSE(p.delGroup("main"));
    EXPECT_TRUE(sameTree(p, "OPTPAGE{ID{\"p\"} OPTITEMS OPTTYPES OPTGROUPS}"));

    // A page without node reads as empty and changes nothing.
    mDllIfaceOptionPageC none;
    EXPECT_FALSE(none.addOption("x").hasNode());
    EXPECT_FALSE(none.delOption("x"));
}

TEST(OptionPageTest, ItemValues)
{
    mDllIfaceOptionPageC p = page("OPTPAGE{OPTITEMS{OPTITEM{ID{\"n\"} VAL{180}} OPTITEM{ID{\"h\"} VAL{0.5}}"
                                  " OPTITEM{ID{\"t\"} VAL{\"2.5\"}} OPTITEM{ID{\"w\"} VAL{\"abc\"}}"
                                  " OPTITEM{ID{\"m\"} VAL{1 2} DESC{\"d\"}} OPTITEM{ID{\"e\"}}}}");
    EXPECT_EQ(p.getOption("n").strValue().qString(), "180");
    EXPECT_EQ(p.getOption("h").strValue().qString(), "0.5");
    EXPECT_EQ(p.getOption("t").value(), 2.5);
    EXPECT_EQ(p.getOption("w").value(), 0.0);
    EXPECT_EQ(p.getOption("e").strValue().qString(), QString());
    EXPECT_FALSE(p.getOption("e").hasValue()); // reading appended nothing

    mDllIfaceOptItemC multi = p.getOption("m");
    multi.setStrValue(mzComStringC("x"));
    EXPECT_TRUE(sameTree(multi, "OPTITEM{ID{\"m\"} DESC{\"d\"} VAL{\"x\"}}"));

    multi.copyValueFrom(p.getOption("e")); // no value there: this one keeps its own
    EXPECT_EQ(multi.strValue().qString(), "x");
    multi.copyValueFrom(p.getOption("n"));
    EXPECT_TRUE(sameTree(multi, "OPTITEM{ID{\"m\"} DESC{\"d\"} VAL{180}}"));

    mDllIfaceOptItemC typed = p.addOption("typed");
    EXPECT_FALSE(typed.isBaseType()); // no TYP: nothing appended either
    EXPECT_FALSE(typed.hasTYP());
    for (const char *name : {"Int", "str ", "myType"}) {
        typed.setTYP(mzComStringC(name));
        EXPECT_FALSE(typed.isBaseType()) << name;
        typed.removeChild(mzComStringC("TYP"));
    }
    typed.setTYP(mzComStringC("compound"));
    EXPECT_TRUE(typed.isBaseType());
}

TEST(OptionPageTest, MergeFromPage)
{
    struct Case {
        const char *name;
        QString target;
        QString source;
        QString expected;
    };
    const QList<Case> cases = {
        {"differing numbers drop the value", "OPTITEM{ID{\"a\"} DESC{\"mine\"} VAL{1}}", "OPTITEM{ID{\"A\"} VAL{2}}",
         "OPTITEM{ID{\"a\"} DESC{\"mine\"}}"},
        {"text against number drops it", "OPTITEM{ID{\"a\"} VAL{\"1\"}}", "OPTITEM{ID{\"a\"} VAL{1}}",
         "OPTITEM{ID{\"a\"}}"},
        {"more selected values differ", "OPTITEM{ID{\"a\"} VAL{1 2}}", "OPTITEM{ID{\"a\"} VAL{1}}",
         "OPTITEM{ID{\"a\"}}"},
        {"equal values stay", "OPTITEM{ID{\"a\"} VAL{1 \"x\"}}", "OPTITEM{ID{\"a\"} DESC{\"theirs\"} VAL{1 \"x\"}}",
         "OPTITEM{ID{\"a\"} VAL{1 \"x\"}}"},
        {"no value there", "OPTITEM{ID{\"a\"} VAL{1}}", "OPTITEM{ID{\"a\"}}", "OPTITEM{ID{\"a\"} VAL{1}}"},
        {"no value here", "OPTITEM{ID{\"a\"}}", "OPTITEM{ID{\"a\"} VAL{2}}", "OPTITEM{ID{\"a\"}}"},
        {"new item arrives with its value", "OPTITEM{ID{\"a\"}}", "OPTITEM{ID{\"b\"} TYP{\"int\"} VAL{2}}",
         "OPTITEM{ID{\"a\"}} OPTITEM{ID{\"b\"} TYP{\"int\"} VAL{2}}"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        mDllIfaceOptionPageC target = page("OPTPAGE{ID{\"p\"} OPTITEMS{" + c.target + "}}");
        mDllIfaceOptionPageC source = page("OPTPAGE{ID{\"p\"} OPTITEMS{" + c.source + "}}");
        target.mergeFromPage(source);
        EXPECT_TRUE(sameTree(target, "OPTPAGE{ID{\"p\"} OPTITEMS{" + c.expected + "} OPTGROUPS OPTTYPES}"));
    }

    // Groups and types: what is missing arrives whole, what exists stays.
    mDllIfaceOptionPageC target = page("OPTPAGE{ID{\"p\"} OPTGROUPS{OPTGROUP{ID{\"g\"} DESC{\"mine\"}}}"
                                       " OPTTYPES{OPTTYPE{ID{\"t\"} TYP{\"int\"}}}}");
    mDllIfaceOptionPageC source = page("OPTPAGE{ID{\"q\"} OPTGROUPS{OPTGROUP{ID{\"G\"} DESC{\"theirs\"}}"
                                       " OPTGROUP{ID{\"h\"} LPOS{1 2}}} OPTTYPES{OPTTYPE{ID{\"u\"} TYP{\"str\"}"
                                       " STRMAP{\"a\" \"b\"}}}}");
    const mDllIfaceOptionPageC merged = target.mergedCopyWithPage(source);
    EXPECT_TRUE(merged.ownsNode());
    EXPECT_TRUE(sameTree(merged, "OPTPAGE{ID{\"p\"} OPTGROUPS{OPTGROUP{ID{\"g\"} DESC{\"mine\"}} OPTGROUP{ID{\"h\"}"
                                 " LPOS{1 2}}} OPTTYPES{OPTTYPE{ID{\"t\"} TYP{\"int\"}} OPTTYPE{ID{\"u\"}"
                                 " TYP{\"str\"} STRMAP{\"a\" \"b\"}}} OPTITEMS}"));
    // The target is unchanged; the source only gained the containers its
    // lookups appended.
    EXPECT_TRUE(sameTree(target, "OPTPAGE{ID{\"p\"} OPTGROUPS{OPTGROUP{ID{\"g\"} DESC{\"mine\"}}}"
                                 " OPTTYPES{OPTTYPE{ID{\"t\"} TYP{\"int\"}}}}"));
    EXPECT_EQ(mDllIfaceOptGroupListC(source.findChild(mzComStringC("OPTGROUPS")), false).count(), 2);
}

TEST(OptionPageTest, UpdateTakesValuesOfTheSameIdAndType)
{
    mDllIfaceOptionPageListC stored(parse("OPTPAGES{OPTPAGE{ID{\"P\"} OPTITEMS{OPTITEM{ID{\"n\"} TYP{\"int\"} VAL{7}}"
                                          " OPTITEM{ID{\"d\"} TYP{\"dbl\"} VAL{1.5}} OPTITEM{ID{\"only\"} TYP{\"int\"}"
                                          " VAL{1}} OPTITEM{ID{\"novalue\"} TYP{\"int\"}}}}}"));
    mDllIfaceOptionPageC fresh = page("OPTPAGE{ID{\"p\"} OPTITEMS{OPTITEM{ID{\"N\"} TYP{\"int\"} VAL{0}}"
                                      " OPTITEM{ID{\"d\"} TYP{\"int\"} VAL{2}} OPTITEM{ID{\"novalue\"} TYP{\"int\"}"
                                      " VAL{3}}}}");
    EXPECT_TRUE(stored.updatePage(fresh));
    EXPECT_EQ(fresh.getOption("n").value(), 7.0);
    EXPECT_EQ(fresh.getOption("d").value(), 2.0); // "dbl" there, "int" here
    EXPECT_EQ(fresh.getOption("novalue").value(), 3.0);
    EXPECT_FALSE(fresh.hasOption("only"));
    EXPECT_EQ(stored.findPage("p").getOption("n").value(), 7.0);

    EXPECT_FALSE(stored.updatePage(page("OPTPAGE{ID{\"other\"}}")));
    EXPECT_FALSE(stored.updatePage(page("OPTPAGE{DESC{\"no id\"}}")));
    EXPECT_FALSE(stored.updatePages(mDllIfaceOptionPageListC()));
}

TEST(OptionPageListTest, AddFindDeleteAndMerge)
{
    mDllIfaceOptionPageListC list(1);
    const mDllIfaceOptionPageC a = page("OPTPAGE{ID{\"Alpha\"} OPTITEMS{OPTITEM{ID{\"x\"} VAL{1}}}}");
    EXPECT_FALSE(list.addPageIfMissing(page("OPTPAGE{DESC{\"no id\"}}")));
    EXPECT_EQ(list.count(), 0);
    EXPECT_TRUE(list.addPageIfMissing(a));
    EXPECT_FALSE(list.addPageIfMissing(a));
    EXPECT_EQ(list.count(), 1);
    EXPECT_NE(list.findPage("ALPHA").node(), a.node()); // a copy
    EXPECT_FALSE(list.delPage("beta"));

    EXPECT_FALSE(list.mergeWithPage(page("OPTPAGE{DESC{\"no id\"}}")));
    EXPECT_TRUE(list.mergeWithPage(page("OPTPAGE{ID{\"alpha\"} OPTITEMS{OPTITEM{ID{\"x\"} VAL{2}} OPTITEM{ID{\"y\"}}}}")));
    EXPECT_TRUE(list.mergeWithPage(page("OPTPAGE{ID{\"beta\"}}")));
    EXPECT_TRUE(sameTree(list, "OPTPAGES{OPTPAGE{ID{\"Alpha\"} OPTITEMS{OPTITEM{ID{\"x\"}} OPTITEM{ID{\"y\"}}}"
                               " OPTGROUPS OPTTYPES} OPTPAGE{ID{\"beta\"}}}"));

    // Merging a list into itself changes nothing.
    EXPECT_TRUE(list.mergeWithPages(list));
    EXPECT_EQ(list.count(), 2);

    mDllIfaceOptionPageListC copy(1);
    copy.setFrom(list);
    EXPECT_TRUE(sameTree(copy, QString::fromStdString(textOf(list))));
    EXPECT_TRUE(list.delPage("ALPHA"));
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(copy.count(), 2);
    EXPECT_TRUE(copy.appendNew(mzComStringC("OPTPAGE")).hasNode());
    EXPECT_EQ(copy.count(), 3);
}

TEST(OptionPageListTest, ApplyCarriesGivenValuesIntoTheStepPages)
{
    mDllIfaceOptionPageListC step(parse("OPTPAGES{OPTPAGE{ID{\"exp\"} OPTITEMS{OPTITEM{ID{\"tol\"} TYP{\"dbl\"} VAL{0.1}}"
                                        " OPTITEM{ID{\"mode\"} TYP{\"int\"} VAL{1}} OPTITEM{ID{\"keep\"} TYP{\"str\"}"
                                        " VAL{\"k\"}}}}}"));
    const metaObjectC given = parse(
            "OPTPAGES{OPTPAGE{ID{\"EXP\"} OPTITEMS{OPTITEM{ID{\"TOL\"} TYP{\"dbl\"} VAL{0.01}} OPTITEM{ID{\"mode\"}"
            " TYP{\"str\"} VAL{\"fast\"}} OPTITEM{ID{\"extra\"} TYP{\"bool\"} VAL{1}}}} OPTPAGE{ID{\"new\"}}}");
    step.applyPages(given);
    mDllIfaceOptionPageC exp = step.findPage("exp");
    EXPECT_EQ(exp.getOption("tol").value(), 0.01);
    EXPECT_FALSE(exp.getOption("mode").hasValue()); // typed otherwise: the two disagree
    EXPECT_EQ(exp.getOption("keep").strValue().qString(), "k");
    EXPECT_EQ(exp.getOption("extra").value(), 1.0);
    EXPECT_TRUE(step.hasPage("new"));
    EXPECT_EQ(step.count(), 2);

    // An empty list changes nothing.
    const std::string before = textOf(step);
    step.applyPages(parse("OPTPAGES"));
    EXPECT_EQ(textOf(step), before);
}

TEST(BatchExportPageTest, DefaultsAndRegistry)
{
    const mDllBatchExportPageC batch;
    EXPECT_TRUE(sameTree(
            batch,
            QString::fromUtf8(
                    "OPTPAGE{MODULE{\"npordoscope\"} ID{\"OPTPAGEBATCHEXPORT\"} DESC{\"Batch Export\"} PRIORITY{0}"
                    " OPTITEMS{"
                    "OPTITEM{ID{\"batchmode\"} DESC{\"Meldungen im CAD-System unterdrücken\"} TYP{\"bool\"} GROUP{\"\"}"
                    " VAL{0}}"
                    " OPTITEM{ID{\"batchrestartlimit\"} DESC{\"Anzahl Teile vor Neustart\"} TYP{\"int\"} GROUP{\"\"}"
                    " VAL{100}}"
                    " OPTITEM{ID{\"batchtimeout\"} DESC{\"Maximale Verarbeitungszeit für einen Schritt (Sekunden)\"}"
                    " TYP{\"int\"} GROUP{\"\"} VAL{180}}"
                    " OPTITEM{ID{\"batchallcadformats\"} DESC{\"Auf alle CAD-Formate anwenden\"} TYP{\"bool\"}"
                    " GROUP{\"\"} VAL{1} HIG{1}}}"
                    " SHOWINAPP{\"Ordokeep\" \"Ordoflux\"}}")));

    // A node that already has an ID is taken as it is.
    metaObjectC existing = parse("OPTPAGE{ID{\"x\"}}");
    const mDllBatchExportPageC wrapped(existing.node(), false);
    EXPECT_TRUE(sameTree(existing, "OPTPAGE{ID{\"x\"}}"));

    // The registry holds the batch export page from the start and compares
    // exactly; page lists compare ignoring case.
    EXPECT_FALSE(findBuiltinOptionPage("optpagebatchexport").hasNode());
    mDllIfaceOptionPageC found = findBuiltinOptionPage("OPTPAGEBATCHEXPORT");
    ASSERT_TRUE(found.hasNode());
    EXPECT_TRUE(found.ownsNode());
    EXPECT_EQ(found.getOption("BATCHMODE").getID().qString(), "batchmode");
    found.getOption("batchtimeout").setValue(5); // a copy: the registry keeps its own
    EXPECT_EQ(findBuiltinOptionPage("OPTPAGEBATCHEXPORT").getOption("batchtimeout").value(), 180.0);

    mDllIfaceOptionPageListC list(1);
    EXPECT_TRUE(list.addPageIfMissing(found));
    EXPECT_TRUE(list.hasPage("optpagebatchexport"));
}
