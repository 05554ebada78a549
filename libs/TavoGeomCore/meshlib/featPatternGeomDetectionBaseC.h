#pragma once
// Whether the points of a feature pattern form a regular arrangement: a
// linear grid (rows and columns along two directions with constant steps)
// or a circular one (points on one circle at multiples of a constant angle).
// The detectors work in the plane of the pattern sketch, on the base
// feature's position followed by the instance points, and only read the
// pattern.
//
// Calling order: construct, detect, then (after success only) the index
// list and, for the circle, the position count.

#include "TavoGeomCore/schema/m3dFeatPattern.h"
#include "math/vectorC2d.h"

#include <QList>

typedef QList<vectorC2d> featPatternPointListC;
typedef QList<int> featPatternIndexListC;

class featPatternGeomDetectionBaseC
{
public:
    // The base point (with withBasePoint set) and every sketch point that
    // does not coincide with it, in the sketch's order.
    featPatternGeomDetectionBaseC(const m3dFeatPatternC &pattern, int withBasePoint);
    virtual ~featPatternGeomDetectionBaseC() = default;

    virtual void reset() {}
    // 1 when the arrangement was recognised, else 0.
    virtual int detect() = 0;

    void copyPoints(featPatternPointListC &out) const { out = points; }

    featPatternPointListC points;
    int withBasePoint;
};

class featPatternGeomLinearC : public featPatternGeomDetectionBaseC
{
public:
    featPatternGeomLinearC(const m3dFeatPatternC &pattern, int withBasePoint);

    void reset() override;
    int detect() override;

    // The grid position count1 * row + column of every point, sorted; 0
    // (the list untouched) before a successful detection.
    int instanceIndices(featPatternIndexListC &out) const;
    // The grid step along the direction along, measuring every point's
    // offset where a line through it across meets the line through the
    // base point along; extent gets the largest offset. -1 when the base
    // point is not a corner of the grid.
    double stepAlong(const vectorC2d &across, const vectorC2d &along, double &extent) const;

    vectorC2d direction1;
    vectorC2d direction2;
    double step1 = 1.0;
    double step2 = 1.0;
    int detected = 0;
    int count1 = 0;
    int count2 = 0;
};

class featPatternGeomCircleC : public featPatternGeomDetectionBaseC
{
public:
    featPatternGeomCircleC(const m3dFeatPatternC &pattern, int withBasePoint, double minStepAngle = 0.5);

    void reset() override;
    int detect() override;

    // The angular position of every point counted from the base point in
    // steps, sorted; 0 when a point lies off the steps (the list keeps what
    // was appended until then) or before a successful detection.
    int instanceIndices(featPatternIndexListC &out) const;
    // The largest common angular step of the points around the centre, or
    // 0; sets counterClockwise to the sense with the larger step.
    double angularStep();
    // The number of angular positions spanned.
    int positionCount() const;

    double minStepAngle;
    double radius = -1.0;
    vectorC2d centre;
    int detected = 0;
    double stepAngle = 0.0;
    int counterClockwise = 1;
};

// The regularity check of a rebuilt pattern feature: 301 for a pattern whose
// copies touch one another, 300 when the points form neither an accepted
// grid nor an accepted circle, else status as it was.
int featCheckPatternRegularity(const m3dFeatPatternC &pattern, int status);

// The shared rules of the detectors.
// The counter-clockwise angle from u to v in degrees, in [0, 360).
double featAngleBetween(const vectorC2d &u, const vectorC2d &v);
// The remainder of a by b with a tolerance of 1e-6 on b.
double featTolerantRemainder(double a, double b);
// The common divisor of the values above 1e-8 with that remainder; 0 when
// there is no such value.
double featTolerantCommonDivisor(const QList<double> &values);
