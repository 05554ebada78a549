#pragma once
// 3D constructions: projections, perpendicular bases, closest points of lines,
// and intersections of lines with planes, spheres and cylinders. Lines are
// unbounded and given by two points unless a direction is named.

#include "math/vectorC3d.h"

// The foot of p on the line through linePoint with unit direction d:
// linePoint + d·t with t = d·(p - linePoint); the second form also gives t.
vectorC3d projectPointOnLine3d(const vectorC3d &p, const vectorC3d &linePoint, const vectorC3d &d);
vectorC3d projectPointOnLine3d(const vectorC3d &p, const vectorC3d &linePoint, const vectorC3d &d, double &t);

// Two unit vectors u, v perpendicular to n, with u × v along n for a unit n.
void perpendicularBasis(const vectorC3d &n, vectorC3d &u, vectorC3d &v);

// The points of lines AB and CD closest to each other; false for a
// degenerate line (every coordinate of its direction within 1e-4 of 0) or
// (nearly) parallel lines.
bool closestPointsOfLines(const vectorC3d &a, const vectorC3d &b, const vectorC3d &c, const vectorC3d &d,
                          vectorC3d &p1, vectorC3d &p2);

// Line AB with the plane through planePoint with the given normal. A line
// starting exactly at the plane point meets it there even when parallel.
bool intersectLinePlane(const vectorC3d &a, const vectorC3d &b, const vectorC3d &normal,
                        const vectorC3d &planePoint, vectorC3d &out);
// The same with a looser parallel test (1e-9) and the parameter along AB.
bool intersectLinePlaneParam(const vectorC3d &a, const vectorC3d &b, const vectorC3d &planePoint,
                             const vectorC3d &normal, vectorC3d &out, double *t = nullptr);

// The line where two planes meet: a point and the direction n1 × n2 (not
// normalised). False for equal unit normals or otherwise parallel planes.
bool intersectPlanes(const vectorC3d &p1, const vectorC3d &n1, const vectorC3d &p2, const vectorC3d &n2,
                     vectorC3d &point, vectorC3d &direction);

// The number of points (0 to 2) where line AB meets the sphere.
int intersectLineSphere(const vectorC3d &a, const vectorC3d &b, const vectorC3d &centre, double r,
                        vectorC3d &p1, vectorC3d &p2);

// Where line AB crosses the cylinder of radius r around segment CD between its
// end planes: the number of crossings (0 to 2) with their parameters along AB
// (A at 0, B at 1). With one crossing it is in t1 and p1.
int intersectLineCylinder(const vectorC3d &a, const vectorC3d &b, const vectorC3d &c, const vectorC3d &d, double r,
                          double &t1, vectorC3d &p1, double &t2, vectorC3d &p2);
