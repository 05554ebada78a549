// Compound holes from recognised surfaces: bores, blind bores, counterbores
// and countersinks in a block, with their depths, radii and kinds.

#include "MeshTestUtil.h"
#include "SurfaceShapes.h"

#include "TavoGeomCore/meshlib/CompoundHole.h"
#include "TavoGeomCore/meshlib/FeatureRecognition.h"

#include <gtest/gtest.h>

#include <QSet>

#include <algorithm>
#include <cmath>

using namespace meshtest;
using namespace surfacetest;

namespace {

constexpr int Segments = 32;

QList<CompoundHole> holesOf(FEMeshPartC &part, FeatureRecognition &r)
{
    part.computeSmoothNormals();
    r.recognize(part.firstFace, 0.75);
    return CompoundHoleFinder::findCompoundHoles(r.features());
}

} // namespace

TEST(CompoundHole, HolesInABlock)
{
    struct Case
    {
        const char *name;
        std::vector<Station> profile;
        int penetration;
        int holeType;
        double minRadius;
        double depth;
        int featureCount;
        // The counterbore kind where the hole opens at the top face.
        int topCounterbore;
        // The radius whose diameter the cross-section spans.
        double sectionRadius;
    } const cases[] = {
        {"through bore", {{10, 2}, {0, 2}}, CompoundHole::ThroughHole, CompoundHole::CylindricalHole, 2.0, 10, 1,
         CompoundHole::NoCounterbore, 2.0},
        {"blind bore", {{10, 1.5}, {4, 1.5}}, CompoundHole::BlindHole, CompoundHole::CylindricalHole, 1.5, 6, 1,
         CompoundHole::NoCounterbore, 1.5},
        {"counterbore", {{10, 3}, {6, 3}, {6, 1.5}, {0, 1.5}}, CompoundHole::ThroughHole,
         CompoundHole::CylindricalHole, 1.5, 10, 2, CompoundHole::CylindricalCounterbore, 1.5},
        {"blind counterbore", {{10, 3}, {7, 3}, {7, 1.5}, {3, 1.5}}, CompoundHole::BlindHole,
         CompoundHole::CylindricalHole, 1.5, 7, 2, CompoundHole::CylindricalCounterbore, 1.5},
        {"countersink", {{10, 3}, {8.5, 1.5}, {0, 1.5}}, CompoundHole::ThroughHole, CompoundHole::CylindricalHole,
         1.5, 10, 2, CompoundHole::ConicalCounterbore, 1.5},
        {"conical bore", {{10, 3}, {0, 1}}, CompoundHole::ThroughHole, CompoundHole::ConicalHole, -1.0, 10, 1,
         CompoundHole::NoCounterbore, 3.0},
    };
    const matrixC4x4 placement = tiltedPlacement();
    const vectorC3d top = placement.transformPoint(vectorC3d(0, 0, 10));
    const vectorC3d up = placement.transformPoint(vectorC3d(0, 0, 1)) - placement.transformPoint(vectorC3d());

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FEMeshPartC part;
        blockWithHole(part, 6, 10, c.profile, Segments, placement);
        ASSERT_TRUE(structuralErrors(part).isEmpty());
        FeatureRecognition r;
        const QList<CompoundHole> holes = holesOf(part, r);
        ASSERT_EQ(holes.size(), 1);
        const CompoundHole &h = holes.first();
        EXPECT_EQ(h.penetration, c.penetration);
        EXPECT_EQ(h.holeType, c.holeType);
        EXPECT_NEAR(h.minRadius, c.minRadius, 1e-4);
        EXPECT_NEAR(h.depth, c.depth, 1e-4);
        EXPECT_NEAR(h.start.distance(h.end), h.depth, 1e-9);
        EXPECT_NEAR(std::fabs((h.end - h.start).normalized().dot(up)), 1.0, 1e-6);
        ASSERT_EQ(h.features.size(), c.featureCount);

        // The kinds of the two ends, whichever way the axis runs.
        const bool startAtTop = h.start.distance(top) < 1e-3;
        EXPECT_TRUE(startAtTop || h.end.distance(top) < 1e-3);
        EXPECT_EQ(startAtTop ? h.startCounterbore : h.endCounterbore, c.topCounterbore);
        EXPECT_EQ(startAtTop ? h.endCounterbore : h.startCounterbore, CompoundHole::NoCounterbore);
        const int topType = startAtTop ? h.startType : h.endType;
        EXPECT_EQ(topType, EdgeConvex);

        // The features follow the axis from start to end.
        if (h.features.size() == 2) {
            auto *first = dynamic_cast<const ExtrusionSurfaceFeature *>(h.features.first()->classification());
            ASSERT_TRUE(first);
            const double firstMiddle = ((first->start + first->end) * 0.5 - h.start).dot(h.end - h.start);
            EXPECT_LT(firstMiddle, h.depth * h.depth / 2);
        }
        if (c.topCounterbore == CompoundHole::ConicalCounterbore) {
            auto *cone = dynamic_cast<const ConeSurfaceFeature *>(
                h.features[startAtTop ? 0 : 1]->classification());
            ASSERT_TRUE(cone);
            EXPECT_NEAR(cone->angle, 45.0, 0.5);
        }

        // The cross-section of the innermost part is round: both extents
        // span its diameter (a polygon's between flats and corners).
        for (const vectorC3d &extent : {h.majorExtent, h.minorExtent}) {
            EXPECT_LE(extent.length(), 2 * c.sectionRadius + 1e-6);
            EXPECT_GE(extent.length(), 2 * c.sectionRadius * std::cos(M_PI / Segments) - 1e-6);
            EXPECT_NEAR(extent.dot(up), 0.0, 1e-6);
        }
    }
}

