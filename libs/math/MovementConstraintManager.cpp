#include "math/MovementConstraintManager.h"

#include "math/compare.h"
#include "math/constructions3d.h"

int MovementConstraintManager::allowedSelections(const QString &key) const
{
    return m_allowance.value(key, AnyAllowed);
}

void MovementConstraintManager::updateAllowedSelections()
{
    for (auto it = m_selections.cbegin(); it != m_selections.cend(); ++it)
        m_allowance[it.key()] = it.value().size() == 3 ? NoneAllowed : AnyAllowed;
}

bool MovementConstraintManager::addSelection(const QString &key, GeometrySelectHandle pick, bool check)
{
    if (check) {
        const int mask = allowedSelections(key);
        if (mask == NoneAllowed)
            return false;
        if (mask != AnyAllowed) {
            if (dynamic_cast<const GeometrySelectPlane *>(pick.data()) && !(mask & PlaneAllowed))
                return false;
            if (dynamic_cast<const GeometrySelectVertex *>(pick.data()) && !(mask & VertexAllowed))
                return false;
        }
    }
    auto it = m_selections.find(key);
    if (it == m_selections.end()) {
        it = m_selections.insert(key, QList<GeometrySelectHandle>());
        m_allowance.insert(key, AnyAllowed);
    }
    it->append(pick);
    updateAllowedSelections();
    return true;
}

GeometrySelectHandle MovementConstraintManager::takeLastSelection(const QString &key)
{
    GeometrySelectHandle last;
    auto it = m_selections.find(key);
    if (it != m_selections.end() && !it->isEmpty())
        last = it->takeLast();
    updateAllowedSelections();
    return last;
}

void MovementConstraintManager::removeKey(const QString &key)
{
    if (m_selections.remove(key))
        m_allowance.remove(key);
    updateAllowedSelections();
}

QList<GeometrySelectHandle> MovementConstraintManager::selections(const QString &key) const
{
    return m_selections.value(key);
}

bool MovementConstraintManager::computeConstraint(const QString &key, MovementConstraintHandle &out,
                                                  int maxCount) const
{
    MovementConstraintHandle current;
    const auto it = m_selections.constFind(key);
    if (it != m_selections.cend()) {
        const qsizetype count = qMin(qsizetype(qMax(maxCount, 0)), it->size());
        for (qsizetype i = 0; i < count; ++i) {
            const GeometrySelectHandle &pick = it->at(i);
            const MovementConstraintHandle constraint =
                pick ? pick->movementConstraint() : MovementConstraintHandle();
            const MovementConstraintHandle before = current;
            current = combine(current, constraint);
            // A pick that changed nothing: the caller drops it.
            if (current == before) {
                out = current;
                return false;
            }
        }
    }
    out = current;
    return true;
}

