#include "MeshTestUtil.h"

#include "TavoGeomCore/kernel/FEMeshFaceP3DInfoC.h"
#include "TavoGeomCore/kernel/HImportedBody.h"
#include "TavoGeomCore/kernel/HPlane.h"
#include "TavoGeomCore/kernel/Part.h"

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

QStringList featureNames(const Part &part)
{
    QStringList names;
    for (const refHandle<History> &f : part.allFeatures())
        names << f->getName();
    return names;
}

refHandle<FEMeshPartC> readStl(const char *name)
{
    refHandle<FEMeshPartC> mesh(new FEMeshPartC);
    EXPECT_TRUE(mesh->ReadStlFile(meshtest::dataPath(name), 0)) << name;
    return mesh;
}

struct Mass {
    double volume = 0;
    vectorC3d centre;
};

Mass massOf(FEMeshPartC *mesh)
{
    Mass m;
    double area = 0;
    vectorC3d r0, r1, r2;
    EXPECT_TRUE(mesh->computeMassProperties(area, m.volume, m.centre, r0, r1, r2));
    return m;
}

} // namespace

TEST(Part, StartsWithTheThreePrincipalPlanesThatCannotBeRemoved)
{
    Part part;
    EXPECT_EQ(featureNames(part), QStringList({"Plane XY", "Plane ZX", "Plane YZ"}));
    EXPECT_EQ(part.header().name, QStringLiteral("Bauteil"));

    // Kind 2 is the YZ plane: its normal is the x axis.
    auto *yz = static_cast<HPlane *>(part.fixedPlane(HPlane::KindYZ));
    ASSERT_TRUE(yz);
    EXPECT_EQ(yz->getName(), QStringLiteral("Plane YZ"));
    const Placement p = yz->getPlacement();
    EXPECT_EQ(p.valid, 1);
    EXPECT_EQ(p.zAxis[0], 1.0);
    EXPECT_EQ(p.xAxis[2], -1.0);

    part.setRollbackMarker(part.allFeatures().at(1).data());
    part.removeFeature(yz);
    EXPECT_EQ(part.allFeatures().size(), 3);
    EXPECT_TRUE(part.rollbackMarker());

    // The iteration stops after the rollback marker.
    Part::FeatureIterator it = part.featureIterator();
    int visited = 0;
    while (it.next())
        ++visited;
    EXPECT_EQ(visited, 2);
}

TEST(Part, RecordStatusKeepsTheFirstErrorAndToleratesByTheFileVersion)
{
    Part part;
    History *plane = part.allFeatures().first().data();
    part.recordStatus(0, plane);
    EXPECT_EQ(part.status().code, 0);
    part.recordStatus(-12, plane);
    EXPECT_EQ(part.status().code, 12);
    EXPECT_EQ(plane->getStatus(), 12);
    part.recordStatus(-7, nullptr);
    EXPECT_EQ(part.status().code, -7);
    EXPECT_EQ(part.status().feature, nullptr);
    part.recordStatus(-3, plane);
    EXPECT_EQ(part.status().code, -7);

    // -25 is tolerated by the tables of versions above 8 only; a version
    // text that is no number counts as 0.
    const struct {
        const char *version;
        int recorded;
    } cases[] = {{"8", -25}, {"8.0", -25}, {"abc", -25}, {"8.05", 25}, {"9.0", 25}};
    for (const auto &c : cases) {
        Part p;
        p.selectCodeTables(QString::fromLatin1(c.version));
        p.recordStatus(-25, nullptr);
        EXPECT_EQ(p.status().code, c.recorded) << c.version;
    }
}

TEST(Part, ErrorTextsFallBackToTheMessage)
{
    EXPECT_EQ(Part::recalcErrorText(-12, QString()), Part::recalcErrorText(12, QString()));
    EXPECT_EQ(Part::recalcErrorText(-3, QString()), QStringLiteral("Die Extrusionslänge muß größer als 0 sein."));
    EXPECT_EQ(Part::recalcErrorText(-13, QStringLiteral("abc")), QStringLiteral("abc"));
    EXPECT_EQ(Part::recalcErrorText(-13, QString()), QStringLiteral("unbekannte Meldung"));
    EXPECT_EQ(Part::recalcErrorText(-121, QString()), QString());
    EXPECT_EQ(Part::recalcErrorText(-26, QString()).count(QLatin1Char('\n')), 1);
    EXPECT_EQ(Part::fileErrorText(1), QStringLiteral("Datei ist fehlerhaft!"));
    EXPECT_EQ(Part::fileErrorText(0), QString());
    EXPECT_EQ(Part::fileErrorText(8), QString());
}

