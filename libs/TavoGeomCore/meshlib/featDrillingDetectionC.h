#pragma once
// The measures of one recognised drilling and the classification of a
// revolved hole's outline: the outline (half the cross-section, from the
// start point on the axis along the wall back to the axis) is reduced to
// straight segments, each segment classified by what it does to the radius,
// and the sequence of kinds matched against the table of drilling shapes.

#include <QList>

class featDrillingDetectionC
{
public:
    featDrillingDetectionC() { reset(); }

    // Every mark and every number to 0.
    void reset();
    // Turns a recognised drilling end for end: the start moves to the far
    // end, direction and orientation flip, and the details at the two ends
    // change places.
    void turnAround();

    // Marks (0 or 1).
    unsigned char conic;
    unsigned char inverted;
    unsigned char counterbore;
    unsigned char countersink;
    unsigned char sink;
    unsigned char endCountersink;
    unsigned char endCounterbore;

    // Total length along the axis and radius of the main bore.
    double depth;
    double radius;
    // In part coordinates, set by the recognition on the part model.
    double startPoint[3];
    double direction[3];
    double orientation[3];

    // Angles are full opening angles in degrees.
    double counterboreDepth;
    double counterboreRadius;
    double countersinkDepth;
    double countersinkAngle;
    double sinkAngle;
    double endCountersinkDepth;
    double endCountersinkAngle;
    double endCounterboreDepth;
    double endCounterboreRadius;
    double coneAngle;
};

// A point of an outline relative to an axis (a point and a direction) in
// the sketch plane.
struct featDrillingProfilePointC
{
    double x = 0.0;
    double y = 0.0;
    // The foot of the point on the axis.
    double footX = 0.0;
    double footY = 0.0;
    // Distance of the foot from the axis point, in units of the direction's length.
    double axial = 0.0;
    // Distance of the point from its foot.
    double radial = 0.0;
    // Its sign tells on which side of the axis the point lies.
    double side = 0.0;
};

typedef QList<featDrillingProfilePointC> featDrillingProfileC;

// Segment kinds.
enum featDrillingSegmentKind {
    featSegmentStepOut = 0,
    featSegmentStepIn = 1,
    featSegmentCylinder = 2,
    featSegmentNarrowingCone = 3,
    featSegmentWideningCone = 4,
};

// The segment arrays hold this many entries in every use.
constexpr int featDrillingSegmentCapacity = 10;

featDrillingProfilePointC profilePoint(double px, double py, double axisX, double axisY, double dirX,
                                       double dirY);

// Fills the first capacity entries of the four arrays (-1 beyond the
// segments found) from consecutive points and consumes the list. The number
// of segments; -1 for more points than the capacity or an outline that runs
// back along the axis.
int profileSegments(int capacity, featDrillingProfileC &points, int *kinds, double *lengths, double *radii,
                    double *angles);

// True when the kinds of the n segments are a row of the table of drilling
// shapes; the record then holds the row's marks and measures.
bool matchProfile(featDrillingDetectionC &record, int n, const int *kinds, const double *lengths,
                  const double *radii, const double *angles);
