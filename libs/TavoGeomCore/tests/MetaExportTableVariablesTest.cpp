#include "metaTestUtil.h"

#include "TavoGeomCore/schema/MetaExportTableVariables.h"
#include "TavoGeomCore/tavobase/PUnitManager.h"

#include "TavoCore/tests/PConfigTestUtil.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A setup folder with units and default variables; LENGTH is marked for
// unit translation into cm, WIDTH (also cm) is not, ANGLE is in degrees.
class ExportSetup
{
public:
    ExportSetup()
    {
        write("baseunits.cfg", "[UNITS]\nmm=1\ncm=10\nm=1000\n[ANGLE]\ndeg=1\n");
        write("tvdefvar.cfg", "[LENGTH]\nFORMAT=F8.2\nUNIT=cm\nTRANSLATEUNITS=1\n"
                              "[WIDTH]\nFORMAT=F8.2\nUNIT=cm\n"
                              "[ANGLE]\nFORMAT=F8.2\nUNIT=mm\nTRANSLATEUNITS=1\n");
        PUnitManager::release();
    }
    ~ExportSetup() { PUnitManager::release(); }

private:
    void write(const char *name, const char *text)
    {
        QFile file(QDir(m_dir.path()).filePath(QLatin1String(name)));
        file.open(QIODevice::WriteOnly);
        file.write(text);
    }
    QTemporaryDir m_dir;
    PConfigTest::ScopedVariables m_variables{{"TESSARO_SETUP", m_dir.path()}};
};

} // namespace

TEST(MetaExportTableVariables, ValuesMoveIntoTheDefaultUnit)
{
    ExportSetup setup;
    MetaExportTableVariablesC exporter;
    struct Case {
        const char *name, *value, *unit, *outValue, *outUnit;
    } cases[] = {
        {"length", "1200", "mm", "120.", "cm"},  // marked: converted, trailing zeros gone
        {"LENGTH", "1.5", "m", "150.", "cm"},
        {"LENGTH", "5", "mm", "0.5", "cm"},
        {"LENGTH", "3", "cm", "3", "cm"},        // unit already matches
        {"WIDTH", "1200", "mm", "1200", "mm"},   // not marked
        {"ANGLE", "90", "deg", "90", "deg"},     // units of different categories
        {"HEIGHT", "5", "m", "5", "m"},          // no default variable
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString unit = QLatin1String(c.unit);
        EXPECT_EQ(exporter.convertToDefaultUnit(QLatin1String(c.name), QLatin1String(c.value), unit),
                  QLatin1String(c.outValue));
        EXPECT_EQ(unit, QLatin1String(c.outUnit));
    }
}

TEST(MetaExportTableVariables, ExtendedAttributesOfATable)
{
    ExportSetup setup;
    MetaExportTableVariablesC exporter;
    MMListVar table;
    table.AddVariable(MerkmalVar::StatusData, QStringLiteral("LENGTH"), QString(), QStringLiteral("mm"),
                      QLatin1Char('Z'), 10, 0);
    table.AddVariable(MerkmalVar::StatusDefinition, QStringLiteral("NB"), QString(), QString(), QLatin1Char('T'), 20, 1);
    table.AddVariable(MerkmalVar::StatusAlgorithm, QStringLiteral("VDIQRVHELP"), QString(), QString(),
                      QLatin1Char('Z'), 30, 2);
    table.AddVariable(MerkmalVar::StatusValueRange, QStringLiteral("MAT"), QString(), QString(), QLatin1Char('T'), 40, 3);
    table.AddVariable(MerkmalVar::StatusAlgorithm, QStringLiteral("D"), QString(), QStringLiteral("mm"),
                      QLatin1Char('Z'), 50, 4);
    table.AddVariable(MerkmalVar::StatusData, QStringLiteral("BLOCKED"), QString(), QString(), QLatin1Char('T'), 60, 5);
    table.at(4)->SetError(true);
    table.at(3)->SetAttrType(6);
    const QStringList values{QStringLiteral("1200"), QStringLiteral("N-1"), QStringLiteral("9"),
                             QStringLiteral("steel"), QStringLiteral("MIN"), QStringLiteral("x")};

    // Length is there already as a variable; BLOCKED as a text attribute.
    metaTestTree list(QStringLiteral("EXTATTRLIST{EXTATTRVAR{NAME{\"Length\"} VALUE{\"old\"} DESC{\"kept\"}} "
                                     "EXTATTRSTR{NAME{\"blocked\"} VALUE{\"mine\"}}}"));
    mExtAttrListC view(list.node, false);
    exporter.exportTableVariables(
        view, table, [&values](int i) { return values.at(i); }, [](int i) { return i != 3; });
    EXPECT_EQ(metaTestWrite(list.node),
              QStringLiteral("EXTATTRLIST{"
                             "EXTATTRVAR{NAME{\"Length\"}VALUE{\"120.\"}DESC{\"kept\"}TYPE{\"GM\"}UNIT{\"cm\"}"
                             "SOURCETYPE{\"DA\"}DATATYPE{1}VISIBLE{1}}"
                             "EXTATTRSTR{NAME{\"blocked\"}VALUE{\"mine\"}}"
                             "EXTATTRVAR{NAME{\"MAT\"}TYPE{\"DM\"}VALUE{\"steel\"}UNIT{\"\"}SOURCETYPE{\"FW\"}"
                             "DATATYPE{0}VISIBLE{0}}"
                             "EXTATTRVAR{NAME{\"D\"}TYPE{\"ER\"}VALUE{\"\"}UNIT{\"mm\"}SOURCETYPE{\"MA\"}"
                             "DATATYPE{1}VISIBLE{1}}}"));

    // A second export updates in place and adds nothing.
    const QString once = metaTestWrite(list.node);
    exporter.exportTableVariables(
        view, table, [&values](int i) { return values.at(i); }, [](int i) { return i != 3; });
    EXPECT_EQ(metaTestWrite(list.node), once);
}
