#pragma once
// Tolerant relations of 2D points, segments, arcs, ellipses and polygons.
// Angles are degrees; directions come from angleOfVector2d and lie in
// (0, 360]. Two angles coincide within t when they differ by at most t, also
// across the 360 degree seam.

#include "math/vectorC2d.h"

// Order by x, then y, with tolerance: 0 when A and B lie within t of each
// other, -1 when A comes first, 1 otherwise.
int comparePoints2d(const vectorC2d &a, const vectorC2d &b, double t);

// 1 when C is at A, 2 when at B, 3 inside the segment AB, 0 off it.
int pointOnSegment2d(const vectorC2d &a, const vectorC2d &b, const vectorC2d &c, double t);

// The sorted order of three collinear points: 1 ABC, 2 ACB, 3 BAC, 4 BCA,
// 5 CAB, 6 CBA; 0 when they are not collinear.
int orderCollinearPoints(const vectorC2d &a, const vectorC2d &b, const vectorC2d &c, double t);

// Lines AB and CD: 1 with the intersection in out, 0 when parallel.
int intersectLines2d(const vectorC2d &a, const vectorC2d &b, const vectorC2d &c, const vectorC2d &d,
                     vectorC2d &out);

// Segments AB and CD: 1 when they meet at ends of both, 2 at an end of one,
// 4 inside both, 0 when they do not meet.
int segmentsCross2d(const vectorC2d &a, const vectorC2d &b, const vectorC2d &c, const vectorC2d &d,
                    vectorC2d &out, double t);

// Segments AB and PQ with snapping of coinciding ends: 3 when they meet at
// ends of both, 2 at an end of one, 1 inside both, 0 when they do not meet.
int segmentsIntersectTol(const vectorC2d &a, const vectorC2d &b, const vectorC2d &p, const vectorC2d &q,
                         vectorC2d &out, double t);
// The same without the end snapping and with an exact parallel test.
int segmentsIntersect(const vectorC2d &a, const vectorC2d &b, const vectorC2d &p, const vectorC2d &q,
                      vectorC2d &out, double t);

// Ray casting within a band of ±t: 0 inside, 1 on the boundary, 2 outside.
// The second form takes the polygon's x range instead of computing it.
int pointInPolygon(const vectorC2d *vertices, int count, const vectorC2d &p, double t);
int pointInPolygon(const vectorC2d *vertices, int count, const vectorC2d &p, double minX, double maxX, double t);

// Whether angle b lies on the counter-clockwise arc from a to c: 2 at an end,
// 1 inside, -1 outside, 0 for a degenerate arc (a and c coincide).
int angleInArc(double a, double b, double c, double t);

// With e the direction of v: 3 for a full circle (a and b coincide), 1 when e
// is at a, 2 at b, 3 inside the arc from a to b, 0 outside.
int directionOnArc(double a, double b, const vectorC2d &v, double t);

// Whether T lies on the arc from S through M to E (all relative to the
// centre), whichever its sense: 1 at S, 2 at E, 3 on the arc, 0 off it.
int pointOnThreePointArc(const vectorC2d &s, const vectorC2d &m, const vectorC2d &e, const vectorC2d &t,
                         double pointTolerance, double angleTolerance);

// The point at parameter angle u of the ellipse with semi-axes p and q,
// turned counter-clockwise by r.
void pointOnEllipse2d(const vectorC2d &centre, double p, double q, vectorC2d &out, double r, double u);
// The same with axis vectors, whose lengths are the semi-axes.
void pointOnEllipse2d(const vectorC2d &centre, const vectorC2d &axis1, const vectorC2d &axis2, vectorC2d &out,
                      double r, double u);

// The parameter angle of P (relative to the centre) on that ellipse.
double ellipseParamAngle(const vectorC2d &p, double a, double b, double r);

// Whether P (relative to the centre) lies on the elliptic arc from parameter
// a to b: 1 at a, 2 at b, 3 inside, 0 outside.
int pointOnEllipticArc(double a, double b, double r, const vectorC2d &p, double semiA, double semiB, double t);

// The start (wantStart) or end angle of the counter-clockwise arc from A
// through B to C about the centre.
void threePointArcAngle(const vectorC2d &a, const vectorC2d &b, const vectorC2d &c, const vectorC2d &centre,
                        double &out, bool wantStart, double t);

// The turn of A, B, X: 1 counter-clockwise (X left of A->B), -1 clockwise,
// 2 when B's direction from the circle's centre coincides with A's or X's,
// 0 when collinear or two of the points coincide.
int orientation2d(const vectorC2d &a, const vectorC2d &b, const vectorC2d &x, double t);

// Quadrilaterals: corners c0 to c3 counter-clockwise.
// 1 when P is inside or on the boundary.
int pointInQuad(const vectorC2d &p, const vectorC2d &c0, const vectorC2d &c1, const vectorC2d &c2,
                const vectorC2d &c3);
// 1 when the segment PQ stays in the quadrilateral; an edge whose flag is set
// may carry the segment along it (f3 for c0c1, f2 for c1c2, f4 for c2c3, f1
// for c3c0).
int segmentInQuad(const vectorC2d &p, const vectorC2d &q, const vectorC2d &c0, const vectorC2d &c1,
                  const vectorC2d &c2, const vectorC2d &c3, bool f1, bool f2, bool f3, bool f4);
// The ends of PQ: Q must not be outside; P decides when Q lies on the boundary.
int segmentEndsInQuad(const vectorC2d &p, const vectorC2d &q, const vectorC2d &c0, const vectorC2d &c1,
                      const vectorC2d &c2, const vectorC2d &c3);
// Tests the arc's start point and, when that lies on the boundary, the point
// at the middle parameter.
int ellipticArcInQuad(const vectorC2d &centre, const vectorC2d &axis1, const vectorC2d &axis2, double rotation,
                      double start, double end, const vectorC2d &c0, const vectorC2d &c1, const vectorC2d &c2,
                      const vectorC2d &c3);
