#include "metaSchemaTestUtil.h"

#include "TavoGeomCore/schema/kFormDoc.h"

TEST(kFormVar, KeyedAccessorsOfVariablesAndVariants)
{
    META_TEST_STR_KEY(kFormVarBaseC, VARNAME);
    META_TEST_INT_KEY(kFormVarBaseC, VARDELETED);
    META_TEST_STR_KEY(kFormVarDescC, VARTYPE);
    META_TEST_STR_KEY(kFormVarDescC, VARUNIT);
    META_TEST_STR_KEY(kFormVarDescC, VARDESC);
    META_TEST_DOUBLE_KEY(kFormVarDescC, VARPREC);
    META_TEST_STR_KEY(kFormVarDescC, VARTNAME);
    META_TEST_INT_KEY(kFormVarDescC, VARHIDDEN);
    META_TEST_DOUBLE_KEY(kFormVarDescriptC, AUTOVAR);
    META_TEST_STR_KEY(kFormVarValueC, VARVALUE);
    META_TEST_STR_KEY(kFormVariantC, VARNAME);
    META_TEST_STR_KEY(kFormVariantC, VARVALUE);
    META_TEST_STR_KEY(kFormVariantC, PREVIEW);
    META_TEST_STR_KEY(kFormVariantC, PREVIEW3D);
    META_TEST_CHILD_KEY(kFormVariantC, WANTFILES, kFormDocWantFilesC);
    META_TEST_CHILD_KEY(kFormVariantC, BITMAPS, kFormDocBitmapsFilesC);
    META_TEST_CHILD_KEY(kFormVariantC, TVAUTOCREATEBMPFROMVIEW, kFormDocAutoCreateViewsC);
    META_TEST_STR_KEY(kFormVariantRefC, VARNAME);
    META_TEST_STR_KEY(kFormVariantRefC, VARVALUE);

    metaSchemaCheckClassKeys({
        {kFormVarBaseC::classKey(), "VAR"},           {kFormVarDescC::classKey(), "VAR"},
        {kFormVarDescriptC::classKey(), "VAR"},       {kFormVarValueC::classKey(), "VAR"},
        {kFormVariantC::classKey(), "VARIANT"},       {kFormVariantRefC::classKey(), "VARIANTREF"},
        {kFormVariableSetC::classKey(), "VARIABLES"}, {kFormCurVarSetC::classKey(), "CURVARSET"},
        {kFormVarTabLineC::classKey(), "VARSET"},     {kFormVarTableC::classKey(), "VARSETTABLE"},
        {kFormVariantsC::classKey(), "VARIANTS"},     {kFormVariantRefsC::classKey(), "VARIANTREFS"},
    });
}

TEST(kFormVar, SetsCountOnlyTheirElements)
{
    metaTestTree tree(QStringLiteral("VARIABLES{VAR{VARNAME{\"a\"}}NOTE,VAR{VARNAME{\"b\"}}VAR}"));
    kFormVariableSetC set(tree.node, false);
    EXPECT_EQ(set.count(), 3);
    EXPECT_EQ(set.at(1).VARNAME().toQString(), QStringLiteral("b"));
    kFormVarDescriptC added(set.append());
    EXPECT_EQ(set.count(), 4);
    EXPECT_EQ(added.node(), tree->lastChild);

    // The writer's order of a description.
    added.VARTNAME(mzComStringC("T1"));
    added.VARNAME(mzComStringC("L"));
    added.VARDESC(mzComStringC("length"));
    added.VARTYPE(mzComStringC("Z"));
    added.VARUNIT(mzComStringC("mm"));
    added.VARDELETED(0);
    added.VARHIDDEN(0);
    added.VARPREC(0.01);
    added.AUTOVAR(1);
    EXPECT_EQ(metaTestWrite(added.node(), true),
              QStringLiteral("VAR{VARTNAME{\"T1\"}VARNAME{\"L\"}VARDESC{\"length\"}VARTYPE{\"Z\"}VARUNIT{\"mm\"}"
                             "VARDELETED{0}VARHIDDEN{0}VARPREC{0.01}AUTOVAR{1}}"));

    metaTestTree table(QStringLiteral("VARSETTABLE{VARSET{VAR{VARNAME{\"L\"}VARVALUE{\"10\"}}}"
                                      "VARSET{VAR{VARNAME{\"L\"}VARVALUE{\"20\"}}}}"));
    kFormVarTableC rows(table.node, false);
    ASSERT_EQ(rows.count(), 2);
    EXPECT_EQ(rows.at(1).getVar(mzComStringC("L")).VARVALUE().toQString(), QStringLiteral("20"));
    EXPECT_FALSE(rows.at(2).hasNode());

    metaTestTree variants(QStringLiteral("VARIANTS{VARIANT{VARNAME{\"L\"}VARVALUE{\"10\"}PREVIEW{\"p.bmp\"}}"
                                         "VARIANT{VARNAME{\"L\"}VARVALUE{\"20\"}}}"));
    kFormVariantsC list(variants.node, false);
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.at(0).hasPREVIEW(), 1);
    EXPECT_EQ(list.at(1).hasPREVIEW(), 0);
}

