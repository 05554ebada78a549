#pragma once
// 4x4 placement matrix, row-major: element (r, c) is value 4r + c. Points are
// column vectors, p' = M·(x, y, z, 1); columns 0 to 2 of the upper 3x3 block
// are the images of the axes and column 3 is the translation. Angles are
// degrees.

#include "math/vectorC3d.h"

template <typename T>
class matrixC4x4T
{
public:
    // The identity.
    matrixC4x4T() { setIdentity(); }
    // Sixteen values in row-major order.
    matrixC4x4T(T m00, T m01, T m02, T m03, T m10, T m11, T m12, T m13, T m20, T m21, T m22, T m23,
                T m30, T m31, T m32, T m33)
        : m_v{m00, m01, m02, m03, m10, m11, m12, m13, m20, m21, m22, m23, m30, m31, m32, m33}
    {
    }

    void setIdentity();

    T operator()(int r, int c) const { return m_v[4 * r + c]; }
    T &operator()(int r, int c) { return m_v[4 * r + c]; }
    T operator[](int i) const { return m_v[i]; }
    T &operator[](int i) { return m_v[i]; }
    const T *data() const { return m_v; }
    T *data() { return m_v; }

    // dst = a·b; dst may be a or b.
    static void multiply(matrixC4x4T &dst, const matrixC4x4T &a, const matrixC4x4T &b);
    matrixC4x4T operator*(const matrixC4x4T &b) const
    {
        matrixC4x4T r;
        multiply(r, *this, b);
        return r;
    }

    // M = R·M with R built from the three angles: Rz(-az)·Ry(ay)·Rx(-ax), so
    // the x and z angles turn clockwise and the y angle counter-clockwise.
    void rotate(T ax, T ay, T az);
    // M = T·M with the translation (tx, ty, tz).
    void translate(T tx, T ty, T tz);
    // M = S·M with S = diag(sx, sy, sz, 1).
    void scale(T sx, T sy, T sz);
    // Writes into dst (its previous content is discarded) the right-handed
    // rotation by angle degrees about the line through p with direction axis.
    static void rotateAroundAxis(const vectorC3dT<T> &p, const vectorC3dT<T> &axis, matrixC4x4T &dst,
                                 T angle);

    // Gauss-Jordan inversion in place; false when singular. On failure the
    // matrix holds a partly reduced state.
    bool invert();
    // Upper 3x3 entries within 1e-9 of 0 become 0.
    void roundZeros();
    // Upper 3x3 entries within 1e-9 of +1 or -1 become exactly +1 or -1.
    void roundOnes();
    // Makes the 3x3 block orthonormal, keeping the direction of the x axis.
    void orthonormalize();

    // Every one of the 16 differences strictly below the tolerance.
    bool isEqual(const matrixC4x4T &other, T tolerance = T(1e-4)) const;
    // Each axis vector has length 1 within 1e-9.
    bool isNormalized() const;
    // Rows 0 to 2 hold finite values (row 3 is not examined).
    bool isFinite() const;

    // Rows 0 to 2 applied to (p, 1).
    vectorC3dT<T> transformPoint(const vectorC3dT<T> &p) const;
    // Rows 0 to 2 applied to (p, 1), divided by row 3 applied to (p, 1).
    vectorC3dT<T> transformPointProjective(const vectorC3dT<T> &p) const;

    void setXAxis(const vectorC3dT<T> &v) { setColumn(0, v); }
    void setYAxis(const vectorC3dT<T> &v) { setColumn(1, v); }
    void setZAxis(const vectorC3dT<T> &v) { setColumn(2, v); }
    void setTranslation(const vectorC3dT<T> &v) { setColumn(3, v); }
    vectorC3dT<T> xAxis() const { return column(0); }
    vectorC3dT<T> yAxis() const { return column(1); }
    vectorC3dT<T> zAxis() const { return column(2); }
    vectorC3dT<T> translation() const { return column(3); }

    // Sixteen floats in column-major order, as OpenGL returns them.
    void setFromColumnMajor(const float *values);
    // The transpose; its value array is the column-major order OpenGL expects.
    matrixC4x4T transposed() const;
    // A placement of the feature history: twelve values column by column, the
    // x, y and z axis, then the origin. The last row becomes 0 0 0 1.
    void setFromAffine(const T *values);

    bool operator==(const matrixC4x4T &o) const;
    bool operator!=(const matrixC4x4T &o) const { return !(*this == o); }

private:
    vectorC3dT<T> column(int c) const { return vectorC3dT<T>(m_v[c], m_v[4 + c], m_v[8 + c]); }
    void setColumn(int c, const vectorC3dT<T> &v)
    {
        m_v[c] = v.x;
        m_v[4 + c] = v.y;
        m_v[8 + c] = v.z;
    }

    T m_v[16];
};

using matrixC4x4 = matrixC4x4T<double>;
using matrixC4x4Dbl = matrixC4x4;
// The name under which the panes' signals and slots carry the type.
using Matrix4X4C = matrixC4x4;

extern template class matrixC4x4T<double>;

inline void transformPoint(vectorC3d &dst, const matrixC4x4 &m, const vectorC3d &p) { dst = m.transformPoint(p); }
inline vectorC3d xAxis(const matrixC4x4 &m) { return m.xAxis(); }
inline vectorC3d yAxis(const matrixC4x4 &m) { return m.yAxis(); }
inline vectorC3d zAxis(const matrixC4x4 &m) { return m.zAxis(); }
inline vectorC3d translation(const matrixC4x4 &m) { return m.translation(); }