namespace {

MovementConstraintHandle makeFixed(const vectorC3d &point, const vectorC3d &x, const vectorC3d &y)
{
    return MovementConstraintHandle(
        new FixedMovementConstraint(point, x, y, vectorC3d::cross(x, y).normalized()));
}

// A plane and a line: fixed where the line pierces the plane, with the line
// direction as x axis; the line itself when they do not meet.
MovementConstraintHandle combinePlaneTranslation(const PlaneMovementConstraint &plane,
                                                 const MovementConstraintHandle &translation)
{
    const auto &t = static_cast<const TranslationMovementConstraint &>(*translation);
    const vectorC3d d = t.direction();
    vectorC3d x;
    if (!intersectLinePlane(t.point(), t.point() + d, plane.normal(), plane.point(), x))
        return translation;
    return makeFixed(x, d, vectorC3d::cross(d, t.normal1()).normalized());
}

MovementConstraintHandle combineAxisPoint(const FixedRotationMovementConstraint &axis, const vectorC3d &q)
{
    const vectorC3d foot = projectPointOnLine3d(q, axis.point(), axis.axis());
    return makeFixed(axis.point(), axis.axis(), (q - foot).normalized());
}

MovementConstraintHandle combineTranslationPoint(const TranslationMovementConstraint &t, const vectorC3d &q)
{
    // The point of the line nearest to q: onto the first plane, then along the line.
    const vectorC3d d = t.direction();
    const vectorC3d onPlane = projectPointOnLine3d(t.point(), q, t.normal1());
    const vectorC3d x = projectPointOnLine3d(onPlane, t.point(), d);
    return makeFixed(x, d, vectorC3d::cross(d, t.normal1()).normalized());
}

MovementConstraintHandle combineAxisPlane(const MovementConstraintHandle &axisHandle,
                                          const PlaneMovementConstraint &plane)
{
    const auto &axis = static_cast<const FixedRotationMovementConstraint &>(*axisHandle);
    const vectorC3d across = vectorC3d::cross(axis.axis(), plane.normal());
    // An axis along the normal adds nothing to the plane's rotation.
    if (compareWithTolerance(across.length(), 0.0, 1e-4) == 0)
        return axisHandle;
    return makeFixed(axis.point(), axis.axis(), across.normalized());
}

} // namespace

MovementConstraintHandle MovementConstraintManager::combine(const MovementConstraintHandle &first,
                                                            const MovementConstraintHandle &second)
{
    if (!first)
        return second; // null with null stays null
    if (!second)
        return first;

    typedef MovementConstraint MC;
    const MC::Kind k1 = first->kind();
    const MC::Kind k2 = second->kind();
    auto is = [k1, k2](MC::Kind a, MC::Kind b) { return k1 == a && k2 == b; };
    auto plane = [](const MovementConstraintHandle &h) -> const PlaneMovementConstraint & {
        return static_cast<const PlaneMovementConstraint &>(*h);
    };
    auto point = [](const MovementConstraintHandle &h) -> const vectorC3d & {
        return static_cast<const PointMovementConstraint &>(*h).point();
    };
    auto axis = [](const MovementConstraintHandle &h) -> const FixedRotationMovementConstraint & {
        return static_cast<const FixedRotationMovementConstraint &>(*h);
    };
    auto translation = [](const MovementConstraintHandle &h) -> const TranslationMovementConstraint & {
        return static_cast<const TranslationMovementConstraint &>(*h);
    };

    if (is(MC::Plane, MC::Plane)) {
        const PlaneMovementConstraint &p1 = plane(first);
        const PlaneMovementConstraint &p2 = plane(second);
        vectorC3d linePoint, direction;
        if (!intersectPlanes(p1.point(), p1.normal(), p2.point(), p2.normal(), linePoint, direction))
            return first;
        return MovementConstraintHandle(new TranslationMovementConstraint(linePoint, p1.normal(), p2.normal()));
    }
    if (is(MC::Plane, MC::Translation))
        return combinePlaneTranslation(plane(first), second);
    if (is(MC::Translation, MC::Plane))
        return combinePlaneTranslation(plane(second), first);
    if (is(MC::Point, MC::Point)) {
        const vectorC3d &q1 = point(first);
        const vectorC3d &q2 = point(second);
        auto near = [](double a, double b) { return a <= b + 1e-4 && b - 1e-4 <= a; };
        if (near(q1.x, q2.x) && near(q1.y, q2.y) && near(q1.z, q2.z))
            return first;
        return MovementConstraintHandle(new FixedRotationMovementConstraint(q1, (q2 - q1).normalized()));
    }
    if (is(MC::FixedRotation, MC::Point))
        return combineAxisPoint(axis(first), point(second));
    if (is(MC::Point, MC::FixedRotation))
        return combineAxisPoint(axis(second), point(first));
    if (is(MC::Point, MC::Plane))
        return MovementConstraintHandle(new FixedRotationMovementConstraint(point(first), plane(second).normal()));
    if (is(MC::Plane, MC::Point)) {
        // The vertex is moved onto the plane first.
        const PlaneMovementConstraint &p = plane(first);
        const vectorC3d foot = projectPointOnLine3d(p.point(), point(second), p.normal());
        return MovementConstraintHandle(new FixedRotationMovementConstraint(foot, p.normal()));
    }
    if (is(MC::Translation, MC::Point))
        return combineTranslationPoint(translation(first), point(second));
    if (is(MC::Point, MC::Translation))
        return combineTranslationPoint(translation(second), point(first));
    if (is(MC::FixedRotation, MC::Plane))
        return combineAxisPlane(first, plane(second));
    if (is(MC::Plane, MC::FixedRotation))
        return combineAxisPlane(second, plane(first));
    return MovementConstraintHandle();
}

