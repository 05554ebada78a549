#include "MeshTestUtil.h"
#include "metaTestUtil.h"

#include "TavoGeomCore/schema/MetaExportClassValues.h"
#include "TavoGeomCore/tavobase/PUnitManager.h"

#include "TavoCore/tests/PConfigTestUtil.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

PRefPtr<PConfig> configOf(const char *text)
{
    PRefPtr<PConfig> config = PConfig::create(true);
    PConfigTest::parseBytes(config, QByteArray(text));
    return config;
}

QString descriptorText(const MetaExportCalcedClassValueS &d)
{
    return QStringList{d.classSystem, d.classId, d.variable, d.kind}.join(QLatin1Char('|'));
}

// The variables written into a list, one line each: system/class: name=value unit.
QStringList writtenValues(metaTreePtrT list)
{
    QStringList lines;
    mDocClassifyListC view(list, false);
    for (int i = 0; i < view.count(); ++i) {
        mDocClassifyInfoC info = view.at(i);
        mDocClassifyIdListC ids = info.objDOCCLASSIFYIDLIST();
        for (int j = 0; j < ids.count(); ++j) {
            mDocClassifyIdInfoC id = ids.at(j);
            mDocClassifyVarListC vars = id.objDOCCLASSIFYVARLIST();
            for (int k = 0; k < vars.count(); ++k) {
                mDocClassifyVarInfoC v = vars.at(k);
                lines << QStringLiteral("%1/%2: %3=%4 %5")
                             .arg(info.NAME().toQString(), id.CLASSID().toQString(), v.VARNAME().toQString(),
                                  v.VALUE().toQString(), v.UNIT().toQString());
            }
        }
    }
    return lines;
}

} // namespace

TEST(MetaExportClassValues, DescriptorsFromNumberedItems)
{
    MetaExportClassValuesC values;
    values.loadCalculatedClassValues(configOf("[CALCEDCLASSVALUES]\n"
                                              "VAL2=SYS,CL1,V,Volume\n"
                                              "val5=SYS,CL1,\"W,2\",COG_X\n"
                                              "VAL100=SYS,CL1,X,volume\n"
                                              "OTHER=SYS,CL1,Y,volume\n"));
    ASSERT_EQ(values.descriptors().size(), 6);
    EXPECT_EQ(descriptorText(values.descriptors().at(2)), QStringLiteral("SYS|CL1|V|volume"));
    EXPECT_EQ(descriptorText(values.descriptors().at(5)), QStringLiteral("SYS|CL1|W,2|cog_x"));
    EXPECT_EQ(descriptorText(values.descriptors().at(0)), QStringLiteral("|||"));

    // Empty positions write nothing; the two values share one class entry.
    MetaExportMassPropertiesS part;
    part.volume = 2.5e6;
    part.centreX = 12.3456;
    metaTestTree list(QStringLiteral("DOCCLASSIFYLIST"));
    mDocClassifyListC view(list.node, false);
    values.writeCalculatedClassValues(view, part);
    EXPECT_EQ(writtenValues(list.node), (QStringList{QStringLiteral("SYS/CL1: V=2.500000000 dm^3"),
                                                     QStringLiteral("SYS/CL1: W,2=12.346 mm")}));
    EXPECT_EQ(metaTestWrite(list.node),
              QStringLiteral("DOCCLASSIFYLIST{DOCCLASSIFYINFO{NAME{\"SYS\"}DOCCLASSIFYIDLIST{DOCCLASSIFYIDINFO{"
                             "CLASSID{\"CL1\"}INSTID{\"\"}DOCCLASSIFYVARLIST{"
                             "DOCCLASSIFYVARINFO{VARNAME{\"V\"}VALUE{\"2.500000000\"}TABVAR{\"\"}UNIT{\"dm^3\"}}"
                             "DOCCLASSIFYVARINFO{VARNAME{\"W,2\"}VALUE{\"12.346\"}TABVAR{\"\"}UNIT{\"mm\"}}}}}}}"));

    // Nothing configured: nothing to compute.
    MetaExportClassValuesC none;
    none.loadCalculatedClassValues(configOf("[CALCEDCLASSVALUES]\nNOVAL=1\n"));
    EXPECT_TRUE(none.isEmpty());
    none.loadCalculatedClassValues(PRefPtr<PConfig>());
    EXPECT_TRUE(none.isEmpty());
}

TEST(MetaExportClassValues, KindsAndExistingEntries)
{
    MetaExportClassValuesC values;
    values.loadCalculatedClassValues(configOf("[CALCEDCLASSVALUES]\n"
                                              "VAL0=SYS,BASE,VX,cog_x\nVAL1=SYS,BASE,VY,cog_y\n"
                                              "VAL2=SYS,BASE,VZ,cog_z\nVAL3=SYS,BASE,M,mass\n"));
    // The class entry of a derived class carries the base in its parent list.
    metaTestTree list(QStringLiteral("DOCCLASSIFYLIST{DOCCLASSIFYINFO{NAME{\"sys\"}} DOCCLASSIFYINFO{NAME{\"SYS\"} "
                                     "DOCCLASSIFYIDLIST{DOCCLASSIFYIDINFO{CLASSID{\"DERIVED\"} "
                                     "DOCCLASSPARENTLST{\"BASE\"}}}}}"));
    MetaExportMassPropertiesS record;
    record.volume = 8;
    record.accumulated = true;
    record.sumX = 8;
    record.sumY = -4;
    record.sumZ = 0.004;
    mDocClassifyListC view(list.node, false);
    values.writeCalculatedClassValues(view, record);
    EXPECT_EQ(writtenValues(list.node), (QStringList{QStringLiteral("SYS/DERIVED: VX=1.000 mm"),
                                                     QStringLiteral("SYS/DERIVED: VY=-0.500 mm"),
                                                     QStringLiteral("SYS/DERIVED: VZ=0.001 mm")}));
}

