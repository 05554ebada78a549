#include "TavoGeomCore/meshlib/featPatternGeomDetectionBaseC.h"

#include "math/constructions2d.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kTolerance = 1e-6;
constexpr double kVectorTolerance = 1e-8;
// Euclid's algorithm ends long before this on every sensible input; the
// cap keeps absurd values from looping.
constexpr int kMaxEuclidSteps = 1000;

// Where the line through p along a meets the line through o along b; p
// itself when the directions are parallel.
vectorC2d meetAlong(const vectorC2d &p, const vectorC2d &a, const vectorC2d &o, const vectorC2d &b)
{
    const double det = a.cross(b);
    if (det == 0.0)
        return p;
    return o + b * (a.cross(p - o) / det);
}

// The centre of the circle through three points; false when the
// perpendicular bisectors are parallel.
bool circleCentre(const vectorC2d &a, const vectorC2d &b, const vectorC2d &c, vectorC2d &centre)
{
    return circleThrough3Points(a, b, c, centre) == 0;
}

} // namespace

double featAngleBetween(const vectorC2d &u, const vectorC2d &v)
{
    vectorC2d a = u.normalized();
    vectorC2d b = v.normalized();
    for (double *c : {&a.x, &a.y, &b.x, &b.y})
        if (std::fabs(*c) < kVectorTolerance)
            *c = 0.0;
    double angle = std::acos(std::clamp(a.dot(b), -1.0, 1.0));
    if (a.cross(b) < 0.0)
        angle = 2.0 * M_PI - angle;
    angle *= 180.0 / M_PI;
    if (angle >= 359.9999)
        angle -= 359.9999;
    return angle;
}

double featTolerantRemainder(double a, double b)
{
    const double c1 = std::fmod(a, b - kTolerance);
    const double c2 = std::fmod(a, b + kTolerance);
    if (std::fabs(c2 - c1) > b / 2.0)
        return 0.0;
    const double m = (c1 + c2) / 2.0;
    if (m < 0.0 || std::fabs(m - b) < kTolerance)
        return 0.0;
    return m;
}

double featTolerantCommonDivisor(const QList<double> &values)
{
    const auto ref = std::find_if(values.cbegin(), values.cend(), [](double v) { return v > kVectorTolerance; });
    if (ref == values.cend())
        return 0.0;
    const double reference = *ref;
    double g = 1.0;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (it == ref || !(*it > kVectorTolerance))
            continue;
        double value = *it / reference;
        for (int step = 0; step < kMaxEuclidSteps; ++step) {
            const double r = featTolerantRemainder(value, g);
            if (!(r >= kVectorTolerance))
                break;
            value = g;
            g = r;
        }
    }
    return g * reference;
}

featPatternGeomDetectionBaseC::featPatternGeomDetectionBaseC(const m3dFeatPatternC &pattern, int withBasePoint)
    : withBasePoint(withBasePoint)
{
    // Read without adding anything: the pattern stays as it is.
    const m3dFeatPatternSketchC sketch(pattern.findChild(m3dFeatPatternSketchC::classKey()), false);
    vectorC2d reference;
    if (withBasePoint) {
        // The base feature's position in the sketch's frame: the placement
        // inverted as a rigid transform.
        double m[16];
        sketch.placement(m);
        double x = 0.0, y = 0.0, z = 0.0;
        m3dFeatPatternBaseFeatC(pattern.findChild(m3dFeatPatternBaseFeatC::classKey()), false).basePoint(x, y, z);
        const double d[3] = {x - m[12], y - m[13], z - m[14]};
        reference = vectorC2d(d[0] * m[0] + d[1] * m[1] + d[2] * m[2], d[0] * m[4] + d[1] * m[5] + d[2] * m[6]);
        points.append(reference);
    }
    const m3dFeatPatternSketchPointsC sketchPoints(sketch.findChild(m3dFeatPatternSketchPointsC::classKey()), false);
    const int n = sketchPoints.count();
    points.reserve(points.size() + n);
    for (int i = 0; i < n; ++i) {
        vectorC2d p;
        sketchPoints.at(i).get(p.x, p.y);
        if (std::fabs(p.x - reference.x) > kTolerance || std::fabs(p.y - reference.y) > kTolerance)
            points.append(p);
    }
}

