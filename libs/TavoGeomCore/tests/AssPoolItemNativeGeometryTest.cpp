#include "MeshTestUtil.h"

#include "TavoGeomCore/asskernel/AssItemNativeC.h"
#include "TavoGeomCore/asskernel/AssMainC.h"
#include "TavoGeomCore/asskernel/AssPoolItemNativeC.h"
#include "TavoGeomCore/asskernel/AssRefItemNativeC.h"
#include "TavoGeomCore/asskernel/MetaExportTreeItemIterator.h"
#include "TavoGeomCore/kernel/HImportedBody.h"

#include "TavoCore/tests/PMessageTestUtil.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

struct NativeFixture {
    AssMainC main;
    AssItemNativeC item{&main, nullptr, QStringLiteral("N"), QStringLiteral("n")};
    std::unique_ptr<AssRefItemNativeC> reference{new AssRefItemNativeC(&item, nullptr, &main)};

    AssPoolItemNativeC *pool() const { return reference->nativePoolItem(); }
    Part *part() const { return pool()->getPart(); }
};

} // namespace

TEST(AssPoolItemNativeGeometry, StlModelGivesTheExportItsVolumeAndCentre)
{
    NativeFixture fx;
    ASSERT_EQ(fx.pool()->loadGeometry(meshtest::dataPath("analytic_cube_binary.stl")), 0);
    // The three planes and the imported body.
    ASSERT_EQ(fx.part()->allFeatures().size(), 4);
    const History *body = fx.part()->allFeatures().last().data();
    EXPECT_EQ(body->featureType(), History::TypeImportedBody);
    EXPECT_EQ(body->getName(), QStringLiteral("imp"));
    EXPECT_EQ(fx.pool()->meshPart(), fx.part()->getMeshPart());

    const MetaExportMassPropertiesS mass = MetaExportTreeItemIterator::partMassProperties(fx.reference.get());
    EXPECT_NEAR(mass.volume, 1000.0, 1e-9);
    EXPECT_NEAR(mass.centreX, 5.0, 1e-9);
    EXPECT_NEAR(mass.centreY, 5.0, 1e-9);
    EXPECT_NEAR(mass.centreZ, 5.0, 1e-9);

    // The definition's length factor scales the volume by its cube.
    fx.item.setUnitBaseValue(2.0);
    const MetaExportMassPropertiesS scaled = MetaExportTreeItemIterator::partMassProperties(fx.reference.get());
    EXPECT_NEAR(scaled.volume, 8000.0, 1e-9);
    EXPECT_NEAR(scaled.centreZ, 10.0, 1e-9);

    // The same path again touches nothing.
    EXPECT_EQ(fx.pool()->loadGeometry(meshtest::dataPath("analytic_cube_binary.stl")), 0);
    EXPECT_EQ(fx.part()->allFeatures().last().data(), body);
}

TEST(AssPoolItemNativeGeometry, ModelFilesAreRecognisedWhateverTheCaseOfTheirExtension)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString upper = dir.filePath(QStringLiteral("CYLINDER.STL"));
    ASSERT_TRUE(QFile::copy(meshtest::dataPath("analytic_cylinder_binary.stl"), upper));

    NativeFixture fx;
    ASSERT_EQ(fx.pool()->loadGeometry(upper), 0);
    const MetaExportMassPropertiesS mass = MetaExportTreeItemIterator::partMassProperties(fx.reference.get());
    EXPECT_NEAR(mass.volume, 1568.2742507296, 1e-6);
    EXPECT_NEAR(mass.centreZ, 10.0, 1e-9);
    EXPECT_NEAR(mass.centreX, 0.0, 1e-9);

    // Every solid of an STL file lands in the one imported body.
    ASSERT_EQ(fx.pool()->loadGeometry(meshtest::dataPath("two_solids_ascii.stl")), 0);
    EXPECT_EQ(fx.part()->featuresOfType(History::TypeImportedBody).size(), 1);
    EXPECT_EQ(fx.part()->getMeshPart()->faceCount(), 2);

    // A VXM model: its placed parts merged into one mesh.
    ASSERT_EQ(fx.pool()->loadGeometry(meshtest::dataPath("vxm_two_parts.vxm")), 0);
    EXPECT_GT(fx.part()->getMeshPart()->faceCount(), 0);

    // An empty path leaves the three planes.
    EXPECT_EQ(fx.pool()->loadGeometry(QString()), 0);
    EXPECT_EQ(fx.part()->allFeatures().size(), 3);
    EXPECT_EQ(fx.part()->getMeshPart()->faceCount(), 0);
}

TEST(AssPoolItemNativeGeometry, UnreadableFilesAreReportedOnceAndNotRetried)
{
    NativeFixture fx;
    ShownMessages shown;
    const QString broken = meshtest::dataPath("vxm_not_a_zip.vxm");
    EXPECT_EQ(fx.pool()->loadGeometry(broken), -1);
    // The imported body stands with an empty mesh.
    EXPECT_EQ(fx.part()->featuresOfType(History::TypeImportedBody).size(), 1);
    EXPECT_EQ(fx.part()->getMeshPart()->faceCount(), 0);
    EXPECT_EQ(fx.pool()->loadGeometry(broken), 0);
    EXPECT_EQ(fx.pool()->geometryFile(), broken);

    // A missing STL file reads as a model without solids.
    EXPECT_EQ(fx.pool()->loadGeometry(meshtest::dataPath("missing.stl")), 0);
    EXPECT_EQ(fx.part()->getMeshPart()->faceCount(), 0);

    // Native part files are not read: two errors, the file, then the project.
    shown.texts.clear();
    EXPECT_EQ(fx.pool()->loadGeometry(QStringLiteral("/no/such/part.3db")), -1);
    ASSERT_EQ(shown.texts.size(), 2);
    EXPECT_TRUE(shown.texts.at(0).startsWith(QStringLiteral("Fehler beim Laden der Datei /no/such/part.3db: ")))
            << shown.texts.at(0).toStdString();
    EXPECT_TRUE(shown.texts.at(1).startsWith(QStringLiteral("Fehler trat auf im Projekt: ")));
    EXPECT_EQ(fx.part()->allFeatures().size(), 3);
}