TEST(CompoundHole, HolesSharingAFaceStaySeparate)
{
    // Three holes open to the same top face, the middle one counterbored:
    // each becomes a hole of its own, round its own axis.
    const std::vector<Station> bore{{10, 1.5}, {0, 1.5}};
    const std::vector<Station> counterbore{{10, 3}, {6, 3}, {6, 1.5}, {0, 1.5}};
    FEMeshPartC part;
    plateWithHoles(part, 5, 10, {bore, counterbore, bore}, Segments);
    ASSERT_TRUE(structuralErrors(part).isEmpty());
    FeatureRecognition r;
    const QList<CompoundHole> holes = holesOf(part, r);
    ASSERT_EQ(holes.size(), 3);
    QSet<const SurfaceFeature *> used;
    QList<double> centres;
    for (const CompoundHole &h : holes) {
        EXPECT_EQ(h.penetration, CompoundHole::ThroughHole);
        EXPECT_NEAR(h.depth, 10.0, 1e-4);
        EXPECT_NEAR(h.minRadius, 1.5, 1e-4);
        EXPECT_NEAR(h.start.y, 0.0, 1e-4);
        EXPECT_NEAR(h.start.x, h.end.x, 1e-4);
        centres.append(h.start.x);
        for (const SurfaceFeature *f : h.features)
            EXPECT_FALSE(used.contains(f));
        used.unite(QSet<const SurfaceFeature *>(h.features.cbegin(), h.features.cend()));
    }
    std::sort(centres.begin(), centres.end());
    EXPECT_NEAR(centres[0], 0.0, 1e-4);
    EXPECT_NEAR(centres[1], 10.0, 1e-4);
    EXPECT_NEAR(centres[2], 20.0, 1e-4);
    int counterbored = 0;
    for (const CompoundHole &h : holes)
        counterbored += h.features.size() == 2 && std::fabs(h.start.x - 10.0) < 1e-4;
    EXPECT_EQ(counterbored, 1);
}

TEST(CompoundHole, NoHolesWithoutInnerCylindersOrCones)
{
    FeatureRecognition r;
    FEMeshPartC shaft;
    revolvedSolid(shaft, {{0, 2}, {6, 2}, {6, 1}, {9, 1}}, Segments, tiltedPlacement());
    EXPECT_TRUE(holesOf(shaft, r).isEmpty());
    EXPECT_GE(r.features().size(), 4);

    FEMeshPartC box;
    addTriangles(box, boxTriangles(Point3D(0, 0, 0), Point3D(1, 1, 1)));
    EXPECT_TRUE(holesOf(box, r).isEmpty());

    EXPECT_TRUE(CompoundHoleFinder::findCompoundHoles({}).isEmpty());
}

TEST(CompoundHole, RepeatedRunsGiveTheSameHoles)
{
    FEMeshPartC part;
    blockWithHole(part, 6, 10, {{10, 3}, {6, 3}, {6, 1.5}, {0, 1.5}}, Segments);
    FeatureRecognition r;
    const QList<CompoundHole> first = holesOf(part, r);
    const QList<CompoundHole> second = CompoundHoleFinder::findCompoundHoles(r.features());
    ASSERT_EQ(first.size(), 1);
    ASSERT_EQ(second.size(), 1);
    EXPECT_EQ(first.first().features, second.first().features);
    EXPECT_EQ(first.first().start, second.first().start);
    EXPECT_EQ(first.first().endCounterbore, second.first().endCounterbore);
    for (const SurfaceFeature *f : r.features())
        EXPECT_TRUE(f->visited);
}

TEST(CompoundHole, PenetrationFromEndTypes)
{
    struct Case
    {
        int startType;
        int endType;
        int penetration;
    } const cases[] = {
        {EdgeConvex, EdgeConvex, CompoundHole::ThroughHole},   {EdgeConcave, EdgeConvex, CompoundHole::BlindHole},
        {EdgeConvex, EdgeConcave, CompoundHole::BlindHole},    {EdgeConcave, EdgeConcave, CompoundHole::PenetrationUnknown},
        {EdgeMixed, EdgeConvex, CompoundHole::PenetrationUnknown}, {EdgeNone, EdgeNone, CompoundHole::PenetrationUnknown},
    };
    for (const Case &c : cases) {
        const CompoundHole hole(vectorC3d(), vectorC3d(0, 0, 1), 1.0, c.startType, c.endType, EdgeNone);
        EXPECT_EQ(CompoundHoleFinder::penetrationOf(hole), c.penetration) << c.startType << " " << c.endType;
        EXPECT_EQ(hole.penetration, CompoundHole::PenetrationUnknown);
        EXPECT_EQ(hole.holeType, CompoundHole::MixedHole);
        EXPECT_EQ(hole.minRadius, -1.0);
    }
}
