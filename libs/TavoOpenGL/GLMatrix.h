#pragma once
// Conversions between the row-major matrices of the geometry math and
// OpenGL's column-major arrays.

#include "math/matrixC4x4.h"

// out[4c + r] = m(r, c), for glLoadMatrixf and glMultMatrixf.
void toGLMatrix(float out[16], const matrixC4x4 &m);
void toGLMatrixd(double out[16], const matrixC4x4 &m);
// The inverse of toGLMatrixd, e.g. for a matrix read with glGetDoublev.
matrixC4x4 fromGLMatrixd(const double values[16]);
// The rotation that turns the z axis onto the direction (normalised in
// place; a zero vector stays as it is); its x and y axes are built around the
// direction's dominant component.
matrixC4x4 frameAlongDirection(double direction[3]);
// Multiplies the current OpenGL matrix by that frame.
void multGLMatrixAlongDirection(double direction[3]);
