#pragma once
// Orientation rules for principal frames and two small frame utilities.

#include "math/matrixC3x3.h"
#include "math/vectorC3d.h"

// Rows of axes are unit eigenvectors with the eigenvalues in lambda. Sorts
// them by ascending eigenvalue, fixes every sign deterministically (rows 0
// and 2 get a positive dominant component), orders axes of near-equal
// eigenvalues by the coordinate they point along (x before y before z) and
// makes the frame right-handed through row 1.
void orientPrincipalFrame(matrixC3x3 &axes, vectorC3d &lambda);

// Two unit vectors perpendicular to v and to each other.
void perpendicularFrame(const vectorC3d &v, vectorC3d &u, vectorC3d &w);

// The foot of P on the line through L with direction D (any non-zero length).
vectorC3d footOfPerpendicular(const vectorC3d &p, const vectorC3d &l, const vectorC3d &d);