TEST(kFormVar, CurrentValuesByName)
{
    metaTestTree tree(QStringLiteral("CURVARSET{VAR{VARVALUE{\"none\"}}VAR{VARNAME{\"D\"}VARVALUE{\"1\"}}"
                                     "VAR{VARNAME{\"D\"}VARVALUE{\"2\"}}}"));
    kFormCurVarSetC set(tree.node, false);
    EXPECT_EQ(set.getVar(mzComStringC("D")).VARVALUE().toQString(), QStringLiteral("1"));
    EXPECT_EQ(set.getVar(mzComStringC("d")).node(), nullptr);
    // Entries without a name were given an empty one on the way.
    EXPECT_EQ(metaTestWrite(tree->firstChild, true), QStringLiteral("VAR{VARVALUE{\"none\"}VARNAME}"));
    EXPECT_EQ(set.getVar(mzComStringC()).node(), tree->firstChild);

    kFormCurVarSetC empty = kFormCurVarSetC::newNode(true);
    kFormVarValueC missing = empty.getVar(mzComStringC("D"));
    int ok = 1;
    EXPECT_FALSE(missing.hasNode());
    EXPECT_TRUE(missing.VARVALUE(&ok).isEmpty());
    EXPECT_EQ(ok, 0);
}

TEST(kFormVar, DefaultTextsResolveCurrentVariables)
{
    const struct {
        const char *text;
        const char *variables;
        const char *resolved;
    } cases[] = {
        {"M$D.x$L.", "D=10,L=20", "M10x20"},
        {"A$B", "B=1", "A$B"},
        {"$X.mm", "", "mm"},
        {"$.", "", ""},
        {"a.b$C.", "C=5", "a.b5"},
        {"$d.", "D=1", ""},
        {"$A.", "A=$B.,B=x", "x"},       // a value with a reference is resolved in turn
        {"$A.!", "A=$A.", "$A.!"},       // a reference to itself ends at the bound
        {"$A.", "A=ab$A.", nullptr},     // so does one that grows: 1000 replacements
        {"no references", "", "no references"},
    };
    for (const auto &c : cases) {
        kFormDocBaseC document = kFormDocBaseC::newNode(true);
        document.DEFAULTNB(mzComStringC(c.text));
        for (const QString &pair : QString::fromLatin1(c.variables).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            kFormVarValueC var = document.objCURVARSET().append();
            var.VARNAME(mzComStringC(pair.section(QLatin1Char('='), 0, 0)));
            var.VARVALUE(mzComStringC(pair.section(QLatin1Char('='), 1)));
        }
        const QString resolved = document.resolveDefaultNB().toQString();
        if (c.resolved)
            EXPECT_EQ(resolved, QLatin1String(c.resolved)) << c.text;
        else
            EXPECT_EQ(resolved, QStringLiteral("ab").repeated(1000) + QStringLiteral("$A.")) << c.text;
    }
    EXPECT_TRUE(kFormDocBaseC().resolveDefaultNB().isEmpty());
}
