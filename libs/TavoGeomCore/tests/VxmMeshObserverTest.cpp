// The VXM mesh observer: VXM models become display assemblies of parts and
// placed instances with their colours, feature edges, labels, attributes and
// thread lines, and the placed instances merge into one mesh.

#include "MeshTestUtil.h"
#include "VxmTestUtil.h"

#include "TavoGeomCore/importlib/VXMParserC.h"
#include "TavoGeomCore/meshlib/FEMeshFaceInfoColorC.h"
#include "TavoGeomCore/meshlib/FEMeshThreadLineC.h"
#include "TavoGeomCore/meshlib/VXMParserObserverMeshC.h"

#include <gtest/gtest.h>

#include <memory>

using namespace meshtest;
using namespace vxmtest;

namespace {

const char *const Identity = " 1 0 0 0 1 0 0 0 1 0 0 0";

// The 12 triangles of the unit cube, counter-clockwise seen from outside.
const QByteArray CubeKeys = "PL{0 0 0 1 0 0 0 1 0 1 1 0 0 0 1 1 0 1 0 1 1 1 1 1} "
                            "FL3{0 2 3 0 3 1 4 5 7 4 7 6 0 1 5 0 5 4 2 6 7 2 7 3 1 3 7 1 7 5 0 4 6 0 6 2}";

std::unique_ptr<FEDisplayAssemblyC> load(const QByteArray &bytes, int skipOptimize = 1, bool *parsed = nullptr)
{
    auto assembly = std::make_unique<FEDisplayAssemblyC>();
    VXMParserC parser;
    EXPECT_TRUE(parser.setData(bytes));
    VXMParserObserverMeshC observer(assembly.get(), skipOptimize);
    const bool ok = parser.parse(&observer);
    if (parsed)
        *parsed = ok;
    else
        EXPECT_TRUE(ok);
    return assembly;
}

std::unique_ptr<FEDisplayAssemblyC> loadFile(const QString &path, int skipOptimize = 1)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return load(file.readAll(), skipOptimize);
}

int sharpEdgeCount(const FEMeshPartC &part)
{
    int n = 0;
    for (FEMeshEdgeC *e = part.firstEdge; e; e = e->next)
        n += e->smooth ? 0 : 1;
    return n;
}

void expectPoint(const vectorC3d &actual, const vectorC3d &expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-6);
    EXPECT_NEAR(actual.y, expected.y, 1e-6);
    EXPECT_NEAR(actual.z, expected.z, 1e-6);
}

} // namespace

TEST(VxmMeshObserver, PartsAndPlacedInstancesBecomeADisplayAssembly)
{
    const auto assembly = loadFile(dataPath("vxm_two_parts.vxm"));
    ASSERT_EQ(assembly->parts.size(), 2);
    ASSERT_EQ(assembly->instances.size(), 3);

    const FEDisplayPartC *cube = assembly->parts.at(0).data();
    const FEDisplayPartC *wedge = assembly->parts.at(1).data();
    EXPECT_EQ(cube->name, QStringLiteral("Wuerfel"));
    EXPECT_EQ(cube->id, QStringLiteral("W\u00fcrfel"));
    EXPECT_EQ(wedge->name, QStringLiteral("Keil"));
    EXPECT_DOUBLE_EQ(cube->unitFactor, 1.0);
    EXPECT_DOUBLE_EQ(wedge->unitFactor, 25.4);
    EXPECT_EQ(cube->color.argb(), 0xFFFF0000u);
    EXPECT_EQ(wedge->color.argb(), 0x800000FFu);
    EXPECT_DOUBLE_EQ(cube->tolerance, 1e-5);
    EXPECT_DOUBLE_EQ(cube->vertexHash.mergeTolerance(), 1e-5);
    for (const auto &part : assembly->parts) {
        // With skipOptimize the triangles stay, oriented outward.
        EXPECT_EQ(part->faceCount(), 12);
        EXPECT_GT(signedVolume(*part), 0);
        EXPECT_TRUE(normalsFollowWinding(*part));
        EXPECT_TRUE(structuralErrors(*part.data()).isEmpty());
    }

    const QList<int> partIndices = {0, 0, 1};
    const QList<vectorC3d> moves = {{0, 0, 0}, {10, 0, 0}, {0, 20, 0}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const FEDisplayInstanceC *instance = assembly->instances.at(i);
        EXPECT_EQ(instance->partIndex, partIndices.at(i));
        EXPECT_EQ(instance->part, assembly->parts.at(partIndices.at(i)).data());
        EXPECT_EQ(instance->currentPlacement(), instance->placement);
        expectPoint(instance->placement.translation(), moves.at(i));
        expectPoint(instance->explodedPlacement.translation(), moves.at(i) + vectorC3d(0, 0, 5));
    }
    // The second instance is turned a quarter about z: x goes to y.
    expectPoint(assembly->instances.at(1)->placement.transformPoint(vectorC3d(1, 0, 0)), vectorC3d(10, 1, 0));

    VXMParserObserverMeshC merger(assembly.get(), 1);
    FEMeshPartC merged;
    ASSERT_TRUE(merger.mergeInstances(&merged));
    EXPECT_EQ(merged.faceCount(), 36);
    EXPECT_DOUBLE_EQ(merged.unitFactor, 1.0);
    EXPECT_TRUE(structuralErrors(merged).isEmpty());
    vectorC3d lo, hi;
    ASSERT_TRUE(merged.getBoundingBox(lo, hi));
    expectPoint(lo, vectorC3d(0, 0, 0));
    expectPoint(hi, vectorC3d(10, 21, 1));
    // The parts themselves stay where they were.
    ASSERT_TRUE(assembly->parts.at(0)->getBoundingBox(lo, hi));
    expectPoint(hi, vectorC3d(1, 1, 1));
}