MovementConstraintHandle MovementConstraintManager::effectiveConstraint(const QString &key) const
{
    MovementConstraintHandle c;
    if (!computeConstraint(key, c, 10))
        return MovementConstraintHandle();
    return c;
}

vectorC3d MovementConstraintManager::constrainTranslation(const QString &key, const vectorC3d &t) const
{
    const MovementConstraintHandle c = effectiveConstraint(key);
    return c ? c->constrainTranslation(t) : t;
}

vectorC3d MovementConstraintManager::constrainRotation(const QString &key, const vectorC3d &axis, double &angle,
                                                       vectorC3d &centre) const
{
    const MovementConstraintHandle c = effectiveConstraint(key);
    if (!c)
        return axis;
    double allowed = angle;
    const vectorC3d result = c->constrainRotation(axis, angle, allowed, centre);
    angle = allowed;
    return result;
}

namespace {

// Origin, primary and secondary direction; the points are origin + direction.
struct Frame
{
    vectorC3d origin;
    vectorC3d primary;
    vectorC3d secondary;
};

// A direction perpendicular to v, always the same for the same v.
vectorC3d across(const vectorC3d &v)
{
    vectorC3d u, w;
    perpendicularBasis(v, u, w);
    return u;
}

vectorC3d originOf(const MovementConstraint &c)
{
    switch (c.kind()) {
    case MovementConstraint::Point:
        return static_cast<const PointMovementConstraint &>(c).point();
    case MovementConstraint::Plane:
        return static_cast<const PlaneMovementConstraint &>(c).point();
    case MovementConstraint::Translation:
        return static_cast<const TranslationMovementConstraint &>(c).point();
    case MovementConstraint::FixedRotation:
        return static_cast<const FixedRotationMovementConstraint &>(c).point();
    case MovementConstraint::Fixed:
        return static_cast<const FixedMovementConstraint &>(c).point();
    case MovementConstraint::Free:
        break;
    }
    return vectorC3d();
}

Frame planeFrame(const MovementConstraint &c)
{
    const auto &p = static_cast<const PlaneMovementConstraint &>(c);
    return {p.point(), p.normal(), across(p.normal())};
}

// The frames of a leading constraint of one kind and the other constraint;
// false when this stage does not cover the pair.
bool stageFrames(const MovementConstraint &lead, const MovementConstraint &other, Frame &leadFrame,
                 Frame &otherFrame)
{
    typedef MovementConstraint MC;
    const MC::Kind o = other.kind();
    if (o == MC::Free)
        return false;
    switch (lead.kind()) {
    case MC::Point: {
        // A vertex aligns by translation only: axis-parallel frames.
        const vectorC3d q = originOf(lead);
        const vectorC3d r = originOf(other);
        leadFrame = {q, {1, 0, 0}, {0, 1, 0}};
        otherFrame = {r, {1, 0, 0}, {0, 1, 0}};
        return true;
    }
    case MC::FixedRotation: {
        const auto &a = static_cast<const FixedRotationMovementConstraint &>(lead);
        leadFrame = {a.point(), a.axis(), across(a.axis())};
        if (o == MC::Plane) {
            otherFrame = planeFrame(other);
        } else if (o == MC::Translation) {
            const auto &t = static_cast<const TranslationMovementConstraint &>(other);
            const vectorC3d d = t.direction();
            otherFrame = {t.point(), d, across(d)};
        } else if (o == MC::FixedRotation) {
            const auto &b = static_cast<const FixedRotationMovementConstraint &>(other);
            otherFrame = {b.point(), b.axis(), across(b.axis())};
        } else if (o == MC::Fixed) {
            const auto &f = static_cast<const FixedMovementConstraint &>(other);
            otherFrame = {f.point(), f.xAxis(), f.yAxis()};
        } else {
            return false;
        }
        return true;
    }
    case MC::Translation: {
        const auto &t = static_cast<const TranslationMovementConstraint &>(lead);
        const vectorC3d d = t.direction();
        if (o == MC::Plane) {
            leadFrame = {t.point(), t.normal1(), t.normal2()};
            otherFrame = planeFrame(other);
        } else if (o == MC::Translation) {
            const auto &t2 = static_cast<const TranslationMovementConstraint &>(other);
            leadFrame = {t.point(), d, t.normal1()};
            otherFrame = {t2.point(), t2.direction(), t2.normal1()};
        } else if (o == MC::Fixed) {
            const auto &f = static_cast<const FixedMovementConstraint &>(other);
            leadFrame = {t.point(), d, across(d)};
            otherFrame = {f.point(), f.xAxis(), across(f.xAxis())};
        } else {
            return false;
        }
        return true;
    }
    case MC::Fixed: {
        const auto &f = static_cast<const FixedMovementConstraint &>(lead);
        leadFrame = {f.point(), f.xAxis(), f.yAxis()};
        if (o == MC::Plane) {
            otherFrame = planeFrame(other);
        } else if (o == MC::Fixed) {
            const auto &g = static_cast<const FixedMovementConstraint &>(other);
            otherFrame = {g.point(), g.xAxis(), g.yAxis()};
        } else {
            return false;
        }
        return true;
    }
    case MC::Plane:
    case MC::Free:
        break;
    }
    return false;
}

} // namespace

