#pragma once
// Ellipses, conics and their intersections. Two ellipses are intersected
// through the pencil of their conics: its degenerate members are line pairs
// through all intersection points, so intersecting those lines with one
// ellipse and keeping the points on the other needs no quartic equation.
// Tangential contacts are not found: a line of the pencil that only touches
// yields no crossing.

#include "math/vectorC2d.h"

#include <QList>

// A 2D affine map, stored column by column: (x, y) maps to
// (m00·x + m01·y + m02, m10·x + m11·y + m12). The identity by default.
struct affine2dC
{
    double m00 = 1.0, m10 = 0.0;
    double m01 = 0.0, m11 = 1.0;
    double m02 = 0.0, m12 = 0.0;

    // Each pre-multiplies: the new step applies after the map.
    void rotate(double radians);
    void translate(double dx, double dy);
    void scale(double sx, double sy);

    vectorC2d map(const vectorC2d &p) const
    {
        return vectorC2d(m00 * p.x + m01 * p.y + m02, m10 * p.x + m11 * p.y + m12);
    }
};

// The conic A·x² + 2B·x·y + C·y² + 2D·x + 2E·y + F = 0, whose symmetric
// matrix is [[A, B, D], [B, C, E], [D, E, F]].
struct conic2dC
{
    double A = 0.0, B = 0.0, C = 0.0, D = 0.0, E = 0.0, F = 0.0;

    // The conic's image under t; false (unchanged) when t is singular.
    bool transform(const affine2dC &t);
};

struct ellipse2dC
{
    double cx = 0.0;
    double cy = 0.0;
    double a = 0.0; // semi-axis along the ellipse's own x axis
    double b = 0.0;
    double rotation = 0.0; // radians, counter-clockwise

    // Rotation in degrees.
    static void make(ellipse2dC &out, const vectorC2d &centre, double rotationDegrees, double a, double b);
    static void fromCircle(ellipse2dC &out, const vectorC2d &centre, double radius);

    void toConic(conic2dC &out) const;
    // The map that takes the ellipse onto the unit circle, and its inverse.
    void toUnitCircle(affine2dC &out) const;
    void fromUnitCircle(affine2dC &out) const;
};

// Where the line through P0 and P1 crosses the circle: 2 points (the one with
// the larger parameter first), or 0 (a tangent line counts as missing).
int lineCircleCrossings(vectorC2d out[2], double cx, double cy, double radius, const vectorC2d &p0,
                        const vectorC2d &p1);

// The intersection points of two ellipses, in no particular order and with
// possible repeats; the number written (at most 12).
int intersectEllipses(vectorC2d out[12], const ellipse2dC &e1, const ellipse2dC &e2);
// The same without repeats (points within 1e-4 in both coordinates).
void intersectEllipsesUnique(const ellipse2dC &e1, const ellipse2dC &e2, QList<vectorC2d> &out);

// Rotations in degrees. True when at least one point was found.
bool intersectCircleEllipse(const vectorC2d &circleCentre, double radius, const vectorC2d &ellipseCentre,
                            double rotation, double a, double b, QList<vectorC2d> &out);
// At most 4 points.
bool intersectTwoEllipses(const vectorC2d &centre1, double rotation1, double a1, double b1, const vectorC2d &centre2,
                          double rotation2, double a2, double b2, QList<vectorC2d> &out);

// One intersection of line AB with the ellipse (rotation in degrees): the one
// towards A when first is set. A line missing by a discriminant within
// tolerance counts as touching. 1 on success, 0 when the line misses.
int intersectLineEllipse(const vectorC2d &a, const vectorC2d &b, const vectorC2d &centre, double rotation,
                         double semiA, double semiB, bool first, vectorC2d &out, double tolerance);
