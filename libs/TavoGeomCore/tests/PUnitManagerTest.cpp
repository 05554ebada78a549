#include "TavoGeomCore/tavobase/PUnitManager.h"

#include "TavoCore/tests/PConfigTestUtil.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const char *const s_standardUnits = "[UNITS]\r\nmm=1\r\ncm=10\r\ndm=100\r\nm=1000\r\nINCH=25.4\r\nFEET=304.8\r\n"
                                    "INCH/10=2.54\r\nINCH/100=0.254\r\n";

// A setup folder with the given unit file (none for null); the dictionary is
// read from it afresh.
class UnitSetup
{
public:
    explicit UnitSetup(const char *units)
    {
        if (units) {
            QFile file(QDir(m_dir.path()).filePath(QStringLiteral("baseunits.cfg")));
            file.open(QIODevice::WriteOnly);
            file.write(units);
        }
        PUnitManager::release();
    }
    ~UnitSetup() { PUnitManager::release(); }

private:
    QTemporaryDir m_dir;
    PConfigTest::ScopedVariables m_variables{{"TESSARO_SETUP", m_dir.path()}};
};

} // namespace

TEST(PUnitManager, StandardUnits)
{
    UnitSetup setup(s_standardUnits);
    double factor = 0;
    EXPECT_TRUE(PUnitManager::unitFactor(QStringLiteral("inch"), factor));
    EXPECT_DOUBLE_EQ(factor, 25.4);
    QString name;
    EXPECT_TRUE(PUnitManager::unitName(304.8, name));
    EXPECT_EQ(name, QStringLiteral("FEET"));
    EXPECT_FALSE(PUnitManager::unitName(3.0, name));

    double result = 0;
    EXPECT_TRUE(PUnitManager::convert(QStringLiteral("cm"), QStringLiteral("INCH"), 2.54, result));
    EXPECT_DOUBLE_EQ(result, (10 / 25.4) * 2.54);
    EXPECT_FALSE(PUnitManager::convert(QStringLiteral("CM"), QStringLiteral("mm"), 7, result)); // exact case
    EXPECT_EQ(result, 7);
    QString base;
    EXPECT_TRUE(PUnitManager::convertToBase(QStringLiteral("FEET"), base, 1, result));
    EXPECT_EQ(base, QStringLiteral("mm"));
    EXPECT_DOUBLE_EQ(result, 304.8);
}

TEST(PUnitManager, WithoutFileOnlyMillimetres)
{
    UnitSetup setup(nullptr);
    double factor = 0;
    EXPECT_TRUE(PUnitManager::unitFactor(QStringLiteral("MM"), factor));
    EXPECT_EQ(factor, 1);
    EXPECT_FALSE(PUnitManager::unitFactor(QStringLiteral("cm"), factor));
    QString name;
    EXPECT_TRUE(PUnitManager::unitName(1, name));
    EXPECT_EQ(name, QStringLiteral("mm"));
    double result = 0;
    EXPECT_FALSE(PUnitManager::convert(QStringLiteral("mm"), QStringLiteral("mm"), 3, result));
    EXPECT_EQ(result, 3);
    QString base = QStringLiteral("untouched");
    EXPECT_FALSE(PUnitManager::convertToBase(QStringLiteral("mm"), base, 3, result));
    EXPECT_EQ(base, QStringLiteral("untouched"));
}

TEST(PUnitManager, CategoriesDuplicatesAndBases)
{
    UnitSetup setup("loose=3\n"
                    "[UNITS]\nmm=1\ncm=10\n"
                    "[VOLUME]\nmm^3=0.000001\ndm^3=1\ncm^3=0.001\ncm=99\n"
                    "[ANGLE]\ndeg=2\ngrad=0\nrad=x\n");
    double result = 0;
    // Items before the first header form the category "<default>", without base.
    QString base = QStringLiteral("x");
    EXPECT_FALSE(PUnitManager::convertToBase(QStringLiteral("loose"), base, 1, result));
    EXPECT_EQ(base, QString());
    EXPECT_TRUE(PUnitManager::convert(QStringLiteral("mm^3"), QStringLiteral("dm^3"), 2.5e6, result));
    EXPECT_DOUBLE_EQ(result, 2.5);
    // "cm" stays a length: the second definition is ignored.
    EXPECT_FALSE(PUnitManager::convert(QStringLiteral("cm"), QStringLiteral("dm^3"), 1, result));
    EXPECT_TRUE(PUnitManager::convert(QStringLiteral("cm"), QStringLiteral("mm"), 1, result));
    EXPECT_EQ(result, 10);
    // A block without a factor-1 unit converts inside itself but has no base;
    // a text factor reads as 0 and a unit of factor 0 takes no conversion.
    EXPECT_FALSE(PUnitManager::convertToBase(QStringLiteral("deg"), base, 1, result));
    EXPECT_FALSE(PUnitManager::convert(QStringLiteral("deg"), QStringLiteral("rad"), 1, result));
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(PUnitManager::convert(QStringLiteral("rad"), QStringLiteral("deg"), 5, result));
    EXPECT_EQ(result, 0);
}
