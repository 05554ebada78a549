#include "TavoGeomCore/meshlib/PrincipalComponentAnalysisC.h"

#include "TavoGeomCore/meshlib/FEMeshPartC.h"
#include "TavoGeomCore/meshlib/PcaAdaptiveRotatorStrategyC.h"
#include "TavoGeomCore/meshlib/PcaFEMeshWrapperC.h"
#include "TavoGeomCore/meshlib/PcaGravityCenterTranslatorStrategyC.h"
#include "math/principalFrame.h"

#include "MeshTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace meshtest;

namespace {

refHandle<FEMeshPartC> partOf(const std::vector<Triangle> &triangles)
{
    refHandle<FEMeshPartC> part(new FEMeshPartC);
    addTriangles(*part, triangles);
    part->correctFaceNormals();
    return part;
}

PRefPtr<PcaInternalTriDataC> triDataOf(const std::vector<Triangle> &triangles)
{
    PRefPtr<PcaInternalTriDataC> data(new PcaInternalTriDataC);
    for (const Triangle &t : triangles)
        data->addTriangle(t[0], t[1], t[2]);
    return data;
}

bool isAxis(const vectorC3d &v, int k)
{
    return std::fabs(std::fabs(v[k]) - 1.0) < 1e-9 && std::fabs(v.length() - 1.0) < 1e-9;
}

// 6/A times the integral of x·|x| over the triangle, by a fine midpoint rule.
double numericQuadraticMoment(const Triangle &t, int j)
{
    const int n = 400;
    const vectorC3d u = (t[1] - t[0]) / n, v = (t[2] - t[0]) / n;
    double sum = 0;
    int count = 0;
    for (int i = 0; i < n; ++i) {
        for (int k = 0; i + k < n; ++k) {
            // Upward and downward cells of the grid, by their centroids.
            const vectorC3d up = t[0] + u * (i + 1.0 / 3) + v * (k + 1.0 / 3);
            sum += up[j] * std::fabs(up[j]);
            ++count;
            if (i + k + 1 < n) {
                const vectorC3d down = t[0] + u * (i + 2.0 / 3) + v * (k + 2.0 / 3);
                sum += down[j] * std::fabs(down[j]);
                ++count;
            }
        }
    }
    return 6.0 * sum / count;
}

} // namespace