TEST(VxmMeshObserver, OneInstanceMergesMovedAndWithoutInstancesNothing)
{
    const QByteArray place = " 1 0 0 0 1 0 0 0 1 3 4 5";
    auto one = load(vxmArchive("P{U{2} " + CubeKeys + "} S{M{0" + place + "} ME{0" + place + "}}"));
    FEMeshPartC merged;
    ASSERT_TRUE(VXMParserObserverMeshC(one.get(), 1).mergeInstances(&merged));
    EXPECT_DOUBLE_EQ(merged.unitFactor, 2.0);
    vectorC3d lo, hi;
    ASSERT_TRUE(merged.getBoundingBox(lo, hi));
    expectPoint(lo, vectorC3d(3, 4, 5));

    auto none = load(vxmArchive("P{" + CubeKeys + "}"));
    FEMeshPartC empty;
    EXPECT_FALSE(VXMParserObserverMeshC(none.get(), 1).mergeInstances(&empty));
    EXPECT_EQ(empty.faceCount(), 0);
}

TEST(VxmMeshObserver, ColoursOfPartsAndTriangles)
{
    const auto assembly =
        load(vxmArchive("P{" + CubeKeys + "} P{C{0 255 0 255} COLS{-65536 -16776961} CF{0 0 11 1} " + CubeKeys + "}"));
    ASSERT_EQ(assembly->parts.size(), 2);
    // No C: black with alpha 0, not the grey of a new part.
    const PColor plain = assembly->parts.at(0)->color;
    EXPECT_EQ(plain.argb(), 0u);
    EXPECT_EQ(assembly->parts.at(1)->color.argb(), 0xFF00FF00u);

    const QList<FEMeshFaceC *> faces = meshtest::faces(*assembly->parts.at(1));
    ASSERT_EQ(faces.size(), 12);
    for (int i = 0; i < faces.size(); ++i) {
        SCOPED_TRACE(i);
        const auto *info = dynamic_cast<const FEMeshFaceInfoColorC *>(faces.at(i)->faceInfo.data());
        if (i == 0 || i == 11) {
            ASSERT_NE(info, nullptr);
            EXPECT_EQ(info->color().argb(), i == 0 ? 0xFFFF0000u : 0xFF0000FFu);
            EXPECT_EQ(info->sourceFaceId(), -1);
        } else {
            EXPECT_EQ(info, nullptr);
        }
    }
    EXPECT_EQ(assembly->parts.at(1)->currentFace, nullptr);
}

TEST(VxmMeshObserver, FeatureEdgesAreExactlyTheListedPairs)
{
    struct Case {
        const char *what;
        QByteArray llf;
        int sharp;
    };
    const QList<Case> cases = {
        // Without a list nothing is sharp, not even the cube's creases.
        {"no list", "", 0},
        {"the rim of the bottom", "LLF{0 1 1 3 3 2 2 0}", 4},
        {"pairs outside the points or without a vertex are ignored", "LLF{0 1 0 99 -1 2}", 1},
        {"the bottom's diagonal", "LLF{3 0}", 1},
        // An odd list is no list of pairs: the construction's creases stay.
        {"an odd list", "LLF{0 1 2}", 12},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto assembly = load(vxmArchive("P{" + CubeKeys + " " + c.llf + "}"));
        ASSERT_EQ(assembly->parts.size(), 1);
        EXPECT_EQ(sharpEdgeCount(*assembly->parts.first()), c.sharp);
    }
}

TEST(VxmMeshObserver, OptimisationUnlessSkipped)
{
    const QByteArray inward = "P{PL{0 0 0 1 0 0 0 1 0 1 1 0 0 0 1 1 0 1 0 1 1 1 1 1} "
                              "FL3{0 3 2 0 1 3 4 7 5 4 6 7 0 5 1 0 4 5 2 7 6 2 3 7 1 7 3 1 5 7 0 6 4 0 2 6}}";
    for (int skip : {1, 0}) {
        SCOPED_TRACE(skip);
        const auto assembly = load(vxmArchive(inward), skip);
        const FEDisplayPartC &part = *assembly->parts.first();
        // Both are turned outward; only the optimised one has merged faces.
        EXPECT_GT(signedVolume(part), 0);
        EXPECT_EQ(part.faceCount(), skip ? 12 : 6);
        EXPECT_TRUE(structuralErrors(const_cast<FEDisplayPartC &>(part), skip != 0).isEmpty());
    }
}