featPatternGeomLinearC::featPatternGeomLinearC(const m3dFeatPatternC &pattern, int withBasePoint)
    : featPatternGeomDetectionBaseC(pattern, withBasePoint)
{
}

void featPatternGeomLinearC::reset()
{
    detected = 0;
    step1 = step2 = 1.0;
}

double featPatternGeomLinearC::stepAlong(const vectorC2d &across, const vectorC2d &along, double &extent) const
{
    extent = 0.0;
    if (points.isEmpty())
        return -1.0;
    const vectorC2d origin = points.first();
    QList<double> offsets;
    offsets.reserve(points.size() - 1);
    for (qsizetype i = points.size() - 1; i >= 1; --i) {
        const double offset = (meetAlong(points.at(i), across, origin, along) - origin).dot(along);
        if (offset < -kTolerance)
            return -1.0;
        offsets.append(offset);
    }
    std::sort(offsets.begin(), offsets.end());
    if (!offsets.isEmpty())
        extent = offsets.last();
    return featTolerantCommonDivisor(offsets);
}

int featPatternGeomLinearC::detect()
{
    if (!withBasePoint || points.size() < 2)
        return 0;
    const vectorC2d origin = points.first();
    QList<double> angles;
    angles.reserve(points.size() - 1);
    for (qsizetype i = points.size() - 1; i >= 1; --i) {
        double angle = featAngleBetween(vectorC2d(1.0, 0.0), points.at(i) - origin);
        const double fraction = std::fmod(angle, 1.0);
        if (fraction < kTolerance)
            angle = std::floor(angle);
        else if (fraction > 1.0 - kTolerance)
            angle = std::ceil(angle);
        angles.append(angle);
    }
    std::sort(angles.begin(), angles.end());
    double e = angles.first();
    double f = angles.last();
    for (qsizetype i = 0; i + 1 < angles.size(); ++i)
        if (angles.at(i + 1) - angles.at(i) > 180.0) {
            e = angles.at(i);
            f = angles.at(i + 1);
            break;
        }
    const double spread = std::fabs(e - f);
    // All instances on one line through the base point: the second
    // direction is the perpendicular.
    if (spread < kTolerance || (spread > 180.0 - kTolerance && spread < 180.0 + kTolerance))
        f = e + 90.0;
    direction1 = vectorC2d::fromAngle(e);
    direction2 = vectorC2d::fromAngle(f);

    double extent1 = 0.0, extent2 = 0.0;
    step1 = stepAlong(direction2, direction1, extent1);
    if (step1 < 0.0)
        return 0;
    step2 = stepAlong(direction1, direction2, extent2);
    if (step2 < 0.0)
        return 0;
    if ((step1 > 0.0 && step1 < kTolerance) || (step2 > 0.0 && step2 < kTolerance))
        return 0;
    // The counts are judged before they become ints, so that absurd
    // extents cannot overflow them.
    const double positions1 = std::floor((step1 != 0.0 ? extent1 / step1 : 0.0) + 0.5 + 1.0);
    const double positions2 = std::floor((step2 != 0.0 ? extent2 / step2 : 0.0) + 0.5 + 1.0);
    const double limit = 4.0 * double(points.size() - 1);
    if (!(positions1 <= limit) || !(positions2 <= limit))
        return 0;
    count1 = int(positions1);
    count2 = int(positions2);
    detected = 1;
    return 1;
}

int featPatternGeomLinearC::instanceIndices(featPatternIndexListC &out) const
{
    if (!detected)
        return 0;
    out.clear();
    out.reserve(points.size());
    out.append(0);
    const vectorC2d origin = points.first();
    for (qsizetype i = points.size() - 1; i >= 1; --i) {
        const vectorC2d &p = points.at(i);
        const double d1 = (meetAlong(p, direction2, origin, direction1) - origin).length();
        const double d2 = (meetAlong(p, direction1, origin, direction2) - origin).length();
        const int i1 = step1 != 0.0 ? int(d1 / step1 + 0.5) : 0;
        const int i2 = step2 != 0.0 ? int(d2 / step2 + 0.5) : 0;
        out.append(count1 * i2 + i1);
    }
    std::sort(out.begin(), out.end());
    return 1;
}