TEST(PcaFEMeshWrapper, ReadsOneTrianglePerFaceAndCopiesInPlacedCoordinates)
{
    refHandle<FEMeshPartC> part = partOf(boxTriangles({0, 0, 0}, {1, 2, 3}));
    PcaFEMeshWrapperC wrapper(part, false);
    EXPECT_EQ(wrapper.mesh(), part);
    EXPECT_FALSE(wrapper.featureRecognition());
    int count = 0;
    FEMeshFaceC *face = part->firstFace;
    vectorC3d p1, p2, p3;
    while (wrapper.hasNextTriangle()) {
        ASSERT_TRUE(wrapper.nextTriangle(p1, p2, p3));
        const FEMeshHalfEdgeC *h = face->firstLoop->halfEdge;
        EXPECT_EQ(p1, h->vertex->point());
        EXPECT_EQ(p2, h->prev->vertex->point());
        EXPECT_EQ(p3, h->next->vertex->point());
        face = face->next;
        ++count;
    }
    EXPECT_EQ(count, 12);
    EXPECT_FALSE(wrapper.nextTriangle(p1, p2, p3));
    wrapper.reset();
    EXPECT_TRUE(wrapper.hasNextTriangle());

    // The copy holds the faces moved by the placement.
    part->placement.translate(10, 20, 30);
    PcaFEMeshWrapperC copy(part, true);
    ASSERT_TRUE(copy.mesh());
    EXPECT_NE(copy.mesh(), part);
    EXPECT_EQ(copy.mesh()->faceCount(), 12);
    vectorC3d lo, hi;
    copy.mesh()->recomputeBoundingBox();
    copy.mesh()->getBoundingBox(lo, hi);
    EXPECT_EQ(lo, vectorC3d(10, 20, 30));
    EXPECT_EQ(hi, vectorC3d(11, 22, 33));

    // An empty handle: nothing to read, but a sink all the same.
    PcaFEMeshWrapperC none(refHandle<FEMeshPartC>(), true);
    EXPECT_FALSE(none.hasNextTriangle());
    EXPECT_TRUE(none.addTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
    EXPECT_TRUE(none.hasNextTriangle());
    PcaFEMeshWrapperC nothing(refHandle<FEMeshPartC>(), false);
    EXPECT_FALSE(nothing.hasNextTriangle());
    EXPECT_FALSE(nothing.addTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
}

TEST(PcaInternalTriangle, TransformsKeepAreaAndWinding)
{
    PcaInternalTriangleC t({0, 0, 0}, {2, 0, 0}, {0, 3, 0});
    EXPECT_EQ(t.area(), 3.0);
    EXPECT_EQ(t.normal(), vectorC3d(0, 0, 1));
    t.scale(2);
    EXPECT_EQ(t.area(), 12.0);
    EXPECT_EQ(t.p2(), vectorC3d(4, 0, 0));
    t.subtractOffset({1, 1, 1});
    EXPECT_EQ(t.p1(), vectorC3d(-1, -1, -1));
    // Row vector times M: the rows of M are the images of the axes.
    t.multiplyBy(matrixC3x3(0, 1, 0, -1, 0, 0, 0, 0, 1));
    EXPECT_EQ(t.p2(), vectorC3d(1, 3, -1));
    EXPECT_EQ(t.normal(), vectorC3d(0, 0, 1));

    struct Case {
        double fx, fy, fz;
        bool exchanged;
    } cases[] = {{1, 1, 1, false}, {-1, 1, 1, true}, {-1, -1, 1, false}, {-1, -1, -1, true}, {1, 1, -1, true}};
    for (const Case &c : cases) {
        PcaInternalTriangleC r({1, 2, 3}, {4, 5, 6}, {7, 8, 10});
        r.reflect(matrixC3x3(c.fx, 0, 0, 0, c.fy, 0, 0, 0, c.fz));
        const vectorC3d first = c.exchanged ? vectorC3d(7, 8, 10) : vectorC3d(1, 2, 3);
        EXPECT_EQ(r.p1(), vectorC3d(first.x * c.fx, first.y * c.fy, first.z * c.fz));
    }
    // A triangle without area keeps a zero normal.
    PcaInternalTriangleC flat({0, 0, 0}, {1, 1, 1}, {2, 2, 2});
    EXPECT_EQ(flat.area(), 0.0);
    EXPECT_EQ(flat.normal(), vectorC3d());
}

TEST(PcaStrategies, MomentsOfSimpleShapes)
{
    // Centre of gravity of a box surface and its second moments.
    PRefPtr<PcaInternalTriDataC> box = triDataOf(boxTriangles({0, 0, 0}, {2, 4, 6}));
    EXPECT_NEAR(box->totalArea(), 2 * (8 + 12 + 24), 1e-12);
    vectorC3d centre;
    ASSERT_TRUE(PcaGravityCenterTranslatorStrategyC().computeTranslation(box, centre));
    EXPECT_NEAR(centre.distance({1, 2, 3}), 0, 1e-12);

    // Signed quadratic moments against a numeric integral, for triangles on
    // either side of the planes and across them.
    const std::vector<Triangle> triangles = {
        {{{1, 2, 3}, {2, 5, 1}, {4, 1, 2}}},
        {{{-1, -2, -3}, {-2, -5, -1}, {-4, -1, -2}}},
        {{{-1, 2, 3}, {2, -5, 1}, {4, 1, -2}}},
        {{{1, -2, 3}, {-2, 5, -1}, {-4, -1, 2}}},
        {{{0, 0, 0}, {-2, 5, 1}, {-4, 1, 2}}},
    };
    for (const Triangle &t : triangles) {
        PRefPtr<PcaInternalTriDataC> one = triDataOf({t});
        double f[3];
        ASSERT_TRUE(PcaQuadraticMomentsReflectorStrategyC().computeReflection(one, f[0], f[1], f[2]));
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(f[j], numericQuadraticMoment(t, j), 1e-3 * (1 + std::fabs(f[j]))) << j;
    }

    // Mean distance of the surface of the cube [-1, 1]^3 from its centre.
    double expected = 0;
    const int n = 400;
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < n; ++k)
            expected += vectorC3d(-1 + (i + 0.5) * 2 / n, -1 + (k + 0.5) * 2 / n, 1).length();
    expected /= double(n) * n;
    double factor = 0;
    ASSERT_TRUE(PcaLinearMomentsScalingFactorStrategyC().computeScalingFactor(
        triDataOf(boxTriangles({-1, -1, -1}, {1, 1, 1})), factor));
    EXPECT_NEAR(1.0 / factor, expected, 1e-3 * expected);

    // Dimensions along eigenvector axes are the standard deviations.
    PRefPtr<PcaInternalTriDataC> centred = triDataOf(boxTriangles({-1, -2, -3}, {1, 2, 3}));
    vectorC3d dims;
    ASSERT_TRUE(PcaCovarianceColVecDimensionStrategyC().computeDimensions(matrixC3x3::identity(), centred, dims));
    const matrixC3x3 c = centred->covariance();
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(dims[k], std::sqrt(c(k, k)), 1e-12);

    // Every strategy refuses an empty triangle set.
    const PRefPtr<PcaInternalTriDataC> none;
    double x, y, z;
    EXPECT_FALSE(PcaGravityCenterTranslatorStrategyC().computeTranslation(none, centre));
    EXPECT_FALSE(PcaCovarianceColVecDimensionStrategyC().computeDimensions(matrixC3x3::identity(), none, dims));
    EXPECT_FALSE(PcaQuadraticMomentsReflectorStrategyC().computeReflection(none, x, y, z));
    EXPECT_FALSE(PcaLinearMomentsScalingFactorStrategyC().computeScalingFactor(none, x));
    matrixC3x3 axes;
    EXPECT_FALSE(PcaEigenVectorsRotatorStrategyC().computeRotation(none, axes));
    EXPECT_FALSE(PcaFeatureBasedRotatorStrategyC().computeRotation(none, axes));
    EXPECT_FALSE(PcaPlanarFacesRotatorStrategyC().computeRotation(none, axes));
    EXPECT_FALSE(PcaAdaptiveRotatorStrategyC().computeRotation(none, axes));
}

// A box with edges along the coordinate axes: every rotator finds them, and
// the quality tells the planar and feature rotators (which explain all the
// surface) from the eigenvectors; small boxes have feature weights of 0.
TEST(PcaStrategies, RotatorQualitiesOnBoxes)
{
    struct Case {
        vectorC3d size;
        double eigen, feature, planar;
    } cases[] = {{{10, 20, 30}, 0.6, 1.0, 1.0}, {{0.5, 0.6, 0.7}, 0.6, 0.2, 1.0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size.x);
        // Centred, as the rotators meet it after the translation.
        const std::vector<Triangle> triangles = boxTriangles(c.size * -0.5, c.size * 0.5);
        PRefPtr<PcaInternalTriDataC> data = triDataOf(triangles);
        data->setMesh(partOf(triangles));
        PRefPtr<PcaEigenVectorsRotatorStrategyC> eigen(new PcaEigenVectorsRotatorStrategyC);
        PRefPtr<PcaFeatureBasedRotatorStrategyC> feature(new PcaFeatureBasedRotatorStrategyC);
        PRefPtr<PcaPlanarFacesRotatorStrategyC> planar(new PcaPlanarFacesRotatorStrategyC);
        matrixC3x3 axes;
        for (const PRefPtr<PcaAbstractRotatorStrategyC> &rotator :
             {PRefPtr<PcaAbstractRotatorStrategyC>(eigen), PRefPtr<PcaAbstractRotatorStrategyC>(feature),
              PRefPtr<PcaAbstractRotatorStrategyC>(planar)}) {
            ASSERT_TRUE(rotator->computeRotation(data, axes));
            // Three unit rows along the coordinate axes, right-handed.
            for (int r = 0; r < 3; ++r)
                EXPECT_TRUE(isAxis(axes.row(r), 0) || isAxis(axes.row(r), 1) || isAxis(axes.row(r), 2));
            EXPECT_NEAR(vectorC3d::cross(axes.row(0), axes.row(1)).distance(axes.row(2)), 0, 1e-9);
        }
        EXPECT_NEAR(eigen->quality(), c.eigen, 1e-9);
        EXPECT_NEAR(feature->quality(), c.feature, 1e-9);
        EXPECT_NEAR(planar->quality(), c.planar, 1e-6);

        // The adaptive rotator keeps the first of the best.
        PcaAdaptiveRotatorStrategyC adaptive;
        adaptive.setRotators({eigen, feature, planar});
        ASSERT_TRUE(adaptive.computeRotation(data, axes));
        EXPECT_NEAR(adaptive.quality(), std::max({c.eigen, c.feature, c.planar}), 1e-6);
        adaptive.setRotators({});
        EXPECT_FALSE(adaptive.computeRotation(data, axes));
        EXPECT_EQ(adaptive.quality(), 0.0);
    }

    // Only parallel planes: the planar rotator has no second direction.
    const std::vector<Triangle> sheets = {{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}, {{{0, 0, 1}, {0, 1, 1}, {1, 0, 1}}}};
    PRefPtr<PcaInternalTriDataC> data = triDataOf(sheets);
    matrixC3x3 axes;
    EXPECT_FALSE(PcaPlanarFacesRotatorStrategyC().computeRotation(data, axes));
}

// A body of revolution: the side's axis and the caps' normals merge into one
// direction, and the other two axes come from the frame around it.
TEST(PcaStrategies, FeatureRotatorOnABodyOfRevolution)
{
    refHandle<FEMeshPartC> cylinder(new FEMeshPartC);
    ASSERT_TRUE(cylinder->ReadStlFile(dataPath("analytic_cylinder_binary.stl"), 0));
    PcaFEMeshWrapperC wrapper(cylinder, true);
    PRefPtr<PcaInternalTriDataC> data(new PcaInternalTriDataC);
    vectorC3d p1, p2, p3;
    while (wrapper.hasNextTriangle())
        if (wrapper.nextTriangle(p1, p2, p3))
            data->addTriangle(p1, p2, p3);
    data->setMesh(wrapper.mesh());
    PcaFeatureBasedRotatorStrategyC rotator;
    matrixC3x3 axes;
    ASSERT_TRUE(rotator.computeRotation(data, axes));
    // The analytic cylinder stands along z.
    EXPECT_TRUE(isAxis(axes.row(0), 2));
    vectorC3d u, v;
    perpendicularFrame(axes.row(0), u, v);
    EXPECT_NEAR(axes.row(1).distance(u), 0, 1e-12);
    EXPECT_NEAR(axes.row(2).distance(v), 0, 1e-12);
    // Nearly the whole surface is explained (weights are whole numbers).
    EXPECT_GT(rotator.quality(), 0.99);
    EXPECT_LE(rotator.quality(), 1.0);
}

TEST(PrincipalComponentAnalysis, BoxComesToTheOriginAlongItsAxes)
{
    refHandle<FEMeshPartC> part = partOf(boxTriangles({0, 0, 0}, {30, 10, 20}));
    part->placement.translate(5, 6, 7);
    PRefPtr<PrincipalComponentAnalysisC> pca(new PrincipalComponentAnalysisC);
    // No output: false, yet every result is there.
    EXPECT_FALSE(pca->analyze(PRefPtr<PcaAbstractTriDataWrapperC>(new PcaFEMeshWrapperC(part, true)),
                              PRefPtr<PcaAbstractTriDataWrapperC>()));
    EXPECT_NEAR(pca->translation().distance({20, 11, 17}), 0, 1e-9);
    // Axes by ascending extent: y (10), z (20), x (30).
    const matrixC3x3 r = pca->rotation();
    EXPECT_TRUE(isAxis(r.row(0), 1));
    EXPECT_TRUE(isAxis(r.row(1), 2));
    EXPECT_TRUE(isAxis(r.row(2), 0));
    const matrixC3x3 f = pca->reflection();
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(std::fabs(f(k, k)), 1.0);
    const PRefPtr<PcaInternalTriDataC> data = pca->triData();
    EXPECT_EQ(data->triangleCount(), 12);
    EXPECT_GT(data->scalingFactor(), 0.0);

    // Into a mesh: true, and the mesh holds the normal pose.
    refHandle<FEMeshPartC> target(new FEMeshPartC);
    ASSERT_TRUE(pca->analyze(PRefPtr<PcaAbstractTriDataWrapperC>(new PcaFEMeshWrapperC(part, true)),
                             PRefPtr<PcaAbstractTriDataWrapperC>(new PcaFEMeshWrapperC(target, false))));
    EXPECT_EQ(target->faceCount(), 12);
    target->recomputeBoundingBox();
    vectorC3d lo, hi;
    target->getBoundingBox(lo, hi);
    const double s = data->scalingFactor();
    EXPECT_NEAR(hi.x - lo.x, 10 * s, 1e-5);
    EXPECT_NEAR(hi.y - lo.y, 20 * s, 1e-5);
    EXPECT_NEAR(hi.z - lo.z, 30 * s, 1e-5);
    EXPECT_NEAR((hi + lo).length(), 0, 1e-5);
}

// A closed L-shaped prism, sheared along its height so that no mirror
// symmetry is left. Its largest planar regions give two clear directions.
std::vector<Triangle> shearedLTriangles()
{
    const Point3D profile[6] = {{0, 0, 0}, {6, 0, 0}, {6, 1, 0}, {1, 1, 0}, {1, 4, 0}, {0, 4, 0}};
    const Point3D lift(0.8, 0.5, 2.5);
    std::vector<Triangle> result;
    // The caps as fans from the outer corner, which sees the whole L.
    for (int i = 1; i + 1 < 6; ++i) {
        result.push_back({profile[0] + lift, profile[i] + lift, profile[i + 1] + lift});
        result.push_back({profile[0], profile[i + 1], profile[i]});
    }
    for (int i = 0; i < 6; ++i) {
        const Point3D p = profile[i], q = profile[(i + 1) % 6];
        result.push_back({p, q, q + lift});
        result.push_back({p, q + lift, p + lift});
    }
    return result;
}

// The model rotated and moved in several ways comes to the same normal
// pose: the axes follow the model and the signed moments fix their
// directions. Triangles are compared by their centroids, which a reflection
// (exchanging corners) leaves alone.
TEST(PrincipalComponentAnalysis, NormalPoseIsStableUnderRotation)
{
    refHandle<FEMeshPartC> model = partOf(shearedLTriangles());
    ASSERT_TRUE(structuralErrors(*model).isEmpty());
    auto normalPose = [&](const matrixC4x4 &placement) {
        model->placement = placement;
        PrincipalComponentAnalysisC pca;
        pca.analyze(PRefPtr<PcaAbstractTriDataWrapperC>(new PcaFEMeshWrapperC(model, true)),
                    PRefPtr<PcaAbstractTriDataWrapperC>());
        std::vector<vectorC3d> centroids;
        for (const PRefPtr<PcaInternalTriangleC> &t : pca.triData()->triangles())
            centroids.push_back((t->p1() + t->p2() + t->p3()) / 3.0);
        return std::make_pair(centroids, pca.triData());
    };
    const auto reference = normalPose(matrixC4x4());
    ASSERT_EQ(reference.first.size(), 20u);
    const PRefPtr<PcaInternalTriDataC> data = reference.second;
    // Distinct spreads and clear moments: a pose without ambiguity.
    EXPECT_GT(data->dimensions().y - data->dimensions().x, 0.05 * data->dimensions().z);
    EXPECT_GT(data->dimensions().z - data->dimensions().y, 0.05 * data->dimensions().z);
    const matrixC3x3 g = data->reflectionMoments();
    for (int k = 0; k < 3; ++k)
        EXPECT_GT(std::fabs(g(k, k)), 1e-3) << k;

    const double rotations[][3] = {{30, 0, 0}, {0, 0, 90}, {17, -63, 121}, {180, 45, -12}, {-90, 180, 5}};
    for (const auto &angles : rotations) {
        SCOPED_TRACE(testing::Message() << angles[0] << " " << angles[1] << " " << angles[2]);
        matrixC4x4 placement;
        placement.rotate(angles[0], angles[1], angles[2]);
        placement.translate(12, -40, 7);
        const auto pose = normalPose(placement);
        ASSERT_EQ(pose.first.size(), reference.first.size());
        double worst = 0;
        for (std::size_t i = 0; i < pose.first.size(); ++i)
            worst = std::max(worst, pose.first[i].distance(reference.first[i]));
        EXPECT_LT(worst, 1e-5);
        EXPECT_NEAR(pose.second->scalingFactor(), data->scalingFactor(), 1e-3 * data->scalingFactor());
    }
}

TEST(PrincipalComponentAnalysis, DegenerateInputGivesFalseWithoutCrashing)
{
    PrincipalComponentAnalysisC pca;
    const PRefPtr<PcaAbstractTriDataWrapperC> noOutput;
    // No input at all, an empty mesh, and a mesh of triangles without area.
    EXPECT_FALSE(pca.analyze(PRefPtr<PcaAbstractTriDataWrapperC>(), noOutput));
    EXPECT_EQ(pca.triData()->triangleCount(), 0);
    EXPECT_EQ(pca.rotation(), matrixC3x3::identity());

    refHandle<FEMeshPartC> empty(new FEMeshPartC);
    EXPECT_FALSE(pca.analyze(PRefPtr<PcaAbstractTriDataWrapperC>(new PcaFEMeshWrapperC(empty, false)), noOutput));
    EXPECT_FALSE(pca.analyze(PRefPtr<PcaAbstractTriDataWrapperC>(new PcaFEMeshWrapperC(empty, true)), noOutput));
    EXPECT_EQ(pca.triData()->triangleCount(), 0);

    PRefPtr<PcaAbstractTriDataWrapperC> sink(new PcaFEMeshWrapperC(refHandle<FEMeshPartC>(new FEMeshPartC), false));
    // Three points on one line.
    class LineSource : public PcaAbstractTriDataWrapperC
    {
    public:
        bool hasNextTriangle() override { return left > 0; }
        bool nextTriangle(vectorC3d &p1, vectorC3d &p2, vectorC3d &p3) override
        {
            --left;
            p1 = {0, 0, 0};
            p2 = {1, 1, 1};
            p3 = {3, 3, 3};
            return true;
        }
        void reset() override { left = 5; }
        bool addTriangle(const vectorC3d &, const vectorC3d &, const vectorC3d &) override { return false; }
        refHandle<FEMeshPartC> mesh() const override { return refHandle<FEMeshPartC>(); }
        PRefPtr<FeatureRecognition> featureRecognition() const override { return PRefPtr<FeatureRecognition>(); }
        int left = 0;
    };
    EXPECT_FALSE(pca.analyze(PRefPtr<PcaAbstractTriDataWrapperC>(new LineSource), sink));
    EXPECT_EQ(pca.triData()->triangleCount(), 5);
    EXPECT_EQ(pca.triData()->totalArea(), 0.0);
    EXPECT_EQ(sink->mesh()->faceCount(), 0);

    // A flat sheet has a pose: its normal is the axis without spread.
    refHandle<FEMeshPartC> sheet(new FEMeshPartC);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 2; ++j) {
            sheet->addTriangle(Point3D(i, j, 5), Point3D(i + 1, j, 5), Point3D(i + 1, j + 1, 5));
            sheet->addTriangle(Point3D(i, j, 5), Point3D(i + 1, j + 1, 5), Point3D(i, j + 1, 5));
        }
    sheet->correctFaceNormals();
    EXPECT_TRUE(pca.analyze(PRefPtr<PcaAbstractTriDataWrapperC>(new PcaFEMeshWrapperC(sheet, true)), sink));
    EXPECT_EQ(sink->mesh()->faceCount(), 16);
    EXPECT_TRUE(isAxis(pca.rotation().row(0), 2));
    EXPECT_NEAR(pca.triData()->dimensions()[0], 0.0, 1e-9);
    EXPECT_NEAR(pca.translation().distance({2, 1, 5}), 0, 1e-9);
}
