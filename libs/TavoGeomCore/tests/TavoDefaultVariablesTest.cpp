#include "TavoGeomCore/tavotab/TavoDefaultVariables.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString formatText(const MerkmalVar::DisplayFormat &f)
{
    return QStringLiteral("%1 %2 %3 %4").arg(f.kind).arg(f.width).arg(f.decimals).arg(f.isExplicit ? "x" : "-");
}

} // namespace

TEST(MerkmalVar, ParseFormat)
{
    struct Case {
        const char *text;
        int result;
        const char *format;
    } cases[] = {
        {"F8.3", 1, "F 8 3 x"},  {"A10", 1, "A 10 0 x"}, {"I5", 1, "I 5 0 x"},   {" F8", 1, "F 8 0 x"},
        {"'F8.2'", -1, "F 8 2 x"}, {"F8.3x", -1, "F 8 3 x"}, {"f8.3", -1, "A 10 0 -"}, {"", -1, "A 10 0 -"},
        {"A1 0", 1, "A 1 0 x"},  {"F8.3.1", -1, "F 8 3 x"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        MerkmalVar::DisplayFormat format;
        EXPECT_EQ(MerkmalVar::ParseFormat(QLatin1String(c.text), format), c.result);
        EXPECT_EQ(formatText(format), QLatin1String(c.format));
    }
    MerkmalVar text(1, QStringLiteral("T"), QString(), QString(), QLatin1Char('t'), 0, 0);
    EXPECT_EQ(text.GetTypeLetter(), QLatin1Char('T'));
    EXPECT_EQ(formatText(text.GetFormat()), QStringLiteral("A 10 0 -"));
    MerkmalVar number(1, QStringLiteral("N"), QString(), QString(), QLatin1Char('Z'), 0, 0);
    EXPECT_EQ(formatText(number.GetFormat()), QStringLiteral("F 5 3 -"));
}

TEST(MerkmalVar, CodesAndHelpColumns)
{
    MerkmalVar v;
    EXPECT_EQ(v.GetName(), QStringLiteral("NEW"));
    EXPECT_EQ(v.GetAttrTypeText(), QStringLiteral("GM"));
    v.SetAttrTypeText(QStringLiteral("ER"));
    EXPECT_EQ(v.GetAttrType(), 99);
    v.SetAttrTypeText(QStringLiteral("XX"));
    EXPECT_EQ(v.GetAttrType(), 99);
    v.SetAttrType(10);
    EXPECT_EQ(v.GetAttrTypeText(), QString());
    EXPECT_TRUE(isInternalVariable(&v));
    v.SetAttrType(1);
    EXPECT_FALSE(isInternalVariable(&v));
    v.SetName(QStringLiteral("VDIQRVLENGTH"));
    EXPECT_TRUE(isInternalVariable(&v));
    v.SetName(QStringLiteral("vdiqrvlength"));
    EXPECT_FALSE(isInternalVariable(&v));
    EXPECT_EQ(v.getProgram(), QString());

    const char *statusTexts[] = {"", "DA", "MA", "FW", "", "DEF", ""};
    for (int s = 0; s < 7; ++s) {
        v.SetStatus(s);
        EXPECT_EQ(v.GetVarTypeText(), QLatin1String(statusTexts[s])) << s;
    }
}

TEST(MMListVar, NamesIgnoreCaseAndSurviveRenames)
{
    MMListVar list;
    list.setCurrentChangeVersion(4);
    EXPECT_EQ(list.AddVariable(1, QStringLiteral("LENGTH"), QString(), QStringLiteral("mm"), QLatin1Char('Z'), 10, 0), 0);
    EXPECT_EQ(list.AddVariable(1, QStringLiteral("B"), QString(), QString(), QLatin1Char('T'), 20, 1), 1);
    EXPECT_EQ(list.AddVariable(1, QStringLiteral("C"), QString(), QString(), QLatin1Char('T'), 30, 2), 2);
    EXPECT_EQ(list.at(1)->GetChangeVersion(), 4);
    EXPECT_EQ(list.FindByName(QStringLiteral("Length")), 0);
    EXPECT_EQ(list.FindByName(QStringLiteral("nothing")), -1);
    EXPECT_EQ(list.at(3), nullptr);

    list.at(0)->SetName(QStringLiteral("WIDTH")); // index not rebuilt
    EXPECT_EQ(list.FindByName(QStringLiteral("length")), -1);
    EXPECT_EQ(list.FindByName(QStringLiteral("width")), 0);

    list.RemoveVariable(0); // not the last: the index is rebuilt
    EXPECT_EQ(list.FindByName(QStringLiteral("C")), 1);
    list.RemoveVariable(1);
    EXPECT_EQ(list.FindByName(QStringLiteral("C")), -1);
    list.RemoveVariable(5);
    EXPECT_EQ(list.count(), 1);
}

TEST(TavoDefaultVariables, ReadFromTheSetupFile)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("tvdefvar.cfg"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Length]\nFORMAT=F8.2\nUNIT=mm\nDESC=Length\nZTYP=GM\nTRANSLATEUNITS=yes\n"
               "[LENGTH]\nFORMAT=A5\n"
               "[Label]\nZTYP=ER\n"
               "[Count]\nFORMAT=I5\nZTYP=DM\n"
               "[TRANSLATEUNITS]\nCount=1\nLabel=no\n");
    file.close();

    TavoDefaultVariables defaults(path);
    const MMListVar &list = defaults.variables();
    ASSERT_EQ(defaults.FindByName(QStringLiteral("LENGTH")), 0); // the second block is a duplicate
    const MerkmalVar *length = list.at(0);
    EXPECT_EQ(length->GetName(), QStringLiteral("Length"));
    EXPECT_EQ(length->GetUnit(), QStringLiteral("mm"));
    EXPECT_EQ(length->GetDescription(), QStringLiteral("Length"));
    EXPECT_TRUE(length->IsNumeric());
    EXPECT_EQ(formatText(length->GetFormat()), QStringLiteral("F 8 2 x"));
    EXPECT_EQ(length->GetAttrType(), 1);
    EXPECT_EQ(length->GetStatus(), 1);

    const MerkmalVar *label = list.GetByName(QStringLiteral("label"));
    ASSERT_TRUE(label);
    EXPECT_FALSE(label->IsNumeric());
    EXPECT_EQ(formatText(label->GetFormat()), QStringLiteral("A 10 0 -"));
    EXPECT_EQ(label->GetAttrType(), 1); // ER is no default attribute type
    const MerkmalVar *count = list.GetByName(QStringLiteral("Count"));
    ASSERT_TRUE(count);
    EXPECT_TRUE(count->IsNumeric());
    EXPECT_EQ(count->GetAttrType(), 6);
    EXPECT_EQ(defaults.GetVariableIndex(QStringLiteral("nothing")), -1);

    EXPECT_TRUE(defaults.TranslateUnits(defaults.FindByName(QStringLiteral("Length"))));
    EXPECT_TRUE(defaults.TranslateUnits(defaults.FindByName(QStringLiteral("Count"))));
    EXPECT_FALSE(defaults.TranslateUnits(defaults.FindByName(QStringLiteral("Label"))));
    EXPECT_FALSE(defaults.TranslateUnits(-1));

    TavoDefaultVariables none(QDir(dir.path()).filePath(QStringLiteral("missing.cfg")));
    EXPECT_EQ(none.variables().count(), 0);
}
