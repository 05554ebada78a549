#pragma once
// 2D constructions: points on circles, the circle through three points,
// projections, line and circle intersections with snapping to a grid step,
// tangents, fillets, and the bounding boxes of arcs. Angles are degrees;
// rotations are counter-clockwise.
//
// Grid snapping: with a step s (the drawing's precision),
// snap(x) = floor(x / s + 0.5)·s, so snap(x) is 0 exactly for -s/2 <= x < s/2.
// Special cases (touching, tangent, concentric) are decided on snapped values.
//
// Most constructions return 1 on success and 0 when there is no result.

#include "math/vectorC2d.h"

// centre + R(angle)·(r, 0).
void pointOnCircle2d(const vectorC2d &centre, double r, double angle, vectorC2d &out);

// The centre of the circle through A, B and C. Note the inverted sense:
// 0 on success, 1 (out untouched) for collinear points.
int circleThrough3Points(const vectorC2d &a, const vectorC2d &b, const vectorC2d &c, vectorC2d &out);

// Line through P along d with line through Q along e; parallel lines give the
// midpoint of P and Q.
void intersectLinesPointDir(vectorC2d &out, const vectorC2d &p, const vectorC2d &d, const vectorC2d &q,
                            const vectorC2d &e);

// The foot of P on line AB; 0 for a degenerate line.
int projectPointOnLine2d(const vectorC2d &p, const vectorC2d &a, const vectorC2d &b, vectorC2d &out);

// The point at distance d from C towards P; 0 when P is at C.
int pointAtDistance2d(const vectorC2d &p, const vectorC2d &c, double d, vectorC2d &out);

// One intersection of line AB with the circle; flag picks the one towards A.
// A line within half a step of touching counts as tangent.
int intersectLineCircle2d(const vectorC2d &a, const vectorC2d &b, const vectorC2d &centre, double r, bool flag,
                          vectorC2d &out, double step);

// One intersection of two circles; flag picks the right-hand point seen from
// C1 towards C2.
int intersectCircles2d(const vectorC2d &c1, double r1, const vectorC2d &c2, double r2, bool flag, vectorC2d &out,
                       double step);

// The tangent from P to the circle: the line start (P) and the tangent point;
// flag picks the side. A point inside the circle gives the chord's foot.
int tangentFromPoint(const vectorC2d &p, const vectorC2d &c, double r, bool flag, vectorC2d &lineStart,
                     vectorC2d &tangentPoint);

// The line touching both circles at T1 and T2: an inner tangent (crossing
// between them) or an outer one; flag picks the side, absolute makes the side
// independent of which circle is larger.
int tangentsOfCircles(const vectorC2d &c1, double r1, const vectorC2d &c2, double r2, bool flag, bool inner,
                      vectorC2d &t1, vectorC2d &t2, bool absolute, double step);

// The circle of radius r tangent to lines AB and CD; each flag picks the
// right-hand side of its line. T1 to T2 is the minor arc.
int filletLines(const vectorC2d &a, const vectorC2d &b, const vectorC2d &c, const vectorC2d &d, double r,
                bool flag1, bool flag2, vectorC2d &centre, vectorC2d &t1, vectorC2d &t2);

// The circle of radius R tangent to both circles, outside them or (enclosing)
// around them; side picks one of the two solutions.
int filletCircles(const vectorC2d &c1, double r1, const vectorC2d &c2, double r2, double radius, bool side,
                  bool enclosing, vectorC2d &centre, vectorC2d &t1, vectorC2d &t2);

// The circle of radius R tangent to line AB and to the circle (C, rc).
int filletLineCircle(const vectorC2d &a, const vectorC2d &b, const vectorC2d &c, double rc, double radius,
                     bool side, bool farSide, vectorC2d &centre, vectorC2d &t1, vectorC2d &t2, bool internal);

// Exchanges P1 and P2 when needed so that the counter-clockwise arc from P1
// to P2 is the minor arc (minor set) or the major arc.
void orientArcEnds(const vectorC2d &centre, vectorC2d &p1, vectorC2d &p2, bool minor);

// Moves position to the next multiple of step; true (position = limit) once
// the limit is reached.
bool advanceOnGrid(double step, double limit, double &position);

void circleBox(const vectorC2d &centre, double r, double &xmin, double &xmax, double &ymin, double &ymax);
// The box of the counter-clockwise arc from start to end; returns 0.
int arcBox(const vectorC2d &centre, double r, double start, double end, double &xmin, double &xmax, double &ymin,
           double &ymax);
// The box of the arc through A, B and C; 1 for collinear points, else 0.
int threePointArcBox(const vectorC2d &a, const vectorC2d &b, const vectorC2d &c, double &xmin, double &xmax,
                     double &ymin, double &ymax);
// The box of the counter-clockwise arc from P1 to P2 about C.
void arcBoxByPoints(const vectorC2d &centre, const vectorC2d &p1, const vectorC2d &p2, double r, vectorC2d &min,
                    vectorC2d &max);
