#pragma once
// Turning arcs, circles and ellipses into point lists, and the angular step
// for that. Each function first empties the list, then appends the points in
// order, ending with the exact end point (so when the last step lands on the
// end within rounding, the list ends with two nearly equal points).
//
// Steps are radians; a step that is not positive means 5 degrees. A step too
// small for the extent is raised so that no list exceeds maxTessellationPoints.

#include "math/vectorC2d.h"

#include <QList>

constexpr int maxTessellationPoints = 1000000;

// The arc from A through B to C; 1 (empty list) for collinear points, else 0.
int tessellateThreePointArc(const vectorC2d &a, const vectorC2d &b, const vectorC2d &c, QList<vectorC2d> &points,
                            double step);
// The full circle from angle 0, ending at 2π. Returns 0.
int tessellateCircle(const vectorC2d &centre, double r, QList<vectorC2d> &points, double step);
// The elliptic arc from start to end (degrees, parameter angles); the ellipse
// is turned to the first axis vector's direction and its semi-axes are the
// axis vectors' lengths. Returns 0.
int tessellateEllipticArc(const vectorC2d &centre, const vectorC2d &axis1, const vectorC2d &axis2, double start,
                          double end, QList<vectorC2d> &points, double step);
// The full ellipse turned by rotation (degrees). Returns 0.
int tessellateEllipse(const vectorC2d &centre, const vectorC2d &axis1, const vectorC2d &axis2, double rotation,
                      QList<vectorC2d> &points, double step);

// The calling thread's tessellation level (1 until the thread sets one).
void setTessellationLevel(int level);
int tessellationLevel();

// The angular step in degrees for an arc of radius r in a drawing of extent e,
// by the calling thread's level.
double arcAngleStep(double r, double e);