bool MovementConstraintManager::alignmentFrames(const MovementConstraintHandle &first,
                                                const MovementConstraintHandle &second, vectorC3d &a0,
                                                vectorC3d &a1, vectorC3d &a2, vectorC3d &b0, vectorC3d &b1,
                                                vectorC3d &b2)
{
    if (!first || !second)
        return false;
    const MovementConstraint &c1 = *first;
    const MovementConstraint &c2 = *second;
    Frame f1, f2;
    bool matched = false;
    // The stages in order; in each, a constraint of the stage's kind leads
    // (first when both are), and each frame stays with its own constraint.
    static const MovementConstraint::Kind stages[] = {MovementConstraint::Point, MovementConstraint::FixedRotation,
                                                      MovementConstraint::Translation, MovementConstraint::Fixed};
    for (MovementConstraint::Kind kind : stages) {
        if (c1.kind() == kind) {
            matched = stageFrames(c1, c2, f1, f2);
            break;
        }
        if (c2.kind() == kind) {
            matched = stageFrames(c2, c1, f2, f1);
            break;
        }
    }
    if (!matched && c1.kind() == MovementConstraint::Plane && c2.kind() == MovementConstraint::Plane) {
        // Both secondaries from the first normal: parallel planes align
        // without a turn about the normal.
        f1 = planeFrame(c1);
        f2 = planeFrame(c2);
        f2.secondary = f1.secondary;
        matched = true;
    }
    if (!matched)
        return false;
    a0 = f1.origin;
    a1 = f1.origin + f1.primary;
    a2 = f1.origin + f1.secondary;
    b0 = f2.origin;
    b1 = f2.origin + f2.primary;
    b2 = f2.origin + f2.secondary;
    return true;
}