featPatternGeomCircleC::featPatternGeomCircleC(const m3dFeatPatternC &pattern, int withBasePoint, double minStepAngle)
    : featPatternGeomDetectionBaseC(pattern, withBasePoint), minStepAngle(minStepAngle)
{
}

void featPatternGeomCircleC::reset()
{
    counterClockwise = 1;
    radius = -1.0;
    detected = 0;
    stepAngle = 0.0;
}

int featPatternGeomCircleC::detect()
{
    detected = 0;
    const qsizetype n = points.size();
    if (n < 3)
        return 0;
    const vectorC2d &a = points.at(n - 1);
    const vectorC2d &b = points.at(n - 2);
    const vectorC2d &c = points.at(n - 3);
    if (!circleCentre(a, b, c, centre))
        return 0;
    radius = (a - centre).length();
    for (qsizetype i = n - 4; i >= 0; --i) {
        vectorC2d other;
        if (!circleCentre(a, b, points.at(i), other) || (other - centre).length() > kTolerance)
            return 0;
    }
    const double step = angularStep();
    if (step < minStepAngle)
        return 0;
    detected = 1;
    stepAngle = step;
    return 1;
}

double featPatternGeomCircleC::angularStep()
{
    if (points.isEmpty())
        return 0.0;
    const vectorC2d x(1.0, 0.0);
    const double a0 = featAngleBetween(x, points.first() - centre);
    QList<double> angles;
    angles.reserve(points.size() - 1);
    for (qsizetype i = points.size() - 1; i >= 1; --i) {
        double a = featAngleBetween(x, points.at(i) - centre) - a0;
        if (a < 0.0)
            a += 360.0;
        angles.append(a);
    }
    const double g1 = featTolerantCommonDivisor(angles);
    for (double &a : angles)
        a = 360.0 - a;
    const double g2 = featTolerantCommonDivisor(angles);
    if (g1 < minStepAngle && g2 < minStepAngle)
        return 0.0;
    if (g1 - g2 <= -kTolerance) {
        counterClockwise = 0;
        return g2;
    }
    counterClockwise = 1;
    return g1;
}

int featPatternGeomCircleC::instanceIndices(featPatternIndexListC &out) const
{
    out.clear();
    if (!detected || !withBasePoint || !(stepAngle > 0.0))
        return 0;
    out.append(0);
    const vectorC2d base = points.first() - centre;
    for (qsizetype i = points.size() - 1; i >= 1; --i) {
        double a = featAngleBetween(base, points.at(i) - centre);
        if (!counterClockwise)
            a = 360.0 - a;
        double r = std::fmod(a, stepAngle);
        if (std::fabs(r - stepAngle) < 1e-10)
            r = 0.0;
        if (std::fabs(r - stepAngle) >= minStepAngle && std::fabs(r) >= minStepAngle)
            return 0;
        out.append(int(std::ceil(a / stepAngle - 0.5)));
    }
    std::sort(out.begin(), out.end());
    return 1;
}

int featPatternGeomCircleC::positionCount() const
{
    featPatternIndexListC indices;
    instanceIndices(indices);
    return indices.isEmpty() ? 0 : indices.last() + 1;
}

int featCheckPatternRegularity(const m3dFeatPatternC &pattern, int status)
{
    if (pattern.selfIntersecting())
        return 301;
    // A sparse arrangement passes when it still fills more than a tenth of
    // its positions; small ones pass whatever their fill.
    constexpr int kSmall = 25;
    constexpr double kMinFill = 0.1;

    featPatternGeomLinearC linear(pattern, 1);
    if (linear.detect()) {
        featPatternIndexListC indices;
        linear.instanceIndices(indices);
        const qsizetype n = indices.size();
        if (n <= kSmall || double(n) / (double(linear.count1) * double(linear.count2)) > kMinFill)
            return status;
    }
    featPatternGeomCircleC circle(pattern, 1, 0.5);
    if (circle.detect()) {
        featPatternIndexListC indices;
        circle.instanceIndices(indices);
        const qsizetype n = indices.size();
        const int positions = circle.positionCount();
        if (n <= kSmall || (positions > 0 && double(n) / positions > kMinFill))
            return status;
    }
    return 300;
}
