#pragma once
// Holes made of the surface features of a recognition: every inner cylinder
// or cone starts a hole, which takes in the coaxial inner features next to it
// (reached across the planar steps between them), so that a bore with a
// counterbore or countersink is one hole.

#include "TavoGeomCore/meshlib/SurfaceFeature.h"
#include "math/vectorC3d.h"

#include <QList>

class CompoundHole
{
public:
    enum Penetration { ThroughHole = 0, BlindHole = 1, PenetrationUnknown = 2 };
    enum HoleType { CylindricalHole = 0, ConicalHole = 1, OtherHole = 2, MixedHole = 3 };
    enum CounterboreKind { ConicalCounterbore = 0, CylindricalCounterbore = 1, NoCounterbore = 3 };

    CompoundHole(const vectorC3d &start, const vectorC3d &end, double depth, int startType, int endType,
                 int middleType)
        : start(start), end(end), startType(startType), endType(endType), middleType(middleType), depth(depth)
    {
    }

    // The hole's features in axial order, from start to end. Not owned.
    QList<SurfaceFeature *> features;
    // The ends of the hole axis; end - start is the axis.
    vectorC3d start;
    vectorC3d end;
    // Boundary edge types (SurfaceEdgeType) at the start, the end and between.
    int startType;
    int endType;
    int middleType;
    double depth;
    // The smallest radius of the hole's inner cylinders, -1 without one.
    double minRadius = -1.0;
    // The cross-section's extent along its two principal directions
    // (direction times width).
    vectorC3d majorExtent;
    vectorC3d minorExtent;
    int penetration = PenetrationUnknown;
    int holeType = MixedHole;
    int startCounterbore = NoCounterbore;
    int endCounterbore = NoCounterbore;
};

class CompoundHoleFinder
{
public:
    // The holes of a recognition's features, in the order of the features
    // they start from. They point to the features, which must outlive them.
    // Writes the features' visited flags.
    static QList<CompoundHole> findCompoundHoles(const QList<SurfaceFeature *> &features);

    // Through when both ends are convex rims, blind when one is convex and the
    // other concave (a floor), otherwise unknown.
    static int penetrationOf(const CompoundHole &hole);
    // The counterbore kind at either end of the hole: a cone at an open end
    // is a countersink, a cylinder at an open end that is wider than the next
    // cylinder inwards a counterbore.
    static void counterboreKinds(const CompoundHole &hole, int &startKind, int &endKind);
    // The extents of the feature's boundary projected onto the plane through
    // start across the axis. False with fewer than three boundary vertices
    // (outputs unchanged).
    static bool crossSectionExtents(const SurfaceFeature *feature, const vectorC3d &axis, const vectorC3d &start,
                                    vectorC3d &majorExtent, vectorC3d &minorExtent);
};
