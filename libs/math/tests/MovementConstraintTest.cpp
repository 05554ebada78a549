#include "math/MovementConstraintManager.h"
#include "math/constructions3d.h"

#include "mathTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

GeometrySelectHandle vertex(double x, double y, double z)
{
    return GeometrySelectHandle(new GeometrySelectVertex(vectorC3d(x, y, z)));
}

// A square face of side 2 centred at c with the given unit normal.
GeometrySelectHandle face(const vectorC3d &c, const vectorC3d &normal)
{
    vectorC3d u, v;
    perpendicularBasis(normal, u, v);
    const QList<vectorC3d> points = {c + u + v, c - u + v, c - u - v, c + u - v};
    return GeometrySelectHandle(new GeometrySelectPlane(points, {4}, normal));
}

template <class T>
const T &as(const MovementConstraintHandle &h)
{
    return static_cast<const T &>(*h);
}

} // namespace

TEST(MovementConstraint, EachKindKeepsItsFreedom)
{
    const vectorC3d p(1, 2, 3);
    double angle = -1;
    vectorC3d centre(9, 9, 9);

    const MovementConstraint free;
    expectNear(free.constrainTranslation({1, 2, 3}), {1, 2, 3});
    expectNear(free.constrainRotation({0, 1, 0}, 30, angle, centre), {0, 1, 0});
    EXPECT_EQ(angle, 30);
    EXPECT_EQ(centre, vectorC3d(9, 9, 9));

    const PointMovementConstraint point(p);
    expectNear(point.constrainTranslation({1, 2, 3}), {0, 0, 0});
    expectNear(point.constrainRotation({0, 1, 0}, 30, angle, centre), {0, 1, 0});
    EXPECT_EQ(angle, 30);
    EXPECT_EQ(centre, p);

    const PlaneMovementConstraint plane(p, {0, 0, 1});
    centre = vectorC3d(9, 9, 9);
    expectNear(plane.constrainTranslation({1, 2, 3}), {1, 2, 0});
    expectNear(plane.constrainRotation({0, 0, -2}, 30, angle, centre), {0, 0, 1});
    EXPECT_EQ(angle, -30); // the opposite axis turns the other way
    expectNear(plane.constrainRotation({1, 0, 0}, 30, angle, centre), {0, 0, 1});
    EXPECT_EQ(angle, 0);
    plane.constrainRotation({0, 0, 0}, 30, angle, centre);
    EXPECT_EQ(angle, 0);
    EXPECT_EQ(centre, vectorC3d(9, 9, 9)); // never touched

    const TranslationMovementConstraint line(p, {0, 0, 1}, {1, 0, 0}); // along y
    expectNear(line.direction(), {0, 1, 0});
    expectNear(line.constrainTranslation({4, -5, 6}), {0, -5, 0});
    expectNear(line.constrainTranslation({0, 0, 0}), {0, 0, 0});
    line.constrainRotation({0, 0, 1}, 30, angle, centre);
    EXPECT_EQ(angle, 0);
    EXPECT_EQ(centre, p);
    const TranslationMovementConstraint parallel(p, {0, 0, 1}, {0, 0, -1});
    expectNear(parallel.constrainTranslation({4, -5, 6}), {0, 0, 0});

    const FixedRotationMovementConstraint axis(p, {0, 1, 0});
    centre = vectorC3d();
    expectNear(axis.constrainTranslation({1, 1, 1}), {0, 0, 0});
    expectNear(axis.constrainRotation({1, 1, 0}, 10, angle, centre), {0, 1, 0});
    EXPECT_NEAR(angle, 10 / std::sqrt(2.0), 1e-12);
    EXPECT_EQ(centre, p);

    const FixedMovementConstraint fixed(p, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    centre = vectorC3d();
    expectNear(fixed.constrainTranslation({1, 1, 1}), {0, 0, 0});
    expectNear(fixed.constrainRotation({1, 1, 0}, 10, angle, centre), {1, 1, 0});
    EXPECT_EQ(angle, 0);
    EXPECT_EQ(centre, p);
}

TEST(MovementConstraint, LastHandleDestroysTheConstraint)
{
    MovementConstraintHandle a(new PointMovementConstraint({1, 0, 0}));
    MovementConstraintHandle b = a;
    EXPECT_EQ(a->referenceCount(), 2);
    a.reset();
    EXPECT_EQ(b->referenceCount(), 1);
    EXPECT_EQ(b->kind(), MovementConstraint::Point);
}

TEST(MovementConstraintManager, PicksFoldIntoOneConstraint)
{
    MovementConstraintManager m;
    MovementConstraintHandle c;

    // Planes z = 0 and x = 0 leave the y axis; y = 5 then fixes the part.
    ASSERT_TRUE(m.addSelection("Obj1", face({0, 0, 0}, {0, 0, 1}), true));
    ASSERT_TRUE(m.addSelection("Obj1", face({0, 3, 7}, {1, 0, 0}), true));
    ASSERT_TRUE(m.computeConstraint("Obj1", c, 10));
    ASSERT_EQ(c->kind(), MovementConstraint::Translation);
    expectNear(as<TranslationMovementConstraint>(c).direction(), {0, 1, 0});
    expectNear(m.constrainTranslation("Obj1", {1, 2, 3}), {0, 2, 0});

    ASSERT_TRUE(m.addSelection("Obj1", face({4, 5, -2}, {0, 1, 0}), true));
    ASSERT_TRUE(m.computeConstraint("Obj1", c, 10));
    ASSERT_EQ(c->kind(), MovementConstraint::Fixed);
    expectNear(as<FixedMovementConstraint>(c).point(), {0, 5, 0});
    expectNear(as<FixedMovementConstraint>(c).xAxis(), {0, 1, 0});

    // With the allowance check, three picks are the most.
    EXPECT_EQ(m.allowedSelections("Obj1"), MovementConstraintManager::NoneAllowed);
    EXPECT_FALSE(m.addSelection("Obj1", vertex(0, 0, 0), true));
    EXPECT_EQ(m.selections("Obj1").size(), 3);
    EXPECT_TRUE(m.takeLastSelection("Obj1"));
    EXPECT_EQ(m.allowedSelections("Obj1"), MovementConstraintManager::AnyAllowed);
    EXPECT_TRUE(m.addSelection("Obj1", vertex(0, 0, 0), true));
    // A smaller count folds only the first picks.
    ASSERT_TRUE(m.computeConstraint("Obj1", c, 1));
    EXPECT_EQ(c->kind(), MovementConstraint::Plane);

    m.removeKey("Obj1");
    EXPECT_TRUE(m.selections("Obj1").isEmpty());
    EXPECT_EQ(m.allowedSelections("Obj1"), MovementConstraintManager::AnyAllowed);
}

TEST(MovementConstraintManager, RedundantPicksAreReported)
{
    MovementConstraintManager m;
    MovementConstraintHandle c;

    // Two vertices 0.00005 apart: the second adds nothing.
    m.addSelection("Obj2", vertex(1, 1, 1), true);
    m.addSelection("Obj2", vertex(1.00005, 1, 1), true);
    EXPECT_FALSE(m.computeConstraint("Obj2", c, 10));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->kind(), MovementConstraint::Point); // the fold before the pick
    // Treated as no constraint: the request passes unchanged.
    expectNear(m.constrainTranslation("Obj2", {1, 2, 3}), {1, 2, 3});
    double angle = 30;
    vectorC3d centre(7, 7, 7);
    expectNear(m.constrainRotation("Obj2", {0, 1, 0}, angle, centre), {0, 1, 0});
    EXPECT_EQ(angle, 30);
    EXPECT_EQ(centre, vectorC3d(7, 7, 7));

    // 0.001 apart: an axis through the first vertex.
    m.takeLastSelection("Obj2");
    m.addSelection("Obj2", vertex(1.001, 1, 1), true);
    ASSERT_TRUE(m.computeConstraint("Obj2", c, 10));
    ASSERT_EQ(c->kind(), MovementConstraint::FixedRotation);
    expectNear(as<FixedRotationMovementConstraint>(c).point(), {1, 1, 1});
    expectNear(as<FixedRotationMovementConstraint>(c).axis(), {1, 0, 0}, 1e-9);
    expectNear(m.constrainRotation("Obj2", {1, 0, 0}, angle, centre), {1, 0, 0}, 1e-9);
    EXPECT_NEAR(angle, 30, 1e-9);
    EXPECT_EQ(centre, vectorC3d(1, 1, 1));

    // Parallel planes with opposite normals do not meet.
    MovementConstraintManager p;
    p.addSelection("k", face({0, 0, 0}, {0, 0, 1}), false);
    p.addSelection("k", face({0, 0, 2}, {0, 0, -1}), false);
    EXPECT_FALSE(p.computeConstraint("k", c, 10));
    EXPECT_EQ(c->kind(), MovementConstraint::Plane);

    // A key without picks: null and true, so requests pass unchanged.
    EXPECT_TRUE(p.computeConstraint("none", c, 10));
    EXPECT_FALSE(c);
    expectNear(p.constrainTranslation("none", {1, 2, 3}), {1, 2, 3});
    EXPECT_FALSE(p.takeLastSelection("none"));
}

