// Linear and circular arrangements of feature pattern points, and the
// regularity check of rebuilt patterns.

#include "metaTestUtil.h"

#include "TavoGeomCore/meshlib/featPatternGeomDetectionBaseC.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// A pattern whose base feature lies at base and whose sketch (identity
// placement unless given) holds the points.
m3dFeatPatternC makePattern(const vectorC2d &base, const std::vector<vectorC2d> &points,
                            const QString &matrix = QStringLiteral("1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1"))
{
    QString sketchPoints;
    for (const vectorC2d &p : points)
        sketchPoints += QStringLiteral("POINT{%1,%2}").arg(p.x, 0, 'g', 15).arg(p.y, 0, 'g', 15);
    return m3dFeatPatternC(metaTreeTextReader().parse(QStringLiteral("FEATPATTERN{FPBASEFEAT{NAME{\"F\"},POINT3D{%1,%2,0}},"
                                                                     "FPSKETCH{MAT{%3},FPSKETCHPOINTS{%4}}}")
                                                              .arg(base.x, 0, 'g', 15)
                                                              .arg(base.y, 0, 'g', 15)
                                                              .arg(matrix, sketchPoints)),
                           true);
}

vectorC2d polar(double radius, double degrees)
{
    const double r = degrees * M_PI / 180.0;
    return vectorC2d(radius * std::cos(r), radius * std::sin(r));
}

// The base point at 0 degrees on a circle of radius 10 around the origin,
// the instances at the angles.
m3dFeatPatternC circlePattern(std::initializer_list<double> angles)
{
    std::vector<vectorC2d> points;
    for (double a : angles)
        points.push_back(polar(10.0, a));
    return makePattern(polar(10.0, 0.0), points);
}

std::vector<vectorC2d> gridPoints(int columns, int rows, double step1, double step2)
{
    std::vector<vectorC2d> points;
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i)
            if (i || j)
                points.push_back(vectorC2d(i * step1, j * step2));
    return points;
}

} // namespace

