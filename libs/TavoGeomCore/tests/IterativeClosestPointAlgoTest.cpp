#include "TavoGeomCore/meshlib/IterativeClosestPointAlgo.h"

#include "TavoGeomCore/meshlib/FEMeshVertexHashC.h"

#include "MeshTestUtil.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <cmath>
#include <limits>
#include <vector>

using namespace meshtest;

namespace {

void fill(FEMeshVertexHashC &hash, const std::vector<vectorC3d> &points)
{
    int id = 1;
    for (const vectorC3d &p : points)
        hash.createVertex(toFloat3(p), id++);
}

// The positions of a hash in its iteration order.
std::vector<vectorC3d> inOrder(const FEMeshVertexHashC &hash)
{
    std::vector<vectorC3d> result;
    hash.forEachVertex([&](const FEMeshVertexC *v) { result.push_back(v->point()); });
    return result;
}

matrixC4x4 rotationAbout(const vectorC3d &centre, const vectorC3d &axis, double degrees)
{
    matrixC4x4 m;
    matrixC4x4::rotateAroundAxis(centre, axis, m, degrees);
    return m;
}

double maxDeviation(const matrixC4x4 &a, const matrixC4x4 &b)
{
    double worst = 0;
    for (int i = 0; i < 16; ++i)
        worst = std::max(worst, std::fabs(a[i] - b[i]));
    return worst;
}

// Well-spread points on a coarse grid with a little jitter, so that no two
// are close and small motions keep every nearest neighbour its own partner.
std::vector<vectorC3d> cloud(int n, quint32 seed)
{
    QRandomGenerator rng(seed);
    std::vector<vectorC3d> points;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < n; ++k)
                points.emplace_back(10.0 * i + rng.bounded(1.0), 10.0 * j + rng.bounded(1.0) - i,
                                    10.0 * k + rng.bounded(1.0) + 0.3 * j * j);
    return points;
}

} // namespace

TEST(IterativeClosestPoint, PartsWithoutVerticesMakeAnEmptyAlgorithm)
{
    FEMeshVertexHashC empty;
    FEMeshVertexHashC full;
    fill(full, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    struct Case {
        FEMeshVertexHashC *source;
        FEMeshVertexHashC *target;
    } cases[] = {{&empty, &full}, {&full, &empty}, {nullptr, &full}, {&full, nullptr}, {&empty, &empty}};
    for (const Case &c : cases) {
        IterativeClosestPointAlgo icp(c.source, matrixC4x4(), c.target, matrixC4x4());
        EXPECT_TRUE(icp.isEmpty());
        EXPECT_FALSE(icp.step());
        EXPECT_FALSE(icp.iterate());
        vectorC3d s1(7, 7, 7), s2, s3, t1, t2, t3;
        EXPECT_FALSE(icp.findThreePairs(s1, s2, s3, t1, t2, t3));
        EXPECT_EQ(s1, vectorC3d(7, 7, 7));
        EXPECT_EQ(icp.rotationMatrix(), matrixC4x4());
        EXPECT_EQ(icp.translationMatrix(), matrixC4x4());
        double distance = -1;
        EXPECT_EQ(icp.nearestTarget(vectorC3d(1, 2, 3), distance), vectorC3d());
        EXPECT_EQ(distance, -1);
        icp.findCorrespondences();
        EXPECT_TRUE(icp.correspondences().isEmpty());
        EXPECT_EQ(icp.sourceCentroid(), vectorC3d());
        EXPECT_EQ(icp.targetCentroid(), vectorC3d());
    }
}

TEST(IterativeClosestPoint, TargetEqualToSourceGivesTheIdentity)
{
    FEMeshVertexHashC hash;
    fill(hash, cloud(4, 1));
    matrixC4x4 placement;
    placement.translate(3, -4, 5);
    IterativeClosestPointAlgo icp(&hash, placement, &hash, placement);
    ASSERT_TRUE(icp.step());
    ASSERT_EQ(icp.correspondences().size(), hash.count());
    for (const IcpCorrespondenceC &c : icp.correspondences()) {
        EXPECT_EQ(c.distance, 0.0);
        EXPECT_EQ(c.movedSource, c.nearestTarget);
    }
    EXPECT_NEAR(std::fabs(icp.quaternion()[0]), 1.0, 1e-12);
    EXPECT_LT(maxDeviation(icp.rotationMatrix(), matrixC4x4()), 1e-9);
    EXPECT_LT(icp.translation().length(), 1e-9);
}

// The target is the same vertex set under a known motion: one step recovers
// it and further steps leave it as it is.
TEST(IterativeClosestPoint, OneStepRecoversAKnownMotion)
{
    FEMeshVertexHashC hash;
    fill(hash, cloud(5, 2));
    matrixC4x4 motion = rotationAbout(vectorC3d(20, 18, 25), vectorC3d(1, 2, 0.5), 1.5);
    motion.translate(0.4, -0.3, 0.2);
    IterativeClosestPointAlgo icp(&hash, matrixC4x4(), &hash, motion);
    for (int stepNo = 0; stepNo < 3; ++stepNo) {
        SCOPED_TRACE(stepNo);
        ASSERT_TRUE(icp.step());
        EXPECT_LT(maxDeviation(icp.translationMatrix() * icp.rotationMatrix(), motion), 1e-9);
        const double *q = icp.quaternion();
        EXPECT_NEAR(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3], 1.0, 1e-12);
    }
}