TEST(VxmMeshObserver, InstancesFindTheirPartWhereverTheyStand)
{
    const QByteArray s0 = QByteArray("S{M{0") + Identity + "} ME{0" + Identity + "}}";
    const QByteArray s1 = QByteArray("S{M{1") + Identity + "} ME{0" + Identity + "}}";
    const QByteArray s7 = QByteArray("S{M{7") + Identity + "} ME{0" + Identity + "}}";
    const QByteArray sNegative = QByteArray("S{M{-1") + Identity + "} ME{0" + Identity + "}}";
    const auto assembly = load(vxmArchive(s1 + s0 + "P{N{\"a\"}} " + s7 + sNegative + "P{N{\"b\"}} " + s0));
    ASSERT_EQ(assembly->parts.size(), 2);
    // Part 0's early instance comes with part 0, part 1's with part 1;
    // instances of parts the model lacks are dropped.
    ASSERT_EQ(assembly->instances.size(), 3);
    const QList<int> order = {0, 1, 0};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(assembly->instances.at(i)->partIndex, order.at(i));
        EXPECT_EQ(assembly->instances.at(i)->part, assembly->parts.at(order.at(i)).data());
    }
}

TEST(VxmMeshObserver, LabelsAttributesAndThreadLinesOfTheSample)
{
    const auto assembly = loadFile(QStringLiteral(NPO_SOURCE_DIR "/samples/flange_assembly.vxm"));
    ASSERT_EQ(assembly->parts.size(), 2);
    EXPECT_EQ(assembly->instances.size(), 5);

    const FEDisplayPartC &plate = *assembly->parts.at(0);
    EXPECT_EQ(plate.id, QStringLiteral("Grundplatte A\u00e4"));
    EXPECT_EQ(plate.attributes.value(QStringLiteral("Tooltip")), QStringLiteral("Grundplatte 80x60"));
    EXPECT_EQ(plate.attributes.value(QStringLiteral("Material")), QStringLiteral("S235"));
    const QList<FEMeshLabelC> labels = plate.labels();
    ASSERT_EQ(labels.size(), 1);
    expectPoint(labels.first().position, vectorC3d(0, 0, 8));
    ASSERT_EQ(labels.first().points.size(), 2);
    expectPoint(labels.first().points.at(1), vectorC3d(20, 20, 30));
    EXPECT_EQ(labels.first().firstTexts.value(QStringLiteral("default")), QStringLiteral("Plate S235"));
    EXPECT_EQ(labels.first().secondTexts.value(QStringLiteral("en")), QStringLiteral("80x60x8"));
    EXPECT_EQ(sharpEdgeCount(plate), 12);

    const FEDisplayPartC &bolt = *assembly->parts.at(1);
    ASSERT_EQ(bolt.threadLines.size(), 1);
    const FEMeshThreadLineC *thread = bolt.threadLines.first();
    EXPECT_DOUBLE_EQ(thread->length, 12);
    EXPECT_DOUBLE_EQ(thread->diameter, 8);
    EXPECT_DOUBLE_EQ(thread->pitch, 1.25);
    EXPECT_DOUBLE_EQ(thread->radius2, 4);
    EXPECT_TRUE(thread->kindFlag);
    expectPoint(thread->startPoint, vectorC3d(0, 0, -12));
    expectPoint(thread->endPoint, vectorC3d(0, 0, 0));
}

TEST(VxmMeshObserver, SampleModelsLoadAndMerge)
{
    struct Case {
        const char *file;
        int parts;
        int instances;
        int mergedFaces;
    };
    const QList<Case> cases = {
        {"flange_assembly.vxm", 2, 5, 12 + 4 * (4 * 24 + 4 * 6)},
        {"coloured_cube.vxm", 1, 1, 12},
        {"sphere_grid.vxm", 1, 9, 9 * 2 * 48 * 23},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const auto assembly = loadFile(QStringLiteral(NPO_SOURCE_DIR "/samples/") + QLatin1String(c.file));
        EXPECT_EQ(assembly->parts.size(), c.parts);
        EXPECT_EQ(assembly->instances.size(), c.instances);
        FEMeshPartC merged;
        ASSERT_TRUE(VXMParserObserverMeshC(assembly.get(), 1).mergeInstances(&merged));
        EXPECT_EQ(merged.faceCount(), c.mergedFaces);
    }
}

TEST(VxmMeshObserver, APartWhoseBlockFailsIsStillAppended)
{
    const auto assembly = std::make_unique<FEDisplayAssemblyC>();
    VXMParserC parser;
    ASSERT_TRUE(parser.setData(vxmArchive("P{N{\"klein\"} " + CubeKeys + "} P{N{\"kaputt\"} " + CubeKeys.left(60))));
    VXMParserObserverMeshC observer(assembly.get(), 0);
    EXPECT_FALSE(parser.parse(&observer));
    ASSERT_EQ(assembly->parts.size(), 2);
    EXPECT_EQ(assembly->parts.at(1)->name, QStringLiteral("kaputt"));
    EXPECT_EQ(assembly->parts.at(1)->faceCount(), 0);
    EXPECT_EQ(observer.currentPart(), assembly->parts.at(1).data());
}