TEST(featPatternGeomDetection, LinearArrangements)
{
    struct Case
    {
        const char *name;
        vectorC2d base;
        std::vector<vectorC2d> points;
        int detected, count1, count2;
    } cases[] = {
            {"three in a row", {0, 0}, {{1, 0}, {2, 0}}, 1, 3, 1},
            {"3 x 4 grid from a corner", {0, 0}, gridPoints(3, 4, 15, 12), 1, 3, 4},
            {"oblique grid", {0, 0}, {{2, 1}, {4, 2}, {1, 2}, {3, 3}, {5, 4}}, 1, 3, 2},
            {"base point in the middle of a row", {0, 0}, {{-1, 0}, {1, 0}}, 0, 0, 0},
            {"far outlier", {0, 0}, {{1, 0}, {0, 1}, {100, 0}}, 0, 0, 0},
            {"only the base point", {0, 0}, {}, 0, 0, 0},
            {"sketch point on the base point", {5, 5}, {{5, 5.0000001}}, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const m3dFeatPatternC pattern = makePattern(c.base, c.points);
        featPatternGeomLinearC linear(pattern, 1);
        ASSERT_EQ(linear.detect(), c.detected);
        featPatternIndexListC indices{42};
        if (!c.detected) {
            EXPECT_EQ(linear.instanceIndices(indices), 0);
            EXPECT_EQ(indices, featPatternIndexListC{42});
            continue;
        }
        EXPECT_EQ(linear.count1, c.count1);
        EXPECT_EQ(linear.count2, c.count2);
        ASSERT_EQ(linear.instanceIndices(indices), 1);
        // Every point has its own grid position.
        ASSERT_EQ(indices.size(), qsizetype(c.points.size() + 1));
        for (qsizetype i = 0; i < indices.size(); ++i) {
            EXPECT_EQ(indices.at(i), i);
            EXPECT_LT(indices.at(i), c.count1 * c.count2);
        }
    }
}

TEST(featPatternGeomDetection, LinearNeedsTheBasePoint)
{
    const m3dFeatPatternC pattern = makePattern({0, 0}, {{1, 0}, {2, 0}});
    featPatternGeomLinearC linear(pattern, 0);
    EXPECT_EQ(linear.points.size(), 2);
    EXPECT_EQ(linear.detect(), 0);
}

TEST(featPatternGeomDetection, CircularArrangements)
{
    struct Case
    {
        const char *name;
        m3dFeatPatternC pattern;
        int detected;
        double step;
        int counterClockwise;
        featPatternIndexListC indices;
    };
    Case cases[] = {
            {"30, 60, 90", circlePattern({30, 60, 90}), 1, 30, 1, {0, 1, 2, 3}},
            {"mirrored", circlePattern({330, 300, 270}), 1, 30, 1, {0, 9, 10, 11}},
            {"100, 200", circlePattern({100, 200}), 1, 100, 1, {0, 1, 2}},
            {"260, 160", circlePattern({260, 160}), 1, 100, 0, {0, 1, 2}},
            {"two points", circlePattern({90}), 0, 0, 1, {}},
            {"off the circle", makePattern(polar(10, 0), {polar(10, 90), polar(10, 180), polar(11, 270)}), 0, 0, 1, {}},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        featPatternGeomCircleC circle(c.pattern, 1, 0.5);
        ASSERT_EQ(circle.detect(), c.detected);
        featPatternIndexListC indices;
        if (!c.detected) {
            EXPECT_EQ(circle.instanceIndices(indices), 0);
            EXPECT_EQ(circle.positionCount(), 0);
            continue;
        }
        EXPECT_NEAR(circle.stepAngle, c.step, 1e-6);
        EXPECT_EQ(circle.counterClockwise, c.counterClockwise);
        EXPECT_NEAR(circle.radius, 10.0, 1e-9);
        EXPECT_NEAR(circle.centre.length(), 0.0, 1e-9);
        ASSERT_EQ(circle.instanceIndices(indices), 1);
        EXPECT_EQ(indices, c.indices);
        EXPECT_EQ(circle.positionCount(), c.indices.last() + 1);
    }
}

TEST(featPatternGeomDetection, BasePointTakenIntoTheSketchFrame)
{
    // A sketch turned by 90 degrees about z and moved to (100, 50, 7): the
    // base feature at (100, 60, 7) lies at (10, 0) in the sketch.
    const m3dFeatPatternC pattern = makePattern(vectorC2d(100, 60), {polar(10, 120), polar(10, 240)},
                                                QStringLiteral("0,1,0,0,-1,0,0,0,0,0,1,0,100,50,7,1"));
    const QString before = metaTestWrite(pattern.node(), true);
    featPatternGeomCircleC circle(pattern, 1, 0.5);
    ASSERT_EQ(circle.points.size(), 3);
    EXPECT_NEAR(circle.points.first().x, 10.0, 1e-9);
    EXPECT_NEAR(circle.points.first().y, 0.0, 1e-9);
    ASSERT_EQ(circle.detect(), 1);
    EXPECT_NEAR(circle.stepAngle, 120.0, 1e-6);
    // Reading a pattern adds nothing to it.
    featCheckPatternRegularity(pattern, 0);
    EXPECT_EQ(metaTestWrite(pattern.node(), true), before);
}

TEST(featPatternGeomDetection, RegularityCheckAcceptsDenseArrangements)
{
    // 26 instances spread over a grid of 10 x 10 positions fill 27 of 100.
    std::vector<vectorC2d> sparse10, sparse20;
    for (int i = 1; i < 10; ++i)
        sparse10.push_back(vectorC2d(i, 0));
    for (int i = 1; i < 10; ++i)
        sparse10.push_back(vectorC2d(0, i));
    for (int i = 1; i <= 8; ++i)
        sparse10.push_back(vectorC2d(i, i));
    for (const vectorC2d &p : sparse10)
        sparse20.push_back(p * (p.x == 9 || p.y == 9 ? 19.0 / 9.0 : 1.0));
    ASSERT_EQ(sparse10.size(), 26u);

    struct Case
    {
        const char *name;
        m3dFeatPatternC pattern;
        int status;
    };
    Case cases[] = {
            {"grid of 10 x 10", makePattern({0, 0}, sparse10), 7},
            {"grid of 20 x 20", makePattern({0, 0}, sparse20), 300},
            {"small and sparse", makePattern({0, 0}, {{1, 0}, {0, 1}, {9, 9}}), 7},
            {"40 at every 9 degrees", makePattern(polar(10, 0), [] {
                 std::vector<vectorC2d> p;
                 for (int k = 1; k < 40; ++k)
                     p.push_back(polar(10, 9 * k));
                 return p;
             }()), 7},
            {"two points", makePattern({0, 0}, {{3, 4}}), 7},
            {"irregular", makePattern({10, 85}, {{13, 93}, {31, 88}, {22, 97.5}}), 300},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(featCheckPatternRegularity(c.pattern, 7), c.status);
    }

    m3dFeatPatternC touching = makePattern({0, 0}, {{1, 0}});
    touching.setPATSELFINT(1);
    EXPECT_EQ(featCheckPatternRegularity(touching, 7), 301);
}

TEST(featPatternGeomDetection, PlateFixturePatterns)
{
    QString text;
    ASSERT_TRUE(metaTreeTextReader::readFileText(QStringLiteral(NPO_TEST_DATA "/drillplate.m3d.txt"), text));
    const m3dPartC part(metaTreeTextReader().parse(text), true);
    const m3dFeatureBaseCollectionC items(part.findChild(m3dPartItemsC::classKey()), false);
    auto pattern = [&](const char *name) {
        return m3dFeatPatternC(items.findByKeyAndName(m3dFeatPatternC::classKey(), mzComStringC(name)).node(), false);
    };

    featPatternGeomLinearC grid(pattern("GridPattern"), 1);
    ASSERT_EQ(grid.detect(), 1);
    EXPECT_EQ(grid.count1 * grid.count2, 12);
    EXPECT_NEAR(grid.step1 * grid.step2, 15.0 * 12.0, 1e-6);
    EXPECT_EQ(featCheckPatternRegularity(pattern("GridPattern"), 0), 0);

    featPatternGeomCircleC circle(pattern("CirclePattern"), 1, 0.5);
    ASSERT_EQ(circle.detect(), 1);
    EXPECT_NEAR(circle.stepAngle, 60.0, 1e-6);
    EXPECT_NEAR(circle.centre.x, 80.0, 1e-6);
    EXPECT_NEAR(circle.radius, 20.0, 1e-6);
    EXPECT_EQ(circle.positionCount(), 6);
    EXPECT_EQ(featCheckPatternRegularity(pattern("CirclePattern"), 0), 0);

    EXPECT_EQ(featCheckPatternRegularity(pattern("FreePattern"), 0), 300);
}

TEST(featPatternGeomDetection, SharedRules)
{
    EXPECT_NEAR(featAngleBetween({1, 0}, {0, 1}), 90.0, 1e-12);
    EXPECT_NEAR(featAngleBetween({1, 0}, {0, -1}), 270.0, 1e-12);
    EXPECT_NEAR(featAngleBetween({1, 0}, {1, -1e-9}), 0.0, 1e-6); // folded from 359.99999...
    EXPECT_EQ(featTolerantRemainder(30.0000001, 10.0), 0.0);
    EXPECT_NEAR(featTolerantRemainder(25.0, 10.0), 5.0, 1e-9);
    EXPECT_NEAR(featTolerantCommonDivisor({0.0, 30.0, 45.0, 90.0}), 15.0, 1e-9);
    EXPECT_EQ(featTolerantCommonDivisor({0.0, 1e-9}), 0.0);
    // Values of no common measure and values that are no numbers end
    // without a hang.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_GE(featTolerantCommonDivisor({1.0, M_PI, std::sqrt(2.0), 1e300}), 0.0);
    EXPECT_TRUE(std::isfinite(featTolerantCommonDivisor({1.0, nan, std::numeric_limits<double>::infinity()})));
}

TEST(featPatternGeomDetection, BadPatternsAreIrregularAndStayUnchanged)
{
    const char *texts[] = {
            "FEATPATTERN",
            "FEATPATTERN{FPBASEFEAT{POINT3D{\"x\"}},FPSKETCH{MAT{1,2},FPSKETCHPOINTS{POINT{\"a\"}POINT{1}}}}",
            "FEATPATTERN{FPSKETCH{FPSKETCHPOINTS{POINT{1e308,1e308}POINT{-1e308,1e308}POINT{1e308,-1e308}}}}",
    };
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        const m3dFeatPatternC pattern(metaTreeTextReader().parse(QString::fromLatin1(text)), true);
        ASSERT_TRUE(pattern.node());
        const QString before = metaTestWrite(pattern.node(), true);
        EXPECT_EQ(featCheckPatternRegularity(pattern, 0), 300);
        EXPECT_EQ(metaTestWrite(pattern.node(), true), before);
    }
}
