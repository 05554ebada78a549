#include "TavoOpenGL/GLMatrix.h"

#include <GL/gl.h>

#include <cmath>

void toGLMatrix(float out[16], const matrixC4x4 &m)
{
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            out[4 * c + r] = float(m(r, c));
    }
}

void toGLMatrixd(double out[16], const matrixC4x4 &m)
{
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            out[4 * c + r] = m(r, c);
    }
}

matrixC4x4 fromGLMatrixd(const double values[16])
{
    matrixC4x4 m;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            m(r, c) = values[4 * c + r];
    }
    return m;
}

matrixC4x4 frameAlongDirection(double direction[3])
{
    vectorC3d d = vectorC3d(direction[0], direction[1], direction[2]).normalized();
    direction[0] = d.x;
    direction[1] = d.y;
    direction[2] = d.z;
    const double ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
    vectorC3d e;
    if (ax >= ay && ax >= az)
        e = vectorC3d(0, 0, 1);
    else if (ay >= ax && ay >= az)
        e = vectorC3d(1, 0, 0);
    else
        e = vectorC3d(0, 1, 0);
    const vectorC3d u = d.cross(e).normalized();
    // d x u, not u x d: the frame stays right-handed, a rotation and not a
    // mirror.
    const vectorC3d v = d.cross(u).normalized();
    matrixC4x4 m;
    m.setXAxis(u);
    m.setYAxis(v);
    m.setZAxis(d);
    return m;
}

void multGLMatrixAlongDirection(double direction[3])
{
    float gl[16];
    toGLMatrix(gl, frameAlongDirection(direction));
    glMultMatrixf(gl);
}