TEST(IterativeClosestPoint, UsedFractionDecidesHowManyPairsCount)
{
    struct Case {
        int points;
        double fraction;
        int used;
    } cases[] = {{7, 0.5, 4}, {8, 0.5, 4}, {8, 1.0, 8}, {8, 0.3, 3}, {8, 2.0, 8}, {8, 0.0, 1}, {8, -1.0, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.points << " points, fraction " << c.fraction);
        FEMeshVertexHashC source, target;
        std::vector<vectorC3d> points;
        for (int i = 0; i < c.points; ++i)
            points.emplace_back(10.0 * i, 0, 0);
        fill(target, points);
        // Source vertex i lies i/10 above its partner: distances grow with i.
        for (vectorC3d &p : points)
            p.z = p.x / 100.0;
        fill(source, points);
        IterativeClosestPointAlgo icp(&source, matrixC4x4(), &target, matrixC4x4());
        icp.setUsedFraction(c.fraction);
        icp.findCorrespondences();
        EXPECT_EQ(icp.usedCount(), c.used);
        // The centroids are those of the used (nearest) pairs only.
        double meanX = 0;
        for (int i = 0; i < c.used; ++i)
            meanX += 10.0 * i;
        EXPECT_NEAR(icp.targetCentroid().x, meanX / c.used, 1e-9);
        EXPECT_NEAR(icp.sourceCentroid().x, meanX / c.used, 1e-4);
    }
}

TEST(IterativeClosestPoint, PairsAreSortedByDistanceAndEqualDistancesPutTheLaterFirst)
{
    FEMeshVertexHashC source, target;
    fill(target, {{0, 0, 0}});
    fill(source, {{1, 0, 0}, {0, 2, 0}, {0, 1, 0}, {0, 0, 3}, {0, 0, -1}});
    const std::vector<vectorC3d> order = inOrder(source);
    IterativeClosestPointAlgo icp(&source, matrixC4x4(), &target, matrixC4x4());
    icp.findCorrespondences();
    const QList<IcpCorrespondenceC> &pairs = icp.correspondences();
    ASSERT_EQ(pairs.size(), 5);
    // The three at distance 1, latest in iteration order first.
    std::vector<vectorC3d> unitOnes;
    for (const vectorC3d &p : order)
        if (std::fabs(p.length() - 1.0) < 1e-12)
            unitOnes.insert(unitOnes.begin(), p);
    ASSERT_EQ(unitOnes.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pairs[i].distance, 1.0);
        EXPECT_EQ(pairs[i].placedSource, unitOnes[std::size_t(i)]);
    }
    EXPECT_EQ(pairs[3].distance, 2.0);
    EXPECT_EQ(pairs[4].distance, 3.0);
}

// The k-d tree answers exactly what a scan of the target in iteration order
// would: among equally near vertices the first one.
TEST(IterativeClosestPoint, NearestTargetMatchesAScanIncludingTies)
{
    FEMeshVertexHashC target;
    std::vector<vectorC3d> grid;
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 12; ++j)
            for (int k = 0; k < 6; ++k)
                grid.emplace_back(i, j, 2 * k);
    fill(target, grid);
    const std::vector<vectorC3d> order = inOrder(target);
    matrixC4x4 placement;
    placement.translate(0.5, 0, 0);

    FEMeshVertexHashC unused;
    fill(unused, {{0, 0, 0}});
    IterativeClosestPointAlgo icp(&unused, matrixC4x4(), &target, placement);
    QRandomGenerator rng(7);
    int ties = 0;
    for (int n = 0; n < 3000; ++n) {
        // Half-way points between grid nodes have many equally near ones.
        const vectorC3d q(0.5 * rng.bounded(26) - 0.5, 0.5 * rng.bounded(26) - 0.5, rng.bounded(13) - 0.5);
        double best = std::numeric_limits<double>::infinity();
        vectorC3d expected;
        int equal = 0;
        for (const vectorC3d &p : order) {
            const vectorC3d placed = placement.transformPoint(p);
            const double d = placed.distance(q);
            if (d < best) {
                best = d;
                expected = placed;
                equal = 1;
            } else if (d == best) {
                ++equal;
            }
        }
        ties += equal > 1;
        double distance = -1;
        const vectorC3d found = icp.nearestTarget(q, distance);
        ASSERT_EQ(found, expected) << q.x << " " << q.y << " " << q.z;
        ASSERT_EQ(distance, best);
    }
    EXPECT_GT(ties, 1000);
}