TEST(MovementConstraintManager, CombinationTable)
{
    typedef MovementConstraintHandle H;
    const H plane(new PlaneMovementConstraint({0, 0, 2}, {0, 0, 1}));
    const H point(new PointMovementConstraint({1, 1, 5}));
    const H yLine(new TranslationMovementConstraint({3, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    const H zAxis(new FixedRotationMovementConstraint({0, 0, 0}, {0, 0, 1}));
    const H xAxis(new FixedRotationMovementConstraint({0, 0, 0}, {1, 0, 0}));
    const H fixed(new FixedMovementConstraint({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}));

    EXPECT_EQ(MovementConstraintManager::combine(H(), point), point);
    EXPECT_EQ(MovementConstraintManager::combine(point, H()), point);
    EXPECT_FALSE(MovementConstraintManager::combine(H(), H()));

    // A plane then a vertex: the axis point moves onto the plane; the other
    // order keeps the vertex.
    H c = MovementConstraintManager::combine(plane, point);
    ASSERT_EQ(c->kind(), MovementConstraint::FixedRotation);
    expectNear(as<FixedRotationMovementConstraint>(c).point(), {1, 1, 2});
    c = MovementConstraintManager::combine(point, plane);
    expectNear(as<FixedRotationMovementConstraint>(c).point(), {1, 1, 5});
    expectNear(as<FixedRotationMovementConstraint>(c).axis(), {0, 0, 1});

    // A line along z pierces the plane z = 2, in either order; a line along y
    // runs parallel to it and stays.
    const H zLine(new TranslationMovementConstraint({3, 4, 0}, {1, 0, 0}, {0, 1, 0}));
    for (const H &h : {MovementConstraintManager::combine(plane, zLine),
                       MovementConstraintManager::combine(zLine, plane)}) {
        ASSERT_EQ(h->kind(), MovementConstraint::Fixed);
        const auto &f = as<FixedMovementConstraint>(h);
        expectNear(f.point(), {3, 4, 2});
        expectNear(f.xAxis(), {0, 0, 1});
        expectNear(f.yAxis(), {0, 1, 0});
        expectNear(f.zAxis(), {-1, 0, 0});
    }
    EXPECT_EQ(MovementConstraintManager::combine(plane, yLine), yLine);

    // A line and a vertex: fixed at the line point nearest the vertex.
    c = MovementConstraintManager::combine(yLine, point);
    ASSERT_EQ(c->kind(), MovementConstraint::Fixed);
    expectNear(as<FixedMovementConstraint>(c).point(), {3, 1, 0});
    expectNear(as<FixedMovementConstraint>(c).xAxis(), {0, 1, 0});

    // An axis and a vertex on it: the frame has zero y and z axes.
    c = MovementConstraintManager::combine(zAxis, H(new PointMovementConstraint({0, 0, 4})));
    ASSERT_EQ(c->kind(), MovementConstraint::Fixed);
    expectNear(as<FixedMovementConstraint>(c).yAxis(), {0, 0, 0});
    expectNear(as<FixedMovementConstraint>(c).zAxis(), {0, 0, 0});
    c = MovementConstraintManager::combine(point, zAxis);
    expectNear(as<FixedMovementConstraint>(c).yAxis(), vectorC3d(1, 1, 0).normalized());

    // An axis along the plane normal adds nothing; across it, the part is fixed.
    EXPECT_EQ(MovementConstraintManager::combine(zAxis, plane), zAxis);
    EXPECT_EQ(MovementConstraintManager::combine(plane, zAxis), zAxis);
    c = MovementConstraintManager::combine(xAxis, plane);
    ASSERT_EQ(c->kind(), MovementConstraint::Fixed);
    expectNear(as<FixedMovementConstraint>(c).yAxis(), {0, -1, 0});
    expectNear(as<FixedMovementConstraint>(c).zAxis(), {0, 0, -1});

    // Pairs without a combination.
    EXPECT_FALSE(MovementConstraintManager::combine(yLine, yLine));
    EXPECT_FALSE(MovementConstraintManager::combine(zAxis, xAxis));
    EXPECT_FALSE(MovementConstraintManager::combine(zAxis, yLine));
    EXPECT_FALSE(MovementConstraintManager::combine(fixed, point));
    EXPECT_FALSE(MovementConstraintManager::combine(H(new MovementConstraint), plane));
}

TEST(MovementConstraintManager, AlignmentFrames)
{
    typedef MovementConstraintHandle H;
    const vectorC3d untouched(42, 42, 42);
    vectorC3d a0 = untouched, a1, a2, b0, b1, b2;

    const H point(new PointMovementConstraint({1, 2, 3}));
    const H plane(new PlaneMovementConstraint({0, 0, 5}, {0, 0, 1}));
    ASSERT_TRUE(MovementConstraintManager::alignmentFrames(point, plane, a0, a1, a2, b0, b1, b2));
    expectNear(a0, {1, 2, 3});
    expectNear(a1, {2, 2, 3});
    expectNear(a2, {1, 3, 3});
    expectNear(b0, {0, 0, 5});
    expectNear(b1, {1, 0, 5});
    expectNear(b2, {0, 1, 5});

    // The fixed axis leads, but each frame stays on its own side.
    const H axis(new FixedRotationMovementConstraint({7, 0, 0}, {0, 1, 0}));
    ASSERT_TRUE(MovementConstraintManager::alignmentFrames(plane, axis, a0, a1, a2, b0, b1, b2));
    expectNear(a0, {0, 0, 5});
    expectNear(a1, {0, 0, 6});
    expectNear(b0, {7, 0, 0});
    expectNear(b1, {7, 1, 0});
    EXPECT_NEAR((b2 - b0).dot({0, 1, 0}), 0, 1e-12);

    // Two planes with equal normals: frames that differ only in the origin.
    const H plane2(new PlaneMovementConstraint({3, 4, -1}, {0, 0, 1}));
    ASSERT_TRUE(MovementConstraintManager::alignmentFrames(plane, plane2, a0, a1, a2, b0, b1, b2));
    expectNear(a1 - a0, b1 - b0);
    expectNear(a2 - a0, b2 - b0);

    // A translation with a plane maps its normals onto the plane's frame.
    const H line(new TranslationMovementConstraint({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    ASSERT_TRUE(MovementConstraintManager::alignmentFrames(line, plane, a0, a1, a2, b0, b1, b2));
    expectNear(a1, {0, 0, 1});
    expectNear(a2, {1, 0, 0});

    a0 = untouched;
    EXPECT_FALSE(MovementConstraintManager::alignmentFrames(H(), plane, a0, a1, a2, b0, b1, b2));
    EXPECT_FALSE(MovementConstraintManager::alignmentFrames(plane, H(new MovementConstraint), a0, a1, a2, b0, b1, b2));
    EXPECT_FALSE(MovementConstraintManager::alignmentFrames(H(new MovementConstraint), point, a0, a1, a2, b0, b1, b2));
    EXPECT_EQ(a0, untouched);
}