TEST(Part, ImportedBodyMeshIsThePartMeshWithItsMassProperties)
{
    Part part;
    QSignalSpy invalidated(&part, &Part::invalidated);
    auto *body = new HImportedBody(QStringLiteral("imp"), &part);
    const refHandle<FEMeshPartC> cube = readStl("analytic_cube_binary.stl");
    body->setMeshPart(cube.data());
    part.addFeature(body);

    FEMeshPartC *mesh = part.getMeshPart();
    ASSERT_TRUE(mesh);
    EXPECT_TRUE(part.isRegenerated());
    EXPECT_TRUE(part.hasImportedBody());
    EXPECT_EQ(part.status().code, 0);
    // The part shares the feature's mesh instead of copying it.
    EXPECT_EQ(mesh, cube.data());
    EXPECT_TRUE(mesh->shared);
    // Built once: a second request hands out the cached mesh.
    EXPECT_EQ(part.getMeshPart(), mesh);

    const Mass m = massOf(mesh);
    EXPECT_NEAR(m.volume, 1000.0, 1e-9);
    EXPECT_NEAR(m.centre.x, 5.0, 1e-9);
    EXPECT_NEAR(m.centre.y, 5.0, 1e-9);
    EXPECT_NEAR(m.centre.z, 5.0, 1e-9);

    // Every face leads back to the feature.
    int faces = 0;
    for (FEMeshFaceC *face = mesh->firstFace; face; face = face->next, ++faces) {
        auto *info = dynamic_cast<FEMeshFaceP3DInfoC *>(face->faceInfo.data());
        ASSERT_TRUE(info);
        EXPECT_EQ(info->feature(), body);
        EXPECT_TRUE(info->isPlanar());
    }
    EXPECT_EQ(faces, 12);
    EXPECT_FALSE(mesh->firstFace->faceInfo->attributeText().isEmpty());

    // A new model makes the part stale; the next request rebuilds from it.
    const int signalsBefore = int(invalidated.count());
    const refHandle<FEMeshPartC> cylinder = readStl("analytic_cylinder_binary.stl");
    body->setMeshPart(cylinder.data());
    EXPECT_FALSE(part.isRegenerated());
    EXPECT_EQ(invalidated.count(), signalsBefore + 1);
    const Mass c = massOf(part.getMeshPart());
    EXPECT_NEAR(c.volume, 1568.2742507296, 1e-6);
    EXPECT_NEAR(c.centre.z, 10.0, 1e-9);
}

TEST(Part, SecondImportedBodyFailsAndLeavesTheFirstModel)
{
    Part part;
    const refHandle<FEMeshPartC> cube = readStl("analytic_cube_binary.stl");
    const refHandle<FEMeshPartC> cylinder = readStl("analytic_cylinder_binary.stl");
    auto *first = new HImportedBody(QStringLiteral("imp"), &part);
    first->setMeshPart(cube.data());
    part.addFeature(first);
    auto *second = new HImportedBody(QStringLiteral("imp2"), &part);
    second->setMeshPart(cylinder.data());
    part.addFeature(second);

    FEMeshPartC *mesh = part.getMeshPart();
    EXPECT_EQ(second->getStatus(), -13);
    EXPECT_EQ(part.status().code, -13);
    EXPECT_EQ(part.status().feature, second);
    EXPECT_EQ(mesh->faceCount(), 12);

    // Cleared, the part holds nothing until it gets its planes again.
    part.clear();
    EXPECT_TRUE(part.allFeatures().isEmpty());
    EXPECT_EQ(part.getMeshPart()->faceCount(), 0);
}

TEST(Part, ImportedBodyBuildsItsMeshFromVxmDataOnce)
{
    QFile file(meshtest::dataPath("vxm_two_parts.vxm"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray vxm = file.readAll();

    Part part;
    auto *body = new HImportedBody(QStringLiteral("imp"), &part);
    body->setVxmData(vxm);
    part.addFeature(body);
    FEMeshPartC *mesh = part.getMeshPart();
    ASSERT_TRUE(mesh);
    EXPECT_GT(mesh->faceCount(), 0);
    EXPECT_EQ(mesh, body->meshPart());

    // Regenerating again reuses the mesh parsed the first time.
    part.invalidate();
    EXPECT_EQ(part.getMeshPart(), mesh);

    // A model that does not parse gives an empty mesh and no failure.
    Part broken;
    auto *bad = new HImportedBody(QStringLiteral("imp"), &broken);
    bad->setVxmData(QByteArray("not a zip archive"));
    broken.addFeature(bad);
    EXPECT_EQ(broken.getMeshPart()->faceCount(), 0);
    EXPECT_EQ(bad->getStatus(), 0);
    EXPECT_EQ(fillMeshPartFromVxmData(QByteArray("not a zip archive"), refHandle<FEMeshPartC>(new FEMeshPartC)),
              0);
}