TEST(IterativeClosestPoint, ThreePairsSpanAPlaneOnBothSides)
{
    // Too few vertices.
    for (int count : {1, 2}) {
        FEMeshVertexHashC source, target;
        std::vector<vectorC3d> points{{0, 0, 0}, {5, 1, 0}};
        points.resize(std::size_t(count));
        fill(source, points);
        fill(target, {{0, 0, 0}, {5, 1, 0}, {0, 7, 0}});
        IterativeClosestPointAlgo icp(&source, matrixC4x4(), &target, matrixC4x4());
        vectorC3d s1, s2, s3, t1, t2, t3;
        EXPECT_FALSE(icp.findThreePairs(s1, s2, s3, t1, t2, t3)) << count;
    }
    // All source points on one line.
    {
        FEMeshVertexHashC source, target;
        fill(source, {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {5, 5, 5}});
        fill(target, {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {5, 5, 5}});
        IterativeClosestPointAlgo icp(&source, matrixC4x4(), &target, matrixC4x4());
        vectorC3d s1, s2, s3, t1, t2, t3;
        EXPECT_FALSE(icp.findThreePairs(s1, s2, s3, t1, t2, t3));
    }
    // Only the last (farthest) pair leaves the line.
    {
        const std::vector<vectorC3d> targets{{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}, {0, 40, 0}};
        std::vector<vectorC3d> sources;
        for (std::size_t i = 0; i < targets.size(); ++i)
            sources.push_back(toDouble3(toFloat3(targets[i] + vectorC3d(0, 0, 0.1 * double(i + 1)))));
        FEMeshVertexHashC source, target;
        fill(source, sources);
        fill(target, targets);
        IterativeClosestPointAlgo icp(&source, matrixC4x4(), &target, matrixC4x4());
        vectorC3d s1, s2, s3, t1, t2, t3;
        ASSERT_TRUE(icp.findThreePairs(s1, s2, s3, t1, t2, t3));
        EXPECT_EQ(s1, sources[0]);
        EXPECT_EQ(t1, targets[0]);
        EXPECT_EQ(s2, sources[1]);
        EXPECT_EQ(s3, sources[4]);
        EXPECT_EQ(t3, targets[4]);
        // The estimate is untouched.
        EXPECT_EQ(icp.rotationMatrix(), matrixC4x4());
    }
}

// A moved, slightly noisy copy of a real model is brought back onto it by
// the comparison's loop: 15 steps, each using the better half of the pairs.
TEST(IterativeClosestPoint, BringsANoisyMovedCopyBackOntoTheModel)
{
    FEMeshPartC model;
    ASSERT_TRUE(model.ReadStlFile(dataPath("halfdonut_ascii.stl"), 0));
    FEMeshPartC copy;
    ASSERT_TRUE(copy.ReadStlFile(dataPath("halfdonut_ascii.stl"), 0));
    ASSERT_GT(model.vertexCount(), 50);
    vectorC3d lo, hi;
    model.getBoundingBox(lo, hi);
    const double size = (hi - lo).length();
    const vectorC3d centre = (lo + hi) * 0.5;

    matrixC4x4 motion = rotationAbout(centre, vectorC3d(0.3, -1, 0.6), 9.0);
    motion.translate(0.04 * size, -0.03 * size, 0.02 * size);
    copy.transform(motion);
    QRandomGenerator rng(11);
    const double noise = 1e-3 * size;
    copy.vertexHash.forEachVertex([&](FEMeshVertexC *v) {
        v->position += FEMeshFloat3(float(noise * (rng.generateDouble() - 0.5)),
                                    float(noise * (rng.generateDouble() - 0.5)),
                                    float(noise * (rng.generateDouble() - 0.5)));
    });
    copy.vertexHash.positionsChanged();

    IterativeClosestPointAlgo icp(&copy.vertexHash, copy.placement, &model.vertexHash, model.placement);
    for (int i = 0; i < 15; ++i) {
        icp.setUsedFraction(0.5);
        ASSERT_TRUE(icp.step());
    }
    const matrixC4x4 recovered = icp.translationMatrix() * icp.rotationMatrix();
    // Moving, then moving back, is the identity up to the noise.
    const matrixC4x4 roundTrip = recovered * motion;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(roundTrip(r, c), r == c ? 1.0 : 0.0, 1e-3);
    model.vertexHash.forEachVertex([&](const FEMeshVertexC *v) {
        EXPECT_LT(roundTrip.transformPoint(v->point()).distance(v->point()), 2 * noise);
    });
}

// The nearest-target search must not scan the target for every source
// vertex: a medium model (some 50 000 vertices on each side) takes a step in
// seconds, where a scan would need billions of distances.
TEST(IterativeClosestPoint, MediumModelStepsWithoutAQuadraticSearch)
{
    FEMeshPartC model;
    ASSERT_TRUE(model.ReadStlFile(modelPath("koala_binary.stl"), 0));
    ASSERT_GT(model.vertexCount(), 40000);
    matrixC4x4 shifted;
    shifted.translate(1e-3, 0, 0);
    IterativeClosestPointAlgo icp(&model.vertexHash, matrixC4x4(), &model.vertexHash, shifted);
    ASSERT_TRUE(icp.step());
    EXPECT_EQ(icp.correspondences().size(), model.vertexCount());
    EXPECT_NEAR(icp.translation().x, 1e-3, 1e-9);
    EXPECT_LT(maxDeviation(icp.rotationMatrix(), matrixC4x4()), 1e-9);
}