TEST(MetaExportClassValues, AssemblyCentreIsVolumeWeighted)
{
    FEMeshPartC cube;
    meshtest::addTriangles(cube, meshtest::boxTriangles({0, 0, 0}, {10, 10, 10}));
    // Length factor 2: 20 mm cube, volume 8000, centre (10, 10, 10).
    const MetaExportMassPropertiesS part = MetaExportMassPropertiesS::ofMesh(&cube, 2.0);
    EXPECT_NEAR(part.volume, 8000.0, 1e-6);
    EXPECT_NEAR(part.centre().x, 10.0, 1e-9);
    EXPECT_FALSE(part.accumulated);
    EXPECT_EQ(MetaExportMassPropertiesS::ofMesh(nullptr, 1.0).volume, 0.0);

    MetaExportMassPropertiesS a, b, assembly;
    a.volume = b.volume = 1000;
    b.centreX = 10;
    matrixC4x4 moved;
    moved.translate(100, 0, 0);
    addChildMassProperties(assembly, a, matrixC4x4());
    addChildMassProperties(assembly, b, moved);
    EXPECT_TRUE(assembly.accumulated);
    EXPECT_DOUBLE_EQ(assembly.volume, 2000);
    EXPECT_DOUBLE_EQ(assembly.centre().x, 55.0);
    EXPECT_EQ(assembly.centreX, 0.0); // the own centre fields stay

    // An accumulated record of a child is added with its accumulated centre.
    MetaExportMassPropertiesS top;
    addChildMassProperties(top, assembly, moved);
    EXPECT_DOUBLE_EQ(top.centre().x, 155.0);

    MetaExportMassPropertiesS empty;
    empty.accumulated = true;
    empty.sumX = 5;
    EXPECT_EQ(empty.centre().x, 0.0);
}

TEST(MetaExportClassValues, ValuesMoveIntoTheClassSystemUnits)
{
    QTemporaryDir setup;
    {
        QFile file(QDir(setup.path()).filePath(QStringLiteral("baseunits.cfg")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[UNITS]\nmm=1\ncm=10\n[VOLUME]\ndm^3=1\ncm^3=0.001\nl=1\n");
    }
    PConfigTest::ScopedVariables variables{{"TESSARO_SETUP", setup.path()}};
    PUnitManager::release();

    PRefPtr<IndexTreeC> catalog(new IndexTreeC);
    PRefPtr<IndexTreeClassSystemSettingsC> system(new IndexTreeClassSystemSettingsC(QStringLiteral("SYS")));
    system->addVariable(PRefPtr<IndexTreeClassSystemVariableC>(
        new IndexTreeClassSystemVariableC(1, QStringLiteral("VOL"), QStringLiteral("cm^3"))));
    system->addVariable(PRefPtr<IndexTreeClassSystemVariableC>(
        new IndexTreeClassSystemVariableC(2, QStringLiteral("CX"), QStringLiteral("cm"))));
    system->addVariable(PRefPtr<IndexTreeClassSystemVariableC>(
        new IndexTreeClassSystemVariableC(3, QStringLiteral("CY"), QStringLiteral("kg"))));
    catalog->registerClassificationSettings(QStringLiteral("cls/SYS"), system);
    catalog->registerClassificationSettings(
        QStringLiteral("cls/OTHER"),
        PRefPtr<IndexTreeClassificationSettingsC>(new IndexTreeClassificationSettingsC(QStringLiteral("OTHER"))));
    EXPECT_EQ(catalog->getClassSystemSettings(QStringLiteral("SYS")).data(), system.data());
    EXPECT_FALSE(catalog->getClassSystemSettings(QStringLiteral("OTHER")));

    MetaExportClassValuesC values;
    values.setClassSystemSource(catalog);
    values.loadCalculatedClassValues(configOf("[CALCEDCLASSVALUES]\nVAL0=SYS,C,VOL,volume\nVAL1=SYS,C,CX,cog_x\n"
                                              "VAL2=SYS,C,CY,cog_y\nVAL3=SYS,C,CZ,cog_z\nVAL4=OTHER,C,VOL,volume\n"));
    MetaExportMassPropertiesS part;
    part.volume = 2.5e6;
    part.centreX = 15;
    part.centreY = 3;
    part.centreZ = 4;
    metaTestTree list(QStringLiteral("DOCCLASSIFYLIST"));
    mDocClassifyListC view(list.node, false);
    values.writeCalculatedClassValues(view, part);
    EXPECT_EQ(writtenValues(list.node),
              (QStringList{QStringLiteral("SYS/C: VOL=2500.0000000000000000 cm^3"),
                           QStringLiteral("SYS/C: CX=1.5000000000000000 cm"),
                           QStringLiteral("SYS/C: CY=3.000 mm"), // no conversion into another category
                           QStringLiteral("SYS/C: CZ=4.000 mm"), // the system has no such variable
                           QStringLiteral("OTHER/C: VOL=2.500000000 dm^3")}));

    // Without conversion, or with an empty unit, the value is kept as given.
    values.setClassificationValue(view, QStringLiteral("SYS"), QStringLiteral("C"), QStringLiteral("VOL"),
                                  QStringLiteral("1"), QStringLiteral("T"), QStringLiteral("dm^3"), false);
    EXPECT_EQ(writtenValues(list.node).at(4), QStringLiteral("SYS/C: VOL=1 dm^3"));
    PUnitManager::release();
}
